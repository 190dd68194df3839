/*
 * Checks the life of a session and the sign-in calls against a fake transport that returns
 * prepared replies and records each request. A sign-in reply passes through the provider into both
 * the API client and the in-memory store, and a second provider over the same store can restore
 * it. Tests set the reply before the call, then inspect the last recorded request and the state
 * left in client and store. The closing tests cover the code and QR requests and the text rules
 * for e-mails, codes and URLs.
 */
#include <gtest/gtest.h>

#include "api/entrada.hpp"
#include "api/sessao.hpp"
#include "apoio/transporte_falso.hpp"

namespace {

// The session sits under "data"; a test that calls aplicarSessao directly has to unwrap that level
// itself.
const char* respostaLogin = R"({"data":{"access_token":"tok-1","token_type":"Bearer",
  "user":{"name":"Ana Lima","email":"ana@demo.test"},"tenant":{"id":3,"name":"Formaturas Demo"}}})";

// Member order matters: fields are initialised from top to bottom, cliente takes transporte, and
// provedor takes cliente and cofre. Each test builds its own, so no session or recorded request
// carries over.
struct Ambiente {
    std::shared_ptr<TransporteFalso> transporte = std::make_shared<TransporteFalso>();
    ClienteApi cliente{transporte, "http://127.0.0.1:6206", EscopoHttp({{"http", "127.0.0.1", 6206}})};
    CofreEmMemoria cofre;
    ProvedorSessao provedor{cliente, cofre};
};

}  // namespace

TEST(Sessao, EntrarGuardaESairApaga) {
    Ambiente a;
    // The provider counts as loading from construction until restaurar runs, even when the store
    // is empty.
    EXPECT_TRUE(a.provedor.carregando());
    a.provedor.restaurar();
    EXPECT_FALSE(a.provedor.carregando());
    EXPECT_FALSE(a.provedor.sessao());

    a.transporte->responder(200, respostaLogin);
    // The spaces around the password are deliberate: they must reach the server untouched.
    auto aplicada = a.provedor.entrarComSenha("ana@demo.test", " s3nha ");
    EXPECT_TRUE(aplicada.guardada);
    const auto& login = a.transporte->enviadas.back();
    EXPECT_EQ(login.url, "http://127.0.0.1:6206/api/membership/auth/login");
    EXPECT_EQ(Json::parse(*login.corpo), (Json{{"username", "ana@demo.test"}, {"password", " s3nha "}}));
    EXPECT_FALSE(acharCabecalho(login.cabecalhos, "Authorization"));

    auto guardada = a.cofre.ler("velaro_rozidurevo_session");
    // The result of ler has two layers, and both are checked here before the double dereference
    // below.
    ASSERT_TRUE(guardada && *guardada);
    // Comparing parsed values ignores key order and spacing. The stored form renames access_token
    // to token and adds the server address.
    EXPECT_EQ(Json::parse(**guardada),
              Json::parse(R"({"token":"tok-1","servidor":"http://127.0.0.1:6206",
                              "user":{"name":"Ana Lima","email":"ana@demo.test"},
                              "tenant":{"id":3,"name":"Formaturas Demo"}})"));
    EXPECT_EQ(a.cliente.sessao()->token, "tok-1");
    EXPECT_EQ(a.cliente.sessao()->tenantId, 3);
    EXPECT_EQ(nomeUsuario(*a.provedor.sessao()), "Ana Lima");

    // Uma nova partida restaura a mesma sessão do cofre.
    ClienteApi outroCliente(a.transporte, "http://127.0.0.1:6206", a.cliente.escopo());
    // This provider shares only the store and the transport with the first one, so its session can
    // come only from what was saved.
    ProvedorSessao outro(outroCliente, a.cofre);
    outro.restaurar();
    ASSERT_TRUE(outro.sessao());
    EXPECT_EQ(outroCliente.sessao()->tenantId, 3);

    ASSERT_TRUE(outro.sair());
    // A saída pede ao servidor que revogue o token, com as credenciais da sessão.
    const auto& saida = a.transporte->enviadas.back();
    EXPECT_EQ(saida.url, "http://127.0.0.1:6206/api/membership/auth/logout");
    EXPECT_EQ(acharCabecalho(saida.cabecalhos, "Authorization"), std::optional<std::string>("Bearer tok-1"));
    EXPECT_FALSE(outro.sessao());
    EXPECT_FALSE(outroCliente.sessao());
    // One dereference reaches the inner layer, which is empty once sair has erased the entry.
    EXPECT_FALSE(*a.cofre.ler("velaro_rozidurevo_session"));
}

