// Vínculo de valores a registros: normalização da chave, valores da amostra
// (com dePara, tratativas e tipo), relacionamento automático que não liga ao
// registro errado e resolução na preparação.
#include <gtest/gtest.h>

#include "mapeamento/sugestao.hpp"
#include "apoio/transporte_falso.hpp"
#include "vinculos/busca_registros.hpp"
#include "vinculos/vinculos.hpp"

namespace {

// These tests follow a lookup value from a sample cell to the id of a record: valoresAmostraLookup
// reduces the cells to distinct values, relacionarAutomaticamente pairs those with a list of
// RegistroSistema, and resolverVinculo reads the id back from the TabelaVinculos. The table is
// keyed by normalised text, so linking by hand, linking automatically and resolving must agree on
// that form. The records below are shared by the linking tests and sit close together: two differ
// only in the year, and one has a shift word that a shorter value lacks. The last tests fetch such
// records through a fake transport, whose reply must be queued before the call.
std::vector<RegistroSistema> turmas() {
    return {{"1", "Medicina 2026"}, {"2", "Medicina 2025"}, {"3", "Turma A"}, {"4", "Direito Noturno"}};
}

}  // namespace

// Case, accents, outer spaces and runs of whitespace (a tab included) vanish from the key, but the
// hyphen and slash stay. The key is therefore stricter than the automatic match, which accepts
// "medicina-2026" for "MEDICINA 2026".
TEST(NormalizarValorLookup, MantemPontuacao) {
    EXPECT_EQ(normalizarValorLookup("  MEDICINA   2026 "), "medicina 2026");
    EXPECT_EQ(normalizarValorLookup("Educação\tFísica - A"), "educacao fisica - a");
    EXPECT_EQ(normalizarValorLookup("São Paulo/SP"), "sao paulo/sp");
}

TEST(RegistrosDeResposta, SoItensValidos) {
    // A numeric id is turned into text and extra members are ignored. Items without an id, without
    // a rotulo, or that are not objects are dropped one by one, so two of the five remain and the
    // bad ones do not spoil the rest.
    const auto r = registrosDeResposta(Json::parse(
        R"({"itens":[{"id":7,"rotulo":"A"},{"id":"x9","rotulo":"B","extra":1},{"rotulo":"sem id"},{"id":1},3]})"));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].id, "7");
    EXPECT_EQ(r[1].id, "x9");
    // A wrong shape gives an empty list here, not an error, so this function alone cannot tell a
    // failed search from no records; buscarRegistrosLookup has to make that distinction.
    EXPECT_TRUE(registrosDeResposta(Json::parse(R"({"dados":[]})")).empty());
    EXPECT_TRUE(registrosDeResposta(Json::parse("[1]")).empty());
}

TEST(RelacionarAutomaticamente, NaoLigaAoRegistroErrado) {
    // Sem «Medicina 2027» nem «Turma B» no sistema: ficam sem vínculo, com sugestão.
    const std::vector<ValorAmostra> valores{
        {"MEDICINA 2026", 5}, {"Medicina 2027", 3}, {"Turma B", 2}, {"Medicna 2026", 1}, {"Direito", 1},
        {"Turma A", 1}};
    // The starting table is empty, so each link in the result comes from the automatic match. The
    // misspelt "Medicna 2026" gets its own key beside "medicina 2026", both pointing to id 1.
    const auto r = relacionarAutomaticamente({}, valores, turmas());
    // «Direito» chega a 0,893 de «Direito Noturno», mas o turno é de um lado só:
    // pode haver também um Direito Diurno, então fica como sugestão.
    EXPECT_EQ(r.tabela, (TabelaVinculos{{"medicina 2026", "1"}, {"medicna 2026", "1"}, {"turma a", "3"}}));
    // The three values left unlinked appear in the order of the input.
    ASSERT_EQ(r.sugestoes.size(), 3u);
    EXPECT_EQ(r.sugestoes[0].valor, "Medicina 2027");
    // "Medicina 2027" differs from both the 2026 and the 2025 record in its last digit alone; the
    // suggestion is the one listed first.
    EXPECT_EQ(r.sugestoes[0].id, "1");
    EXPECT_EQ(r.sugestoes[1].valor, "Turma B");
    EXPECT_EQ(r.sugestoes[1].rotulo, "Turma A");
    EXPECT_EQ(r.sugestoes[2].valor, "Direito");
    EXPECT_EQ(r.sugestoes[2].rotulo, "Direito Noturno");
}

