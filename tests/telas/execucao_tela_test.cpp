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

namespace {

QString nomeAcessivel(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

std::int64_t jobsLocais() {
    auto r = abrirBanco().consultarSql("SELECT COUNT(*) AS n FROM jobs");
    return r && !r->empty() ? (*r)[0].value("n", std::int64_t{0}) : -1;
}

std::set<std::string> cpfsNoServidor(const teste::ServidorLocal& s) {
    std::set<std::string> r;
    for (const auto& [id, dados] : teste::registrosNoServidor(s, "formandos")) r.insert(dados.value("cpf", ""));
    return r;
}

std::set<std::string> cpfsEsperados(int n) {
    std::set<std::string> r;
    for (int i = 1; i <= n; ++i) r.insert(teste_executor::cpfValido(i));
    return r;
}

// `n` passos "N" no roteiro do servidor, separados por vírgula.
std::string repetir(const std::string& passo, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += (i ? "," : "") + passo;
    return r;
}

// O transporte de verdade, com a consulta dos registros existentes falhando
// (503) enquanto `falharExistentes` valer.
class TransporteExistentesFalhando : public TransporteHttp {
public:
    std::atomic<bool> falharExistentes{false};
    RespostaHttp enviar(const RequisicaoHttp& r, std::stop_token parar) override {
        if (falharExistentes && r.url.find("/existentes") != std::string::npos) {
            RespostaHttp f;
            f.status = 503;
            return f;
        }
        return real_.enviar(r, std::move(parar));
    }

private:
    TransporteCurl real_;
};

void clicar(QAbstractButton* b) {
    ASSERT_TRUE(b->isVisible()) << b->text().toStdString();
    ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

}  // namespace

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

    clicar(p->retomar);
    ASSERT_TRUE(esperar([&] { return p->fase() == FaseExecucao::executando && p->cancelar->isVisible(); }));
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
    ASSERT_NO_FATAL_FAILURE(j.ateAExecucao(j.escrever("formandos.csv", teste::csvFormandos(200))));
    j.umaPorVez();
    auto* p = j.passo();
    auto* quadro = j.janela->quadro();
    const auto jobsAntes = jobsLocais();
    clicar(p->iniciar);
    ASSERT_TRUE(esperar([&] { return p->fase() == FaseExecucao::executando; }));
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

TEST(ExecucaoTela, NovaImportacaoDuranteOEnvioPerguntaEPausa) {
    teste::ServidorLocal servidor({"--roteiro", repetir("travar:40", 300)});
    teste::JanelaExecucao j(servidor);
    ASSERT_NO_FATAL_FAILURE(j.ateAExecucao(j.escrever("formandos.csv", teste::csvFormandos(300))));
    j.umaPorVez();
    auto* p = j.passo();
    auto* quadro = j.janela->quadro();
    const auto jobsAntes = jobsLocais();
    clicar(p->iniciar);
    ASSERT_TRUE(esperar([&] { return p->fase() == FaseExecucao::executando; }));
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
    EXPECT_FALSE(j.estado().jobId);
    ASSERT_TRUE(j.esperarFim());
    EXPECT_EQ(j.execucao()->estado().fase, FaseExecucao::pausado);
    EXPECT_GT(j.execucao()->estado().resumo->pendente, 0);
    auto guardado = lerJob(abrirBanco(), job);
    ASSERT_TRUE(guardado);
    EXPECT_EQ(guardado->value("status", ""), "pausado");
    EXPECT_EQ(jobsLocais(), jobsAntes + 1);
    // O novo assistente começa do zero: seu passo Execução não mostra o job pausado.
    EXPECT_EQ(p->fase(), FaseExecucao::pronto);
}

TEST(ExecucaoTela, FecharAJanelaDuranteOEnvioPerguntaPausaEFecha) {
    teste::ServidorLocal servidor({"--roteiro", repetir("travar:40", 300)});
    teste::JanelaExecucao j(servidor);
    ASSERT_NO_FATAL_FAILURE(j.ateAExecucao(j.escrever("formandos.csv", teste::csvFormandos(300))));
    j.umaPorVez();
    clicar(j.passo()->iniciar);
    ASSERT_TRUE(esperar([&] { return j.passo()->fase() == FaseExecucao::executando; }));
    const auto job = *j.estado().jobId;
    EXPECT_FALSE(j.janela->close());  // pergunta antes
    EXPECT_TRUE(j.janela->isVisible());
    auto* pergunta = j.janela->confirmarFechar();
    ASSERT_NE(pergunta, nullptr);
    ASSERT_TRUE(pergunta->aberta());
    QElapsedTimer relogio;
    relogio.start();
    clicar(pergunta->sim);
    ASSERT_TRUE(esperar([&] { return !j.janela->isVisible(); }, 5000));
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
    j.umaPorVez();
    QSignalSpy avisos(j.execucao(), &AdaptadorExecucao::avisar);
    QSignalSpy perdida(j.execucao(), &AdaptadorExecucao::sessaoPerdida);
    clicar(j.passo()->iniciar);
    ASSERT_TRUE(esperar([&] { return perdida.size() == 1; }));
    const auto job = perdida[0][0].toLongLong();
    int vezes = 0;
    for (const auto& a : avisos) vezes += a[0].toString() == QString::fromUtf8(kMensagemSessaoExpirada);
    EXPECT_EQ(vezes, 1);
    // A janela volta à entrada; entrando de novo, retomar termina o envio.
    ASSERT_TRUE(esperar([&] { return j.janela->quadro() == nullptr; }));
    ASSERT_TRUE(teste::entrarPelaSenha(*j.janela));
    auto* execucao = j.janela->quadro()->adaptadorExecucao;
    execucao->continuar(job);
    ASSERT_TRUE(esperar([&] { return !execucao->ocupado(); }));
    EXPECT_EQ(execucao->estado().fase, FaseExecucao::concluido);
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
    for (int i = 0; i < 20 && !p->novaImportacao->hasFocus(); ++i) {
        vistos.insert(nomeAcessivel(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    ASSERT_TRUE(p->novaImportacao->hasFocus());
    EXPECT_TRUE(vistos.contains("Exportar relatório"));
    EXPECT_TRUE(vistos.contains("Desfazer importação"));
    // Cada controle visível tem nome acessível.
    for (auto* b : p->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(p)) continue;
        SCOPED_TRACE(b->text().toStdString());
        EXPECT_FALSE(nomeAcessivel(b).isEmpty());
    }
    // O rollback pelo teclado: Espaço pergunta; Esc fecha sem desfazer.
    p->desfazer->setFocus();
    QTest::keyClick(p->desfazer, Qt::Key_Space);
    ASSERT_TRUE(p->confirmarDesfazer->aberta());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(p->confirmarDesfazer->aberta());
    EXPECT_FALSE(j.execucao()->ocupado());
    EXPECT_EQ(teste::registrosNoServidor(servidor, "formandos").size(), 30u);
    p->novaImportacao->setFocus();
    QTest::keyClick(p->novaImportacao, Qt::Key_Space);
    EXPECT_EQ(j.estado().passo, PassoAssistente::destino);
    EXPECT_FALSE(j.estado().jobId);
}

TEST(ExecucaoTela, InicioQueFalhaDepoisDePrepararContinuaOMesmoJob) {
    teste::ServidorLocal servidor;
    auto transporte = std::make_shared<TransporteExistentesFalhando>();
    ServicosAplicativo sv = teste::servicos(servidor, std::make_shared<CofreEmMemoria>());
    sv.cliente = std::make_shared<ClienteApi>(transporte, servidor.url(),
                                              EscopoHttp({{"http", "127.0.0.1", servidor.porta()}}));
    teste::JanelaExecucao j(std::move(sv));
    ASSERT_NO_FATAL_FAILURE(j.ateAExecucao(j.escrever("formandos.csv", teste::csvFormandos(50))));
    auto* p = j.passo();
    const auto jobsAntes = jobsLocais();
    QSignalSpy avisos(j.execucao(), &AdaptadorExecucao::avisar);
    transporte->falharExistentes = true;  // o job é preparado; a consulta antes do envio falha
    clicar(p->iniciar);
    ASSERT_TRUE(esperar([&] { return !j.execucao()->ocupado(); }));
    EXPECT_EQ(p->fase(), FaseExecucao::pronto);
    ASSERT_TRUE(j.estado().jobId);
    const auto job = *j.estado().jobId;
    EXPECT_TRUE(j.execucao()->estado().envioPendente);
    EXPECT_TRUE(p->continuarEnvio->isVisible());
    EXPECT_FALSE(p->iniciar->isVisible());  // nada de preparar outro job com outras chaves
    bool avisouFalha = false;
    for (const auto& a : avisos) avisouFalha |= a[1].value<TipoAviso>() == TipoAviso::error;
    EXPECT_TRUE(avisouFalha);
    EXPECT_TRUE(teste::registrosNoServidor(servidor, "formandos").empty());

    transporte->falharExistentes = false;
    clicar(p->continuarEnvio);
    ASSERT_TRUE(esperar([&] { return !j.execucao()->ocupado(); }));
    EXPECT_EQ(p->titulo->text(), "Importação concluída");
    EXPECT_EQ(j.execucao()->estado().jobId, job);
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
        ASSERT_TRUE(falhou && *falhou && (*falhou)->payloadJson);
        ASSERT_EQ((*falhou)->status, StatusLinha::erro);
        teste::Conectado c(servidor);
        auto r = c.cliente.chamar("/api/admin/rozidurevo/formandos",
                                  {.method = "POST", .body = Json::parse(*(*falhou)->payloadJson)});
        ASSERT_TRUE(r.ok) << r.dados.dump();
    }
    clicar(p->reprocessar);
    ASSERT_TRUE(esperar([&] { return !j.execucao()->ocupado(); }));
    const auto& r = *j.execucao()->estado().resumo;
    EXPECT_EQ(r.erro, 0);
    EXPECT_EQ(r.duplicado, 1);  // achado na consulta de agora: não cria outro
    EXPECT_EQ(teste::registrosNoServidor(servidor, "formandos").size(), 5u);
    EXPECT_EQ(cpfsNoServidor(servidor), cpfsEsperados(5));
}
