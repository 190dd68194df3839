/*
 * Checks how a user's name, initials and image address are prepared for display. The initials are
 * computed from the name produced just before, so a change in name selection also shifts them.
 */
#include <gtest/gtest.h>

#include "telas/exibicao.hpp"

TEST(Exibicao, NomeEIniciais) {
    struct Caso {
        const char* user;
        const char* nome;
        const char* iniciais;
    };
    // Initials take the first letters of the first and last words, so Maria da Silva gives MS; a
    // single word gives its first two letters. Email is not used as a name.
    const Caso casos[] = {
        {R"({"username":"ana"})", "ana", "AN"},
        {R"({"name":"Maria da Silva","username":"m"})", "Maria da Silva", "MS"},
        {R"({"first_name":"João","last_name":"Ávila"})", "João Ávila", "JÁ"},
        {R"({"last_name":"Souza"})", "Souza", "SO"},
        {R"({"name":"","email":"x@y.z"})", "Usuário", "US"},
        {R"({"name":"  élan \u00a0 vital  "})", "  élan \u00a0 vital  ", "ÉV"},
    };
    for (const auto& c : casos) {
        std::string nome = nomeExibicao(Json::parse(c.user));
        EXPECT_EQ(nome, c.nome) << c.user;
        EXPECT_EQ(iniciais(nome), c.iniciais) << c.user;
    }
    // Without a word there is no letter to take, hence the question mark.
    EXPECT_EQ(iniciais("   "), "?");
    EXPECT_EQ(iniciais("a"), "A");
}

TEST(Exibicao, UrlAbsoluta) {
    // An empty path gives no address, rather than the bare base.
    EXPECT_FALSE(urlAbsoluta("", "https://painel.x"));
    EXPECT_EQ(urlAbsoluta("/media/a.png", "https://painel.x"), "https://painel.x/media/a.png");
    EXPECT_EQ(urlAbsoluta("media/a.png", "https://painel.x"), "https://painel.x/media/a.png");
    EXPECT_EQ(urlAbsoluta("https://cdn.y/a.png", "https://painel.x"), "https://cdn.y/a.png");
    EXPECT_EQ(urlAbsoluta("http://cdn.y/a.png", "https://painel.x"), "http://cdn.y/a.png");
}
