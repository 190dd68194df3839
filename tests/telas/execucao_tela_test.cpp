// O passo Execução na janela, contra o servidor local de verdade: de ponta a
// ponta até "Importação concluída" (CSV de 5.000 linhas e uma pasta de
// trabalho) com os registros conferidos no servidor; pausar, retomar,
// cancelar; os 45 erros com os 40 mais novos na lista; reprocessar, relatório
// e rollback; o envio que segue fora do passo e da seção sem rearmar o
// início; recomeçar e fechar a janela durante o envio; a sessão perdida; só
// com o teclado.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>

#include <filesystem>
#include <set>

#include "apoio/registros_servidor.hpp"
#include "importacao/apoio_servidor.hpp"
#include "apoio_execucao.hpp"
#include "nativo/arquivos.hpp"
#include "origem/planilha_escrita.hpp"
#include "telas/assistente/modelo_erros_execucao.hpp"
#include "telas/confirmacao.hpp"
#include "telas/tela_inicio.hpp"

using teste::esperar;

using namespace teste_execucao;

TEST(ExecucaoTela, CsvDeCincoMilLinhasAteImportacaoConcluida) {
    teste::ServidorLocal servidor;
    teste::JanelaExecucao j(servidor);
    ASSERT_NO_FATAL_FAILURE(j.ateAExecucao(j.escrever("formandos.csv", teste::csvFormandos(5000))));
    auto* p = j.passo();
    EXPECT_EQ(p->titulo->text(), "Executar importação");
    EXPECT_TRUE(p->subtitulo->text().startsWith("Formandos · "));
    EXPECT_TRUE(p->subtitulo->text().endsWith(" · Produção"));
    EXPECT_TRUE(p->resumo->isVisible());
    EXPECT_FALSE(p->semSimulacao->isVisible());
    EXPECT_EQ(p->registrosGravar->text(), "5.000");
    EXPECT_EQ(p->puladas->text(), "0");
    EXPECT_EQ(p->linhaRegras->text(),
              "Modo: criar registros novos · Duplicados: ignorar · 3 requisição(ões) simultânea(s) · lotes de 100");

    clicar(p->iniciar);
    ASSERT_TRUE(esperar([&] { return p->titulo->text() == "Importação concluída"; }, 120000));
    EXPECT_EQ(p->tituloProgresso->text(), "Concluído");
    EXPECT_EQ(p->percentual->text(), "100%");
    EXPECT_EQ(p->contagens->text(), "Importados: 5.000 · Duplicados: 0 · Erros: 0 · Pendentes: 0");
    EXPECT_TRUE(p->semErros->isVisible());
    EXPECT_EQ(p->semErros->text(), "5.000 registro(s) importado(s) sem nenhum erro.");
    EXPECT_FALSE(p->iniciar->isVisible());
    EXPECT_FALSE(p->reprocessar->isVisible());
    EXPECT_TRUE(p->exportarRelatorio->isVisible());
    EXPECT_TRUE(p->novaImportacao->isVisible());
    EXPECT_FALSE(p->tabelaErros->isVisible());
    // O job ficou no assistente, e os registros no servidor, cada um uma vez.
    ASSERT_TRUE(j.estado().jobId);
    EXPECT_EQ(j.execucao()->estado().jobId, j.estado().jobId);
    EXPECT_EQ(teste::registrosNoServidor(servidor, "formandos").size(), 5000u);
    EXPECT_EQ(cpfsNoServidor(servidor), cpfsEsperados(5000));
}

TEST(ExecucaoTela, PastaDeTrabalhoAteImportacaoConcluida) {
    teste::ServidorLocal servidor;
    teste::JanelaExecucao j(servidor);
    std::vector<std::vector<ValorCelula>> linhas{{std::string("CPF"), std::string("Nome completo"),
                                                  std::string("E-mail pessoal")}};
    for (int i = 1; i <= 250; ++i)
        linhas.push_back({teste_executor::cpfValido(i), "Formando " + std::to_string(i),
                          "f" + std::to_string(i) + "@exemplo.com"});
    auto bytes = gerarPlanilha({{"Formandos", linhas, {}, {}}});
    ASSERT_TRUE(bytes);
    const QString caminho = j.pasta.filePath("formandos.xlsx");
    ASSERT_TRUE(arquivoSalvarBytes(caminho.toStdString(), *bytes));
    // A detecção acha o cabeçalho numa linha de dados desta pasta (só texto);
    // o usuário diz no passo Arquivo que ele está na linha 1.
    ConfigOrigem primeiraLinha;
    primeiraLinha.linhaCabecalho = 1;
    ASSERT_NO_FATAL_FAILURE(j.ateAExecucao(caminho, primeiraLinha));
    clicar(j.passo()->iniciar);
    ASSERT_TRUE(esperar([&] { return j.passo()->titulo->text() == "Importação concluída"; }, 60000));
    EXPECT_EQ(j.passo()->semErros->text(), "250 registro(s) importado(s) sem nenhum erro.");
    const auto registros = teste::registrosNoServidor(servidor, "formandos");
    ASSERT_EQ(registros.size(), 250u);
    EXPECT_EQ(cpfsNoServidor(servidor), cpfsEsperados(250));
    // Cada registro leva as células da sua linha.
    int achados = 0;
    for (const auto& [id, dados] : registros) {
        if (dados.value("cpf", "") != teste_executor::cpfValido(7)) continue;
        ++achados;
        EXPECT_EQ(dados.value("nome_completo", ""), "Formando 7") << dados.dump();
        EXPECT_EQ(dados.value("email_pessoal", ""), "f7@exemplo.com") << dados.dump();
    }
    EXPECT_EQ(achados, 1);
}

