// O motor da conciliação sobre o banco local: ordem das cargas, forma normal
// dos vínculos, valor dos ids gerados, checagem, correção de registros e
// propagação de ids. Nada aqui fala com o servidor.
#include <gtest/gtest.h>

#include <functional>

#include "armazenamento/execucoes_job.hpp"
#include "catalogo/embutido.hpp"
#include "conciliacao/analise.hpp"
#include "conciliacao/apoio_conciliacao.hpp"
#include "conciliacao/cargas.hpp"
#include "conciliacao/nova_carga.hpp"
#include "conciliacao/ordem_cargas.hpp"

using namespace teste_conciliacao;

namespace {

// The result is dereferenced with no check, so chave must name a destination that the embedded
// catalogue holds; here that is formandos, funcionarios or parcelas.
const Destino& destino(const char* chave) { return *acharDestino(catalogoEmbutido(), chave); }

// Sets just the two fields that the ordering cases vary; the rest of Carga keeps its defaults, so
// a case that needs another field must set it itself.
Carga cargaDe(std::int64_t job, std::int64_t ordem) {
    Carga c;
    c.jobId = job;
    c.ordem = ordem;
    return c;
}

// Argument order matters: the first job waits for the second. depende(3, 1) means that load 1 must
// come out before load 3; swapped arguments would reverse the expected sequence.
Vinculo depende(std::int64_t dependente, std::int64_t referencia) {
    Vinculo v;
    v.jobDependenteId = dependente;
    v.jobReferenciaId = referencia;
    return v;
}

}  // namespace

// A load is free once the loads it refers to are out, and among free loads the lowest ordem goes
// first. Each case compares the whole sequence of job ids, so it checks the tie-break as well as
// the dependencies.
TEST(OrdenarCargas, OrdemTopologicaComEmpatesPelaOrdem) {
    struct Caso {
        const char* nome;
        std::vector<Carga> cargas;
        std::vector<Vinculo> vinculos;
        std::vector<std::int64_t> esperado;  // vazio: ciclo
    };
    // In "referência no fim", load 2 waits for 4: after 1 the lowest free load is 3, then 4, and
    // only then 2. The doubled link between 1 and 2 must still release load 1 once 2 is out, so
    // counting it twice and clearing it once would look like a cycle. Job 99 belongs to no load of
    // the list, so waiting for it would block load 1 forever.
    const std::vector<Caso> casos{
        {"sem vínculos segue a ordem", {cargaDe(3, 3), cargaDe(1, 1), cargaDe(2, 2)}, {}, {1, 2, 3}},
        {"C depende de A, B de C", {cargaDe(1, 1), cargaDe(2, 2), cargaDe(3, 3)}, {depende(3, 1), depende(2, 3)},
         {1, 3, 2}},
        {"fila reordenada pela ordem", {cargaDe(1, 1), cargaDe(2, 2), cargaDe(3, 3)}, {depende(2, 1)}, {1, 2, 3}},
        {"referência no fim", {cargaDe(1, 1), cargaDe(2, 2), cargaDe(3, 3), cargaDe(4, 4)}, {depende(2, 4)},
         {1, 3, 4, 2}},
        {"dois vínculos entre as mesmas cargas", {cargaDe(1, 1), cargaDe(2, 2)}, {depende(1, 2), depende(1, 2)},
         {2, 1}},
        {"vínculo com job fora do espaço é ignorado", {cargaDe(1, 1), cargaDe(2, 2)}, {depende(1, 99)}, {1, 2}},
        {"A depende de B e B de A", {cargaDe(1, 1), cargaDe(2, 2)}, {depende(1, 2), depende(2, 1)}, {}},
        {"ciclo de três", {cargaDe(1, 1), cargaDe(2, 2), cargaDe(3, 3)},
         {depende(1, 3), depende(2, 1), depende(3, 2)}, {}},
    };
    for (const auto& c : casos) {
        auto r = ordenarCargas(c.cargas, c.vinculos);
        // A cycle yields an error and no partial order. The continue is required, because the
        // lines below read the value of r, which does not exist in that case.
        if (c.esperado.empty()) {
            ASSERT_FALSE(r) << c.nome;
            EXPECT_EQ(r.error().mensagem, kMensagemCiclo) << c.nome;
            continue;
        }
        ASSERT_TRUE(r) << c.nome;
        std::vector<std::int64_t> jobs;
        for (const auto& carga : *r) jobs.push_back(carga.jobId);
        EXPECT_EQ(jobs, c.esperado) << c.nome;
    }
}

TEST(Vinculos, FormaNormalDosValores) {
    const std::vector<std::pair<Json, std::string>> casos{
        {"Maria  Silva", "maria silva"},
        {"maria silva", "maria silva"},
        {"  José\u00a0 da\tSILVA ", "jose da silva"},
        {"ÁGUA", "agua"},
        {123, "123"},
        {1.5, "1.5"},
        {1e21, "1e+21"},
        {0.1 + 0.2, "0.30000000000000004"},
        {Json::parse("9007199254740993"), "9007199254740993"},
        {true, "true"},
        {nullptr, ""},
        {"   ", ""},
    };
    for (const auto& [valor, esperado] : casos) EXPECT_EQ(normalizarChaveVinculo(valor), esperado) << valor.dump();
}

