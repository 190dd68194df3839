// O passo Execução na janela, contra o servidor local de verdade, no que
// cerca o envio: recomeçar e fechar a janela durante ele, a sessão perdida, o
// início que falha depois de preparar, o reprocessamento que consulta os
// existentes de novo, o reenvio da planilha corrigida e o caminho só com o
// teclado.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <algorithm>
#include <fstream>

#include "apoio_execucao.hpp"
#include "importacao/planilha_corrigir.hpp"
#include "nativo/arquivos.hpp"
#include "origem/planilha.hpp"
#include "origem/planilha_escrita.hpp"
#include "telas/confirmacao.hpp"
#include "telas/tela_inicio.hpp"

using teste::esperar;
using namespace teste_execucao;

// The tests drive a window and a local server, some giving the server a scripted list of replies,
// and compare what the widgets show with the local job database and the server's records.
// JanelaExecucao carries the assistant to the Execução step, a click or key starts the send, and
// esperar holds the test until the adaptor reports the wanted state. A job id has to be copied out
// before a restart or a lost session, because the assistant forgets it then. Jobs are counted
// relative to an earlier reading, so jobs already in the database do not matter.
TEST(ExecucaoTela, NovaImportacaoDuranteOEnvioPerguntaEPausa) {
    // One slow reply for each of the 300 rows keeps the send running while the question is opened,
    // refused and opened again.
    teste::ServidorLocal servidor({"--roteiro", repetir("travar:40", 300)});
    teste::JanelaExecucao j(servidor);
    auto* p = j.passo();
    auto* quadro = j.janela->quadro();
    const auto jobsAntes = jobsLocais();
    ASSERT_NO_FATAL_FAILURE(comecarEnvio(j, 300));
    // Copied now because confirming clears the assistant's jobId; the database checks below still
    // need it.
    const auto job = *j.estado().jobId;
    quadro->irPara("inicio");
    emit quadro->inicio->novaImportacao();
    ASSERT_TRUE(quadro->confirmarOutra->aberta());
    EXPECT_EQ(quadro->confirmarOutra->texto->text(), "Há uma importação em andamento: pausar e começar outra?");
    // Cancelar a pergunta: nada muda.
    clicar(quadro->confirmarOutra->nao);
    EXPECT_EQ(j.estado().jobId, job);
    EXPECT_FALSE(j.execucao()->estado().pausaPedida);
    emit quadro->inicio->novaImportacao();
    clicar(quadro->confirmarOutra->sim);
    EXPECT_EQ(quadro->secao(), "importar");
    EXPECT_EQ(j.estado().passo, PassoAssistente::destino);
    // The assistant is already reset here while the send may still be stopping. The phase and the
    // pending count are settled only after esperarFim, so they are checked after it.
    EXPECT_FALSE(j.estado().jobId);
    ASSERT_TRUE(j.esperarFim());
    EXPECT_EQ(j.execucao()->estado().fase, FaseExecucao::pausado);
    // Pending rows show that the pause cut the send short instead of arriving after the last row.
    EXPECT_GT(j.execucao()->estado().resumo->pendente, 0);
    auto guardado = lerJob(abrirBanco(), job);
    ASSERT_TRUE(guardado);
    EXPECT_EQ(guardado->value("status", ""), "pausado");
    EXPECT_EQ(jobsLocais(), jobsAntes + 1);
    // O novo assistente começa do zero: seu passo Execução não mostra o job pausado.
    EXPECT_EQ(p->fase(), FaseExecucao::pronto);
}