TEST(ExecucaoTela, SemSimulacaoOuSemLinhaValidaOInicioFicaDesligado) {
    teste::ServidorLocal servidor;
    teste::JanelaExecucao j(servidor);
    ASSERT_NO_FATAL_FAILURE(j.ateAExecucao(j.escrever("formandos.csv", teste::csvFormandos(4))));
    auto* p = j.passo();
    EXPECT_TRUE(p->iniciar->isEnabled());
    // Uma simulação sem nenhuma linha válida (o assistente não deixa chegar aqui com ela).
    auto semValidas = *j.estado().simulacao;
    semValidas.linhasValidas = 0;
    j.assistente()->estado().setSimulacao(semValidas);
    j.assistente()->irPara(PassoAssistente::execucao);
    EXPECT_TRUE(p->iniciar->isVisible());
    EXPECT_FALSE(p->iniciar->isEnabled());
    // A simulação descartada (a configuração mudou): o passo pede outra.
    j.assistente()->estado().setSimulacao(std::nullopt);
    j.assistente()->irPara(PassoAssistente::execucao);
    EXPECT_TRUE(p->semSimulacao->isVisible());
    EXPECT_FALSE(p->resumo->isVisible());
    EXPECT_FALSE(p->iniciar->isEnabled());
}

TEST(ExecucaoTela, PausarRetomarECancelar) {
    // Cada gravação demora: há tempo de pausar e de cancelar no meio.
    teste::ServidorLocal servidor({"--roteiro", repetir("travar:40", 400)});
    teste::JanelaExecucao j(servidor);
    ASSERT_NO_FATAL_FAILURE(j.ateAExecucao(j.escrever("formandos.csv", teste::csvFormandos(300))));
    j.umaPorVez();
    auto* p = j.passo();
    const auto jobsAntes = jobsLocais();
    clicar(p->iniciar);
    ASSERT_TRUE(esperar([&] { return p->pausar->isVisible(); }));
    EXPECT_TRUE(p->cancelar->isVisible());
    EXPECT_FALSE(p->iniciar->isVisible());
    clicar(p->pausar);
    ASSERT_TRUE(esperar([&] { return p->fase() == FaseExecucao::pausado; }));
    EXPECT_EQ(p->tituloProgresso->text(), "Pausado");
    EXPECT_TRUE(p->retomar->isVisible());
    EXPECT_FALSE(p->pausar->isVisible());
    const auto pendentes = j.execucao()->estado().resumo->pendente;
    EXPECT_GT(pendentes, 0);
    EXPECT_TRUE(p->contagens->text().endsWith("Pendentes: " + QString::fromStdString(formatarInteiroBr(pendentes))));

    const auto feitosNaPausa = j.execucao()->estado().resumo->ok;
    clicar(p->retomar);
    // Cancela no meio do envio retomado: depois de alguma linha enviada nele
    // (sem isso, com a máquina carregada, o cancelamento chegava antes da primeira).
    ASSERT_TRUE(esperar([&] {
        const auto& e = j.execucao()->estado();
        return p->fase() == FaseExecucao::executando && p->cancelar->isVisible() && e.progresso &&
               e.progresso->resumo.ok > feitosNaPausa;
    }));
    clicar(p->cancelar);
    ASSERT_TRUE(esperar([&] { return p->fase() == FaseExecucao::cancelado; }));
    EXPECT_EQ(p->tituloProgresso->text(), "Cancelado");
    // Cancelado mantém o relatório e o rollback.
    EXPECT_TRUE(p->exportarRelatorio->isVisible());
    EXPECT_TRUE(p->desfazer->isVisible());
    EXPECT_TRUE(p->novaImportacao->isVisible());
    const auto feitos = j.execucao()->estado().resumo->ok;
    EXPECT_GT(feitos, 0);
    EXPECT_EQ(teste::registrosNoServidor(servidor, "formandos").size(), static_cast<std::size_t>(feitos));
    EXPECT_EQ(jobsLocais(), jobsAntes + 1);
}