// The rule is a round trip: an id turns into a JSON number only if that number prints back the
// same text. "12.5" does; "12.50" would come back as 12.5 and "1e5" in another notation, so they
// stay strings. 18446744073709551615 is the largest unsigned 64-bit integer, and the longer run of
// nines no longer fits. Comparing dump() keeps the quotes, which tell a string from a number.
TEST(Vinculos, IdGeradoViraNumeroSoQuandoExato) {
    const std::vector<std::pair<std::string, std::string>> casos{
        {"123", "123"},           {"-5", "-5"},
        {"a1b2", "\"a1b2\""},     {"12.5", "12.5"},
        {"9007199254740993", "9007199254740993"},
        {"18446744073709551615", "18446744073709551615"},
        {"99999999999999999999999", "\"99999999999999999999999\""},
        {"1e5", "\"1e5\""},       {"", "\"\""},
        {"-", "\"-\""},           {"1.", "\"1.\""},
        {"0.1", "0.1"},           {"12.50", "\"12.50\""},
    };
    for (const auto& [id, json] : casos) EXPECT_EQ(valorDoId(id).dump(), json) << id;
}

TEST(Analise, ContagensInvalidosERepetidosEntreCargas) {
    Espaco e;
    // "[1, 2]" parses but is not an object, so it counts as an invalid payload together with the
    // text that does not parse. Both are also among the prontos, because that count follows the
    // row status: 4 rows here plus 2 and 2 from the next loads give 8. With one erro, one ignorado
    // and one duplicado the total is 11.
    e.carga("formandos", {{formando(1, 1), "cpf:1"},
                          {formando(2, 1), "cpf:2", "erro"},
                          {"[1, 2]", std::nullopt},
                          {"não é json", std::nullopt},
                          {formando(3, 1), "cpf:3", "ignorado"},
                          {formando(4, 1), "cpf:4", "duplicado"},
                          {formando(5, 1), "cpf:1"}});
    e.carga("formandos", {{formando(1, 1), "cpf:1"}, {formando(6, 1), "cpf:6"}});
    e.carga("turmas", {{turma(1), "cpf:1"}, {turma(2), "cpf:6"}});
    auto a = analisarConciliacao(e.banco, e.id);
    ASSERT_TRUE(a) << a.error().mensagem;
    EXPECT_EQ(a->cargas, 3);
    EXPECT_EQ(a->registros, 11);
    EXPECT_EQ(a->prontos, 8);
    EXPECT_EQ(a->erros, 1);
    EXPECT_EQ(a->ignorados, 1);
    EXPECT_EQ(a->duplicados, 1);
    EXPECT_EQ(a->payloadsInvalidos, 2);
    // cpf:1 repete dentro da primeira carga (conta uma vez) e na segunda; nas turmas é outro destino.
    EXPECT_EQ(a->duplicadosEntreCargas, 1);
    EXPECT_FALSE(a->pronta);
    // Checks that each key is present under its exact name, not its value; renaming one in
    // paraJson breaks this loop.
    const Json j = paraJson(*a);
    for (const char* chave : {"cargas", "registros", "prontos", "erros", "ignorados", "duplicados",
                              "payloadsInvalidos", "duplicadosEntreCargas", "vinculos", "pendenciasVinculo", "pronta"})
        EXPECT_TRUE(j.contains(chave)) << chave;
}

// Cada motivo que as contagens somam aparece como uma linha da sua carga, com a
// mensagem que diz por quê, em ordem de linha; cargas sem bloqueio ficam de fora.
TEST(Analise, LinhasBloqueadasComOMotivo) {
    Espaco e;
    // The second and third rows carry different dedupe keys but the same class name. That makes
    // "Turma 2" ambiguous for a link by nome_turma without turning the rows into repeated records.
    const auto turmas = e.carga("turmas", {{turma(1), "codigo:t1"}, {turma(2), "codigo:t2"}, {turma(2), "codigo:t2b"}});
    // Here turma_codigo holds a class name instead of a code, because the links of this test look
    // it up in nome_turma.
    auto formandoDa = [](int i, const char* nomeTurma) {
        Json f = Json::parse(formando(i, 1));
        f["turma_codigo"] = nomeTurma;
        return f.dump();
    };
    const auto formandos = e.carga(
        "formandos", {{formandoDa(1, "Turma 1"), "cpf:1"},
                      {formandoDa(2, "turma  1"), "cpf:2", "erro", std::nullopt, "CPF com dígito verificador inválido"},
                      {"não é json", std::nullopt},
                      {formandoDa(4, "Turma 7"), "cpf:4"},
                      {formandoDa(5, "Turma 2"), "cpf:5"}});
    const auto outros = e.carga("formandos", {{formandoDa(6, "Turma 1"), "cpf:6"}, {formandoDa(7, "Turma 1"), "cpf:5"}});
    // The link is created directly, not through e.vincular, to give it a name of its own: the
    // expected messages quote that name.
    for (const auto dependente : {formandos, outros})
        ASSERT_TRUE(criarVinculo(e.banco, NovoVinculo{e.id, "Turma do formando", dependente, "turma_codigo", turmas,
                                                      "nome_turma", "codigo_turma_id", true}));
    auto a = analisarConciliacao(e.banco, e.id);
    ASSERT_TRUE(a) << a.error().mensagem;
    ASSERT_EQ(a->bloqueios.size(), 2u);

    const auto& b = a->bloqueios[0];
    EXPECT_EQ(b.jobId, formandos);
    EXPECT_EQ(b.carga, "formandos");  // o job de teste não guarda o nome do destino
    const std::vector<std::pair<MotivoBloqueio, std::string>> esperado{
        {MotivoBloqueio::erro, "Linha 3: CPF com dígito verificador inválido"},
        {MotivoBloqueio::payloadInvalido, "Linha 4: JSON inválido"},
        {MotivoBloqueio::semCorrespondencia, "Linha 5: sem correspondência para o vínculo “Turma do formando”"},
        {MotivoBloqueio::ambiguo, "Linha 6: mais de uma correspondência para o vínculo “Turma do formando”"},
    };
    // Stops the test if the sizes differ, since the loop below indexes both lists with the same i.
    ASSERT_EQ(b.linhas.size(), esperado.size());
    EXPECT_EQ(b.total, 4);
    for (std::size_t i = 0; i < esperado.size(); ++i) {
        SCOPED_TRACE(esperado[i].second);
        EXPECT_EQ(b.linhas[i].motivo, esperado[i].first);
        EXPECT_EQ(b.linhas[i].mensagem, esperado[i].second);
    }
    // A segunda carga repete o cpf:5 da primeira (só a que vem depois bloqueia); os
    // dois formandos dela acham a turma.
    const auto& o = a->bloqueios[1];
    EXPECT_EQ(o.jobId, outros);
    ASSERT_EQ(o.linhas.size(), 1u);
    EXPECT_EQ(o.linhas[0].motivo, MotivoBloqueio::repetidoEntreCargas);
    EXPECT_EQ(o.linhas[0].mensagem, "Linha 3: registro repetido na carga 2 (formandos), linha 6");
    // The counters and the listed rows must agree: 1 error + 1 invalid payload + 2 link problems +
    // 1 repetition = 5, the same as 4 blocked entries in the first load plus 1 in the second. A
    // new blocking reason has to be added on both sides.
    EXPECT_EQ(a->erros + a->payloadsInvalidos + a->pendenciasVinculo + a->duplicadosEntreCargas, b.total + o.total);

    // In JSON the reason goes out as snake_case text, not as the enum number. Index 2 is the third
    // entry of the first load, the row with no matching class.
    const Json j = paraJson(*a);
    ASSERT_EQ(j["bloqueios"].size(), 2u);
    EXPECT_EQ(j["bloqueios"][0]["linhas"][2]["motivo"], "sem_correspondencia");
    EXPECT_EQ(j["bloqueios"][1]["total"], 1);
}