TEST(Sessao, SessaoGuardadaIlegivelContaComoNenhuma) {
    // Each unusable text, from broken JSON to a tenant id of "1a", must end without an exception,
    // without a session and with loading finished.
    for (const char* guardado : {"não é json", "{}", R"({"token":"","user":{},"tenant":{"id":1}})",
                                 R"({"token":"t","user":{},"tenant":{"name":"x"}})",
                                 R"({"token":"t","user":{},"tenant":{"id":"1a"}})", "[]"}) {
        Ambiente a;
        ASSERT_TRUE(a.cofre.gravar("velaro_rozidurevo_session", guardado));
        a.provedor.restaurar();
        EXPECT_FALSE(a.provedor.sessao()) << guardado;
        EXPECT_FALSE(a.cliente.sessao());
        EXPECT_FALSE(a.provedor.carregando());
    }
    Ambiente a;
    // A tenant id stored as the text "12" is accepted and becomes the number 12, and an empty user
    // object is no obstacle.
    ASSERT_TRUE(a.cofre.gravar("velaro_rozidurevo_session",
                               R"({"token":"t","servidor":"http://127.0.0.1:6206","user":{},"tenant":{"id":"12"}})"));
    a.provedor.restaurar();
    ASSERT_TRUE(a.cliente.sessao());
    EXPECT_EQ(a.cliente.sessao()->tenantId, 12);
}

TEST(Sessao, SemCofreASessaoValeSoNoProcesso) {
    auto transporte = std::make_shared<TransporteFalso>();
    ClienteApi cliente(transporte, "http://127.0.0.1:6206", EscopoHttp({{"http", "127.0.0.1", 6206}}));
    // With false the store keeps nothing; the session must still reach the client, and the caller
    // learns of it through guardada and aviso.
    CofreEmMemoria semCofre(false);
    ProvedorSessao provedor(cliente, semCofre);
    provedor.restaurar();
    EXPECT_FALSE(provedor.sessao());
    auto aplicada = provedor.aplicarSessao(Json::parse(respostaLogin)["data"]);
    EXPECT_FALSE(aplicada.guardada);
    EXPECT_NE(aplicada.aviso.find("não foi guardada"), std::string::npos);
    // The warning is meant for display, so it must not reveal the token.
    EXPECT_EQ(aplicada.aviso.find("tok-1"), std::string::npos);
    EXPECT_TRUE(provedor.sessao());
    EXPECT_EQ(cliente.sessao()->token, "tok-1");
}

TEST(Sessao, ErrosDeEntradaPassamAoChamador) {
    Ambiente a;
    a.transporte->responder(401, R"({"message":"E-mail ou senha inválidos."})");
    try {
        a.provedor.entrarComSenha("a@b.c", "x");
        // Reached only if the call above did not throw, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE();
    } catch (const ApiError& e) {
        EXPECT_STREQ(e.what(), "E-mail ou senha inválidos.");
        EXPECT_EQ(e.status(), 401);
    }
    // A success status without access_token is still a failure, and neither the provider nor the
    // store may keep anything from it.
    a.transporte->responder(200, R"({"data":{"user":{},"tenant":{"id":1}}})");
    EXPECT_THROW(a.provedor.entrarComSenha("a@b.c", "x"), FalhaOperacao);
    EXPECT_FALSE(a.provedor.sessao());
    EXPECT_FALSE(*a.cofre.ler("velaro_rozidurevo_session"));
}

TEST(Entrada, ChamadasDeCodigoEQr) {
    Ambiente a;
    // An old session is set on purpose: the final loop can then prove that these calls leave its
    // credentials out.
    a.cliente.definirSessao(SessaoApi{"antigo", 9});
    a.transporte->responder(200, R"({"needsChannelSelection":true,"options":[{"type":"email","masked":"a***@b.c"},
        {"type":"sms"}],"email":"ana@b.c"})");
    auto s = solicitarCodigo(a.cliente, "ana@b.c");
    EXPECT_TRUE(s.needsChannelSelection);
    ASSERT_EQ(s.options.size(), 2u);
    EXPECT_EQ(s.options[0].masked, "a***@b.c");
    EXPECT_EQ(s.options[1].type, "sms");
    EXPECT_EQ(Json::parse(*a.transporte->enviadas.back().corpo), (Json{{"identifier", "ana@b.c"}}));

    // The channel enters the body only when given; the call above sent the identifier alone.
    solicitarCodigo(a.cliente, "ana@b.c", "whatsapp");
    EXPECT_EQ(Json::parse(*a.transporte->enviadas.back().corpo),
              (Json{{"identifier", "ana@b.c"}, {"channel", "whatsapp"}}));

    a.transporte->responder(200, respostaLogin);
    // Returns the contents of "data" without applying them, so the client still holds the old
    // session afterwards.
    Json data = verificarCodigo(a.cliente, "ana@b.c", "123456789");
    EXPECT_EQ(data["access_token"], "tok-1");
    EXPECT_EQ(Json::parse(*a.transporte->enviadas.back().corpo),
              (Json{{"email", "ana@b.c"}, {"code", "123456789"}, {"remember_me", true}}));

    a.transporte->responder(200, R"({"data":{"code":"ab/c d","expires_in":30}})");
    auto qr = gerarQrLogin(a.cliente);
    EXPECT_EQ(qr.code, "ab/c d");
    EXPECT_EQ(qr.expiresIn, 30);
    EXPECT_EQ(*a.transporte->enviadas.back().corpo, "{}");
    // A reply without a code gives an empty text instead of an exception.
    a.transporte->responder(200, R"({"data":{}})");
    EXPECT_EQ(gerarQrLogin(a.cliente).code, "");

    a.transporte->responder(200, R"({"status":"scanned"})");
    // The code becomes one path segment, so "/" turns into %2F and the space into %20; a bare
    // slash would split the path in two.
    auto estado = consultarQrLogin(a.cliente, "ab/c d");
    EXPECT_EQ(estado.status, "scanned");
    EXPECT_TRUE(estado.data.is_null());
    EXPECT_EQ(a.transporte->enviadas.back().url,
              "http://127.0.0.1:6206/api/membership/qr-login/status/ab%2Fc%20d");
    EXPECT_EQ(a.transporte->enviadas.back().metodo, "GET");

    for (const auto& r : a.transporte->enviadas)
        EXPECT_FALSE(acharCabecalho(r.cabecalhos, "Authorization")) << r.url;
}

