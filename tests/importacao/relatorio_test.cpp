// Os dois relatórios em XLSX, lidos de volta pelo próprio leitor de planilhas:
// abas, cabeçalhos, uma linha por achado e os valores dos payloads como texto.
#include <gtest/gtest.h>

#include "importacao/apoio_executor.hpp"
#include "importacao/planilha_corrigir.hpp"
#include "importacao/relatorio.hpp"
#include "origem/planilha.hpp"

using namespace teste_executor;

namespace {

using Matriz = std::vector<std::vector<std::string>>;

// Reads one sheet back as rows of text so a test can compare it whole, with row order, column
// count and blank cells included. If the sheet cannot be read, the failure is recorded and an
// empty matrix comes back, so the caller's comparison fails too instead of dereferencing an empty
// result.
Matriz aba(const std::vector<unsigned char>& bytes, const std::string& nome) {
    auto p = lerPlanilha(bytes, nome);
    // EXPECT rather than ASSERT: a fatal gtest assertion needs a function that returns void, and
    // this one returns a Matriz.
    EXPECT_TRUE(p.has_value()) << (p ? "" : p.error().mensagem);
    Matriz m;
    if (p)
        for (std::size_t l = 0; l < p->matriz.linhas(); ++l) m.push_back(p->matriz.linha(l));
    return m;
}

}  // namespace

TEST(Relatorios, SimulacaoTemErrosPorLinhaEResumoPorGrupo) {
    Simulacao s;
    s.cabecalhos = {"CPF", "Nome", "E-mail"};
    s.linhasComErro = {{2, {"CPF inválido", "E-mail inválido"}, {"012.345", "Ana  Maria", "ana@"}},
                       {7, {"=HYPERLINK(\"x\")"}, {"=1+1", "", "b@x.com"}}};
    // A count above 999 shows that it is written without a thousands separator: 1234 is read back
    // as "1234".
    GrupoProblema cpf{.codigo = "cpf_invalido", .campo = "cpf", .rotulo = "CPF", .severidade = Severidade::erro,
                      .mensagem = "CPF inválido", .ocorrencias = 1234};
    GrupoProblema tel{.codigo = "telefone", .campo = "telefone", .rotulo = "Telefone",
                      .severidade = Severidade::aviso, .mensagem = "Telefone sem DDD", .ocorrencias = 3};
    s.grupos = {cpf, tel};
    auto bytes = gerarRelatorioSimulacao(s);
    ASSERT_TRUE(bytes) << bytes.error().mensagem;
    EXPECT_EQ(*listarAbas(*bytes), (std::vector<std::string>{"Erros", "Resumo", "Corrigir"}));
    EXPECT_EQ(aba(*bytes, "Erros"), (Matriz{{"Linha", "Erros"},
                                           {"2", "CPF inválido | E-mail inválido"},
                                           {"7", "=HYPERLINK(\"x\")"}}));  // texto, nunca fórmula
    // The Campo column carries the rotulo ("CPF"), not the campo key ("cpf"), and the groups keep
    // the order they have in s.grupos.
    EXPECT_EQ(aba(*bytes, "Resumo"), (Matriz{{"Tipo", "Campo", "Ocorrências", "Mensagem"},
                                            {"erro", "CPF", "1234", "CPF inválido"},
                                            {"aviso", "Telefone", "3", "Telefone sem DDD"}}));
    // As células exatamente como lidas (espaços por dentro, zeros, "=" inicial) entre "Linha" e "Problemas".
    EXPECT_EQ(aba(*bytes, "Corrigir"), (Matriz{{kInstrucaoCorrigir, "", "", "", ""},
                                              {"Linha", "CPF", "Nome", "E-mail", "Problemas"},
                                              {"2", "012.345", "Ana  Maria", "ana@", "CPF inválido | E-mail inválido"},
                                              {"7", "=1+1", "", "b@x.com", "=HYPERLINK(\"x\")"}}));
    EXPECT_EQ(nomeRelatorioSimulacao("formandos"), "erros-formandos.xlsx");
    // An empty destination name falls back to "importacao" instead of leaving "erros-.xlsx".
    EXPECT_EQ(nomeRelatorioSimulacao(""), "erros-importacao.xlsx");

    // Sem nada a relatar: só os cabeçalhos.
    auto vazio = gerarRelatorioSimulacao(Simulacao{});
    ASSERT_TRUE(vazio);
    EXPECT_EQ(aba(*vazio, "Erros"), (Matriz{{"Linha", "Erros"}}));
}

TEST(Relatorios, ExecucaoTemErrosComCamposEDuplicados) {
    Pasta pasta;
    Banco banco(pasta.caminho() / "r.db");
    ASSERT_TRUE(banco.aberto());
    auto job = criarJob(banco, Json{{"destino", "formandos"}, {"tenant_id", 1}, {"modo", "criar"}, {"status", "pronto"}});
    ASSERT_TRUE(job);
    std::vector<LinhaPreparada> linhas{
        {.linha = 1, .chaveDedupe = "cpf:1", .payload = Json{{"nome", "Ana"}, {"cpf", "1"}}, .status = StatusLinha::ok},
        {.linha = 2, .chaveDedupe = "cpf:2", .payload = Json{{"nome", "Bia"}, {"extra", {{"a", 1}}}, {"cpf", nullptr}},
         .status = StatusLinha::erro, .erro = "Falha do servidor (500)", .estagio = EstagioLinha::gravacao},
        {.linha = 3, .chaveDedupe = "cpf:3", .payload = Json{{"Ágata", 2.5}}, .status = StatusLinha::erro,
         .erro = "CPF inválido", .estagio = EstagioLinha::validacao},
        {.linha = 4, .chaveDedupe = "cpf:1", .payload = Json{{"nome", "Ana"}}, .status = StatusLinha::duplicado},
        {.linha = 5, .payload = Json{{"nome", "Sem chave"}}, .status = StatusLinha::duplicado},
    };
    ASSERT_TRUE(inserirLinhasJob(banco, *job, linhas));
    auto bytes = gerarRelatorioExecucao(banco, *job);
    ASSERT_TRUE(bytes) << bytes.error().mensagem;
    EXPECT_EQ(*listarAbas(*bytes), (std::vector<std::string>{"Erros", "Duplicados"}));
    // Campos de todos os payloads, na ordem do português (Ágata antes de cpf).
    EXPECT_EQ(aba(*bytes, "Erros"),
              (Matriz{{"Linha", "Etapa", "Erro", "Ágata", "cpf", "extra", "nome"},
                      {"2", "gravacao", "Falha do servidor (500)", "", "", "{\"a\":1}", "Bia"},
                      {"3", "validacao", "CPF inválido", "2.5", "", "", ""}}));
    EXPECT_EQ(aba(*bytes, "Duplicados"), (Matriz{{"Linha", "Chave"}, {"4", "cpf:1"}, {"5", ""}}));
    EXPECT_EQ(nomeRelatorioExecucao(*job), "relatorio-importacao-" + std::to_string(*job) + ".xlsx");
}