// The first close() is refused and only opens the question. Confirming asks for the pause, and the
// window then closes by itself, leaving the job stored as paused so that the next start can offer
// it.
TEST(ExecucaoTela, FecharAJanelaDuranteOEnvioPerguntaPausaEFecha) {
    teste::ServidorLocal servidor({"--roteiro", repetir("travar:40", 300)});
    teste::JanelaExecucao j(servidor);
    ASSERT_NO_FATAL_FAILURE(comecarEnvio(j, 300));
    const auto job = *j.estado().jobId;
    EXPECT_FALSE(j.janela->close());  // pergunta antes
    EXPECT_TRUE(j.janela->isVisible());
    auto* pergunta = j.janela->confirmarFechar();
    ASSERT_NE(pergunta, nullptr);
    ASSERT_TRUE(pergunta->aberta());
    QElapsedTimer relogio;
    // Started before the click, so that time spent inside the click handler counts too.
    relogio.start();
    clicar(pergunta->sim);
    ASSERT_TRUE(esperar([&] { return !j.janela->isVisible(); }, 5000));
    // The 5000 ms above only stops the test from waiting forever. The real bound is the window's
    // own limit for waiting on the pause, plus 500 ms of slack.
    EXPECT_LT(relogio.elapsed(), JanelaPrincipal::kEsperaPausaAoFecharMs + 500);
    auto guardado = lerJob(abrirBanco(), job);
    ASSERT_TRUE(guardado);
    EXPECT_EQ(guardado->value("status", ""), "pausado");
    // Na próxima partida, o job aparece como interrompido (o mais novo).
    auto interrompidos = jobsInterrompidos(abrirBanco(), 1);
    ASSERT_TRUE(interrompidos);
    ASSERT_FALSE(interrompidos->empty());
    EXPECT_EQ(interrompidos->front().id, job);
}

TEST(ExecucaoTela, SessaoPerdidaPausaComUmAvisoEAEntradaLevaDeVolta) {
    // A quinta gravação vence a sessão: 401 daí em diante.
    teste::ServidorLocal servidor({"--roteiro", "ok,ok,ok,ok,expirar"});
    teste::JanelaExecucao j(servidor);
    ASSERT_NO_FATAL_FAILURE(j.ateAExecucao(j.escrever("formandos.csv", teste::csvFormandos(30))));
    // With one request at a time the script is used up in row order, so four rows are accepted
    // before the fifth write ends the session.
    j.umaPorVez();
    QSignalSpy avisos(j.execucao(), &AdaptadorExecucao::avisar);
    QSignalSpy perdida(j.execucao(), &AdaptadorExecucao::sessaoPerdida);
    clicar(j.passo()->iniciar);
    ASSERT_TRUE(esperar([&] { return perdida.size() == 1; }));
    // The signal carries the job id as its first argument; it is kept because the quadro is gone
    // by the time the job is resumed.
    const auto job = perdida[0][0].toLongLong();
    int vezes = 0;
    // Each comparison adds 0 or 1, so other notices may appear, but the expired-session message
    // must come exactly once.
    for (const auto& a : avisos) vezes += a[0].toString() == QString::fromUtf8(kMensagemSessaoExpirada);
    EXPECT_EQ(vezes, 1);
    // A janela volta à entrada; entrando de novo, retomar termina o envio.
    ASSERT_TRUE(esperar([&] { return j.janela->quadro() == nullptr; }));
    ASSERT_TRUE(teste::entrarPelaSenha(*j.janela));
    // Fetched again from the quadro that the new login creates, as the earlier one became null.
    auto* execucao = j.janela->quadro()->adaptadorExecucao;
    execucao->continuar(job);
    ASSERT_TRUE(esperar([&] { return !execucao->ocupado(); }));
    EXPECT_EQ(execucao->estado().fase, FaseExecucao::concluido);
    // Compares the whole list, covering the rows written before the session was lost as well as
    // those sent after it.
    EXPECT_EQ(cpfsNoServidor(servidor), cpfsEsperados(30));
}