TEST(Entrada, RegrasDeTexto) {
    for (const char* bom : {"a@b.c", "ana.lima@formaturas.com.br", "x@y.z.w", "a+b@c.d"})
        EXPECT_TRUE(emailValido(bom)) << bom;
    // The last two cases hold a no-break space and an em space in UTF-8, so rejecting only the
    // ASCII space would not be enough.
    for (const char* ruim : {"", "a", "a@b", "a@.c", "a@b.", "@b.c", "a b@c.d", "a@b@c.d",
                             "a@b .c", "a\xC2\xA0@b.c", "a@b.c\xE2\x80\x83"})
        EXPECT_FALSE(emailValido(ruim)) << ruim;

    // Keeps the digits in order and drops the rest, here 8 of them; the next case cuts ten digits
    // to the first nine.
    EXPECT_EQ(digitosCodigo("12a3 456-78"), "12345678");
    EXPECT_EQ(digitosCodigo("1234567890"), "123456789");
    EXPECT_EQ(dicaCodigoEnviado("sms", "(**) *****-1234"),
              "Enviado por SMS ((**) *****-1234). Válido por 10 minutos.");
    // With no masked address the parentheses disappear as well.
    EXPECT_EQ(dicaCodigoEnviado("email", ""), "Enviado por E-mail. Válido por 10 minutos.");
    EXPECT_EQ(rotuloCanal("whatsapp"), "WhatsApp");
    // A channel without a known label is shown under its own name.
    EXPECT_EQ(rotuloCanal("telegram"), "telegram");
    EXPECT_EQ(textoQrLogin("k9"), "VFQR1:k9");
    // Zero falls back to 120 seconds, while a positive value such as 30 is kept.
    EXPECT_EQ(validadeQrSegundos(0), 120);
    EXPECT_EQ(validadeQrSegundos(30), 30);
    // Escapes byte by byte in UTF-8, so "ç" becomes %C3%A7, while marks such as ~ ! ' ( ) * stay
    // as they are.
    EXPECT_EQ(codificarSegmentoUrl("a-b_c.d~e!'()* /ç"), "a-b_c.d~e!'()*%20%2F%C3%A7");
}