TEST(RelacionarAutomaticamente, RegraDeSeguranca) {
    // A high score is not enough to link. "Turma A" and "Turma B" are refused because a single
    // letter tells classes apart, while "Turma AB" and "Turma AC" are accepted although they also
    // differ in one letter.
    struct Caso { const char* valor; const char* rotulo; bool liga; };
    for (const Caso& c : {Caso{"Medicina 2026", "Medicina 2025", false}, Caso{"Turma A", "Turma B", false},
                          Caso{"Turma", "Turma B", false}, Caso{"Medicna 2026", "Medicina 2026", true},
                          Caso{"medicina-2026", "MEDICINA 2026", true}, Caso{"Turma AB", "Turma AC", true},
                          Caso{"Direito", "Medicina 2026", false}}) {
        // The score is taken over the normalised names, but the rule receives the original texts
        // as well, since it must compare words and not just weigh the number.
        const double s = similaridade(normalizarNome(c.valor), normalizarNome(c.rotulo));
        EXPECT_EQ(vinculoAutomaticoSeguro(c.valor, c.rotulo, s), c.liga) << c.valor << " / " << c.rotulo << " " << s;
    }
}

// Textos que só diferem numa palavra que distingue turmas (turno, série em
// algarismo romano, número) são turmas diferentes: sugestão, nunca vínculo
// sozinho. O erro de digitação nessa palavra ainda liga.
TEST(RelacionarAutomaticamente, PalavraDistintivaViraSugestao) {
    struct Caso {
        const char* valor;
        const char* rotulo;
        bool liga;
    };
    // The first seven pairs have a distinguishing word that differs or exists on one side only,
    // such as "II" against "III", one character apart. In the last four the difference is a typo,
    // punctuation or case: "Notruno" is "Noturno" with two letters swapped, not another shift.
    const std::vector<Caso> casos{
        {"Direito Noturno", "Direito Diurno", false},
        {"Direito", "Direito Noturno", false},
        {"Administração Matutino", "Administração Vespertino", false},
        {"Engenharia Civil", "Engenharia Civil Integral", false},
        {"Pedagogia II", "Pedagogia III", false},
        {"Pedagogia I", "Pedagogia II", false},
        {"Medicina Turma 1", "Medicina Turma 12", false},
        {"Direito Notruno", "Direito Noturno", true},
        {"Direito Noturno", "Direito  - noturno", true},
        {"Enfermagem Noturno", "Enfermagen Noturno", true},
        {"Psicologia Integral", "Psicolgia Integral", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.valor) + " / " + c.rotulo);
        const double s = similaridade(normalizarNome(c.valor), normalizarNome(c.rotulo));
        EXPECT_EQ(vinculoAutomaticoSeguro(c.valor, c.rotulo, s), c.liga) << s;
    }
    // Pelo relacionamento: «Direito Noturno» no arquivo, só «Direito Diurno» no sistema.
    const auto r = relacionarAutomaticamente({}, {{"Direito Noturno", 4}}, {{"9", "Direito Diurno"}});
    EXPECT_TRUE(r.tabela.empty());
    ASSERT_EQ(r.sugestoes.size(), 1u);
    // The refused record is still offered with its id, so the user can confirm it by hand.
    EXPECT_EQ(r.sugestoes[0].id, "9");
}

TEST(RelacionarAutomaticamente, VinculoManualSoETrocadoPorAchadoSeguro) {
    TabelaVinculos atual;
    // Id 3 is "Turma A", so this manual link disagrees with the names. The automatic match would
    // only suggest that pair, and a suggestion must not overwrite or remove what the user chose.
    definirVinculo(atual, "Turma B", "3");
    definirVinculo(atual, "MEDICINA 2026", "2");
    const auto r = relacionarAutomaticamente(atual, {{"Turma B", 1}, {"Medicina 2026", 1}}, turmas());
    EXPECT_EQ(r.tabela.at("turma b"), "3");
    // Here the names are equal, which is a safe find, so id 1 replaces the manual 2.
    EXPECT_EQ(r.tabela.at("medicina 2026"), "1");
    // An empty id removes the link. The key is normalised first, so "turma b" reaches the entry
    // created as "Turma B".
    definirVinculo(atual, "turma b", "");
    EXPECT_FALSE(atual.contains("turma b"));
    // With no records to compare, the table comes back unchanged. It still holds 2 for "medicina
    // 2026", because the earlier call put its changes in the returned table and not in atual.
    EXPECT_EQ(relacionarAutomaticamente(atual, {{"x", 1}}, {}).tabela, atual);
}

