// importar e simular pelo rozidurevo-cli de verdade, contra o servidor local,
// com a entrada roteirizada (--email e a senha pela entrada padrão): contagens,
// códigos de saída, o job guardado e uma segunda importação que acha os
// registros já existentes.
#include <gtest/gtest.h>

#include <fstream>

#include "api/servidor_local.hpp"
#include "importacao/apoio_executor.hpp"

using namespace teste_executor;

namespace {

struct Ambiente {
    teste::ServidorLocal servidor;
    Pasta pasta;
    std::filesystem::path dados = pasta.caminho() / "dados";

    std::string arquivo(const std::string& nome, const std::string& conteudo) {
        auto caminho = pasta.caminho() / nome;
        std::ofstream(caminho, std::ios::binary) << conteudo;
        return caminho.string();
    }

    std::pair<int, std::string> cli(std::vector<std::string> args, bool comSenha = true) {
        args.insert(args.begin(), ROZIDUREVO_CLI);
        return teste::rodar(args, comSenha ? std::string(teste::senhaDemo) + "\n" : std::string(),
                            {"ROZIDUREVO_API_URL=" + servidor.url(), "ROZIDUREVO_DADOS=" + dados.string(),
                             "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR="});
    }

    Json job(std::int64_t id) {
        Banco banco(dados / "rozidurevo.db");
        return **banco.consultarUm("SELECT * FROM jobs WHERE id = ?", {id});
    }
};

// O objeto JSON que termina a saída (stderr vem junto, antes).
Json resumoJson(const std::string& saida) {
    auto inicio = saida.rfind("\n{");
    if (inicio == std::string::npos) inicio = saida.find('{');
    else ++inicio;
    EXPECT_NE(inicio, std::string::npos) << saida;
    return Json::parse(saida.substr(inicio), nullptr, false);
}

const char* kTres =
    "CPF;Nome completo;Email pessoal\n"
    "529.982.247-25;Ana Souza;ana@x.com\n"
    "111.444.777-35;Bia Lima;bia@x.com\n"
    "123;Sem Nome;c@x.com\n";  // CPF inválido

}  // namespace

TEST(CliImportar, ImportaComErroEDepoisAchaOsExistentes) {
    Ambiente a;
    const auto csv = a.arquivo("tres.csv", kTres);
    auto [codigo, saida] = a.cli({"importar", "formandos", csv, "--turma", "1", "--email", teste::emailDemo, "--json"});
    EXPECT_EQ(codigo, 3) << saida;  // concluído com uma linha com erro
    EXPECT_EQ(saida.find(teste::senhaDemo), std::string::npos);
    EXPECT_NE(saida.find("Simulação: 3 linha(s) · 2 pronta(s) · 1 com erro"), std::string::npos) << saida;
    const Json r = resumoJson(saida);
    ASSERT_TRUE(r.is_object()) << saida;
    EXPECT_EQ(r["ok"], 2);
    EXPECT_EQ(r["erro"], 1);
    EXPECT_EQ(r["estado"], "concluido");
    const Json job = a.job(r["jobId"].get<std::int64_t>());
    EXPECT_EQ(job["status"], "concluido");
    EXPECT_EQ(job["total_linhas"], 3);
    EXPECT_EQ(job["arquivo_nome"], "tres.csv");
    EXPECT_EQ(job["turma_id"], 1);

    // Mesmo arquivo de novo: os dois já existem no servidor e nada é criado.
    auto [codigo2, saida2] = a.cli({"importar", "formandos", csv, "--turma", "1", "--email", teste::emailDemo,
                                    "--json"});
    EXPECT_EQ(codigo2, 3) << saida2;
    const Json r2 = resumoJson(saida2);
    EXPECT_EQ(r2["ok"], 0) << saida2;
    EXPECT_EQ(r2["duplicado"], 2);

    // A simulação com sessão confere os existentes.
    auto [codigoS, saidaS] = a.cli({"simular", "formandos", csv, "--turma", "1", "--email", teste::emailDemo, "--json"});
    EXPECT_EQ(codigoS, 0) << saidaS;
    const Json s = resumoJson(saidaS);
    EXPECT_EQ(s["validas"], 2);
    EXPECT_EQ(s["comErro"], 1);
    EXPECT_EQ(s["servidor"]["conferido"], true);
    EXPECT_EQ(s["servidor"]["existentes"], 2);
}

