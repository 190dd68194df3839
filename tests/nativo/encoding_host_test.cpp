#include "nativo/encoding_host.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace std::literals;

namespace {
Bytes b(std::string_view s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}
}  // namespace

TEST(DetectarEncodingHost, SegueAOrdemRotuloMarcaUtf8Palpite) {
    struct Caso {
        std::string amostra;
        std::optional<std::string_view> rotulo;
        std::string esperado;
    };
    const Caso casos[] = {
        {"abc", std::nullopt, "UTF-8"},  // só ASCII
        {"", std::nullopt, "UTF-8"},     // vazio
        {"caf\xC3\xA9", std::nullopt, "UTF-8"},
        {"caf\xC3", std::nullopt, "UTF-8"},  // sequência cortada no fim
        {"A\xE7\xE3o de gra\xE7\x61s, na\xE7\xE3o", std::nullopt, "windows-1252"},
        {"\xEF\xBB\xBF"
         "abc",
         std::nullopt, "UTF-8"},
        {"\xFF\xFE"
         "a\0"s,
         std::nullopt, "UTF-16LE"},
        {"\xFE\xFF\0a"s, std::nullopt, "UTF-16BE"},
        {"abc", "latin1", "windows-1252"},
        {"abc", "iso-8859-1", "windows-1252"},
        {"abc", "  UTF8\t", "UTF-8"},
        {"\xEF\xBB\xBF"
         "abc",
         "windows-1252", "windows-1252"},            // o rótulo vence a marca
        {"caf\xC3\xA9", "", "UTF-8"},                // rótulo vazio é ignorado
        {"caf\xE9!", "nao-existe", "windows-1252"},  // desconhecido é ignorado
        {"caf\xE9", std::nullopt, "UTF-8"},          // E9 inicia uma sequência que o fim cortou
        {"\x1B$B0!\x1B(B", std::nullopt, "UTF-8"},   // só ASCII: o passo do UTF-8 já responde
    };
    for (const auto& c : casos)
        EXPECT_EQ(detectarEncodingHost(b(c.amostra), c.rotulo), c.esperado)
            << "amostra " << testing::PrintToString(c.amostra) << " rótulo "
            << c.rotulo.value_or("(nenhum)");
}

TEST(DecodificarHost, MarcaVenceOEscolhidoESomeDoTexto) {
    EXPECT_EQ(decodificarHost(b("\xFF\xFE"
                                "a\0\xE9\0"sv),
                              "UTF-8"),
              "a\xC3\xA9");
    EXPECT_EQ(decodificarHost(b("\xEF\xBB\xBF"
                                "caf\xC3\xA9"),
                              "windows-1252"),
              "caf\xC3\xA9");
    // U+FEFF repetido no início some todo; no meio fica.
    EXPECT_EQ(decodificarHost(b("\xEF\xBB\xBF\xEF\xBB\xBF"
                                "a\xEF\xBB\xBF"),
                              "UTF-8"),
              "a\xEF\xBB\xBF");
    EXPECT_EQ(decodificarHost(b("caf\xE9"), "windows-1252"), "caf\xC3\xA9");
    EXPECT_EQ(decodificarHost(b("\x80"), "windows-1252"), "\xE2\x82\xAC");
    EXPECT_EQ(decodificarHost(b("a\xFF"
                                "b"),
                              "UTF-8"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(decodificarHost(b(""), "UTF-16LE"), "");
}

TEST(DetectarEncodingHost, CorteSoEhToleradoQuandoOArquivoContinua) {
    // "Ficou lá" em windows-1252: o último byte (E1) pareceria o início de um
    // caractere UTF-8 cortado, mas no fim do arquivo não há corte.
    const std::string texto = "Ficou l\xE1";
    EXPECT_EQ(detectarEncodingHost(b(texto), std::nullopt, /*arquivoContinua=*/true), "UTF-8");
    EXPECT_EQ(detectarEncodingHost(b(texto), std::nullopt, /*arquivoContinua=*/false), "windows-1252");
}

TEST(DetectarEncodingHost, ArquivoUtf8CortadoNoUltimoCaractereContinuaUtf8) {
    // Um caractere multibyte completo antes do corte mostra que o texto é UTF-8.
    struct Caso {
        const char* texto;
        const char* esperado;
    } casos[] = {
        {"Zo\xC3\xA9;Macei\xC3\xB3\nAna;Jos\xC3", "UTF-8"},
        {"\xE2\x82\xAC 10\n\xF0\x9F\x98", "UTF-8"},  // "€" inteiro, emoji cortado
        {"Jos\xE9", "windows-1252"},                      // nenhum multibyte antes
        {"Macei\xC3\xB3 l\xE1 x", "windows-1252"},        // byte solto no meio não é corte
    };
    for (const auto& c : casos)
        EXPECT_EQ(detectarEncodingHost(b(c.texto), std::nullopt, /*arquivoContinua=*/false), c.esperado)
            << c.texto;
}