TEST(ValoresAmostraLookup, ComDeParaTratativasETipo) {
    const CampoDestino campo = campoObrigatorio("turma_id", "Turma", TipoCampo::lookup, {},
                                                {.lookup = LookupCampo{"turmas", std::nullopt}});
    Mapeamento m;
    m.campo = "turma_id";
    m.origem = OrigemValor::coluna(1);
    // The translation ignores case and outer spaces: both "med26" and " MED26 " find this entry.
    m.dePara = TabelaDePara{{"MED26", "Medicina 2026"}};
    // This runs after the translation: "med26" becomes "Medicina 2026" and then "MEDICINA 2026".
    // In the opposite order the translated text would keep its small letters.
    m.transformacoes = {Tratativa{"maiusculas", Json::object(), std::nullopt}};
    // Row "d" has an empty cell and row "e" is too short to have the column; both are skipped
    // without an error. The other five rows give three distinct values.
    const std::vector<std::vector<std::string>> amostra{
        {"a", "med26"}, {"b", "Direito"}, {"c", " MED26 "}, {"d", ""}, {"e"}, {"f", "Direito"}, {"g", "x"}};
    const auto v = valoresAmostraLookup(campo, m, amostra, {"Nome", "Turma"});
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].valor, "MEDICINA 2026");
    EXPECT_EQ(v[0].ocorrencias, 2u);
    EXPECT_EQ(v[1].valor, "DIREITO");
    EXPECT_EQ(v[2].valor, "X");

    // O vínculo feito sobre o valor traduzido resolve o valor da preparação.
    TabelaVinculos t;
    // The link is stored under the upper-case sample value but found with "Medicina 2026", since
    // both normalise to the same key.
    definirVinculo(t, v[0].valor, "1");
    EXPECT_EQ(resolverVinculo(t, "Medicina 2026"), std::optional<std::string>("1"));
    EXPECT_EQ(resolverVinculo(t, "Medicina 2025"), std::nullopt);
}

// A amostra do vínculo lê as células de número de uma pasta pela sua marca, como a
// preparação: "1,234" sob "#,##0" com "numero_br" é 1234, não 1.234.
TEST(ValoresAmostraLookup, CelulasDeNumeroPelaMarca) {
    const CampoDestino campo = campoObrigatorio("turma_id", "Turma", TipoCampo::lookup, {},
                                                {.lookup = LookupCampo{"turmas", std::nullopt}});
    Mapeamento m;
    m.campo = "turma_id";
    m.origem = OrigemValor::coluna(1);
    m.transformacoes = {Tratativa{"numero_br", Json::object(), std::nullopt}};
    const std::vector<std::vector<std::string>> amostra{{"a", "1,234"}, {"b", "2,500.5"}, {"c", "1.234,5"}};
    constexpr auto P = SeparadorDecimal::Ponto, A = SeparadorDecimal::Adivinhar;
    // The marks run parallel to the sample, by row and column. P makes the dot the decimal
    // separator, so the comma in "2,500.5" only groups digits; A leaves "1.234,5" to be read by
    // the text itself.
    const std::vector<std::vector<SeparadorDecimal>> marcas{{A, P}, {A, P}, {A, A}};
    std::vector<std::string> valores;
    for (const auto& v : valoresAmostraLookup(campo, m, amostra, {"Nome", "Turma"}, &marcas))
        valores.push_back(v.valor);
    EXPECT_EQ(valores, (std::vector<std::string>{"1234", "2500.5", "1234.5"}));

    // Uma fórmula sobre a célula vê o número.
    m.origem = OrigemValor::deExpressao("{Turma} + 1");
    // Without "numero_br" the formula must get its number from the cell and its mark: "1,234"
    // gives 1234 and then 1235.
    m.transformacoes.clear();
    valores.clear();
    for (const auto& v : valoresAmostraLookup(campo, m, amostra, {"Nome", "Turma"}, &marcas))
        valores.push_back(v.valor);
    EXPECT_EQ(valores, (std::vector<std::string>{"1235", "2501.5", "1235.5"}));
}

TEST(CamposLookup, SoComEntradaAtiva) {
    Destino d;
    d.campos = {campoOpcional("turma", "Turma", TipoCampo::lookup, {}, {.lookup = LookupCampo{"turmas", "turma"}}),
                campoOpcional("plano", "Plano", TipoCampo::lookup, {}, {.lookup = LookupCampo{"planos", std::nullopt}}),
                campoOpcional("nome", "Nome", TipoCampo::texto, {})};
    Mapeamento turma{.campo = "turma", .origem = OrigemValor::coluna(0)};
    // An inactive entry does not count, so "plano" is left out although it is a lookup field;
    // "nome" is left out because it is text.
    Mapeamento plano{.campo = "plano", .origem = OrigemValor::coluna(1), .ativo = false};
    Mapeamento nome{.campo = "nome", .origem = OrigemValor::coluna(2)};
    const auto campos = camposLookup(d, {nome, plano, turma});
    ASSERT_EQ(campos.size(), 1u);
    EXPECT_EQ(campos[0]->campo, "turma");
    EXPECT_EQ(mensagemLookupNaoEncontrado("X", "Turma"), "Não foi encontrado registro para \"X\" em Turma");
}