TEST(CliImportar, CodigosDeSaida) {
    Ambiente a;
    const auto boas = a.arquivo("boas.csv", "CPF;Nome completo;Email pessoal\n529.982.247-25;Ana Souza;ana@x.com\n");
    auto [codigo, saida] = a.cli({"importar", "formandos", boas, "--turma", "2", "--email", teste::emailDemo,
                                  "--lote", "1", "--paralelismo", "2"});
    EXPECT_EQ(codigo, 0) << saida;
    EXPECT_NE(saida.find("Importados: 1 · Duplicados: 0 · Erros: 0"), std::string::npos) << saida;

    // Uso incorreto: nada é lido nem enviado.
    EXPECT_EQ(a.cli({"importar", "formandos", boas, "--paralelismo", "9"}, false).first, 2);
    EXPECT_EQ(a.cli({"importar", "formandos", boas, "--modo", "substituir"}, false).first, 2);

    // Sem sessão e sem --email: falha antes de preparar qualquer job.
    auto [codigoS, saidaS] = a.cli({"importar", "formandos", boas, "--turma", "2"}, false);
    EXPECT_EQ(codigoS, 1) << saidaS;
    EXPECT_NE(saidaS.find("Nenhuma sessão ativa"), std::string::npos) << saidaS;
    Banco banco(a.dados / "rozidurevo.db");
    EXPECT_EQ((*banco.consultarUm("SELECT COUNT(*) AS n FROM jobs"))->at("n"), 1);

    // Destino que não existe.
    EXPECT_EQ(a.cli({"importar", "nao_existe", boas}, false).first, 1);
}

// Ctrl-C durante o envio pede pausa: o envio para ao fim do bloco atual, a
// saída é 4 e o job continua com `retomar` até o fim.
TEST(CliImportar, CtrlCPausaERetomarTermina) {
    Ambiente a;
    a.servidor.parar();
    teste::ServidorLocal lento({"--latencia", "100"});
    std::string csv = "CPF;Nome completo;Email pessoal\n";
    for (int i = 0; i < 100; ++i) {
        // CPFs válidos e distintos: nove dígitos e os dois verificadores.
        int d[11];
        long base = 100000000L + i * 7919L;
        for (int k = 8; k >= 0; --k, base /= 10) d[k] = static_cast<int>(base % 10);
        for (int k = 9; k <= 10; ++k) {
            int soma = 0;
            for (int j = 0; j < k; ++j) soma += d[j] * (k + 1 - j);
            d[k] = soma * 10 % 11 % 10;
        }
        std::string cpf;
        for (int k : d) cpf += static_cast<char>('0' + k);
        csv += fmt::format("{};Formando {};f{}@x.com\n", cpf, i, i);
    }
    const auto arquivo = a.arquivo("cem.csv", csv);
    // O shell vira o próprio CLI (exec) e um filho manda SIGINT a ele depois de 3 s.
    const std::string comando = fmt::format(
        "(sleep 3; kill -INT $$) & exec {} importar formandos {} --turma 1 --lote 1 --paralelismo 1 --email {} --json",
        ROZIDUREVO_CLI, arquivo, teste::emailDemo);
    const std::vector<std::string> ambiente{"ROZIDUREVO_API_URL=" + lento.url(), "ROZIDUREVO_DADOS=" + a.dados.string(),
                                            "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR="};
    auto [codigo, saida] = teste::rodar({"/bin/sh", "-c", comando}, std::string(teste::senhaDemo) + "\n", ambiente);
    EXPECT_EQ(codigo, 4) << saida;
    EXPECT_NE(saida.find("Pausa pedida"), std::string::npos) << saida;
    const Json r = resumoJson(saida);
    ASSERT_TRUE(r.is_object()) << saida;
    EXPECT_EQ(r["estado"], "pausado") << saida;
    EXPECT_GT(r["pendente"].get<int>(), 0) << saida;

    auto [codigoR, saidaR] = teste::rodar(
        {ROZIDUREVO_CLI, "retomar", std::to_string(r["jobId"].get<std::int64_t>()), "--email", teste::emailDemo,
         "--json"},
        std::string(teste::senhaDemo) + "\n", ambiente);
    EXPECT_EQ(codigoR, 0) << saidaR;
    const Json fim = resumoJson(saidaR);
    EXPECT_EQ(fim["ok"], 100) << saidaR;
    EXPECT_EQ(fim["pendente"], 0);
}
