// `make run` num computador sem tela: scripts/rodar de verdade, com o servidor
// local numa porta livre e pastas de dados temporárias, faz o trabalho
// principal pela linha de comando (simula e importa o arquivo de formandos de
// exemplo na turma da demonstração) e termina mostrando o job e os comandos
// para continuar.
#include <gtest/gtest.h>

#include <filesystem>

#include "apoio/servidor_local.hpp"
#include "importacao/apoio_executor.hpp"

using namespace teste_executor;

TEST(RodarSemTela, ImportaOsFormandosDeExemploNoServidorLocal) {
    Pasta pasta;
    const auto build = std::filesystem::path(ROZIDUREVO_CLI).parent_path().parent_path();
    const auto script = std::filesystem::path(DIR_RAIZ) / "scripts" / "rodar";
    const auto dadosCli = pasta.caminho() / "cli";
    auto [codigo, saida] = teste::rodar(
        {"/bin/bash", script.string(), build.string()}, {},
        {"DISPLAY=", "WAYLAND_DISPLAY=", "PORTA=0",
         "DADOS_SERVIDOR=" + (pasta.caminho() / "servidor").string(),
         "DADOS_CLI=" + dadosCli.string(), "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR="},
        std::chrono::seconds(90));
    ASSERT_EQ(codigo, 0) << saida;
    for (const char* esperado : {
             "Sem tela neste computador",
             "Simulação: Formandos (formandos)",
             "Problemas por campo:",
             "CPF com dígito verificador inválido",
             "Email pessoal é obrigatório e está vazio",
             "Job 1: concluido",
             "Importados: 17 · Duplicados: 0 · Erros: 3",
             "formandos-medicina-2026",  // na lista do historico
             "Linhas: 20 no total",      // no detalhe do job
             " reprocessar 1 --email demo@formaturas-demo.test",
             " relatorio 1 --saida job-1.xlsx",
             " desfazer 1 --email demo@formaturas-demo.test",
         })
        EXPECT_NE(saida.find(esperado), std::string::npos) << esperado << "\n" << saida;

    // Os registros foram para a turma escolhida pelo nome, e o banco local da
    // demonstração ficou na pasta dada.
    Banco banco(dadosCli / "rozidurevo.db");
    auto job = banco.consultarUm("SELECT turma_id, turma_nome FROM jobs WHERE id = 1");
    ASSERT_TRUE(job && *job) << saida;
    EXPECT_EQ((**job)["turma_id"], 1);
    EXPECT_EQ((**job)["turma_nome"], "Medicina 2026");
}