TEST(ExecucaoTela, QuarentaECincoErrosMostramOsQuarentaMaisNovosEReprocessar) {
    // As 45 primeiras linhas são recusadas; as seguintes passam. (Cada linha
    // recusada gasta dois passos do roteiro do servidor.)
    teste::ServidorLocal servidor({"--roteiro", repetir("422", 90)});
    teste::JanelaExecucao j(servidor);
    ASSERT_NO_FATAL_FAILURE(j.ateAExecucao(j.escrever("formandos.csv", teste::csvFormandos(60))));
    j.umaPorVez();
    QSignalSpy avisos(j.execucao(), &AdaptadorExecucao::avisar);
    auto* p = j.passo();
    const auto jobsAntes = jobsLocais();
    clicar(p->iniciar);
    ASSERT_TRUE(esperar([&] { return p->fase() == FaseExecucao::concluido && !j.execucao()->ocupado(); }));
    EXPECT_EQ(p->contagens->text(), "Importados: 15 · Duplicados: 0 · Erros: 45 · Pendentes: 0");
    ASSERT_TRUE(p->tabelaErros->isVisible());
    EXPECT_EQ(p->tituloErros->text(), "Erros (40 mais recentes)");
    ASSERT_EQ(p->modeloErros->rowCount(), 40);
    // Uma por vez, em ordem (a linha 1 é o cabeçalho): a mais nova é a linha 46, a mais velha da lista a 7.
    EXPECT_EQ(p->modeloErros->index(0, 0).data().toString(), "46");
    EXPECT_EQ(p->modeloErros->index(39, 0).data().toString(), "7");
    EXPECT_FALSE(p->modeloErros->index(0, 1).data().toString().isEmpty());
    EXPECT_FALSE(p->semErros->isVisible());
    // Os erros não são um aviso cada: poucos avisos somam as 45 linhas.
    int avisosDeErro = 0, linhasAvisadas = 0;
    for (const auto& a : avisos) {
        const QString t = a[0].toString();
        if (!t.endsWith(" linhas com erro — veja a lista") && !t.endsWith(" linha com erro — veja a lista")) continue;
        ++avisosDeErro;
        linhasAvisadas += t.section(' ', 0, 0).toInt();
    }
    EXPECT_GE(avisosDeErro, 1);
    EXPECT_LE(avisosDeErro, 3);
    EXPECT_EQ(linhasAvisadas, 45);

    // Reprocessar: as 45 voltam para a fila e passam agora.
    avisos.clear();
    ASSERT_TRUE(p->reprocessar->isVisible());
    ASSERT_TRUE(p->reenviarCorrigida->isVisible());
    clicar(p->reprocessar);
    ASSERT_TRUE(esperar([&] { return !j.execucao()->ocupado() && p->fase() == FaseExecucao::concluido; }));
    EXPECT_EQ(p->contagens->text(), "Importados: 60 · Duplicados: 0 · Erros: 0 · Pendentes: 0");
    bool voltaram = false;
    for (const auto& a : avisos) voltaram |= a[0].toString() == "45 linha(s) voltaram para a fila";
    EXPECT_TRUE(voltaram);
    EXPECT_EQ(cpfsNoServidor(servidor), cpfsEsperados(60));
    EXPECT_EQ(jobsLocais(), jobsAntes + 1);
    // Sem erros, reprocessar de novo não tem o que fazer.
    EXPECT_FALSE(p->reprocessar->isVisible());
}