// Uma carga inteira com erro lista só as primeiras linhas, de todas as fontes
// juntas em ordem, e diz quantas são.
TEST(Analise, LinhasBloqueadasTemLimitePorCarga) {
    Espaco e;
    const auto turmas = e.carga("turmas", {{turma(1), "codigo:t1"}});
    std::vector<LinhaCarga> linhas;
    // Built from the limit itself, so the load stays larger than the list can show even if the
    // constant changes.
    const int n = static_cast<int>(kLimiteLinhasBloqueadas) + 100;
    for (int i = 0; i < n; ++i) {
        Json f = Json::parse(formando(i, 1));
        f["turma_codigo"] = "Turma inexistente";
        // Row i is line i + 2, so even lines carry an error and also lack a class, while odd lines
        // only lack the class.
        if (i % 2 == 0) linhas.push_back({f.dump(), fmt::format("cpf:{}", i), "erro", std::nullopt, "E-mail inválido"});
        else linhas.push_back({f.dump(), fmt::format("cpf:{}", i)});
    }
    const auto job = e.carga("formandos", linhas);
    e.vincular(job, "turma_codigo", turmas, "nome_turma", "codigo_turma_id");
    auto a = analisarConciliacao(e.banco, e.id);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->bloqueios.size(), 1u);
    const auto& b = a->bloqueios[0];
    // The total counts entries, not rows, and is not cut by the limit. n / 2 is the number of even
    // values of i only when n is even, so this sum relies on an even kLimiteLinhasBloqueadas.
    EXPECT_EQ(b.total, n / 2 + n);  // cada linha sem turma, e metade delas também com erro
    ASSERT_EQ(b.linhas.size(), kLimiteLinhasBloqueadas);
    EXPECT_EQ(b.linhas.front().mensagem, "Linha 2: E-mail inválido");
    // Neighbours may be equal, since an even line appears twice, hence LE and not LT. Listing all
    // errors first and the link problems afterwards would make the line numbers go back and fail
    // here.
    for (std::size_t i = 1; i < b.linhas.size(); ++i) ASSERT_LE(b.linhas[i - 1].linha, b.linhas[i].linha) << i;
    // Linhas 2..: duas entradas nas pares (erro e vínculo), uma nas ímpares.
    EXPECT_LT(b.linhas.back().linha, 2 + n);
}

