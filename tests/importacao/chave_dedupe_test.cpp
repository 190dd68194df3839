// Uma só chave de de-duplicação: a que o cliente calcula dos textos da linha
// e a que o servidor calcula do payload recebido, sobre a mesma tabela.
#include <gtest/gtest.h>

#include <map>

#include "apoio_servidor.hpp"
#include "catalogo/chave_natural.hpp"
#include "importacao/consulta_existentes.hpp"
#include "importacao/resultado_linha.hpp"

namespace {

// Destino de teste com chaves que o catálogo embutido não tem (número
// decimal, booleano); só a regra compartilhada o vê.
const Destino& destinoNumeros() {
    // Built once and kept for the whole run, because callers hold the returned reference.
    static const Destino d = [] {
        Destino r;
        r.chave = "teste_numeros";
        r.campos = {campoObrigatorio("valor", "Valor", TipoCampo::decimal, {}),
                    campoOpcional("ativo", "Ativo", TipoCampo::booleano, {}),
                    campoOpcional("quantidade", "Quantidade", TipoCampo::inteiro, {})};
        // Keys are tried in order and the first complete one wins: a row with only quantidade
        // skips valor+ativo and yields "quantidade:12".
        r.chavesNaturais = {{"valor", "ativo"}, {"quantidade"}};
        return r;
    }();
    return d;
}

// One row of the table. The expected key reads as field names joined by "+", a colon, then the
// normalised values joined by "|"; it is null when no natural key is completely filled.
struct Caso {
    const char* nome;
    const char* destino;
    std::map<std::string, std::string> textos;  // textos finais da linha
    Json escopo;
    std::optional<std::string> chave;
    Json ajuste = Json::object();  // o payload como outro cliente o mandaria
};

std::string longo(char c, std::size_t n) { return std::string(n, c); }

const std::vector<Caso>& casos() {
    // The cases cover spots where two implementations could drift apart: letter case, 1207 against
    // 1207.0, "1234.50" reduced to 1234.5, a title of 300 letters cut to 255, and a class that
    // comes from the scope instead of the row.
    static const std::vector<Caso> c{
        {"texto aparado e em caixa baixa", "turmas",
         {{"codigo", "Q7X-2026"}, {"nome_turma", "Medicina Q7X"}, {"curso", "Medicina"}, {"instituicao", "USP"},
          {"ano_formatura", "2026"}},
         Json::object(), "codigo:q7x-2026"},
        {"inteiro recebido como double", "lancamentos_contabeis",
         {{"numero", "1207"}, {"competencia", "2026-05-01"}, {"data_lancamento", "2026-05-03"},
          {"historico", "Mensalidade"}},
         Json::object(), "numero+competencia:1207|2026-05-01", Json{{"numero", 1207.0}}},
        {"data e hora", "eventos",
         {{"titulo", "Baile"}, {"tipo", "festa"}, {"data_inicio", "2026-08-15T19:00:00"}}, Json::object(),
         "titulo+data_inicio:baile|2026-08-15t19:00:00"},
        {"texto além do tamanhoMax", "eventos",
         {{"titulo", longo('A', 300)}, {"tipo", "festa"}, {"data_inicio", "2026-08-16T19:00:00"}}, Json::object(),
         "titulo+data_inicio:" + longo('a', 255) + "|2026-08-16t19:00:00"},
        {"valor vindo da turma escolhida", "subturmas", {{"nome", "Sala B"}}, Json{{"turma_id", 7}},
         "turma_id+nome:7|sala b"},
        {"número normalizado e booleano", "teste_numeros", {{"valor", "1234.50"}, {"ativo", "true"}},
         Json::object(), "valor+ativo:1234.5|true"},
        {"inteiro como texto de double", "teste_numeros", {{"quantidade", "12.0"}}, Json::object(), "quantidade:12",
         Json{{"quantidade", 12.0}}},
        {"sem chave completa", "turmas", {{"nome_turma", "Turma B"}}, Json::object(), std::nullopt},
    };
    return c;
}

const Destino& destinoDoCaso(const Caso& c) {
    // The string_view makes this compare text; two const char pointers would be compared by
    // address.
    return std::string_view(c.destino) == "teste_numeros" ? destinoNumeros() : teste::destino(c.destino);
}

// TextosLinha is positional, with one slot per destination field in the same order. A misspelt
// field name in the map is silently ignored, so the case would run without that value.
TextosLinha textosDe(const Destino& d, const std::map<std::string, std::string>& m) {
    TextosLinha t(d.campos.size());
    for (std::size_t i = 0; i < d.campos.size(); ++i)
        if (auto it = m.find(d.campos[i].campo); it != m.end()) t[i] = it->second;
    return t;
}

}  // namespace

TEST(ChaveDedupe, ClienteEServidorConcordamNaTabela) {
    // One server handles the whole table, so records created by a case are still there for the
    // following ones.
    teste::ServidorLocal servidor;
    teste::Conectado conexao(servidor);
    for (const auto& c : casos()) {
        SCOPED_TRACE(c.nome);
        const Destino& d = destinoDoCaso(c);
        TextosLinha textos = textosDe(d, c.textos);
        auto chave = calcularChaveDedupe(textos, d, c.escopo);
        EXPECT_EQ(chave, c.chave);

        Json payload = montarPayload(textos, d, c.escopo);
        // Overwrites chosen values with another JSON type, such as 1207.0 for 1207; the key must
        // not change.
        payload.update(c.ajuste);
        // A regra que o servidor aplica ao payload recebido.
        EXPECT_EQ(primeiraChaveNatural(d, payload), c.chave);
        // Without a key there is nothing to search for, and the numeric destination has no
        // endpoints and is unknown to the server.
        if (!chave || d.chave == "teste_numeros") continue;

        // E o servidor de verdade: grava o payload e acha o registro pela chave do cliente.
        OpcoesRequisicao criar;
        criar.method = "POST";
        criar.body = payload;
        auto criado = conexao.cliente.chamar(d.endpoints.criar, criar);
        ASSERT_TRUE(criado.ok) << criado.status << " " << criado.dados.dump();
        auto achados = buscarExistentes(conexao.cliente, d, {*chave});
        ASSERT_TRUE(achados);
        ASSERT_TRUE(achados->contains(*chave));
        // The lookup returns ids as text, so the id from the creation response is serialised
        // before comparing.
        EXPECT_EQ(achados->at(*chave), criado.dados["id"].dump());
    }
}

TEST(ChaveDedupe, TurmaDoEscopoSoQuandoALinhaNaoTem) {
    const Destino& d = teste::destino("subturmas");
    TextosLinha t = textosDe(d, {{"nome", "Sala C"}});
    // The class comes from the scope and is trimmed, so "  9 " becomes 9 in the key.
    EXPECT_EQ(calcularChaveDedupe(t, d, Json{{"turma_id", "  9 "}}), "turma_id+nome:9|sala c");
    // With neither class nor name, the turma_id+nome key is incomplete and the code key takes
    // over.
    EXPECT_EQ(calcularChaveDedupe(textosDe(d, {{"codigo", "X1"}}), d, Json::object()), "codigo:x1");
}