TEST(ExecucaoTela, RelatorioERollbackExclusivo) {
    // 40 criações normais; depois cada exclusão demora um pouco.
    teste::ServidorLocal servidor({"--roteiro", repetir("ok", 40) + "," + repetir("travar:60", 40)});
    teste::JanelaExecucao j(servidor);
    ASSERT_NO_FATAL_FAILURE(j.ateAExecucao(j.escrever("formandos.csv", teste::csvFormandos(40))));
    j.umaPorVez();
    auto* p = j.passo();
    clicar(p->iniciar);
    ASSERT_TRUE(esperar([&] { return p->titulo->text() == "Importação concluída"; }));
    ASSERT_EQ(teste::registrosNoServidor(servidor, "formandos").size(), 40u);

    // Relatório: grava onde o usuário escolheu.
    QSignalSpy avisosPasso(p, &PassoExecucao::avisar);
    j.dialogos->salvar = j.pasta.filePath("relatorio.xlsx");
    clicar(p->exportarRelatorio);
    ASSERT_TRUE(esperar([&] { return !avisosPasso.isEmpty(); }));
    EXPECT_EQ(avisosPasso[0][0].toString(), "Relatório salvo");
    EXPECT_GT(std::filesystem::file_size(j.dialogos->salvar.toStdString()), 0u);

    // Rollback: pergunta antes; enquanto roda, nada mais roda no job.
    clicar(p->desfazer);
    ASSERT_TRUE(p->confirmarDesfazer->aberta());
    EXPECT_EQ(p->confirmarDesfazer->texto->text(),
              "Isto vai EXCLUIR do sistema todos os registros criados por esta importação. Deseja continuar?");
    EXPECT_TRUE(p->confirmarDesfazer->nao->hasFocus());
    QSignalSpy avisos(j.execucao(), &AdaptadorExecucao::avisar);
    clicar(p->confirmarDesfazer->sim);
    ASSERT_TRUE(esperar([&] { return p->desfazendo->isVisible(); }));
    EXPECT_EQ(p->titulo->text(), "Importação concluída");  // o job segue concluído enquanto é desfeito
    EXPECT_EQ(p->tituloProgresso->text(), "Concluído");
    for (auto* b : {p->desfazer, p->reprocessar, p->exportarRelatorio, p->novaImportacao, p->retomar})
        EXPECT_FALSE(b->isVisible() && b->isEnabled()) << b->text().toStdString();
    ASSERT_TRUE(esperar([&] { return j.execucao()->estado().desfeitos > 0; }));
    EXPECT_TRUE(p->registrosDesfeitos->text().endsWith(" de 40 registro(s) removido(s)"));
    j.execucao()->continuar(*j.estado().jobId);  // recusado: a janela está desfazendo
    ASSERT_TRUE(j.esperarFim());
    EXPECT_FALSE(p->desfazendo->isVisible());
    EXPECT_TRUE(teste::registrosNoServidor(servidor, "formandos").empty());
    QStringList textos;
    for (const auto& a : avisos) textos << a[0].toString();
    EXPECT_TRUE(textos.contains("40 registro(s) removido(s)")) << textos.join(" | ").toStdString();
    EXPECT_TRUE(textos.contains("Há uma importação em andamento nesta janela. Espere terminar ou pause-a."));
    EXPECT_EQ(p->contagens->text(), "Importados: 0 · Duplicados: 0 · Erros: 0 · Pendentes: 0");
}

TEST(ExecucaoTela, OEnvioSegueForaDoPassoENaoRearmaOInicio) {
    teste::ServidorLocal servidor({"--roteiro", repetir("travar:30", 200)});
    teste::JanelaExecucao j(servidor);
    auto* p = j.passo();
    auto* quadro = j.janela->quadro();
    const auto jobsAntes = jobsLocais();
    ASSERT_NO_FATAL_FAILURE(comecarEnvio(j, 200));
    // Sai do passo e da seção: o envio segue, o selo o mostra.
    j.assistente()->irPara(PassoAssistente::mapeamento);
    quadro->irPara("inicio");
    EXPECT_TRUE(j.execucao()->ocupado());
    ASSERT_TRUE(esperar([&] { return quadro->seloExecucao->isVisible(); }));
    EXPECT_TRUE(quadro->seloExecucao->text().endsWith("%"));
    quadro->irPara("importar");
    j.assistente()->irPara(PassoAssistente::execucao);
    EXPECT_EQ(p->fase(), FaseExecucao::executando);
    EXPECT_FALSE(p->iniciar->isVisible());
    EXPECT_TRUE(p->progresso->isVisible());
    const QString antes = p->contagens->text();
    ASSERT_TRUE(esperar([&] { return p->contagens->text() != antes; }));  // o andamento é vivo
    ASSERT_TRUE(j.esperarFim());
    EXPECT_FALSE(quadro->seloExecucao->isVisible());
    EXPECT_EQ(p->titulo->text(), "Importação concluída");
    // Depois do fim, o início continua fora: o arquivo já foi enviado.
    EXPECT_FALSE(p->iniciar->isVisible());
    EXPECT_EQ(jobsLocais(), jobsAntes + 1);
    EXPECT_EQ(teste::registrosNoServidor(servidor, "formandos").size(), 200u);
}
