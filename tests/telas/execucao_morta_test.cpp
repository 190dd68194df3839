// O processo da janela morto (SIGKILL) no meio do envio: outra janela, na
// mesma pasta de dados, retoma o job e cada linha chega ao servidor uma vez
// só. A janela que morre é este mesmo programa de testes, rodando só o teste
// desligado abaixo, com o endereço do servidor e a pasta de dados no ambiente.
#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>
#include <set>

#include "apoio/processo.hpp"
#include "apoio/registros_servidor.hpp"
#include "apoio_execucao.hpp"

using teste::esperar;

namespace {

constexpr int kLinhas = 300;

std::int64_t contar(const std::string& sql) {
    auto r = abrirBanco().consultarSql(sql);
    return r && !r->empty() ? (*r)[0].value("n", std::int64_t{0}) : -1;
}

std::string ambiente(const char* nome) {
    const char* v = std::getenv(nome);
    return v ? v : "";
}

}  // namespace

// Só roda como o processo filho do teste seguinte: entra, leva o assistente
// até a Execução com o arquivo dado, inicia e fica enviando até ser morto.
TEST(ExecucaoMorta, DISABLED_JanelaQueSeraMorta) {
    const std::string url = ambiente("ROZIDUREVO_TESTE_URL");
    ASSERT_FALSE(url.empty());
    qputenv("ROZIDUREVO_DADOS", QByteArray::fromStdString(ambiente("ROZIDUREVO_TESTE_DADOS")));
    const int porta = std::stoi(ambiente("ROZIDUREVO_TESTE_PORTA"));
    ServicosAplicativo sv;
    sv.cliente = std::make_shared<ClienteApi>(std::make_shared<TransporteCurl>(), url,
                                              EscopoHttp({{"http", "127.0.0.1", porta}}));
    sv.cofre = std::make_shared<CofreEmMemoria>();
    sv.catalogo = &catalogoEmbutido();
    teste::JanelaExecucao j(std::move(sv));
    ASSERT_NO_FATAL_FAILURE(j.ateAExecucao(QString::fromStdString(ambiente("ROZIDUREVO_TESTE_CSV"))));
    j.umaPorVez();
    j.passo()->iniciar->click();
    esperar([] { return false; }, 120000);
}

TEST(ExecucaoMorta, ProcessoMortoNoEnvioRetomaCadaLinhaUmaVez) {
    // Cada gravação demora: o filho é morto com o envio pela metade.
    std::string roteiro;
    for (int i = 0; i < kLinhas; ++i) roteiro += (i ? ",travar:25" : "travar:25");
    teste::ServidorLocal servidor({"--roteiro", roteiro});
    QTemporaryDir pasta;
    const QString csv = pasta.filePath("formandos.csv");
    std::ofstream(csv.toStdString(), std::ios::binary) << teste::csvFormandos(kLinhas);
    const std::int64_t ultimoAntes = contar("SELECT COALESCE(MAX(id), 0) AS n FROM jobs");

    apoio_teste::OpcoesProcesso op;
    op.ambiente = {"ROZIDUREVO_TESTE_URL=" + servidor.url(), "ROZIDUREVO_TESTE_PORTA=" + std::to_string(servidor.porta()),
                   "ROZIDUREVO_TESTE_CSV=" + csv.toStdString(), "ROZIDUREVO_TESTE_DADOS=" + ambiente("ROZIDUREVO_DADOS")};
    op.saida = apoio_teste::DestinoSaida::Descartar;
    op.erros = apoio_teste::DestinoSaida::Descartar;
    op.prazo = std::chrono::seconds(90);
    apoio_teste::Processo filho({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                 "--gtest_filter=ExecucaoMorta.DISABLED_JanelaQueSeraMorta"},
                                op);
    // Morto quando uma parte das linhas já está no servidor.
    std::int64_t job = 0;
    ASSERT_TRUE(esperar([&] {
        job = contar("SELECT COALESCE(MAX(id), 0) AS n FROM jobs");
        return job > ultimoAntes &&
               contar("SELECT COUNT(*) AS n FROM job_linhas WHERE job_id = " + std::to_string(job) +
                      " AND status = 'ok'") >= 40;
    }, 60000));
    filho.sinalizar(SIGKILL);
    const auto fim = filho.esperar();
    EXPECT_EQ(fim.sinal, SIGKILL);
    const auto noServidor = teste::registrosNoServidor(servidor, "formandos").size();
    EXPECT_GT(noServidor, 0u);
    EXPECT_LT(noServidor, static_cast<std::size_t>(kLinhas));

    // A janela de novo, sobre a mesma pasta: retomar termina o envio.
    teste::JanelaExecucao j(servidor);
    auto* execucao = j.execucao();
    execucao->continuar(job);
    ASSERT_TRUE(j.esperarFim(60000));
    EXPECT_EQ(execucao->estado().fase, FaseExecucao::concluido) << execucao->estado().falha.value_or("");
    ASSERT_TRUE(execucao->estado().resumo);
    EXPECT_EQ(execucao->estado().resumo->ok, kLinhas);
    const auto registros = teste::registrosNoServidor(servidor, "formandos");
    EXPECT_EQ(registros.size(), static_cast<std::size_t>(kLinhas));  // nenhuma linha duas vezes
    std::multiset<std::string> cpfs;
    for (const auto& [id, dados] : registros) cpfs.insert(dados.value("cpf", ""));
    for (int i = 1; i <= kLinhas; ++i) EXPECT_EQ(cpfs.count(teste_executor::cpfValido(i)), 1u) << i;
}
