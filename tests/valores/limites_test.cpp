// Tetos do que tratativas e fórmulas produzem: cada caso hostil termina depressa,
// sem memória sem fim, com "Valor longo demais" (ou "Fórmula pesada demais")
// como resultado, e os casos comuns não mudam.
#include <gtest/gtest.h>

#include "apoio/tetos.hpp"
#include "valores/expressao.hpp"
#include "valores/limites.hpp"
#include "valores/tratativas.hpp"

namespace {

using apoio_teste::rodarComTetos;

const std::string kLongo(kMsgValorLongo);

Tratativa tratativa(std::string tipo, Json params) {
    Tratativa t;
    t.tipo = std::move(tipo);
    t.params = std::move(params);
    return t;
}

TEST(LimitesValores, MascararEnormeViraProblemaDaLinha) {
    auto caso = [] {
        const std::string valor(10'000, 'x');
        const CadeiaTratativas cadeia({tratativa("mascarar", {{"manter", 0}, {"caractere", std::string(100'000, '*')}})});
        auto r = cadeia.aplicarComLimite(valor);
        // aplicar() trata o passo como regra que falha: o valor fica como estava.
        return !r && r.error().mensagem == kMsgValorLongo && cadeia.aplicar(valor) == valor;
    };
    EXPECT_EQ(rodarComTetos(caso, 10, 1024), "ok");
    // Uma máscara comum continua igual.
    const CadeiaTratativas comum({tratativa("mascarar", {{"manter", 2}})});
    EXPECT_EQ(comum.aplicarComLimite("123456").value(), "****56");
}

TEST(LimitesValores, SubstituicoesQueExplodemParam) {
    auto caso = [] {
        const std::string valor(600'000, 'a');
        const CadeiaTratativas regex({tratativa("substituir_regex", {{"padrao", "a"}, {"para", "$&$&"}})});
        const CadeiaTratativas literal({tratativa("substituir", {{"de", "a"}, {"para", "aaaa"}, {"ignorarCaso", false}})});
        const CadeiaTratativas caixa({tratativa("substituir", {{"de", "A"}, {"para", "aaaa"}})});
        for (const auto* c : {&regex, &literal, &caixa}) {
            auto r = c->aplicarComLimite(valor);
            if (r || r.error().mensagem != kMsgValorLongo) return false;
        }
        // Uma célula já maior que 1 MB que só passa adiante não é problema.
        const std::string grande(3 * kLimiteValor, 'b');
        const CadeiaTratativas aparar({tratativa("trim", Json::object()), tratativa("maiusculas", Json::object())});
        return aparar.aplicarComLimite(grande).value_or("") == std::string(3 * kLimiteValor, 'B');
    };
    EXPECT_EQ(rodarComTetos(caso, 20, 1024), "ok");
}

TEST(LimitesValores, FormulasQueCrescemOuTrabalhamDemais) {
    auto caso = [] {
        // 592 bytes de SUBSTITUIR aninhados dobrariam o texto a cada nível (2^40).
        std::string f = "\"ab\"";
        for (int i = 0; i < 40; ++i) f = "SUBSTITUIR(" + f + ";\"a\";\"aa\")";
        ContextoExpressao ctx;
        auto r = avaliarExpressao(f, ctx);
        if (r || r.error().mensagem != kMsgValorLongo) return false;

        // CONCAT de muitas cópias de uma célula grande.
        ctx.definirColuna("A", std::string(200'000, 'x'));
        std::string concat = "CONCAT({A}";
        for (int i = 0; i < 20; ++i) concat += ";{A}";
        r = avaliarExpressao(concat + ")", ctx);
        if (r || r.error().mensagem != kMsgValorLongo) return false;

        // Muitos passos de 600 KB cada: cada valor cabe, o total não.
        ctx.definirColuna("B", std::string(600'000, 'y'));
        std::string pesada = "TAMANHO(MAIUSC({B}))";
        for (int i = 0; i < 300; ++i) pesada += "+TAMANHO(MAIUSC({B}))";
        r = avaliarExpressao(pesada, ctx);
        if (r || r.error().mensagem != kMsgFormulaPesada) return false;

        // Nada muda para fórmulas comuns.
        ctx.definirColuna("Nome", "ana");
        return avaliarExpressao("MAIUSC({Nome}) + \"!\"", ctx).value_or("") == "ANA!";
    };
    EXPECT_EQ(rodarComTetos(caso, 20, 1024), "ok");
}

}  // namespace