TEST(Analise, VinculosConciliadosAusentesEAmbiguos) {
    struct Caso {
        const char* nome;
        std::vector<std::string> referencias;  // nome_turma de cada turma
        std::string valor;                     // turma_codigo do formando
        bool obrigatorio;
        std::int64_t conciliados, ausentes, ambiguos;
        bool pronta;
    };
    // " turma  a" and "Turma A" share the normal form "turma a", so they match. "Maria  Silva" and
    // "maria silva" also share one, which leaves two candidates and no way to choose: that blocks
    // even an optional link. A missing reference under an optional link enters none of the three
    // counters, so their sum can be lower than total. Blank text has the normal form "" and counts
    // as missing.
    const std::vector<Caso> casos{
        {"uma referência", {"Turma A", "Turma B"}, " turma  a", true, 1, 0, 0, true},
        {"mesma forma normal duas vezes", {"Maria  Silva", "maria silva"}, "MARIA SILVA", true, 0, 0, 1, false},
        {"sem referência, obrigatório", {"Turma A"}, "Turma Z", true, 0, 1, 0, false},
        {"sem referência, opcional", {"Turma A"}, "Turma Z", false, 0, 0, 0, true},
        {"valor vazio nunca casa", {"Turma A"}, "  ", true, 0, 1, 0, false},
        {"ambíguo também no opcional", {"X", "x"}, "x", false, 0, 0, 1, false},
    };
    for (const auto& c : casos) {
        Espaco e;
        std::vector<LinhaCarga> turmas;
        int i = 0;
        for (const auto& nome : c.referencias) {
            // The growing i gives each class its own code and key, so the name is the only thing
            // that can repeat between references.
            Json t = Json::parse(turma(++i));
            t["nome_turma"] = nome;
            turmas.push_back({t.dump(), fmt::format("codigo:t{}", i)});
        }
        const auto ref = e.carga("turmas", turmas);
        Json f = Json::parse(formando(1, 1));
        f["turma_codigo"] = c.valor;
        const auto dep = e.carga("formandos", {{f.dump(), "cpf:1"}});
        e.vincular(dep, "turma_codigo", ref, "nome_turma", "codigo_turma_id", c.obrigatorio);
        auto a = analisarConciliacao(e.banco, e.id);
        ASSERT_TRUE(a) << c.nome;
        ASSERT_EQ(a->vinculos.size(), 1u) << c.nome;
        const auto& v = a->vinculos[0];
        EXPECT_EQ(v.total, 1) << c.nome;
        EXPECT_EQ(v.conciliados, c.conciliados) << c.nome;
        EXPECT_EQ(v.ausentes, c.ausentes) << c.nome;
        EXPECT_EQ(v.ambiguos, c.ambiguos) << c.nome;
        // Only missing and ambiguous rows become pending. An optional link without a match has
        // zero in both and leaves the space ready.
        EXPECT_EQ(a->pendenciasVinculo, c.ausentes + c.ambiguos) << c.nome;
        EXPECT_EQ(a->pronta, c.pronta) << c.nome;
    }
}

TEST(Analise, StatusAcompanhaAChecagemSoEmRascunhoEPronta) {
    Espaco e;
    // A space with no loads has nothing wrong in it but is still not ready, so its status does not
    // advance.
    EXPECT_FALSE(analisarEAtualizarStatus(e.banco, e.id)->pronta);  // sem cargas
    EXPECT_EQ(e.status(), "rascunho");
    e.carga("turmas", {{turma(1), "codigo:t1"}});
    EXPECT_TRUE(analisarEAtualizarStatus(e.banco, e.id)->pronta);
    EXPECT_EQ(e.status(), "pronta");
    // The load remains ready in every round, so a status that simply followed the check would turn
    // into "pronta". These three must survive a new analysis, otherwise opening the check would
    // erase the outcome of an import.
    for (const char* fixo : {"importando", "concluida", "erro"}) {
        ASSERT_TRUE(atualizarConciliacao(e.banco, e.id, Json{{"status", fixo}}));
        ASSERT_TRUE(analisarEAtualizarStatus(e.banco, e.id));
        EXPECT_EQ(e.status(), fixo);
    }
}

// Um registro corrigido no campo da chave natural passa a ser visto pela
// chave nova: a checagem entre cargas acha o repetido que antes escapava.
TEST(Correcao, RecalculaAChaveDeDedupe) {
    // A correction is validated, so the new CPF needs correct check digits; an arbitrary run of
    // eleven digits could be refused before the key is recalculated.
    const std::string cpf1 = teste_executor::cpfValido(1);
    Espaco e;
    // The key is given by hand and does not come from the payload: the check between loads
    // compares the stored chave_dedupe, which is the column this test is about.
    e.carga("formandos", {{formando(1, 1), "cpf:" + cpf1}});
    const auto job = e.carga("formandos", {{formando(2, 1), "cpf:10000000002", "erro"}});
    // Puts an error text in the row so that the correction can be seen to clear it along with the
    // status.
    ASSERT_TRUE(e.banco.executarSql("UPDATE job_linhas SET erro = 'CPF inválido' WHERE job_id = ?", {job}));
    EXPECT_EQ(analisarConciliacao(e.banco, e.id)->duplicadosEntreCargas, 0);

    Json corrigido = e.payload(job, 2);
    corrigido["cpf"] = cpf1;
    // No link fills this field in this space, so the corrected record has to carry the value
    // itself.
    corrigido["codigo_turma_id"] = 1;
    ASSERT_TRUE(corrigirRegistro(e.banco, destino("formandos"), job, 2, corrigido));
    const Registro linha = e.linha(job, 2);
    EXPECT_EQ(linha["status"], "pendente");
    EXPECT_TRUE(linha["erro"].is_null());
    EXPECT_EQ(linha["chave_dedupe"], "cpf:" + cpf1);
    EXPECT_EQ(e.payload(job, 2)["cpf"], cpf1);
    EXPECT_EQ(analisarConciliacao(e.banco, e.id)->duplicadosEntreCargas, 1);

    // Sem nenhuma chave natural completa, a chave vira NULL.
    const auto funcionarios = e.carga("funcionarios", {{R"({"nome":"Ana","data_admissao":"2026-03-01"})", "cpf:x"}});
    // The row starts with the key "cpf:x", but the corrected record has no cpf. The key must be
    // rebuilt from the new content alone; keeping the old one would tie the row to a value it no
    // longer has.
    ASSERT_TRUE(corrigirRegistro(e.banco, destino("funcionarios"), funcionarios, 2,
                                 Json{{"nome", "Ana"}, {"data_admissao", "2026-03-01"}}));
    EXPECT_TRUE(e.linha(funcionarios, 2)["chave_dedupe"].is_null());

    // Two refusals: a record that is not a JSON object, and a line number that the load does not
    // have.
    EXPECT_FALSE(corrigirRegistro(e.banco, destino("formandos"), job, 2, Json::array()));
    EXPECT_FALSE(corrigirRegistro(e.banco, destino("formandos"), job, 99, corrigido));
}

