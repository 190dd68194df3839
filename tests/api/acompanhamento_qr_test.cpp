// Regras da consulta do QR Code: prazo, aprovação aplicada uma vez, 404.
#include <gtest/gtest.h>

#include "api/acompanhamento_qr.hpp"
#include "apoio/transporte_falso.hpp"

namespace {

using namespace std::chrono_literals;
using Relogio = AcompanhamentoQr::Relogio;

// This JSON has the shape of a login answer, with token, user and tenant. The approval test
// compares it as a whole, so a field lost on the way would fail.
const Json loginAprovado = Json::parse(
    R"({"access_token":"t","user":{"name":"Ana"},"tenant":{"id":1,"name":"Demo"}})");

}  // namespace

// Time is passed in by hand, so no real waiting happens. The loop asks at 2 s, 4 s and so on up to
// exactly 30 s, where the code still counts as valid, and 32 s is the first step past the
// deadline. A "scanned" answer on each round must not push the deadline forward, because it is
// measured from t0.
TEST(AcompanhamentoQr, ExpiraNoPrazoMesmoComServidorRespondendoLido) {
    AcompanhamentoQr a;
    EXPECT_EQ(a.gerando().situacao, "Gerando QR Code…");
    auto t0 = Relogio::now();
    auto p = a.gerado(QrGerado{"abc", 30}, t0);
    EXPECT_EQ(p.situacao, "Aguardando leitura no celular…");
    EXPECT_TRUE(p.consultar);
    EXPECT_EQ(a.conteudo(), "VFQR1:abc");
    for (auto t = t0 + 2s; t <= t0 + 30s; t += 2s) {
        ASSERT_FALSE(a.antesDeConsultar(t)) << (t - t0).count();
        p = a.consultado(EstadoQr{"scanned", nullptr});
        EXPECT_EQ(p.situacao, "Lido! Confirme no celular para entrar.");
        EXPECT_TRUE(p.consultar);
    }
    auto fim = a.antesDeConsultar(t0 + 32s);
    ASSERT_TRUE(fim);
    EXPECT_EQ(fim->situacao, "QR Code expirado.");
    EXPECT_FALSE(fim->consultar);
    EXPECT_TRUE(fim->oferecerNovo);
}

// A validity of zero or less falls back to 120 s instead of expiring at once. The checks at 119 s
// and 121 s bracket the limit and leave the exact instant open.
TEST(AcompanhamentoQr, ValidadePadraoDe120Segundos) {
    for (double expira : {0.0, -5.0}) {
        AcompanhamentoQr a;
        auto t0 = Relogio::now();
        a.gerado(QrGerado{"x", expira}, t0);
        EXPECT_FALSE(a.antesDeConsultar(t0 + 119s));
        EXPECT_TRUE(a.antesDeConsultar(t0 + 121s));
    }
}

// The approval payload may be handed out once per generated code, since the caller enters the
// session with it.
TEST(AcompanhamentoQr, AprovacaoAplicadaUmaSoVez) {
    AcompanhamentoQr a;
    a.gerado(QrGerado{"x", 120}, Relogio::now());
    auto p = a.consultado(EstadoQr{"approved", loginAprovado});
    EXPECT_EQ(p.situacao, "Login autorizado! Entrando…");
    EXPECT_FALSE(p.consultar);
    ASSERT_TRUE(p.aplicar);
    EXPECT_EQ(*p.aplicar, loginAprovado);
    // Uma segunda consulta que já estava a caminho não aplica de novo.
    auto segunda = a.consultado(EstadoQr{"approved", loginAprovado});
    // A repeated approval keeps the success text but asks for nothing: no payload, no further
    // query and no offer of a new code.
    EXPECT_FALSE(segunda.aplicar);
    EXPECT_FALSE(segunda.consultar);
    EXPECT_FALSE(segunda.oferecerNovo);
    EXPECT_EQ(segunda.situacao, "Login autorizado! Entrando…");
}