TEST(BuscarRegistrosLookup, RotaTurmaEFalhas) {
    auto transporte = std::make_shared<TransporteFalso>();
    const ClienteApi api{transporte, "http://127.0.0.1:6206/", EscopoHttp({{"http", "127.0.0.1", 6206}})};
    transporte->responder(200, R"({"itens":[{"id":3,"rotulo":"Medicina 2026"}]})");
    const auto r = buscarRegistrosLookup(api, "turmas", std::string("12"), "Turma");
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->size(), 1u);
    EXPECT_EQ((*r)[0].id, "3");
    ASSERT_EQ(transporte->enviadas.size(), 1u);
    // The slash that ends the base address is not doubled, and the chosen class travels as a query
    // parameter.
    EXPECT_EQ(transporte->enviadas[0].url, "http://127.0.0.1:6206/api/admin/rozidurevo/lookups/turmas?turma_id=12");
    transporte->responder(200, R"({"dados":[]})");
    // Status 200 is not enough: a body without "itens" is a failure. The address checked next
    // shows spaces escaped in the path and no query when there is no class.
    EXPECT_FALSE(buscarRegistrosLookup(api, "planos de pagamento", std::nullopt, "Plano").has_value());
    EXPECT_EQ(transporte->enviadas.back().url,
              "http://127.0.0.1:6206/api/admin/rozidurevo/lookups/planos%20de%20pagamento");
    // Sem turma escolhida, ou campo sem escopo de turma: sem a consulta.
    EXPECT_EQ(turmaDaBusca({"turmas", "turma"}, std::nullopt), std::nullopt);
    // The field has no class scope, so the chosen "12" is dropped.
    EXPECT_EQ(turmaDaBusca({"planos", std::nullopt}, std::string("12")), std::nullopt);
    EXPECT_EQ(turmaDaBusca({"turmas", "turma"}, std::string("12")), std::optional<std::string>("12"));
}

// Uma busca que falhou não pode parecer "não há registros": a mensagem de
// lista vazia manda cadastrar, e cadastrar de novo o que já existe duplica.
TEST(BuscarRegistrosLookup, FalhaNaoPareceListaVazia) {
    struct Caso {
        const char* nome;
        RespostaHttp resposta;
        bool falha;
    };
    // Only a 200 whose "itens" is a list counts as success, even when that list is empty. Status 0
    // with an error text stands for a request that got no reply.
    const std::vector<Caso> casos{
        {"sem conexão", {0, {}, "", "Connection refused"}, true},
        {"erro do servidor", {500, {}, R"({"message":"x"})", ""}, true},
        {"sem permissão", {403, {}, R"({"message":"Sem permissão"})", ""}, true},
        {"corpo sem itens", {200, {}, R"({"dados":[]})", ""}, true},
        {"itens que não são lista", {200, {}, R"({"itens":{}})", ""}, true},
        {"corpo que não é JSON", {200, {}, "<html>", ""}, true},
        {"lista vazia", {200, {}, R"({"itens":[]})", ""}, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        auto transporte = std::make_shared<TransporteFalso>();
        const ClienteApi api{transporte, "http://127.0.0.1:6206/", EscopoHttp({{"http", "127.0.0.1", 6206}})};
        transporte->respostas.push_back(caso.resposta);
        const auto r = buscarRegistrosLookup(api, "planos", std::nullopt, "Plano de pagamento");
        // This must stop the case on a mismatch, because the branches below read either the error
        // or the value, and only one of them exists.
        ASSERT_EQ(!r.has_value(), caso.falha);
        if (caso.falha) {
            // All six failures give the same message, built from the field label; the server's own
            // text, such as "Sem permissão", is not in it.
            EXPECT_EQ(r.error().mensagem, "Não foi possível buscar os registros de Plano de pagamento no sistema");
        } else {
            EXPECT_TRUE(r->empty());
        }
    }
    EXPECT_EQ(kTentarBuscaDeNovo, "Tentar de novo");
    EXPECT_EQ(mensagemSemRegistrosLookup("Plano de pagamento"),
              "Nenhum registro encontrado no sistema para Plano de pagamento. Cadastre-os antes, ou importe primeiro "
              "o destino correspondente.");
}
