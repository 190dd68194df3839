// desfazer acerta as linhas incertas antes de apagar: o rozidurevo-cli de
// verdade contra o servidor local de verdade, com o processo morto no meio de
// um envio, um servidor que grava e responde 500, e um que esqueceu as
// chaves de idempotência. No fim, o servidor não guarda nada do job, ou o
// desfazer diz quantas linhas não pôde confirmar e sai com 1.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>

#include "importacao/apoio_servidor.hpp"

using teste::AmbienteCli;
using teste::aguardar;
using namespace teste_executor;

namespace {

const Json kSemLote = Json::parse(R"({"regras": {"usarLote": false, "paralelismo": 1}})");
const Json kSemConferir =
    Json::parse(R"({"regras": {"usarLote": false, "paralelismo": 1, "verificarExistentes": false}})");

bool algumaMarcada(const std::filesystem::path& arquivo, std::int64_t job) {
    Banco banco(arquivo);
    auto r = pendentesComMarcaEnvio(banco, job);
    return r && !r->empty();
}

// Roda `retomar` do job e o mata com kill -9 enquanto a primeira gravação
// está presa no servidor (o console do servidor diz quando ela chegou: a
// marca local sozinha não basta, o pedido pode nem ter saído ainda); espera o
// servidor terminar de gravar o que recebeu.
void matarNoMeioDoEnvio(AmbienteCli& a, std::int64_t job, std::size_t registrosEsperados) {
    const pid_t pid = teste::iniciarEmSegundoPlano(a.comando({"retomar", std::to_string(job)}), a.ambiente(),
                                                   std::string(teste::senhaDemo) + "\n");
    const bool chegou = a.servidor.linhaQueComeca("Gravação presa por", std::chrono::seconds(60)).has_value();
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_TRUE(chegou);
    EXPECT_TRUE(algumaMarcada(a.arquivoBanco, job));
    ASSERT_TRUE(aguardar([&] { return a.noServidor() == registrosEsperados; }));
}

}  // namespace

TEST(RollbackServidor, LinhaEmVooQuandoOProcessoMorreuEApagada) {
    AmbienteCli a({"--roteiro", "travar:3000"});
    const auto job = a.criarJobLocal(linhasFormandos(3), 1, kSemLote);
    matarNoMeioDoEnvio(a, job, 1);  // a primeira linha ficou no servidor, sem id no job

    auto [codigo, saida] = a.cli({"desfazer", std::to_string(job)});
    EXPECT_EQ(codigo, 0) << saida;
    EXPECT_NE(saida.find("1 removido(s), 0 falha(s)"), std::string::npos) << saida;
    EXPECT_EQ(a.noServidor(), 0u);
    Banco banco(a.arquivoBanco);
    auto linha = banco.consultarUm("SELECT status, erro FROM job_linhas WHERE job_id = ? AND linha = 2", {job});
    EXPECT_EQ((**linha)["status"], "ignorado");
    EXPECT_EQ((**linha)["erro"], "Removido pelo rollback");
}

TEST(RollbackServidor, EscritaGravadaQueRespondeu500TresVezesEApagada) {
    // Em "upsert" as criações vão linha a linha: a primeira é gravada e respondida com 500 três vezes.
    AmbienteCli a({"--roteiro", "500depois,500depois,500depois"});
    const auto job = a.criarJobLocal(linhasFormandos(2), 1, kSemLote, "pausado", "upsert");
    auto [codigoEnvio, saidaEnvio] = a.cli({"retomar", std::to_string(job)});
    ASSERT_NE(codigoEnvio, 1) << saidaEnvio;
    ASSERT_EQ(a.noServidor(), 2u);

    auto [codigo, saida] = a.cli({"desfazer", std::to_string(job), "--json"});
    EXPECT_EQ(codigo, 0) << saida;
    EXPECT_EQ(a.noServidor(), 0u);
}

