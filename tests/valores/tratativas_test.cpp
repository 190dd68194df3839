/*
 * Checks the catalogue of value rules, the chains that run them in order, and the edge cases of
 * single rules. Single rules go through regra, which hands the parameters over as written, without
 * the catalogue's defaults; chains take their steps as Tratativa values, which novaTratativa can
 * fill with those defaults. Results that depend on today's date need a ComRelogio alive in the
 * test, because the clock in use is shared state that it swaps and puts back. Many cases pin what
 * happens to input a rule cannot use: often the value comes back unchanged, while extractions that
 * find nothing give an empty text.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "valores/relogio.hpp"
#include "valores/tratativas.hpp"

namespace {

// Answers hoje() with the day it was built with, so age results do not shift with the day the
// tests run.
class RelogioFixo final : public Relogio {
public:
    explicit RelogioFixo(DataCalendario d) : d_(d) {}
    DataCalendario hoje() const override { return d_; }

private:
    DataCalendario d_;
};

// Troca o relógio durante um teste.
class ComRelogio {
public:
    explicit ComRelogio(DataCalendario d) : relogio_(d), anterior_(instalarRelogio(&relogio_)) {}
    // The body of a destructor runs before the members are destroyed, so the previous clock is
    // back in place while relogio_ still exists. Without this, the installed pointer would outlive
    // its object.
    ~ComRelogio() { instalarRelogio(anterior_); }

private:
    // Must stay declared before anterior_: members are built in declaration order, and the
    // initializer of anterior_ installs the address of this one.
    RelogioFixo relogio_;
    const Relogio* anterior_;
};

// Uses EXPECT and a marker text instead of ASSERT, because the ASSERT macros only work in
// functions returning void. An unknown rule therefore fails twice, here and in the caller's
// comparison, and the test goes on.
std::string regra(std::string_view tipo, std::string_view valor, Json params = Json::object()) {
    const auto r = aplicarRegra(tipo, valor, params);
    EXPECT_TRUE(r) << tipo;
    return r.value_or("<sem regra>");
}

TEST(CatalogoTratativas, GruposOrdemEContagem) {
    const auto& catalogo = catalogoTratativas();
    // Has to agree with the counts per group below: 23 + 10 + 7 + 13 + 3 + 2 = 58. Adding a rule
    // changes this number and that of its group.
    ASSERT_EQ(catalogo.size(), 58u);
    const std::vector<std::string> grupos = {"Texto", "Número", "Data", "Documento", "Semântico", "Estrutura"};
    EXPECT_EQ(gruposTratativas(), grupos);
    // Os grupos aparecem em blocos contíguos, na ordem de exibição.
    std::vector<std::string> vistos;
    std::map<std::string, int> porGrupo;
    std::set<std::string> chaves;
    for (const auto& d : catalogo) {
        // Records a group only when it differs from the one just before. A group split in two
        // blocks would appear twice in vistos and fail the comparison with grupos.
        if (vistos.empty() || vistos.back() != d.grupo) vistos.push_back(d.grupo);
        ++porGrupo[d.grupo];
        EXPECT_TRUE(chaves.insert(d.tipo).second) << "chave repetida " << d.tipo;
        // Compares addresses, not contents: the lookup must return the catalogue's own entry, not
        // a copy of it.
        EXPECT_EQ(acharTratativa(d.tipo), &d);
    }
    EXPECT_EQ(vistos, grupos);
    EXPECT_EQ(porGrupo["Texto"], 23);
    EXPECT_EQ(porGrupo["Número"], 10);
    EXPECT_EQ(porGrupo["Data"], 7);
    EXPECT_EQ(porGrupo["Documento"], 13);
    EXPECT_EQ(porGrupo["Semântico"], 3);
    EXPECT_EQ(porGrupo["Estrutura"], 2);
    EXPECT_EQ(catalogo.front().tipo, "trim");
    EXPECT_EQ(catalogo.back().tipo, "json_valor");
    EXPECT_EQ(acharTratativa("nao_existe"), nullptr);
}

TEST(CatalogoTratativas, ParametrosComPadroesEOpcoes) {
    const DefinicaoTratativa* d = acharTratativa("data_formato");
    ASSERT_TRUE(d);
    // The size is asserted before params[0] and params[1] are read, since indexing past the end of
    // a vector is undefined.
    ASSERT_EQ(d->params.size(), 2u);
    EXPECT_EQ(d->params[0].nome, "saida");
    EXPECT_EQ(d->params[0].tipo, TipoParametro::select);
    EXPECT_EQ(*d->params[0].padrao, "iso");
    EXPECT_EQ(d->params[1].opcoes.size(), 4u);
    EXPECT_EQ(d->params[1].opcoes[2].rotulo, "Mês/Dia/Ano");
    EXPECT_EQ(*d->params[1].ajuda, "Planilhas em inglês costumam vir como Mês/Dia/Ano");
    const DefinicaoTratativa* conv = acharTratativa("converter_unidade");
    ASSERT_TRUE(conv);
    EXPECT_EQ(conv->params[0].opcoes.size(), 10u);
    EXPECT_EQ(conv->params[0].opcoes[6].rotulo, "Centímetros → Metros");
    const Tratativa nova = novaTratativa(*acharTratativa("preencher_direita"));
    // Compared as text, so key order counts too: "tamanho" comes before "caractere", which
    // alphabetical sorting would reverse.
    EXPECT_EQ(nova.params.dump(), R"({"tamanho":5,"caractere":" "})");
    // Only "ignorarCaso" is filled in; the search and replacement texts stay absent until someone
    // sets them.
    EXPECT_EQ(novaTratativa(*acharTratativa("substituir")).params.dump(), R"({"ignorarCaso":true})");
    EXPECT_EQ(*acharTratativa("multiplicar")->params[0].ajuda, "Use 0,01 para converter centavos em reais");
    EXPECT_EQ(*acharTratativa("substituir_regex")->params[0].ajuda, "Ex.: \\d{4}");
}

// O exemplo do seletor sai da própria regra, com os parâmetros que o exemplo supõe.
TEST(CatalogoTratativas, CadaExemploSaiDaPropriaRegra) {
    const ComRelogio relogio({2026, 8, 15});
    // Holds only the rules whose example needs something beyond the catalogue defaults. A rule
    // missing here runs with novaTratativa's parameters alone, so a new rule needs an entry only
    // if its example does not follow from them.
    const std::map<std::string, Json> params = {
        {"substituir", {{"de", "Rua"}, {"para", "R."}}},
        {"substituir_regex", {{"padrao", R"(^\D*(\d{4}).*$)"}, {"para", "$1"}}},
        {"extrair_regex", {{"padrao", R"(\d+)"}}},
        {"prefixo", {{"texto", "MAT-"}}},
        {"sufixo", {{"texto", "@escola.edu.br"}}},
        {"cortar", {{"tamanho", 12}}},
        {"padrao_se_vazio", {{"valor", "Não informado"}}},
        {"multiplicar", {{"fator", "0,01"}}},
        {"dividir", {{"divisor", 12}}},
        {"converter_unidade", {{"conversao", "g_kg"}}},
        {"data_somar_dias", {{"dias", 30}}},
        {"condicional", {{"quando", "igual"}, {"valor", "n/a"}, {"entao", ""}}},
        {"json_valor", {{"caminho", "end.cidade"}}},
    };
    for (const auto& d : catalogoTratativas()) {
        if (d.tipo == "de_para") continue;  // a troca é a tabela dePara da entrada, antes da cadeia
        Tratativa passo = novaTratativa(d);
        // Merges over the defaults instead of replacing them, so keys not named in the table keep
        // their default value.
        if (const auto it = params.find(d.tipo); it != params.end()) passo.params.update(it->second);
        std::string antes = d.exemplo.first, depois = d.exemplo.second;
        // Uses bare numbers for the g_kg conversion chosen above: 1500 / 1000 = 1.5.
        if (d.tipo == "converter_unidade") {  // as unidades entre parênteses só ilustram
            antes = "1500";
            depois = "1.5";
        }
        EXPECT_EQ(aplicarTratativas(antes, {passo}), depois) << d.tipo;
    }
    EXPECT_EQ(regra("de_para", "ATIVO"), "ATIVO");
}

TEST(AplicarTratativas, CadeiaPassosInativosEDesconhecidos) {
    const std::vector<Tratativa> cadeia = {{"trim"}, {"maiusculas"}};
    EXPECT_EQ(aplicarTratativas("  são paulo ", cadeia), "SÃO PAULO");
    // The second step is switched off by its third field and "xyz" is no known rule; neither stops
    // the chain, so "slug" still runs on the trimmed text.
    std::vector<Tratativa> comInativo = {{"trim"}, {"maiusculas", Json::object(), false}, {"xyz"}, {"slug"}};
    EXPECT_EQ(aplicarTratativas("  São Paulo ", comInativo), "sao-paulo");
    EXPECT_EQ(CadeiaTratativas(comInativo).aplicar("  São Paulo "), "sao-paulo");
    // A chain made only of unknown rules counts as empty, although it was given a step.
    EXPECT_TRUE(CadeiaTratativas({{"xyz"}}).vazia());
    // The size arrives as the text "2" and is read as a number only when the rule runs; the dump
    // below shows that the step itself keeps it as text.
    const Tratativa t = tratativaDeJson(Json::parse(R"({"tipo":"cortar","params":{"tamanho":"2"},"ativo":true})"));
    EXPECT_EQ(t.tipo, "cortar");
    EXPECT_EQ(aplicarTratativas("abcd", {t}), "ab");
    EXPECT_EQ(paraJson(t).dump(), R"({"tipo":"cortar","params":{"tamanho":"2"},"ativo":true})");
}

// Uma cadeia sobre um valor de escrita conhecida (a marca da célula de planilha ou
// do número JSON): as regras de número leem pela escrita e, depois delas, o texto
// tem ponto decimal; outras regras que mudam o valor o devolvem à adivinhação.
TEST(AplicarTratativas, EscritaConhecidaDoValor) {
    using S = SeparadorDecimal;
    // A known mark overrides what "numero_br" would assume. With Ponto, "1,234,567.89" gives
    // 1234567.89; with Adivinhar, "1,234" gives 1.234, because the comma is then taken as the
    // decimal separator.
    const std::vector<Tratativa> moeda = {{"remover_moeda"}, {"numero_br"}};
    const struct {
        const char* entrada;
        S escrita;
        std::vector<Tratativa> cadeia;
        const char* saida;
        // The mark the chain leaves behind. It becomes Ponto once a number rule has read the
        // value, and Adivinhar when a rule such as "prefixo" changes the text.
        S escritaFinal;
    } casos[] = {
        {"12,800.75", S::Ponto, moeda, "12800.75", S::Ponto},
        {"2500.5", S::Ponto, moeda, "2500.5", S::Ponto},
        {"72.50", S::Ponto, moeda, "72.5", S::Ponto},
        {"1,234,567.89", S::Ponto, moeda, "1234567.89", S::Ponto},
        {"R$ 1,234.50", S::Ponto, moeda, "1234.5", S::Ponto},
        {"8098.53", S::Ponto, moeda, "8098.53", S::Ponto},
        {"1.234", S::Ponto, moeda, "1.234", S::Ponto},
        {"1234,56", S::Virgula, moeda, "1234.56", S::Ponto},
        {"R$ 1.500,00", S::Virgula, moeda, "1500", S::Ponto},
        {"1.234,56", S::Adivinhar, moeda, "1234.56", S::Ponto},  // texto de pessoa, como sempre
        {"1,234", S::Adivinhar, moeda, "1.234", S::Ponto},       // "numero_br" disse: vírgula decimal
        {"1,234.5", S::Ponto, {{"numero_us"}}, "1234.5", S::Ponto},
        {"2,500.5", S::Ponto, {{"multiplicar", Json{{"fator", 2}}}}, "5001", S::Ponto},
        {"1,234.567", S::Ponto, {{"arredondar", Json{{"casas", 1}}}}, "1234.6", S::Ponto},
        {"12.50%", S::Ponto, {{"percentual_para_decimal"}}, "0.125", S::Ponto},
        {"(1,234.50)", S::Ponto, {{"parenteses_negativo"}}, "-1,234.50", S::Ponto},
        {"1,234.50", S::Ponto, {{"trim"}, {"maiusculas"}}, "1,234.50", S::Ponto},  // nada mudou
        {"1,234.50", S::Ponto, {{"prefixo", Json{{"texto", "x"}}}}, "x1,234.50", S::Adivinhar},
        {"abc", S::Ponto, moeda, "abc", S::Ponto},  // sem número: o valor e a escrita ficam
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada);
        // A copy, because aplicar receives the mark by reference and rewrites it; the table row
        // must keep the starting one.
        S escrita = c.escrita;
        EXPECT_EQ(CadeiaTratativas(c.cadeia).aplicar(c.entrada, escrita), c.saida);
        EXPECT_EQ(escrita, c.escritaFinal);
        // Starts again from the row's mark, since the call above may have changed escrita. Both
        // ways of running the chain must agree on text and mark.
        S comLimite = c.escrita;
        EXPECT_EQ(CadeiaTratativas(c.cadeia).aplicarComLimite(c.entrada, comLimite).value_or("?"), c.saida);
        EXPECT_EQ(comLimite, c.escritaFinal);
    }
    // Sem escrita dada, a cadeia é a de sempre (texto de pessoa).
    EXPECT_EQ(CadeiaTratativas(moeda).aplicar("12,800.75"), "12.80075");
}

// Um valor em branco continua em branco ao passar pela cadeia, a menos que a cadeia
// tenha "padrao_se_vazio": dali em diante ela segue com o padrão.
TEST(AplicarTratativas, ValorEmBrancoSoMudaPorPadraoSeVazio) {
    const Tratativa padrao{"padrao_se_vazio", Json{{"valor", "não informado"}}};
    // Position matters in these rows: "prefixo" placed before the default is passed over while the
    // value is blank, so the result is "NÃO INFORMADO" with no "MAT-". The last row shows that
    // "booleano" does answer "true" for ordinary text, so the blank results come from the chain
    // and not from the rule.
    const struct {
        const char* entrada;
        std::vector<Tratativa> cadeia;
        const char* saida;
    } casos[] = {
        {"", {{"booleano", Json{{"saida", "booleano"}}}}, ""},
        {"  ", {{"booleano", Json{{"saida", "texto"}}}}, "  "},
        {"", {{"prefixo", Json{{"texto", "MAT-"}}}, {"numero_br"}}, ""},
        {"", {{"prefixo", Json{{"texto", "MAT-"}}}, padrao, {"maiusculas"}}, "NÃO INFORMADO"},
        {"", {padrao, {"booleano", Json{{"saida", "booleano"}}}}, "true"},
        {"x", {{"booleano", Json{{"saida", "booleano"}}}}, "true"},
    };
    for (const auto& c : casos) {
        // Calls front(), so each row needs at least one step.
        SCOPED_TRACE(testing::PrintToString(c.cadeia.front().tipo) + " sobre '" + c.entrada + "'");
        EXPECT_EQ(CadeiaTratativas(c.cadeia).aplicar(c.entrada), c.saida);
    }
}

TEST(RegrasDeTexto, CasosDeBorda) {
    EXPECT_EQ(regra("capitalizar_nome", "JOSE DA SILVA JUNIOR"), "Jose da Silva Junior");
    EXPECT_EQ(regra("capitalizar_nome", "maria DOS santos ltda"), "Maria dos Santos LTDA");
    EXPECT_EQ(regra("capitalizar_nome", "ana-maria de souza"), "Ana-Maria de Souza");
    // A connective such as "de" stays lowercase inside a name but is capitalized as the first
    // word.
    EXPECT_EQ(regra("capitalizar_nome", "de souza s.a."), "De Souza S.A.");
    EXPECT_EQ(regra("capitalizar_nome", "élio d'ávila"), "Élio D'ávila");
    // Unlike "capitalizar_nome" just above, this rule also raises the letter after an apostrophe:
    // D'Ávila against D'ávila.
    EXPECT_EQ(regra("capitalizar", "JOÃO d'ávila-souza"), "João D'Ávila-Souza");
    EXPECT_EQ(regra("remover_pontuacao", "S.A. - Matriz"), "S A Matriz");
    EXPECT_EQ(regra("somente_letras", "Ação 2026 \xF0\x9F\x8E\x93 ok"), "Ação ok");
    EXPECT_EQ(regra("substituir", "RUA X, rua Y", {{"de", "rua"}, {"para", "R."}, {"ignorarCaso", true}}),
              "R. X, R. Y");
    EXPECT_EQ(regra("substituir", "RUA X, rua Y", {{"de", "rua"}, {"para", "[$&]"}, {"ignorarCaso", true}}),
              "[RUA] X, [rua] Y");
    // "$&" stands for the matched text only when case is ignored, as in the case before; in a
    // case-sensitive replacement it is inserted literally.
    EXPECT_EQ(regra("substituir", "RUA X, rua Y", {{"de", "rua"}, {"para", "$&"}, {"ignorarCaso", false}}),
              "RUA X, $& Y");
    EXPECT_EQ(regra("substituir", "ÁGUA água", {{"de", "água"}, {"para", "x"}}), "x x");
    EXPECT_EQ(regra("substituir", "abc", {{"de", ""}, {"para", "x"}}), "abc");
    EXPECT_EQ(regra("extrair_regex", "Contrato nº 4471/2026", {{"padrao", R"((\d+)/(\d+))"}, {"grupo", 2}}), "2026");
    EXPECT_EQ(regra("extrair_regex", "Contrato nº 4471/2026", {{"padrao", R"((\d+)/(\d+))"}, {"grupo", 3}}), "");
    EXPECT_EQ(regra("extrair_regex", "sem números", {{"padrao", R"(\d+)"}}), "");
    // Group 2 exists but took no part in the match, which gives empty text just like a group
    // number beyond the last one.
    EXPECT_EQ(regra("extrair_regex", "abc", {{"padrao", "(a)|(z)"}, {"grupo", 2}}), "");
    // A pattern that does not compile leaves the value alone, whereas a valid pattern without a
    // match gives empty text.
    EXPECT_EQ(regra("extrair_regex", "abc", {{"padrao", "(unclosed"}}), "abc");
    EXPECT_EQ(regra("substituir_regex", "abc", {{"padrao", "["}, {"para", "x"}}), "abc");
    EXPECT_EQ(regra("prefixo", "", {{"texto", "X"}}), "");
    // Length is counted in UTF-16 units. The four-byte character takes two of them, so a cut at 3
    // splits it, and the half left over becomes the replacement character U+FFFD.
    EXPECT_EQ(regra("cortar", "ab\xF0\x9F\x98\x80", {{"tamanho", 3}}), "ab\xEF\xBF\xBD");
    EXPECT_EQ(regra("cortar", "abc", {{"tamanho", 0}}), "abc");
    // Four positions are missing, and the two-character filler repeats to cover them: "abab" +
    // "x".
    EXPECT_EQ(regra("preencher_esquerda", "x", {{"tamanho", 5}, {"caractere", "ab"}}), "ababx");
    // An empty filler falls back to "0" on the left but to a space on the right, as the
    // "preencher_direita" case below shows.
    EXPECT_EQ(regra("preencher_esquerda", "7", {{"caractere", ""}, {"tamanho", "3"}}), "007");
    EXPECT_EQ(regra("preencher_esquerda", "7"), "7");  // sem tamanho: padrão da regra é 0
    EXPECT_EQ(regra("preencher_direita", "7", {{"tamanho", 3}, {"caractere", ""}}), "7  ");
    // An absurd size leaves the value as it is instead of trying to build a text that long.
    EXPECT_EQ(regra("preencher_direita", "7", {{"tamanho", 1e12}}), "7");
    // A value shorter than the part to keep is masked whole, so it is never shown in full; a
    // negative "manter" below acts like 0.
    EXPECT_EQ(regra("mascarar", "123", {{"manter", 4}}), "***");
    EXPECT_EQ(regra("mascarar", "1234", {{"manter", 0}}), "****");
    EXPECT_EQ(regra("mascarar", "1234", {{"manter", -2}, {"caractere", "#"}}), "####");
    EXPECT_EQ(regra("mascarar", "123456", {{"manter", 2}, {"caractere", ""}}), "****56");
    EXPECT_EQ(regra("nome_parte", "Ana Maria da Silva", {{"parte", "sobrenome"}}), "Maria da Silva");
    EXPECT_EQ(regra("nome_parte", "Ana Maria da Silva", {{"parte", "ultimo"}}), "Silva");
    // Connectives do not count as initials, so "da" is skipped.
    EXPECT_EQ(regra("nome_parte", "ana maria da silva", {{"parte", "iniciais"}}), "AMS");
    EXPECT_EQ(regra("nome_parte", "Ana", {{"parte", "sobrenome"}}), "");
    EXPECT_EQ(regra("nome_parte", "   "), "");
    EXPECT_EQ(regra("nome_parte", "Ana", {{"parte", "outra"}}), "Ana");
    EXPECT_EQ(regra("remover_emoji", "Turma \xE2\x9C\xA8 2026 \xF0\x9F\x8E\x89\xEF\xB8\x8F"), "Turma 2026");
    EXPECT_EQ(regra("slug", "  Formatura: Medicina/ÚFRJ 2026!! "), "formatura-medicina-ufrj-2026");
    // The ligature stays whole: only accents are removed, and compatibility characters are not
    // broken into letters.
    EXPECT_EQ(regra("remover_acentos", "ﬁ Ç"), "ﬁ C");
}

TEST(RegrasDeNumero, CasosDeBorda) {
    // Four digits after the dot make it a decimal point. The half rounds up to 1.01 although the
    // closest binary double to 1.005 lies slightly below it.
    EXPECT_EQ(regra("arredondar", "1.0050", {{"casas", 2}}), "1.01");
    EXPECT_EQ(regra("arredondar", "2,5", {{"casas", 0}}), "3");
    // With exactly three digits after it, the dot is guessed to be a thousands separator, so the
    // number is 1005 before any rounding.
    EXPECT_EQ(regra("arredondar", "1.005", {{"casas", 2}}), "1005");
    EXPECT_EQ(regra("arredondar", "abc"), "abc");
    EXPECT_EQ(regra("multiplicar", "15000", {{"fator", "0,01"}}), "150");
    EXPECT_EQ(regra("multiplicar", "10", {{"fator", "abc"}}), "10");
    EXPECT_EQ(regra("multiplicar", "10", {{"fator", ""}}), "10");
    EXPECT_EQ(regra("dividir", "10", {{"divisor", 0}}), "10");
    EXPECT_EQ(regra("dividir", "10", {{"divisor", 4}}), "2.5");
    EXPECT_EQ(regra("absoluto", "-150"), "150");
    EXPECT_EQ(regra("absoluto", ""), "");
    EXPECT_EQ(regra("converter_unidade", "1,5", {{"conversao", "kg_g"}}), "1500");
    EXPECT_EQ(regra("converter_unidade", "1,5"), "1,5");
    EXPECT_EQ(regra("converter_unidade", "1234", {{"conversao", "m_mm"}}), "1234000");
    EXPECT_EQ(regra("converter_unidade", "1", {{"conversao", "x"}}), "1");
    // 1.23456789 / 1000 = 0.00123456789, which comes out rounded to six decimal places.
    EXPECT_EQ(regra("converter_unidade", "1,23456789", {{"conversao", "g_kg"}}), "0.001235");
    EXPECT_EQ(regra("percentual_para_decimal", "7,5%"), "0.075");
}

TEST(RegrasDeData, CasosDeBorda) {
    EXPECT_EQ(regra("data_somar_dias", "2026-08-15", {{"dias", 30}}), "2026-09-14");
    EXPECT_EQ(regra("data_somar_dias", "2026-03-10", {{"dias", -15}}), "2026-02-23");
    // Half a day back from midnight falls on the day before, so the fraction is not cut off to
    // zero days.
    EXPECT_EQ(regra("data_somar_dias", "2026-03-10", {{"dias", "-0,5"}}), "2026-03-09");
    EXPECT_EQ(regra("data_somar_dias", "2026-03-10 10:00", {{"dias", 1}}), "2026-03-11");
    EXPECT_EQ(regra("data_somar_dias", "amanhã", {{"dias", 1}}), "amanhã");
    EXPECT_EQ(regra("data_somar_dias", "2026-03-10", {{"dias", 1e300}}), "2026-03-10");
    EXPECT_EQ(regra("data_ultimo_dia_mes", "2028-02-10"), "2028-02-29");
    EXPECT_EQ(regra("data_ultimo_dia_mes", "2026-12-01"), "2026-12-31");
    EXPECT_EQ(regra("data_primeiro_dia_mes", "15/08/2026"), "2026-08-01");
    EXPECT_EQ(regra("data_serial_excel", "46249"), "2026-08-15");
    // Serials count from 1899-12-30: 100 days later is 1900-04-09.
    EXPECT_EQ(regra("data_serial_excel", "100"), "1900-04-09");
    EXPECT_EQ(regra("data_serial_excel", "x"), "x");
    EXPECT_EQ(regra("competencia", "08/2026"), "2026-08");
    EXPECT_EQ(regra("competencia", " 2026/8 "), "2026-08");
    EXPECT_EQ(regra("competencia", "15/08/2026"), "2026-08");
    EXPECT_EQ(regra("competencia", "agosto"), "agosto");
    // Set to the day before one birthday and the exact day of the other, which separates 27 from
    // 28. It stays installed until the test ends.
    const ComRelogio relogio({2026, 3, 14});
    EXPECT_EQ(regra("calcular_idade", "1998-03-15"), "27");
    EXPECT_EQ(regra("calcular_idade", "1998-03-14"), "28");
    // A future birth date, an implausibly old one and unreadable text all give empty, where the
    // other date rules above hand unreadable input back.
    EXPECT_EQ(regra("calcular_idade", "2030-01-01"), "");
    EXPECT_EQ(regra("calcular_idade", "1800-01-01"), "");
    EXPECT_EQ(regra("calcular_idade", "ontem"), "");
}

TEST(RegrasDeDocumento, CasosDeBorda) {
    // Missing digits are filled with zeros on the left up to 11, giving 00000001234 before the
    // mask; 12 digits are too many and come back untouched.
    EXPECT_EQ(regra("cpf_formatar", "1234"), "000.000.012-34");
    EXPECT_EQ(regra("cpf_formatar", "123456789012"), "123456789012");
    EXPECT_EQ(regra("cnpj_formatar", "abc"), "abc");
    EXPECT_EQ(regra("telefone_e164", "5511987654321"), "+5511987654321");
    EXPECT_EQ(regra("telefone_e164", "11987654321"), "+5511987654321");
    EXPECT_EQ(regra("telefone_e164", "11987654321", {{"pais", "+1"}}), "+111987654321");
    // A country parameter without digits falls back to 55, while "+1" above contributes just its
    // digit.
    EXPECT_EQ(regra("telefone_e164", "11987654321", {{"pais", "br"}}), "+5511987654321");
    EXPECT_EQ(regra("telefone_e164", "sem"), "");
    // After the area code 11, this number starts with 3 and keeps its eight digits; the next one
    // starts with 8 and gets a 9 in front.
    EXPECT_EQ(regra("telefone_nono_digito", "1132654321"), "1132654321");
    EXPECT_EQ(regra("telefone_nono_digito", "(11) 8765-4321"), "11987654321");
    EXPECT_EQ(regra("extrair_email", "contato: Ana.Souza+x@Mail.COM.br, outro b@c.de"), "ana.souza+x@mail.com.br");
    EXPECT_EQ(regra("extrair_email", "sem e-mail"), "");
    EXPECT_EQ(regra("extrair_telefone", "tel 11 3265-4321 ou"), "1132654321");
    EXPECT_EQ(regra("extrair_telefone", "nenhum"), "");
    EXPECT_EQ(regra("placa_normalizar", " abc 1234 x"), "ABC 1234 X");
    EXPECT_EQ(regra("placa_normalizar", "abc-1d23"), "ABC1D23");
    EXPECT_EQ(regra("booleano", "S", {{"saida", "texto"}}), "Sim");
    // Without "quando" the test is for equality, and both case and outer spaces are ignored.
    EXPECT_EQ(regra("condicional", " N/A ", {{"valor", "n/a"}, {"entao", "-"}}), "-");
    EXPECT_EQ(regra("condicional", "abc", {{"quando", "contem"}, {"valor", "B"}, {"entao", "tem"}}), "tem");
    EXPECT_EQ(regra("condicional", "  ", {{"quando", "vazio"}, {"entao", "vazio"}}), "vazio");
    EXPECT_EQ(regra("condicional", "abc", {{"quando", "vazio"}, {"entao", "vazio"}}), "abc");
}

TEST(JsonValor, CaminhosEResultados) {
    EXPECT_EQ(regra("json_valor", R"({"itens":["a","b"]})", {{"caminho", "itens.1"}}), "b");
    EXPECT_EQ(regra("json_valor", "não é json", {{"caminho", "a"}}), "não é json");
    EXPECT_EQ(regra("json_valor", R"({"a":{"b":[1,{"c":2}]}})", {{"caminho", "a.b"}}), R"([1,{"c":2}])");
    EXPECT_EQ(regra("json_valor", R"({"a":1.50})", {{"caminho", "a"}}), "1.5");
    EXPECT_EQ(regra("json_valor", R"({"a":true})", {{"caminho", "a"}}), "true");
    EXPECT_EQ(regra("json_valor", R"({"a":null})", {{"caminho", "a"}}), "");
    EXPECT_EQ(regra("json_valor", R"({"a":"x"})", {{"caminho", "a.b.c"}}), "");
    // "01" is not accepted as an index because of its leading zero, so the path finds nothing
    // instead of "y".
    EXPECT_EQ(regra("json_valor", R"(["x","y"])", {{"caminho", "01"}}), "");
    EXPECT_EQ(regra("json_valor", R"({"a":1})", {{"caminho", ""}}), R"({"a":1})");
}

TEST(ParametrosDaRegra, LeituraComPadroesDaRegra) {
    // Texto vazio e null contam como ausentes para números; texto com vírgula é lido.
    EXPECT_EQ(regra("cortar", "abcdef", {{"tamanho", nullptr}}), "abcdef");
    // The comma is read as decimal and 2.9 is cut down to 2, not rounded to 3.
    EXPECT_EQ(regra("cortar", "abcdef", {{"tamanho", "2,9"}}), "ab");
    // A boolean is not turned into 1; it counts as no size, so nothing is cut.
    EXPECT_EQ(regra("cortar", "abcdef", {{"tamanho", true}}), "abcdef");
    EXPECT_EQ(regra("substituir", "aA", {{"de", "a"}, {"para", "x"}, {"ignorarCaso", "1"}}), "xx");
    // Only some texts switch the flag on: "1" does, "sim" does not, and so the capital A survives.
    EXPECT_EQ(regra("substituir", "aA", {{"de", "a"}, {"para", "x"}, {"ignorarCaso", "sim"}}), "xA");
    EXPECT_EQ(regra("substituir", "aA", {{"de", "a"}, {"para", 1.5}, {"ignorarCaso", 0}}), "1.5A");
    EXPECT_EQ(regra("prefixo", "x", {{"texto", 2}}), "2x");
    EXPECT_EQ(regra("prefixo", "x", {{"texto", false}}), "falsex");
}

}  // namespace