// O registro corrigido é conferido campo a campo como na preparação e gravado na
// forma normal, tipado: a chave sai da forma normal, e a checagem entre cargas acha
// o formando repetido escrito com pontuação.
TEST(Correcao, ValidaNormalizaETipaComoAPreparacao) {
    Espaco e;
    e.carga("formandos", {{Json{{"nome_completo", "Ana"}, {"email_pessoal", "ana@x.com"}, {"cpf", "28609135055"},
                                {"codigo_turma_id", 1}}.dump(),
                           "cpf:28609135055"}});
    const auto job = e.carga("formandos", {{formando(2, 1), "cpf:10000000002", "erro"}});
    // Each value is loose in a different way: double space, capitals, punctuation, and numbers and
    // a boolean written as text. The last case sends it unchanged and must get the clean, typed
    // form back.
    const Json base{{"nome_completo", "Ana  Souza"}, {"email_pessoal", "ANA@X.COM"}, {"cpf", "286.091.350-55"},
                    {"codigo_turma_id", "1"}, {"altura_cm", "170"}, {"camisa_personalizada", "Sim"},
                    {"turma_codigo", "T1"}};
    // The refused cases come first on purpose: each one expects the row to be still in "erro", and
    // the successful case at the end changes that row.
    const struct {
        const char* caso;
        Json mudancas;
        const char* erro;  // nullptr: corrige
    } casos[] = {
        {"CPF inválido", {{"cpf", "111.111.111-11"}}, "CPF com dígito verificador inválido"},
        {"obrigatórios vazios", {{"nome_completo", ""}, {"email_pessoal", nullptr}},
         "Nome completo é obrigatório | Email pessoal é obrigatório"},
        {"e-mail inválido", {{"email_pessoal", "ana@"}}, "E-mail inválido: ana@"},
        {"como a preparação", Json::object(), nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        Json registro = base;
        // Replaces only the fields named by the case; an empty object leaves the base record as it
        // is.
        for (const auto& [k, v] : c.mudancas.items()) registro[k] = v;
        const auto r = corrigirRegistro(e.banco, destino("formandos"), job, 2, registro);
        if (c.erro) {
            ASSERT_FALSE(r);
            // Looks for the expected part and not for the whole message. When several fields fail,
            // their messages come together, joined by " | ".
            EXPECT_NE(r.error().mensagem.find(c.erro), std::string::npos) << r.error().mensagem;
            EXPECT_EQ(e.linha(job, 2)["status"], "erro");  // nada muda
            continue;
        }
        ASSERT_TRUE(r) << r.error().mensagem;
        EXPECT_EQ(e.linha(job, 2)["chave_dedupe"], "cpf:28609135055");
        const Json gravado = e.payload(job, 2);
        // The comparison tells types apart: the text "170" is not equal to the number 170, nor
        // "Sim" to true. It covers the whole object, so a field lost or added by the correction
        // also fails.
        EXPECT_EQ(gravado, (Json{{"nome_completo", "Ana Souza"}, {"email_pessoal", "ana@x.com"}, {"cpf", "28609135055"},
                                 {"codigo_turma_id", 1}, {"altura_cm", 170}, {"camisa_personalizada", true},
                                 {"turma_codigo", "T1"}}));
        EXPECT_EQ(analisarConciliacao(e.banco, e.id)->duplicadosEntreCargas, 1);
    }
}

TEST(Propagacao, EscreveOIdUnicoComoNumeroOuTexto) {
    Espaco e;
    // Both "ok" and "duplicado" rows supply their id, because a duplicate also points to a record
    // that exists. The fourth class is pending and has no id to give.
    const auto turmas = e.carga("turmas", {{turma(1), "codigo:t1", "ok", "123"},
                                           {turma(2), "codigo:t2", "ok", "a1b2"},
                                           {turma(3), "codigo:t3", "duplicado", "9007199254740993"},
                                           {turma(4), "codigo:t4", "pendente"}});
    const auto formandos = e.carga("formandos", {{formando(1, 1), "cpf:1"},
                                                 {formando(2, 2), "cpf:2"},
                                                 {formando(3, 3), "cpf:3"},
                                                 {formando(4, 1), "cpf:4", "ok", "900"},
                                                 {formando(5, 4), "cpf:5"}});
    // Marks the first row as already in the sending stage, so that the end of the test can show
    // that propagation leaves the mark alone.
    ASSERT_TRUE(e.banco.executarSql("UPDATE job_linhas SET estagio = 'envio' WHERE job_id = ? AND linha = 2",
                                    {formandos}));
    e.vincular(formandos, "turma_codigo", turmas, "codigo", "codigo_turma_id", false);
    auto vinculos = *lerVinculos(e.banco, e.id);
    auto cargas = *lerCargas(e.banco, e.id);
    auto r = propagarIds(e.banco, cargas[1], vinculos);
    ASSERT_TRUE(r) << r.error().mensagem;
    EXPECT_EQ(r->escritos, 3);

    EXPECT_EQ(e.payload(formandos, 2)["codigo_turma_id"].dump(), "123");
    EXPECT_EQ(e.payload(formandos, 3)["codigo_turma_id"].dump(), "\"a1b2\"");
    EXPECT_EQ(e.payload(formandos, 4)["codigo_turma_id"].dump(), "9007199254740993");
    // Reads the stored text as well as the parsed value: rounding to a double would have left
    // 9007199254740992 in the column.
    auto texto = e.linha(formandos, 4)["payload_json"].get<std::string>();
    EXPECT_NE(texto.find("\"codigo_turma_id\":9007199254740993"), std::string::npos) << texto;
    EXPECT_FALSE(e.payload(formandos, 5).contains("codigo_turma_id"));  // linha "ok" fica como está
    EXPECT_FALSE(e.payload(formandos, 6).contains("codigo_turma_id"));  // opcional sem id gerado
    // Status, chave e marca de envio ficam.
    const Registro linha = e.linha(formandos, 2);
    EXPECT_EQ(linha["status"], "pendente");
    EXPECT_EQ(linha["estagio"], "envio");
    EXPECT_EQ(linha["chave_dedupe"], "cpf:1");
}

TEST(Propagacao, VinculoObrigatorioSemReferenciaUnicaFalha) {
    Espaco e;
    const auto turmas =
        e.carga("turmas", {{turma(1), "codigo:t1", "ok", "10"}, {turma(2), "codigo:t2", "pendente"}});
    const auto formandos = e.carga("formandos", {{formando(1, 1), "cpf:1"}, {formando(2, 2), "cpf:2"}});
    e.vincular(formandos, "turma_codigo", turmas, "codigo", "codigo_turma_id");
    auto r = propagarIds(e.banco, (*lerCargas(e.banco, e.id))[1], *lerVinculos(e.banco, e.id));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem,
              "Vínculo “vínculo turma_codigo”: a linha 3 não possui uma referência única após importar a carga "
              "anterior.");
    // O vínculo que falhou não deixa nada escrito pela metade.
    EXPECT_FALSE(e.payload(formandos, 2).contains("codigo_turma_id"));
}