TEST(RollbackServidor, DuplicadoDeSiMesmoDepoisDeUmServidorQueEsqueceuAsChaves) {
    AmbienteCli a({"--roteiro", "travar:3000"});
    const auto job = a.criarJobLocal(linhasFormandos(3), 1, kSemLote);
    matarNoMeioDoEnvio(a, job, 1);
    {
        // O servidor esquece as chaves de idempotência (venceram, ou a base foi restaurada).
        sqlite3* servidor = nullptr;
        ASSERT_EQ(sqlite3_open((a.servidor.pasta() / "dados" / "servidor.db").c_str(), &servidor), SQLITE_OK);
        sqlite3_busy_timeout(servidor, 5000);
        EXPECT_EQ(sqlite3_exec(servidor, "DELETE FROM chaves_importacao", nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(servidor);
        sqlite3_close(servidor);
    }
    auto [codigoRetomar, saidaRetomar] = a.cli({"retomar", std::to_string(job), "--json"});
    ASSERT_EQ(codigoRetomar, 0) << saidaRetomar;
    EXPECT_NE(saidaRetomar.find("\"duplicado\": 1"), std::string::npos) << saidaRetomar;
    ASSERT_EQ(a.noServidor(), 3u);

    auto [codigo, saida] = a.cli({"desfazer", std::to_string(job)});
    EXPECT_EQ(codigo, 0) << saida;
    EXPECT_NE(saida.find("3 removido(s), 0 falha(s)"), std::string::npos) << saida;
    EXPECT_EQ(a.noServidor(), 0u);
}

TEST(RollbackServidor, RegistroQueJaExistiaAntesDoJobFica) {
    AmbienteCli a;
    // Outro job criou o formando 0 antes; este o acha existente e o marca "duplicado".
    const auto anterior = a.criarJobLocal(linhasFormandos(1), 1, kSemLote);
    ASSERT_EQ(a.cli({"retomar", std::to_string(anterior)}).first, 0);
    const auto job = a.criarJobLocal(linhasFormandos(2), 1, kSemLote);
    auto [codigoEnvio, saidaEnvio] = a.cli({"retomar", std::to_string(job), "--json"});
    ASSERT_EQ(codigoEnvio, 0) << saidaEnvio;
    EXPECT_NE(saidaEnvio.find("\"duplicado\": 1"), std::string::npos) << saidaEnvio;

    auto [codigo, saida] = a.cli({"desfazer", std::to_string(job)});
    EXPECT_EQ(codigo, 0) << saida;
    EXPECT_NE(saida.find("1 removido(s), 0 falha(s)"), std::string::npos) << saida;
    EXPECT_EQ(a.noServidor(), 1u);  // o do job anterior
}

TEST(RollbackServidor, SemConferenciaAntesDeMandarALinhaIncertaNaoEConfirmada) {
    AmbienteCli a({"--roteiro", "travar:3000"});
    const auto job = a.criarJobLocal(linhasFormandos(3), 1, kSemConferir);
    matarNoMeioDoEnvio(a, job, 1);

    // Sem saber se o registro já existia antes, nada é apagado por ele, e o desfazer não diz que terminou.
    auto [codigo, saida] = a.cli({"desfazer", std::to_string(job)});
    EXPECT_EQ(codigo, 1) << saida;
    EXPECT_NE(saida.find("1 linha(s) não puderam ser confirmadas: podem ter ficado no sistema"), std::string::npos)
        << saida;
    EXPECT_EQ(a.noServidor(), 1u);
}

TEST(RollbackServidor, ReprocessarUmaEscritaGravadaSemRespostaNaoAViraAtualizacaoDeSiMesma) {
    AmbienteCli a({"--roteiro", "500depois,500depois,500depois"});
    const auto job = a.criarJobLocal(linhasFormandos(2), 1, kSemLote, "pausado", "upsert");
    // Sem resposta três vezes, a linha fica pendente com a sua chave e volta antes do fim da execução: o
    // servidor devolve o registro que gravou, e nada termina em erro.
    ASSERT_EQ(a.cli({"retomar", std::to_string(job)}).first, 0);
    ASSERT_EQ(a.noServidor(), 2u);
    // Reprocessar depois disso não manda nada de novo (e nunca uma atualização de si mesma).
    auto [codigoR, saidaR] = a.cli({"reprocessar", std::to_string(job), "--json"});
    ASSERT_EQ(codigoR, 0) << saidaR;
    ASSERT_EQ(a.noServidor(), 2u);

    auto [codigo, saida] = a.cli({"desfazer", std::to_string(job)});
    EXPECT_EQ(codigo, 0) << saida;
    EXPECT_NE(saida.find("2 removido(s), 0 falha(s)"), std::string::npos) << saida;
    EXPECT_EQ(saida.find("só foram atualizados"), std::string::npos) << saida;
    EXPECT_EQ(a.noServidor(), 0u);
}
