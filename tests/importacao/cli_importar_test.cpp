// importar e simular pelo rozidurevo-cli de verdade, contra o servidor local,
// com a entrada roteirizada (--email e a senha pela entrada padrão): contagens,
// códigos de saída, o job guardado e uma segunda importação que acha os
// registros já existentes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>

#include "apoio/servidor_local.hpp"
#include "importacao/apoio_executor.hpp"
#include "importacao/apoio_servidor.hpp"
#include "origem/planilha.hpp"

using namespace teste_executor;

namespace {

struct Ambiente : teste::AmbienteArquivos {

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
    EXPECT_NE(saida.find("Problemas por campo:"), std::string::npos) << saida;  // agrupados, antes de enviar
    // A turma escolhida preenche o campo da turma: não é "obrigatório sem coluna".
    EXPECT_EQ(saida.find("sem coluna definida"), std::string::npos) << saida;
    EXPECT_EQ(saida.find("Senha: Job"), std::string::npos) << saida;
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

    // A simulação com sessão confere os existentes e grava o relatório de erros.
    const auto relatorio = (a.pasta.caminho() / "erros-formandos.xlsx").string();
    auto [codigoS, saidaS] = a.cli({"simular", "formandos", csv, "--turma", "1", "--email", teste::emailDemo, "--json",
                                    "--relatorio", relatorio});
    EXPECT_EQ(codigoS, 0) << saidaS;
    const Json s = resumoJson(saidaS);
    EXPECT_EQ(s["validas"], 2);
    EXPECT_EQ(s["comErro"], 1);
    EXPECT_EQ(s["servidor"]["conferido"], true);
    EXPECT_EQ(s["servidor"]["existentes"], 2);
    std::ifstream f(relatorio, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    auto erros = lerPlanilha(bytes, std::string("Erros"));
    ASSERT_TRUE(erros) << saidaS;
    ASSERT_EQ(erros->matriz.linhas(), 2u);
    EXPECT_EQ(erros->matriz.linha(1).at(0), "4");  // a linha do CPF inválido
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
    const std::string csv = csvFormandos(100);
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

// Ctrl-C em cada fase de `importar`, contra um servidor lento: durante a
// leitura nada é gravado nem enviado; no envio, dois Ctrl-C cancelam. Sempre
// saída 4, sem sobras no servidor além do que o job registra como enviado.
TEST(CliImportar, CtrlCNaLeituraENoEnvio) {
    struct Caso {
        const char* nome;
        int linhas;
        const char* sinais;  // comandos de shell que mandam SIGINT ao CLI ($$)
        const char* mensagem;
        const char* estado;  // estado final no JSON; nullptr quando não chega a haver envio
        const char* modo;
    };
    const Caso casos[] = {
        // O Ctrl-C vai assim que o CLI bloqueia SIGINT para tratá-lo (o que ele faz só ao começar a simular):
        // numa máquina ociosa as 600.000 linhas simulam em menos de 1 s, então um tempo fixo cairia depois.
        {"leitura", 600000,
         "i=0; while [ $i -lt 2000 ] && ! grep -qE '^SigBlk:.*[2367abef]$' /proc/$$/status; do i=$((i+1)); "
         "sleep 0.01; done; kill -INT $$",
         "Importação interrompida durante a simulação", nullptr, "criar"},
        // Linha a linha (upsert), o bloco é de 50 linhas de 200 ms cada (10 s): os dois Ctrl-C caem nele,
        // mesmo que entrar e preparar demorem alguns segundos numa máquina carregada.
        {"duplo", 150, "sleep 5; kill -INT $$; sleep 0.5; kill -INT $$", "Cancelamento pedido", "cancelado",
         "upsert"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Ambiente a;
        a.servidor.parar();
        teste::ServidorLocal lento({"--latencia", "200"});
        const auto arquivo = a.arquivo("f.csv", csvFormandos(c.linhas));
        const std::string comando =
            fmt::format("({}) & exec {} importar formandos {} --turma 1 --modo {} --lote 1 --paralelismo 1 --email {} "
                        "--json",
                        c.sinais, ROZIDUREVO_CLI, arquivo, c.modo, teste::emailDemo);
        const std::vector<std::string> ambiente{"ROZIDUREVO_API_URL=" + lento.url(),
                                                "ROZIDUREVO_DADOS=" + a.dados.string(), "DBUS_SESSION_BUS_ADDRESS=",
                                                "XDG_RUNTIME_DIR="};
        auto [codigo, saida] = teste::rodar({"/bin/sh", "-c", comando}, std::string(teste::senhaDemo) + "\n", ambiente);
        EXPECT_EQ(codigo, 4) << saida;
        EXPECT_NE(saida.find(c.mensagem), std::string::npos) << saida;
        if (!c.estado) {
            // Nada gravado: nem job no banco local.
            EXPECT_FALSE(std::filesystem::exists(a.dados / "rozidurevo.db") &&
                         Banco(a.dados / "rozidurevo.db").consultarUm("SELECT id FROM jobs").value_or(std::nullopt))
                << saida;
            continue;
        }
        const Json r = resumoJson(saida);
        ASSERT_TRUE(r.is_object()) << saida;
        EXPECT_EQ(r["estado"], c.estado) << saida;
        EXPECT_EQ(a.job(r["jobId"].get<std::int64_t>())["status"], c.estado);
        EXPECT_LT(r["ok"].get<int>(), c.linhas) << saida;
    }
}

// --turma é conferida nas turmas que o servidor lista, pelo id ou pelo nome,
// antes de ler o arquivo: uma turma que não existe é uso incorreto (saída 2)
// com a lista das que há, e nada é gravado.
TEST(CliImportar, TurmaConferidaNoServidor) {
    Ambiente a;
    const auto boas = a.arquivo("boas.csv", "CPF;Nome completo;Email pessoal\n529.982.247-25;Ana Souza;ana@x.com\n");
    struct Caso {
        const char* turma;
        int codigo;
        std::optional<std::int64_t> turmaId;  // gravada no job; nullopt: nenhum job
    };
    const Caso casos[] = {
        {"MED2026", 2, std::nullopt},                   // o código da turma não é o id nem o nome
        {"99", 2, std::nullopt},                        // id que o servidor não lista
        {"medicina 2026", 0, 1},                        // nome, sem diferença de maiúsculas
        {"Direito – Noturno  2025", 0, 2},              // nome como o servidor o guarda (travessão, dois espaços)
        {"3", 0, 3},                                    // id
    };
    std::int64_t jobs = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.turma);
        auto [codigo, saida] = a.cli({"importar", "formandos", boas, "--turma", c.turma, "--email", teste::emailDemo,
                                      "--json"});
        EXPECT_EQ(codigo, c.codigo) << saida;
        if (!c.turmaId) {
            EXPECT_NE(saida.find(std::string("--turma ") + c.turma + ": o servidor não tem essa turma."),
                      std::string::npos)
                << saida;
            EXPECT_NE(saida.find("1  Medicina 2026  2026 (Universidade Estadual do Cerrado)"), std::string::npos)
                << saida;
            EXPECT_NE(saida.find("2  Direito Noturno 2025  2025"), std::string::npos) << saida;
            EXPECT_EQ(saida.find("Simulação:"), std::string::npos) << saida;  // o arquivo nem foi lido
            continue;
        }
        ++jobs;
        const Json r = resumoJson(saida);
        ASSERT_TRUE(r.is_object()) << saida;
        const Json job = a.job(r["jobId"].get<std::int64_t>());
        EXPECT_EQ(job["turma_id"], *c.turmaId);
    }
    Banco banco(a.dados / "rozidurevo.db");
    EXPECT_EQ((*banco.consultarUm("SELECT COUNT(*) AS n FROM jobs"))->at("n"), jobs);

    // A simulação com sessão confere do mesmo jeito.
    auto [codigoS, saidaS] = a.cli({"simular", "formandos", boas, "--turma", "MED2026", "--email", teste::emailDemo});
    EXPECT_EQ(codigoS, 2) << saidaS;
    EXPECT_NE(saidaS.find("o servidor não tem essa turma"), std::string::npos) << saidaS;

    // `turmas` lista o que --turma aceita, com o nome limpo.
    auto [codigoT, saidaT] = a.cli({"turmas", "--email", teste::emailDemo, "--json"});
    ASSERT_EQ(codigoT, 0) << saidaT;
    const Json turmas = Json::parse(saidaT.substr(std::min(saidaT.find('['), saidaT.size())), nullptr, false);
    ASSERT_TRUE(turmas.is_array()) << saidaT;
    ASSERT_EQ(turmas.size(), 3u) << saidaT;
    EXPECT_EQ(turmas[1]["id"], 2);
    EXPECT_EQ(turmas[1]["nome"], "Direito Noturno 2025");
    EXPECT_EQ(turmas[1]["ano"], 2025);
    EXPECT_EQ(turmas[1]["instituicao"], "Faculdade de Direito do Vale");
}

// Num terminal, o andamento sai na notação brasileira: "1.200" linhas e a
// velocidade com vírgula ("202,6 linhas/s"). O `script` dá ao CLI um terminal
// de verdade para a saída de erros; a senha vem de um arquivo.
TEST(CliImportar, AndamentoNaNotacaoBrasileira) {
    Ambiente a;
    a.servidor.parar();
    teste::ServidorLocal lento({"--latencia", "100"});  // 12 lotes de 100 ms: o envio dura mais que um quadro
    const auto arquivo = a.arquivo("mil.csv", csvFormandos(1200));
    const auto senha = a.arquivo("senha.txt", std::string(teste::senhaDemo) + "\n");
    const std::string comando =
        fmt::format("{} importar formandos {} --turma 1 --paralelismo 1 --lote 100 --email {} < {}", ROZIDUREVO_CLI,
                    arquivo, teste::emailDemo, senha);
    auto [codigo, saida] = teste::rodar({"/usr/bin/script", "-qec", comando, "/dev/null"}, {},
                                        {"ROZIDUREVO_API_URL=" + lento.url(),
                                         "ROZIDUREVO_DADOS=" + a.dados.string(), "DBUS_SESSION_BUS_ADDRESS=",
                                         "XDG_RUNTIME_DIR=", "TERM=dumb"});
    ASSERT_EQ(codigo, 0) << saida;
    EXPECT_NE(saida.find("1.200/1.200 linhas · simulando"), std::string::npos) << saida;
    EXPECT_TRUE(std::regex_search(saida, std::regex(R"(/1\.200 linhas · [0-9.]+,[0-9] linhas/s)"))) << saida;
    EXPECT_NE(saida.find("Importados: 1.200 · Duplicados: 0 · Erros: 0"), std::string::npos) << saida;
    EXPECT_EQ(saida.find("1200"), std::string::npos) << saida;
}

// Uma linha de JSON Lines quebrada não some: simular e importar dão o mesmo
// aviso de ler, ela conta como linha com erro da execução (saída 3), e o
// relatório do job a lista com a linha do arquivo.
TEST(CliImportar, LinhaQuebradaDeJsonLinesContaComoErro) {
    Ambiente a;
    const auto jsonl = a.arquivo("f.jsonl",
                                 "{\"CPF\":\"529.982.247-25\",\"Nome completo\":\"Ana Souza\",\"Email pessoal\":\"a@x.com\"}\n"
                                 "{quebrado\n"
                                 "{\"CPF\":\"111.444.777-35\",\"Nome completo\":\"Bia Lima\",\"Email pessoal\":\"b@x.com\"}\n");
    const std::string aviso = "1 linha inválida de JSON Lines foi ignorada: 2.";
    auto [codigoL, saidaL] = a.cli({"ler", jsonl}, false);
    EXPECT_NE(saidaL.find(aviso), std::string::npos) << saidaL;

    auto [codigoS, saidaS] = a.cli({"simular", "formandos", jsonl, "--turma", "1", "--json"}, false);
    EXPECT_EQ(codigoS, 0) << saidaS;
    const Json s = resumoJson(saidaS);
    EXPECT_EQ(s["total"], 3) << saidaS;
    EXPECT_EQ(s["validas"], 2);
    EXPECT_EQ(s["comErro"], 1);
    EXPECT_NE(s.dump().find(aviso), std::string::npos) << saidaS;
    EXPECT_NE(s.dump().find("A linha 2 do arquivo não é um JSON válido"), std::string::npos) << saidaS;

    auto [codigo, saida] = a.cli({"importar", "formandos", jsonl, "--turma", "1", "--email", teste::emailDemo, "--json"});
    EXPECT_EQ(codigo, 3) << saida;
    EXPECT_NE(saida.find("Aviso: " + aviso), std::string::npos) << saida;
    const Json r = resumoJson(saida);
    EXPECT_EQ(r["ok"], 2) << saida;
    EXPECT_EQ(r["erro"], 1);
    const auto id = std::to_string(r["jobId"].get<std::int64_t>());
    EXPECT_EQ(a.job(r["jobId"].get<std::int64_t>())["total_linhas"], 3);

    const auto xlsx = (a.pasta.caminho() / "job.xlsx").string();
    auto [codigoR, saidaR] = a.cli({"relatorio", id, "--saida", xlsx, "--email", teste::emailDemo});
    ASSERT_EQ(codigoR, 0) << saidaR;
    std::ifstream f(xlsx, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    auto erros = lerPlanilha(bytes, std::string("Erros"));
    ASSERT_TRUE(erros);
    ASSERT_EQ(erros->matriz.linhas(), 2u);
    bool achou = false;
    for (const auto& celula : erros->matriz.linha(1)) achou |= celula.find("A linha 2 do arquivo") != std::string::npos;
    EXPECT_TRUE(achou);
}