// O id escrito num campo de chave natural muda a chave da linha dependente.
TEST(Propagacao, ComODestinoRecalculaAChave) {
    Espaco e;
    Json f = Json::parse(formando(1, 1));
    const auto formandos = e.carga("formandos", {{f.dump(), "cpf:10000000001", "ok", "777"}});
    const auto parcelas = e.carga("parcelas", {{parcela(1, 1), std::nullopt}});
    ASSERT_TRUE(e.banco.executarSql("UPDATE job_linhas SET payload_json = ? WHERE job_id = ?",
                                    {Json::parse(parcela(1, 1)).dump(), parcelas}));
    // The link exists only in memory and is handed straight to propagarIds, which works on the
    // list it receives.
    Vinculo v = depende(parcelas, formandos);
    v.nome = "cpf";
    v.campoOrigem = "cpf_ref";
    v.campoReferencia = "cpf";
    v.campoDestino = "usuario_id";
    // Passing the destination is what makes the key be recalculated after the id is written;
    // without it the key would stay NULL here.
    auto r = propagarIds(e.banco, (*lerCargas(e.banco, e.id))[1], {v}, &destino("parcelas"));
    ASSERT_TRUE(r) << r.error().mensagem;
    // The field names are joined by "+" and their values by "|": the formando's id 777 goes into
    // usuario_id and the instalment number is 1.
    EXPECT_EQ(e.linha(parcelas, 2)["chave_dedupe"], "usuario_id+numero_parcela:777|1");
}

namespace {

// Gives every kind of change the same signature, so both read-only tests can run the same list. An
// operation ignores the ids it has no use for.
struct Mudanca {
    const char* nome;
    std::function<Resultado<void>(Espaco&, std::int64_t turmas, std::int64_t formandos, std::int64_t vinculo)> fazer;
};

// A new operation that changes a space belongs in this list, which puts it under both the finished
// and the importing tests. The assistant's entry calls only the guard that runs before a load is
// created, so it creates nothing when accepted.
std::vector<Mudanca> mudancasDoEspaco() {
    return {
        {"adicionar carga",
         [](Espaco& e, std::int64_t, std::int64_t, std::int64_t) -> Resultado<void> {
             // The job is created outside any space, so a refusal can only come from
             // adicionarCarga.
             const auto job = *criarJob(e.banco, Json{{"destino", "turmas"}, {"tenant_id", 1}, {"status", "pronto"}});
             return adicionarCarga(e.banco, e.id, job);
         }},
        {"retirar carga", [](Espaco& e, std::int64_t t, std::int64_t, std::int64_t) { return retirarCarga(e.banco, e.id, t); }},
        {"criar vínculo",
         [](Espaco& e, std::int64_t t, std::int64_t f, std::int64_t) -> Resultado<void> {
             // criarVinculo returns a value on success; it is dropped here and only the error is
             // passed on, to fit the common signature.
             auto r = criarVinculo(e.banco, NovoVinculo{e.id, "outro", f, "turma_codigo", t, "codigo", "x", true});
             if (!r) return std::unexpected(r.error());
             return {};
         }},
        {"excluir vínculo", [](Espaco& e, std::int64_t, std::int64_t, std::int64_t v) { return excluirVinculo(e.banco, v); }},
        {"corrigir registro",
         [](Espaco& e, std::int64_t, std::int64_t f, std::int64_t) {
             Json p = e.payload(f, 2);
             // The CPF is replaced by a valid one because, once the space accepts changes, this
             // same correction has to pass the field validation.
             p["nome_completo"] = "Outro Nome";
             p["cpf"] = teste_executor::cpfValido(1);
             return corrigirRegistro(e.banco, destino("formandos"), f, 2, p);
         }},
        {"nova carga pelo assistente",
         [](Espaco& e, std::int64_t, std::int64_t, std::int64_t) { return exigirEspacoAceitaCargas(e.banco, e.id); }},
    };
}

// Compares loads, links and one payload as a whole, so a refused operation that still wrote part
// of its change is noticed. The status of the space is not included and is checked separately.
struct Fotografia {
    Registros cargas, vinculos;
    std::string payload;
    friend bool operator==(const Fotografia&, const Fotografia&) = default;
};

Fotografia fotografar(Espaco& e, std::int64_t formandos) {
    return {*listarCargas(e.banco, e.id), *listarVinculos(e.banco, e.id), e.payload(formandos, 2).dump()};
}

}  // namespace