// Each state decides two things: whether to keep asking and whether to offer a new code. An
// approval without data and an unknown status are both treated like "pending".
TEST(AcompanhamentoQr, RespostasQueEncerramOuContinuam) {
    struct Caso {
        EstadoQr estado;
        const char* situacao;
        bool consultar;
        bool novo;
    };
    const Caso casos[] = {
        {{"expired", nullptr}, "QR Code expirado.", false, true},
        {{"denied", nullptr}, "Login negado no celular.", false, true},
        {{"pending", nullptr}, "Aguardando leitura no celular…", true, false},
        {{"approved", nullptr}, "Aguardando leitura no celular…", true, false},  // sem data: segue
        {{"", nullptr}, "Aguardando leitura no celular…", true, false},
    };
    for (const auto& c : casos) {
        AcompanhamentoQr a;
        a.gerado(QrGerado{"x", 120}, Relogio::now());
        auto p = a.consultado(c.estado);
        EXPECT_EQ(p.situacao, c.situacao) << c.estado.status;
        EXPECT_EQ(p.consultar, c.consultar) << c.estado.status;
        EXPECT_EQ(p.oferecerNovo, c.novo) << c.estado.status;
        EXPECT_FALSE(p.aplicar);
    }
}

// An empty code counts as a failed generation even though the server answered.
TEST(AcompanhamentoQr, FalhasDaGeracaoEDaConsulta) {
    AcompanhamentoQr a;
    auto p = a.gerado(QrGerado{"", 120}, Relogio::now());
    EXPECT_EQ(p.situacao, "Não foi possível gerar o QR Code.");
    EXPECT_TRUE(p.oferecerNovo);
    EXPECT_EQ(a.falhaAoGerar().situacao, "Falha ao gerar o QR Code. Tente novamente.");

    // Calling gerado again on the same object starts a new round after the failure.
    a.gerado(QrGerado{"x", 120}, Relogio::now());
    // Status 0 is a transport failure, and like a 500 it is taken as passing, so asking goes on.
    // Only the 404 ends the round here.
    p = a.falhaAoConsultar(0);
    EXPECT_TRUE(p.consultar);
    p = a.falhaAoConsultar(500);
    EXPECT_TRUE(p.consultar);
    p = a.falhaAoConsultar(404);
    EXPECT_EQ(p.situacao, "Sessão de QR inválida.");
    EXPECT_FALSE(p.consultar);
    EXPECT_TRUE(p.oferecerNovo);
}

TEST(AcompanhamentoQr, RodadaComOClienteCodificaOCodigoE404Encerra) {
    auto transporte = std::make_shared<TransporteFalso>();
    ClienteApi cliente(transporte, "http://127.0.0.1:6206", EscopoHttp({{"http", "127.0.0.1", 6206}}));
    AcompanhamentoQr a;
    auto t0 = Relogio::now();
    a.gerado(QrGerado{"a b/c", 120}, t0);
    transporte->responder(200, R"({"status":"scanned"})");
    EXPECT_EQ(consultarQr(a, cliente, t0 + 2s).situacao, "Lido! Confirme no celular para entrar.");
    EXPECT_EQ(transporte->enviadas.back().url,
              "http://127.0.0.1:6206/api/membership/qr-login/status/a%20b%2Fc");
    transporte->responder(503, "");
    EXPECT_TRUE(consultarQr(a, cliente, t0 + 4s).consultar);
    // The message in the body differs on purpose: the text shown comes from the status 404 and not
    // from what the server wrote.
    transporte->responder(404, R"({"message":"outra coisa"})");
    EXPECT_EQ(consultarQr(a, cliente, t0 + 6s).situacao, "Sessão de QR inválida.");
    // The count is taken after the 404, so the comparison below shows that a closed round returns
    // without touching the transport.
    auto enviadas = transporte->enviadas.size();
    EXPECT_FALSE(consultarQr(a, cliente, t0 + 8s).consultar);
    EXPECT_EQ(transporte->enviadas.size(), enviadas);  // encerrado: não consulta mais
}

// Groups are cut from the left, so "1234" becomes "123 4". digitosCodigo drops whatever is not a
// digit and stops at nine: "12a3-456 7890" holds ten digits and the final 0 is lost.
TEST(Entrada, CodigoEmGruposDeTres) {
    EXPECT_EQ(codigoEmGrupos(""), "");
    EXPECT_EQ(codigoEmGrupos("12"), "12");
    EXPECT_EQ(codigoEmGrupos("1234"), "123 4");
    EXPECT_EQ(codigoEmGrupos(digitosCodigo("12a3-456 7890")), "123 456 789");
}
