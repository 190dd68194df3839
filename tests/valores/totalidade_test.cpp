// Toda regra é total: nenhuma entrada hostil faz uma regra, a normalização,
// a tipificação ou a validação lançar.
#include <gtest/gtest.h>

#include "valores/normalizacao.hpp"
#include "valores/tratativas.hpp"
#include "valores/tratativas_regras.hpp"
#include "valores/validacao.hpp"

namespace {

// Mixes lone surrogates, cut-off UTF-8, numbers beyond the range of a double, deep nesting and
// impossible dates. The literal before "abc" is split because a hex escape would otherwise swallow
// those letters as further digits.
std::vector<std::string> entradasHostis() {
    return {"", "   ", "\t\n", std::string(1 << 16, '9'), "\xED\xA0\x80", "\xED\xB0\x80" "abc", "\xFF\xFE",
            "\xC3", "\xF0\x9F\x98", "\xF0\x9F\x98\x80\xF0\x9F\x8E\x93", "1e400", "-1e400", "-0", "0x10", ",,,",
            "...", "00/00/0000", "31/02/2026", "99999999999999999999", "(", ")", "()", "%", "R$", "{", "[1,",
            "{\"a\":", std::string(5000, '['), "\"", "@", "@@", "a@b", "\xC2\xA0", "\xE2\x80\xA8",
            std::string(10000, ' ') + "x", "NaN", "Infinity", "-", "--1", "9999-99-99", "2026-02-29T99:99:99"};
}

TEST(Totalidade, CadaRegraComParametrosPadraoEHostis) {
    // The empty object exercises the catalogue defaults; the other sets bring huge, negative,
    // mistyped and null parameters.
    const std::vector<Json> parametros = {
        Json::object(),
        {{"tamanho", 1e300}, {"casas", -400}, {"fator", "1e400"}, {"divisor", 0}, {"dias", 1e20}, {"manter", -5}},
        {{"padrao", "(a+)+$"}, {"para", "$1$<x>$99"}, {"grupo", 1e30}, {"caminho", "a.0.b"}, {"conversao", "kg_g"}},
        {{"caractere", ""}, {"texto", nullptr}, {"de", "\xED\xA0\x80"}, {"ignorarCaso", "x"}, {"quando", "vazio"}}};
    for (const auto& d : catalogoTratativas()) {
        const RegraTratativa regra = regraDaTratativa(d.tipo);
        ASSERT_NE(regra, nullptr) << d.tipo;
        for (const Json& p : parametros) {
            // The hostile values are laid over the defaults, so a rule also receives keys it
            // doesn't know.
            Json params = novaTratativa(d).params;
            params.update(p);
            for (const std::string& e : entradasHostis())
                EXPECT_NO_THROW((void)regra(e, params)) << d.tipo << " " << params.dump() << " " << e.substr(0, 30);
        }
    }
}

TEST(Totalidade, NormalizacaoTipificacaoEValidacaoDeTodoTipo) {
    // Walking the label table means a type added there is covered without touching this test. The
    // field sets length, range, options and regex together, so these limits apply to each type.
    for (const auto& tipo : rotulosTipo) {
        CampoDestino campo = campoObrigatorio("c", "C", tipo.tipo, {"c"},
                                              {.tamanhoMax = 3, .min = 0, .max = 1, .enumValores = {"a", "b"},
                                               .regex = "^(a|a)*$"});
        for (const std::string& e : entradasHostis()) {
            // Follows the path of a cell: normalise, type, validate, correct. The last call
            // validates the raw text, since validation must also withstand input that wasn't
            // normalised.
            EXPECT_NO_THROW({
                const std::string normal = normalizarPorTipo(e, campo);
                (void)tipificarValor(normal, campo);
                (void)aplicarCorrecoes("c", normal, validarCampo(campo, normal));
                (void)validarCampo(campo, e);
            }) << tipo.chave << " " << e.substr(0, 30);
        }
    }
}

}  // namespace
