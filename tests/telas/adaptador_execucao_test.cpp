// O serviço de execução da janela contra o servidor local de verdade: o
// início a partir do assistente até os registros no servidor, as recusas que
// não preparam nada, a janela ocupada, os erros de linha resumidos num aviso
// e a continuação do mesmo job depois de um início que falhou.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "apoio/registros_servidor.hpp"
#include "apoio_execucao.hpp"
#include "armazenamento/jobs.hpp"

using teste::esperar;

using teste_execucao::jobsLocais;

TEST(AdaptadorExecucao, ImportaDoAssistenteAteOsRegistrosNoServidor) {
    teste::ServidorLocal servidor;
    teste::JanelaExecucao j(servidor);
    ASSERT_NO_FATAL_FAILURE(j.ateOMapeamento(j.escrever("formandos.csv", teste::csvFormandos(300))));
    ASSERT_NO_FATAL_FAILURE(j.simular());
    ASSERT_EQ(j.estado().simulacao->linhasValidas, 300);

    QSignalSpy mudou(j.execucao(), &AdaptadorExecucao::mudou);
    QSignalSpy terminou(j.execucao(), &AdaptadorExecucao::terminou);
    j.execucao()->iniciarDoAssistente(j.estado());
    EXPECT_TRUE(j.execucao()->ocupado());
    EXPECT_EQ(j.execucao()->estado().fase, FaseExecucao::preparando);
    ASSERT_TRUE(j.esperarFim());

    const auto& e = j.execucao()->estado();
    EXPECT_EQ(e.fase, FaseExecucao::concluido) << e.falha.value_or("");
    ASSERT_TRUE(e.jobId);
    ASSERT_TRUE(e.resumo);
    EXPECT_EQ(e.resumo->ok, 300);
    EXPECT_EQ(e.resumo->erro, 0);
    EXPECT_FALSE(e.envioPendente);
    EXPECT_FALSE(j.execucao()->jobEmCurso());
    ASSERT_EQ(terminou.size(), 1);
    EXPECT_EQ(terminou[0][0].toLongLong(), *e.jobId);
    EXPECT_EQ(teste::registrosNoServidor(servidor, "formandos").size(), 300u);
    // O job guardado é o que o assistente descreveu: destino, turma e arquivo.
    auto job = lerJob(abrirBanco(), *e.jobId);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->value("destino", ""), "formandos");
    EXPECT_EQ(job->value("arquivo_nome", ""), "formandos.csv");
    EXPECT_EQ(job->value("status", ""), "concluido");
    // A origem do assistente não foi tocada: a simulação pode ser refeita.
    ASSERT_NO_FATAL_FAILURE(j.simular());
    EXPECT_EQ(j.estado().simulacao->linhasValidas, 300);
}

TEST(AdaptadorExecucao, RecusasNaoPreparamNada) {
    teste::ServidorLocal servidor;
    teste::JanelaExecucao j(servidor);
    ASSERT_NO_FATAL_FAILURE(j.ateOMapeamento(j.escrever("formandos.csv", teste::csvFormandos(5, 5))));
    const auto antes = jobsLocais();
    QSignalSpy avisos(j.execucao(), &AdaptadorExecucao::avisar);

    // Sem simulação (ou com ela descartada por uma mudança na configuração).
    j.execucao()->iniciarDoAssistente(j.estado());
    EXPECT_FALSE(j.execucao()->ocupado());
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_EQ(avisos[0][0].toString(), QStringLiteral("Simule a importação antes de começar."));

    // Simulação sem nenhuma linha válida.
    ASSERT_NO_FATAL_FAILURE(j.simular());
    ASSERT_EQ(j.estado().simulacao->linhasValidas, 0);
    j.execucao()->iniciarDoAssistente(j.estado());
    EXPECT_FALSE(j.execucao()->ocupado());
    ASSERT_EQ(avisos.size(), 2);
    EXPECT_EQ(avisos[1][0].toString(), QStringLiteral("A simulação não achou nenhuma linha válida para enviar."));
    EXPECT_EQ(jobsLocais(), antes);
    EXPECT_EQ(j.execucao()->estado().fase, FaseExecucao::pronto);
}

TEST(AdaptadorExecucao, JanelaOcupadaRecusaOutraOperacao) {
    // Cada gravação demora: o envio ainda roda quando chegam os outros pedidos.
    teste::ServidorLocal servidor({"--roteiro", "travar:400,travar:400,travar:400,travar:400"});
    teste::JanelaExecucao j(servidor);
    ASSERT_NO_FATAL_FAILURE(j.ateOMapeamento(j.escrever("formandos.csv", teste::csvFormandos(400))));
    ASSERT_NO_FATAL_FAILURE(j.simular());
    j.execucao()->iniciarDoAssistente(j.estado());
    ASSERT_TRUE(esperar([&] { return j.execucao()->estado().fase == FaseExecucao::executando; }));
    const auto job = j.execucao()->jobEmCurso();
    ASSERT_TRUE(job);
    const auto antes = jobsLocais();

    QSignalSpy avisos(j.execucao(), &AdaptadorExecucao::avisar);
    j.execucao()->iniciarDoAssistente(j.estado());
    j.execucao()->desfazer(*job);
    j.execucao()->continuar(*job);
    EXPECT_EQ(avisos.size(), 3);
    EXPECT_EQ(jobsLocais(), antes);  // nenhum segundo job, nenhuma chave nova
    EXPECT_EQ(j.execucao()->jobEmCurso(), job);
    ASSERT_TRUE(j.esperarFim());
    EXPECT_EQ(j.execucao()->estado().fase, FaseExecucao::concluido);
    EXPECT_EQ(teste::registrosNoServidor(servidor, "formandos").size(), 400u);
}

TEST(AdaptadorExecucao, PausaEContinuaOMesmoJob) {
    teste::ServidorLocal servidor({"--roteiro", "travar:300,travar:300,travar:300,travar:300,travar:300,travar:300"});
    teste::JanelaExecucao j(servidor);
    ASSERT_NO_FATAL_FAILURE(j.ateOMapeamento(j.escrever("formandos.csv", teste::csvFormandos(600))));
    // Uma linha por requisição: a pausa vale ao fim do bloco, com linhas ainda pendentes.
    j.assistente()->estado().alterarRegras([](RegrasImportacao& r) { r.usarLote = false; });
    ASSERT_NO_FATAL_FAILURE(j.simular());
    j.execucao()->iniciarDoAssistente(j.estado());
    ASSERT_TRUE(esperar([&] { return j.execucao()->estado().fase == FaseExecucao::executando; }));
    j.execucao()->pausar();
    ASSERT_TRUE(j.esperarFim());
    const auto& e = j.execucao()->estado();
    ASSERT_EQ(e.fase, FaseExecucao::pausado);
    ASSERT_TRUE(e.resumo);
    EXPECT_GT(e.resumo->pendente, 0);
    const std::int64_t job = *e.jobId;
    const auto antes = jobsLocais();

    j.execucao()->continuar(job);
    ASSERT_TRUE(j.esperarFim());
    EXPECT_EQ(j.execucao()->estado().fase, FaseExecucao::concluido);
    EXPECT_EQ(*j.execucao()->estado().jobId, job);
    EXPECT_EQ(j.execucao()->estado().resumo->ok, 600);
    EXPECT_EQ(jobsLocais(), antes);
    EXPECT_EQ(teste::registrosNoServidor(servidor, "formandos").size(), 600u);
}