// Concluída, nenhuma mudança entra pelo motor, venha da tela ou da CLI:
// cargas, vínculos, correções e retiradas falham com a mesma mensagem e nada
// muda. Excluir o espaço continua possível (os jobs ficam no histórico).
TEST(SomenteLeitura, EspacoConcluidoRecusaTodaMudanca) {
    // Each change runs in a space of its own, so that what one of them does cannot influence the
    // result of the next.
    for (const auto& m : mudancasDoEspaco()) {
        SCOPED_TRACE(m.nome);
        Espaco e;
        const auto turmas = e.carga("turmas", {{turma(1), "codigo:t1", "ok", "10"}});
        const auto formandos = e.carga("formandos", {{formando(1, 1), "cpf:1", "ok", "11"}});
        const auto vinculo = e.vincular(formandos, "turma_codigo", turmas, "codigo", "codigo_turma_id");
        ASSERT_TRUE(atualizarConciliacao(e.banco, e.id, Json{{"status", "concluida"}}));
        // Taken after the status is set, so any difference found later comes from the attempted
        // change.
        const Fotografia antes = fotografar(e, formandos);
        auto r = m.fazer(e, turmas, formandos, vinculo);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().mensagem,
                  "A conciliação “Formatura 2027” foi concluída e não aceita mais mudanças: nenhuma carga, vínculo, "
                  "correção ou retirada.");
        EXPECT_EQ(fotografar(e, formandos), antes);
        EXPECT_EQ(e.status(), "concluida");
    }
}

// Importando agora (uma carga com execução viva) também recusa; um espaço que
// ficou "importando" porque o processo morreu aceita, para ser corrigido e
// terminado.
TEST(SomenteLeitura, ImportandoSoRecusaComExecucaoViva) {
    for (const auto& m : mudancasDoEspaco()) {
        SCOPED_TRACE(m.nome);
        Espaco e;
        const auto turmas = e.carga("turmas", {{turma(1), "codigo:t1", "ok", "10"}});
        const auto formandos = e.carga("formandos", {{formando(1, 1), "cpf:1"}});
        const auto vinculo = e.vincular(formandos, "turma_codigo", turmas, "codigo", "codigo_turma_id");
        ASSERT_TRUE(atualizarConciliacao(e.banco, e.id, Json{{"status", "importando"}}));
        // The live execution is on formandos only, yet it must block the entire space, including
        // changes that touch just turmas. The extra dereference matters: tomarExecucao returns a
        // result holding a boolean, and it is the boolean that says whether the execution was
        // taken.
        const DonoExecucao dono = novoDonoExecucao();
        ASSERT_TRUE(*tomarExecucao(e.banco, formandos, dono));
        auto r = m.fazer(e, turmas, formandos, vinculo);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().mensagem,
                  "A conciliação “Formatura 2027” está importando: espere a importação terminar para mudá-la.");
        // Releases with the same owner that took it. The status remains "importando", so the only
        // thing that differs in the second attempt is the missing live execution.
        ASSERT_TRUE(soltarExecucao(e.banco, formandos, dono.dono));
        // Repeats exactly the same change. It can succeed only if the refused attempt left nothing
        // behind.
        auto depois = m.fazer(e, turmas, formandos, vinculo);
        EXPECT_TRUE(depois) << depois.error().mensagem;
    }
}

// Um job não sai de um espaço concluído para entrar em outro.
TEST(SomenteLeitura, CargaNaoSaiDeEspacoConcluido) {
    Espaco e;
    const auto turmas = e.carga("turmas", {{turma(1), "codigo:t1", "ok", "10"}});
    ASSERT_TRUE(atualizarConciliacao(e.banco, e.id, Json{{"status", "concluida"}}));
    const auto outro = *criarConciliacao(e.banco, NovaConciliacao{"Outra", std::nullopt, 1, "Demo", "producao"});
    // The target space is open to changes; the refusal comes from the space the job would leave,
    // and that is why the message quotes the name of the first one.
    auto r = adicionarCarga(e.banco, outro, turmas);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().mensagem.find("“Formatura 2027” foi concluída"), std::string::npos) << r.error().mensagem;
    // The load is still in its old space and did not enter the new one, so the move was not half
    // done.
    EXPECT_EQ(lerCargas(e.banco, e.id)->size(), 1u);
    EXPECT_TRUE(lerCargas(e.banco, outro)->empty());
    EXPECT_TRUE(excluirConciliacao(e.banco, e.id));
}