TEST(ExecucaoTela, SoComOTeclado) {
    teste::ServidorLocal servidor;
    teste::JanelaExecucao j(servidor);
    ASSERT_NO_FATAL_FAILURE(j.ateAExecucao(j.escrever("formandos.csv", teste::csvFormandos(30))));
    auto* p = j.passo();
    j.tela()->focarPasso();
    ASSERT_TRUE(p->iniciar->hasFocus());
    QTest::keyClick(p->iniciar, Qt::Key_Space);
    ASSERT_TRUE(esperar([&] { return p->titulo->text() == "Importação concluída"; }));
    // Tab anda pelas ações do fim até "Nova importação"; Espaço a aciona.
    p->exportarRelatorio->setFocus();
    std::set<QString> vistos;
    // The limit of 20 ends the loop if the focus order never reaches the button. The name is
    // recorded before Tab is pressed, so the starting control, exportarRelatorio, is included.
    for (int i = 0; i < 20 && !p->novaImportacao->hasFocus(); ++i) {
        vistos.insert(nomeAcessivel(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_TRUE(p->novaImportacao->hasFocus());
    EXPECT_TRUE(vistos.contains("Exportar relatório"));
    EXPECT_TRUE(vistos.contains("Desfazer importação"));
    // Cada controle visível tem nome acessível.
    for (auto* b : p->findChildren<QAbstractButton*>()) {
        // Buttons belonging to other phases stay hidden in the step and are not checked.
        if (!b->isVisibleTo(p)) continue;
        SCOPED_TRACE(b->text().toStdString());
        EXPECT_FALSE(nomeAcessivel(b).isEmpty());
    }
    // O rollback pelo teclado: Espaço pergunta; Esc fecha sem desfazer.
    p->desfazer->setFocus();
    QTest::keyClick(p->desfazer, Qt::Key_Space);
    ASSERT_TRUE(p->confirmarDesfazer->aberta());
    // Sent to whatever holds the focus, as a real key press would be, rather than to the question
    // directly.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(p->confirmarDesfazer->aberta());
    EXPECT_FALSE(j.execucao()->ocupado());
    // All 30 records are still there, so opening and closing the question deleted nothing.
    EXPECT_EQ(teste::registrosNoServidor(servidor, "formandos").size(), 30u);
    p->novaImportacao->setFocus();
    QTest::keyClick(p->novaImportacao, Qt::Key_Space);
    EXPECT_EQ(j.estado().passo, PassoAssistente::destino);
    EXPECT_FALSE(j.estado().jobId);
}

TEST(ExecucaoTela, InicioQueFalhaDepoisDePrepararContinuaOMesmoJob) {
    teste::ServidorLocal servidor;
    auto transporte = std::make_shared<TransporteDesviado>();
    // Atomic because the test changes it while requests may be running on another thread. The
    // lambda holds a reference to it, so it is declared before j, which is destroyed first.
    std::atomic<bool> falharExistentes{false};
    transporte->desvio = [&](const RequisicaoHttp& r) -> std::optional<RespostaHttp> {
        // Returning nullopt lets the request go on to the real server; only addresses containing
        // /existentes get the 503, and only while the flag is on.
        if (!falharExistentes || r.url.find("/existentes") == std::string::npos) return std::nullopt;
        RespostaHttp f;
        f.status = 503;
        return f;
    };
    ServicosAplicativo sv = teste::servicos(servidor, std::make_shared<CofreEmMemoria>());
    sv.cliente = std::make_shared<ClienteApi>(transporte, servidor.url(),
                                              EscopoHttp({{"http", "127.0.0.1", servidor.porta()}}));
    teste::JanelaExecucao j(std::move(sv));
    ASSERT_NO_FATAL_FAILURE(j.ateAExecucao(j.escrever("formandos.csv", teste::csvFormandos(50))));
    auto* p = j.passo();
    const auto jobsAntes = jobsLocais();
    QSignalSpy avisos(j.execucao(), &AdaptadorExecucao::avisar);
    // Left off until now so that the earlier steps of the assistant get real replies.
    falharExistentes = true;  // o job é preparado; a consulta antes do envio falha
    clicar(p->iniciar);
    ASSERT_TRUE(esperar([&] { return !j.execucao()->ocupado(); }));
    EXPECT_EQ(p->fase(), FaseExecucao::pronto);
    ASSERT_TRUE(j.estado().jobId);
    const auto job = *j.estado().jobId;
    // The phase is back to pronto although a job exists; envioPendente is what tells this state
    // from a fresh start.
    EXPECT_TRUE(j.execucao()->estado().envioPendente);
    EXPECT_TRUE(p->continuarEnvio->isVisible());
    EXPECT_FALSE(p->iniciar->isVisible());  // nada de preparar outro job com outras chaves
    bool avisouFalha = false;
    for (const auto& a : avisos) avisouFalha |= a[1].value<TipoAviso>() == TipoAviso::error;
    EXPECT_TRUE(avisouFalha);
    // The lookup failed before any row was written.
    EXPECT_TRUE(teste::registrosNoServidor(servidor, "formandos").empty());

    falharExistentes = false;
    clicar(p->continuarEnvio);
    ASSERT_TRUE(esperar([&] { return !j.execucao()->ocupado(); }));
    EXPECT_EQ(p->titulo->text(), "Importação concluída");
    EXPECT_EQ(j.execucao()->estado().jobId, job);
    // One job in total: continuing reused the prepared one.
    EXPECT_EQ(jobsLocais(), jobsAntes + 1);
    EXPECT_EQ(cpfsNoServidor(servidor), cpfsEsperados(50));
}

TEST(ExecucaoTela, ReprocessarConsultaOsExistentesDeNovo) {
    // A linha 3 é recusada (cada linha recusada gasta dois passos do roteiro).
    teste::ServidorLocal servidor({"--roteiro", "ok,422,422"});
    teste::JanelaExecucao j(servidor);
    ASSERT_NO_FATAL_FAILURE(j.ateAExecucao(j.escrever("formandos.csv", teste::csvFormandos(5))));
    j.umaPorVez();
    auto* p = j.passo();
    clicar(p->iniciar);
    ASSERT_TRUE(esperar([&] { return !j.execucao()->ocupado() && p->fase() == FaseExecucao::concluido; }));
    ASSERT_EQ(j.execucao()->estado().resumo->erro, 1);
    ASSERT_EQ(teste::registrosNoServidor(servidor, "formandos").size(), 4u);
    // Enquanto isso, alguém cadastrou no sistema o formando da linha que falhou.
    {
        auto falhou = obterLinhaJob(abrirBanco(), *j.estado().jobId, 3);
        // Three separate checks: the read worked, the row exists, and it kept its payload.
        ASSERT_TRUE(falhou && *falhou && (*falhou)->payloadJson);
        ASSERT_EQ((*falhou)->status, StatusLinha::erro);
        teste::Conectado c(servidor);
        // Posts the failed row's own payload, so the new record carries the same data the
        // reprocessing will look up.
        auto r = c.cliente.chamar("/api/admin/rozidurevo/formandos",
                                  {.method = "POST", .body = Json::parse(*(*falhou)->payloadJson)});
        ASSERT_TRUE(r.ok) << r.dados.dump();
    }
    clicar(p->reprocessar);
    // For this wait to mean anything, the click must already have marked the adaptor busy;
    // otherwise it would end at once with the old summary.
    ASSERT_TRUE(esperar([&] { return !j.execucao()->ocupado(); }));
    const auto& r = *j.execucao()->estado().resumo;
    EXPECT_EQ(r.erro, 0);
    EXPECT_EQ(r.duplicado, 1);  // achado na consulta de agora: não cria outro
    // The four sent at first plus the one registered by hand; a sixth would mean the row was
    // created twice.
    EXPECT_EQ(teste::registrosNoServidor(servidor, "formandos").size(), 5u);
    EXPECT_EQ(cpfsNoServidor(servidor), cpfsEsperados(5));
}

TEST(ExecucaoTela, ReenviarPlanilhaCorrigidaLevaAsLinhasQueFaltavam) {
    teste::ServidorLocal servidor;
    teste::JanelaExecucao j(servidor);
    // As três primeiras linhas vêm sem o CPF: ficam com erro na preparação.
    ASSERT_NO_FATAL_FAILURE(j.ateAExecucao(j.escrever("formandos.csv", teste::csvFormandos(20, 3))));
    auto* p = j.passo();
    clicar(p->iniciar);
    ASSERT_TRUE(esperar([&] { return !j.execucao()->ocupado() && p->fase() == FaseExecucao::concluido; }));
    ASSERT_EQ(j.execucao()->estado().resumo->erro, 3);
    ASSERT_TRUE(p->reenviarCorrigida->isVisible());

    // O relatório pelo passo; a aba "Corrigir" preenchida como no Excel e gravada de novo.
    QSignalSpy avisosPasso(p, &PassoExecucao::avisar);
    // The dialog's answer has to be set before the click that asks for it.
    j.dialogos->salvar = j.pasta.filePath("relatorio.xlsx");
    clicar(p->exportarRelatorio);
    // The file is opened only after the step has given its notice about the report.
    ASSERT_TRUE(esperar([&] { return !avisosPasso.isEmpty(); }));
    std::ifstream f(j.dialogos->salvar.toStdString(), std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    auto aba = lerPlanilha(bytes, std::string(kAbaCorrigir));
    ASSERT_TRUE(aba) << aba.error().mensagem;
    std::vector<std::vector<ValorCelula>> celulas;
    for (std::size_t i = 0; i < aba->matriz.linhas(); ++i) {
        std::vector<ValorCelula> linha;
        for (const auto& c : aba->matriz.linha(i)) linha.emplace_back(c);
        celulas.push_back(std::move(linha));
    }
    ASSERT_EQ(celulas.size(), 5u);  // instrução, cabeçalho e as três linhas
    const auto& cabecalho = aba->matriz.linha(1);
    // When the header is missing, find returns end() and the index equals the size, which the next
    // check catches.
    const auto colunaCpf = static_cast<std::size_t>(std::find(cabecalho.begin(), cabecalho.end(), "CPF") - cabecalho.begin());
    ASSERT_LT(colunaCpf, cabecalho.size());
    // The + 2 skips the instruction and header rows: i = 0 writes cpfValido(1) into celulas[2],
    // the first row to fix. These are the CPFs that the final comparison expects.
    for (int i = 0; i < 3; ++i) celulas[static_cast<std::size_t>(i) + 2][colunaCpf] = teste_executor::cpfValido(i + 1);
    // Written under the same tab name it was read from, kAbaCorrigir.
    auto corrigida = gerarPlanilha({{std::string(kAbaCorrigir), std::move(celulas), std::nullopt, std::nullopt}});
    ASSERT_TRUE(corrigida);
    const QString caminho = j.pasta.filePath("corrigida.xlsx");
    ASSERT_TRUE(arquivoSalvarBytes(caminho.toStdString(), *corrigida));

    j.dialogos->abrir = caminho;
    clicar(p->reenviarCorrigida);
    ASSERT_TRUE(esperar([&] { return !j.execucao()->ocupado(); }));
    const auto& e = j.execucao()->estado();
    ASSERT_TRUE(e.correcao) << e.falha.value_or("");
    EXPECT_EQ(e.correcao->prontas, 3);
    // The summary covers the whole job: 17 rows from the first send plus the 3 corrected ones.
    EXPECT_EQ(e.resumo->ok, 20);
    EXPECT_EQ(e.resumo->erro, 0);
    EXPECT_EQ(p->titulo->text(), "Importação concluída");
    EXPECT_EQ(cpfsNoServidor(servidor), cpfsEsperados(20));
}