// "Importar tudo" confirma o que será enviado: as linhas pendentes das cargas
// que ainda importam, não todas as linhas guardadas.
TEST(Analise, EnvioPrevistoContaSoOsPendentes) {
    Espaco e;
    e.carga("turmas", {{turma(1), "codigo:t1", "ok", "10"}, {turma(2), "codigo:t2", "ok", "11"}});
    e.carga("formandos", {{formando(1, 1), "cpf:1"},
                          {formando(2, 1), "cpf:2"},
                          {formando(3, 1), "cpf:3", "ignorado"},
                          {formando(4, 1), "cpf:4", "duplicado", "40"},
                          {formando(5, 1), "cpf:5"}});
    auto a = analisarConciliacao(e.banco, e.id);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->registros, 7);
    const EnvioPrevisto envio = envioPrevisto(*a);
    EXPECT_EQ(envio.registros, 3);
    EXPECT_EQ(envio.cargas, 1);
    // The number of records takes a dot every three digits, as in 1.234.567.
    EXPECT_EQ(mensagemConfirmacaoImportacao(envio), "Importar definitivamente 3 registros de 1 carga(s)?");
    EXPECT_EQ(mensagemConfirmacaoImportacao({1234567, 12}),
              "Importar definitivamente 1.234.567 registros de 12 carga(s)?");
}

// Um campo que só o vínculo preenche (a turma nova dos formandos) não pode ir
// sem o id: o vínculo para ele vale como obrigatório mesmo marcado opcional,
// na checagem e na propagação, e sem vínculo cada linha fica bloqueada.
TEST(Propagacao, CampoQueSoOVinculoPreencheNaoVaiSemId) {
    // The load's own configuration declares which fields only a link can fill. The catalogue knows
    // nothing of this, so the rule depends on config_json being read.
    const std::string config =
        Json{{"reprocessamento", {{"cabecalhos", Json::array()}, {"preenchidosPorVinculo", {"codigo_turma_id"}}}}}
            .dump();
    // The code goes directly into codigo_turma_id, the field that will later receive the id: the
    // same field is the origin and the target of the link.
    auto formandoDaTurma = [](int i, const char* codigo) {
        Json f = Json::parse(formando(i, 1));
        f["codigo_turma_id"] = codigo;
        return f.dump();
    };
    Espaco e;
    const auto turmas = e.carga("turmas", {{turma(1), "codigo:t1", "ok", "41"}});
    const auto formandos =
        e.carga("formandos", {{formandoDaTurma(1, "t1"), "cpf:1"}, {formandoDaTurma(2, "T9"), "cpf:2"}}, config);
    EXPECT_EQ(camposDaCargaPorVinculo((*lerCargas(e.banco, e.id))[1]), std::vector<std::string>{"codigo_turma_id"});
    EXPECT_TRUE(camposDaCargaPorVinculo((*lerCargas(e.banco, e.id))[0]).empty());

    auto semVinculo = analisarConciliacao(e.banco, e.id);
    ASSERT_TRUE(semVinculo);
    EXPECT_FALSE(semVinculo->pronta);
    // Without a link both rows are pending, even the one whose code exists in the other load,
    // because a code is not an id.
    EXPECT_EQ(semVinculo->pendenciasVinculo, 2);
    ASSERT_EQ(semVinculo->bloqueios.size(), 1u);
    EXPECT_EQ(semVinculo->bloqueios[0].linhas[0].motivo, MotivoBloqueio::semVinculo);
    EXPECT_EQ(semVinculo->bloqueios[0].linhas[1].mensagem,
              "Linha 3: “Codigo turma” vem de outra carga, e nenhum vínculo o preenche");

    e.vincular(formandos, "codigo_turma_id", turmas, "codigo", "codigo_turma_id", /*obrigatorio=*/false);
    auto comOpcional = analisarConciliacao(e.banco, e.id);
    ASSERT_TRUE(comOpcional);
    // For an ordinary optional link this counter would be 0. It is 1 because the target field is
    // filled only by the link, so the row with "T9" blocks the space.
    EXPECT_EQ(comOpcional->vinculos[0].ausentes, 1);
    EXPECT_FALSE(comOpcional->pronta);
    ASSERT_EQ(comOpcional->bloqueios.size(), 1u);
    EXPECT_EQ(comOpcional->bloqueios[0].linhas.at(0).mensagem,
              "Linha 3: sem correspondência para o vínculo “vínculo codigo_turma_id”");

    auto r = propagarIds(e.banco, (*lerCargas(e.banco, e.id))[1], *lerVinculos(e.banco, e.id), &destino("formandos"));
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().mensagem.find("a linha 3 não possui uma referência única"), std::string::npos);
    EXPECT_EQ(e.payload(formandos, 2)["codigo_turma_id"], "t1");  // nada escrito pela metade

    // Corrigido o código, a linha casa e recebe o id como número.
    Json corrigido = e.payload(formandos, 3);
    // The leading space and the capital disappear in the normal form, so " T1" finds the class.
    // The CPF is replaced too because the correction validates the whole record.
    corrigido["codigo_turma_id"] = " T1";
    corrigido["cpf"] = teste_executor::cpfValido(2);
    ASSERT_TRUE(corrigirRegistro(e.banco, destino("formandos"), formandos, 3, corrigido));
    EXPECT_EQ(e.payload(formandos, 3)["codigo_turma_id"], " T1");  // fica como veio até a propagação
    EXPECT_TRUE(analisarConciliacao(e.banco, e.id)->pronta);
    ASSERT_TRUE(propagarIds(e.banco, (*lerCargas(e.banco, e.id))[1], *lerVinculos(e.banco, e.id), &destino("formandos")));
    // Both rows now hold the number 41 where the code was; the text "41" would not be equal to it.
    EXPECT_EQ(e.payload(formandos, 2)["codigo_turma_id"], 41);
    EXPECT_EQ(e.payload(formandos, 3)["codigo_turma_id"], 41);
}
