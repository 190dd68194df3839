// As seções Início e Histórico e o diálogo de detalhes, de ponta a ponta
// contra o servidor local: a sessão de verdade diz o tenant, os jobs ficam no
// banco local do processo, e duas contas ("Outra Escola" é semeada pelo
// servidor) não se veem.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <set>

#include "apoio_historico.hpp"
#include "armazenamento/conciliacoes.hpp"
#include "armazenamento/execucoes_job.hpp"
#include "armazenamento/jobs.hpp"
#include "armazenamento/templates.hpp"
#include "importacao/ciclo_job.hpp"
#include "telas/adaptador_assistente.hpp"
#include "telas/adaptador_historico.hpp"
#include "telas/dialogo_job.hpp"
#include "telas/modelos_historico.hpp"
#include "telas/quadro.hpp"
#include "telas/tela_entrar.hpp"
#include "telas/tela_historico.hpp"
#include "telas/tela_inicio.hpp"
#include "telas/assistente/barra_envio.hpp"

using teste::esperar;
using namespace teste_historico;

// Two windows signed in under different accounts use one job store, so the tenant id stored on
// each job is what keeps their lists apart. The jobs are written before either history section
// opens, and the exact id lists then show both what is listed and what is left out.
TEST(TelaHistorico, SoOsJobsDoTenantDaSessaoComAsTagsDeAmbienteEConciliacao) {
    teste::ServidorLocal servidor;
    // The comparisons below use complete id lists, so a job left behind by an earlier test would
    // break them.
    limparBanco();
    Janela demo(servidor, teste::emailDemo);
    Janela outra(servidor, teste::emailOutro);
    ASSERT_NE(demo.tenant(), 0);
    ASSERT_NE(outra.tenant(), 0);
    // If both accounts resolved to the same tenant, or to 0, the separation checks further down
    // would prove nothing.
    ASSERT_NE(demo.tenant(), outra.tenant());

    const auto meu = novoJob(demo.tenant());
    const auto homolog = novoJob(demo.tenant(), {{"ambiente", "homologacao"}});
    const auto carga = novoJob(demo.tenant(), {{"destino_nome", "Turmas"}});
    const auto alheio = novoJob(outra.tenant(), {{"arquivo_nome", "da-outra-escola.csv"}});
    // Linking the job "carga" to this area is what later gives it the "Conciliação: …" tag and
    // makes its details read-only.
    auto area = criarConciliacao(abrirBanco(), {.nome = "Formatura 2027", .tenantId = demo.tenant()});
    ASSERT_TRUE(area);
    ASSERT_TRUE(adicionarCarga(abrirBanco(), *area, carga));
    linhas(meu, "ok", 3);

    demo.abrirHistorico();
    // The expected order is the reverse of creation: carga, homolog, meu. The job "alheio" was
    // created last of all and would head the list if the tenant filter did not drop it.
    EXPECT_EQ(demo.idsListados(), (std::vector<std::int64_t>{carga, homolog, meu}));
    auto* m = demo.historico()->modelo;
    struct Caso {
        std::int64_t id;
        QString tag;
    };
    // The job "meu" uses the default environment and belongs to no area, so its expected tag is
    // empty. The two others each show one reason for a tag.
    for (const Caso& c : {Caso{meu, {}}, Caso{homolog, "homologacao"}, Caso{carga, "Conciliação: Formatura 2027"}}) {
        SCOPED_TRACE(c.id);
        // Rows are looked up by job id, and a negative answer means the job is not listed. The
        // ASSERT stops the test before an invalid index is read.
        const int linha = m->linhaDo(c.id);
        ASSERT_GE(linha, 0);
        EXPECT_EQ(m->index(linha, ModeloHistorico::destino).data(kPapelTag).toString(), c.tag);
    }
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "#");

    outra.abrirHistorico();
    EXPECT_EQ(outra.idsListados(), std::vector<std::int64_t>{alheio});

    // O job do outro tenant não abre nem é removido pela conta errada.
    demo.historico()->abrirDetalhes(alheio);
    // The same sentence is expected on both paths below, the notice on screen and the error
    // returned by excluir. The wrong account learns no more than that the job was not found.
    const QString naoAchado = QStringLiteral("Importação %1 não encontrada.").arg(alheio);
    EXPECT_TRUE(esperar([&] { return demo.avisou(naoAchado); }));
    bool feito = false;
    Resultado<void> r;
    // The adapter is called directly because a job of another tenant has no row here that could be
    // selected and removed. The answer comes through a callback, which stores the result before
    // raising the flag, so r is filled by the time the wait sees feito.
    demo.quadro()->adaptadorHistorico->excluir(demo.quadro(), alheio, [&](Resultado<void> x) {
        r = std::move(x);
        feito = true;
    });
    ASSERT_TRUE(esperar([&] { return feito; }));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem, naoAchado.toStdString());
    // This reads the store by id alone, without a tenant, to confirm that the refused removal left
    // the record in place.
    EXPECT_TRUE(lerJob(abrirBanco(), alheio));

    // A carga da conciliação abre só para leitura, com o caminho para a área.
    auto* d = demo.detalhes(carga);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->somenteLeitura->isVisible());
    EXPECT_FALSE(d->continuar->isVisible());
    QTest::mouseClick(d->abrirArea, Qt::LeftButton);
    // There is no wait after the click: the section change and the closing of the dialog must both
    // have happened when mouseClick returns.
    EXPECT_EQ(demo.quadro()->secao(), "conciliacao");
    EXPECT_FALSE(d->aberta());
}

// One cancelled job gets a different number of rows for each status (5, 2, 4 and 350), so a metric
// wired to the wrong counter shows up as a wrong number.
TEST(TelaHistorico, DetalhesComMetricas300DasLinhasComErroLogEExportacao) {
    teste::ServidorLocal servidor;
    limparBanco();
    Janela j(servidor, teste::emailDemo);
    const auto id = novoJob(j.tenant(), {{"status", "cancelado"}, {"turma_nome", "3º A"}, {"tenant_nome", "Formaturas Demo"},
                                         {"arquivo_nome", "<b>alunos</b>.csv"}});
    linhas(id, "ok", 5, 1);
    linhas(id, "duplicado", 2, 6);
    linhas(id, "pendente", 4, 8);
    linhas(id, "erro", 350, 12);
    // The order of these two entries matters: the error is logged second, so the log table must
    // show it in row 0.
    ASSERT_TRUE(registrarLog(abrirBanco(), id, "aviso", "Servidor lento"));
    ASSERT_TRUE(registrarLog(abrirBanco(), id, "erro", "Falha de rede"));

    j.abrirHistorico();
    auto* d = j.detalhes(id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->titulo->text(), QStringLiteral("Importação #%1  Formandos").arg(id));
    EXPECT_EQ(d->linhaArquivo->text(), "<b>alunos</b>.csv · Formaturas Demo · producao · 3º A");
    // The file name contains markup on purpose. With its default format a QLabel could detect it
    // as rich text and show a bold name without the tags; plain text keeps the name exactly as it
    // is.
    EXPECT_EQ(d->linhaArquivo->textFormat(), Qt::PlainText);
    struct Metrica {
        QLabel* rotulo;
        const char* valor;
    };
    for (auto [rotulo, valor] : {Metrica{d->importados, "5"}, Metrica{d->duplicados, "2"}, Metrica{d->erros, "350"},
                                 Metrica{d->pendentes, "4"}}) {
        SCOPED_TRACE(rotulo->accessibleName().toStdString());
        EXPECT_EQ(rotulo->text(), valor);
    }
    // The title counts all 350 error rows while the table below stops at 300, so the title cannot
    // be taken from the table's row count.
    EXPECT_EQ(d->tituloErros->text(), "Linhas com erro (350)");
    EXPECT_EQ(d->modeloErros->rowCount(), 300);
    EXPECT_EQ(d->modeloErros->index(0, 0).data().toString(), "12");
    EXPECT_EQ(d->modeloErros->index(0, 1).data().toString(), "validacao");
    EXPECT_EQ(d->modeloErros->index(0, 2).data().toString(), "CPF inválido na linha 12");
    // Um job cancelado com linhas pendentes mostra a continuação (a tela inicial não o lista).
    EXPECT_TRUE(d->continuar->isVisible());
    // The number on the button is the 4 pending rows. The 350 rows with errors are not part of it;
    // reopening those has its own button.
    EXPECT_EQ(d->continuar->text(), "Continuar envio (4)");
    EXPECT_TRUE(d->continuar->isEnabled());
    EXPECT_TRUE(d->reabrirErros->isVisible());
    EXPECT_TRUE(d->desfazer->isVisible());  // formandos tem a rota de exclusão
    EXPECT_FALSE(d->semExclusao->isVisible());
    // Cada botão do diálogo tem nome acessível (o rótulo, ou a dica nos só de ícone).
    for (auto* b : d->painel()->findChildren<QAbstractButton*>()) {
        // A table view creates its own corner button, which findChildren also returns. Its parent
        // is the view, and that is how it is recognised and skipped.
        if (qobject_cast<QAbstractItemView*>(b->parentWidget())) continue;  // o canto das tabelas, do Qt
        SCOPED_TRACE(b->text().toStdString());
        auto* a = QAccessible::queryAccessibleInterface(b);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty());
    }
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(d->barra)->text(QAccessible::Name).isEmpty());
    // Log: mais novas primeiro, nível na sua cor.
    ASSERT_EQ(d->modeloLog->rowCount(), 2);
    EXPECT_EQ(d->modeloLog->index(0, 1).data().toString(), "erro");
    EXPECT_EQ(d->modeloLog->index(0, 2).data().toString(), "Falha de rede");
    // The colours are compared with the current theme tokens instead of fixed values, so a palette
    // change does not break the test.
    EXPECT_EQ(d->modeloLog->index(0, 1).data(Qt::ForegroundRole).value<QColor>(), tokensAtuais().erroCor);
    EXPECT_EQ(d->modeloLog->index(1, 1).data(Qt::ForegroundRole).value<QColor>(), tokensAtuais().alertaCor);
    // The moment of logging varies between runs, so just the shape is checked: day/month/year, a
    // space, then hours, minutes and seconds.
    EXPECT_TRUE(d->modeloLog->index(0, 0).data().toString().contains(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$")));

    // Exportar relatório e exportar erros: os nomes sugeridos e a planilha no disco.
    QTemporaryDir pasta;
    struct Exportacao {
        QPushButton* botao;
        QString nome;
    };
    for (auto [b, nome] : {Exportacao{d->exportarRelatorio, QStringLiteral("relatorio-importacao-%1.xlsx").arg(id)},
                           Exportacao{d->exportarErros, QStringLiteral("erros-importacao-%1.xlsx").arg(id)}}) {
        SCOPED_TRACE(nome.toStdString());
        // The path the save dialog will answer with has to be set before the click, because the
        // click itself asks for it. The name suggested by the screen is recorded separately and
        // compared afterwards.
        j.dialogos->salvar = pasta.filePath(nome);
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(j.dialogos->sugerido, nome);
        ASSERT_TRUE(esperar([&] { return QFile::exists(pasta.filePath(nome)); }));
        QFile f(pasta.filePath(nome));
        // The file can exist before its content is written, so a non-zero size is awaited before
        // reading.
        ASSERT_TRUE(esperar([&] { return f.size() > 0; }));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // An xlsx file is a ZIP container, and ZIP entries start with the bytes "PK". This tells a
        // real workbook from a text file with that extension.
        EXPECT_EQ(f.read(2), "PK");
    }
    EXPECT_TRUE(esperar([&] { return j.avisou("Relatório salvo"); }));
}

// One job is idle and the other is held by a running send. The test drives removal by button, by
// keyboard and from the open details, and checks after each step whether the record is still
// stored.
TEST(TelaHistorico, RemoverPedeConfirmacaoEFicaDesligadoComEnvioVivo) {
    teste::ServidorLocal servidor;
    limparBanco();
    Janela j(servidor, teste::emailDemo);
    const auto parado = novoJob(j.tenant());
    const auto vivo = novoJob(j.tenant(), {{"status", "executando"}});
    linhas(parado, "ok", 2);
    linhas(vivo, "pendente", 2);
    const DonoExecucao dono = novoDonoExecucao();
    // Taking the execution marks the job as being sent by someone else. With value_or(false), a
    // database error and a refused claim both fail the assertion. The same owner has to release it
    // at the end.
    ASSERT_TRUE(tomarExecucao(abrirBanco(), vivo, dono).value_or(false));

    j.abrirHistorico();
    auto* t = j.historico();
    // The row is looked up again on each call, since positions change when the list reloads.
    auto selecionar = [&](std::int64_t id) { t->tabela->setCurrentIndex(t->modelo->index(t->modelo->linhaDo(id), 0)); };
    selecionar(vivo);
    EXPECT_FALSE(t->removerBotao->isEnabled());
    // A disabled button has to carry a tooltip, so that the user can find out why removal is
    // unavailable.
    EXPECT_FALSE(t->removerBotao->toolTip().isEmpty());
    EXPECT_EQ(t->modelo->index(t->modelo->linhaDo(vivo), ModeloHistorico::status).data().toString(), "executando");
    t->tabela->setFocus();
    QTest::keyClick(t->tabela, Qt::Key_Delete);
    // The Delete key does not pass through the button, so it needs its own check. The confirmation
    // may not have been created yet, hence the null case.
    EXPECT_TRUE(t->confirmacao == nullptr || !t->confirmacao->aberta());
    // Nos detalhes, o job que outro processo envia não é oferecido para continuar.
    {
        auto* d = j.detalhes(vivo);
        ASSERT_NE(d, nullptr);
        // The pending rows are still counted and shown; it is the offer to continue that
        // disappears while another owner holds the job.
        EXPECT_EQ(d->pendentes->text(), "2");
        EXPECT_FALSE(d->continuar->isVisible());
        d->fechar();
    }

    // Só o teclado: Delete abre a confirmação, Esc cancela sem apagar.
    selecionar(parado);
    EXPECT_TRUE(t->removerBotao->isEnabled());
    QTest::keyClick(t->tabela, Qt::Key_Delete);
    ASSERT_NE(t->confirmacao, nullptr);
    ASSERT_TRUE(t->confirmacao->aberta());
    EXPECT_TRUE(t->confirmacao->findChild<QLabel*>() != nullptr);
    bool achouTexto = false;
    // The text may be in any label of the confirmation, so the matches are combined with OR
    // instead of relying on a position.
    for (auto* l : t->confirmacao->findChildren<QLabel*>()) achouTexto |= l->text() == QString::fromUtf8(kConfirmacaoRemoverJob);
    EXPECT_TRUE(achouTexto);
    // The key goes to whichever widget has focus, so this step also requires the confirmation to
    // have taken the focus from the table.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(t->confirmacao->aberta());
    EXPECT_TRUE(lerJob(abrirBanco(), parado));

    // Enter na tabela abre os detalhes; remover com os detalhes abertos fecha o diálogo.
    t->tabela->setFocus();
    QTest::keyClick(t->tabela, Qt::Key_Return);
    // The dialog pointer can still be null, and opening finishes later, so the wait checks
    // existence, visibility and the job id together.
    ASSERT_TRUE(esperar([&] { return t->dialogo && t->dialogo->aberta() && t->dialogo->jobAberto() == parado; }));
    // Calling remover only asks for confirmation; the click on the next line is what carries out
    // the removal.
    t->remover(parado);
    QTest::mouseClick(t->confirmarRemocao, Qt::LeftButton);
    ASSERT_TRUE(esperar([&] { return j.avisou("Registro removido do histórico"); }));
    EXPECT_FALSE(t->dialogo->aberta());
    // The notice can arrive before the list has been read again, so the reload is awaited
    // separately. Checking carregando as well avoids judging a list that is still being filled.
    ASSERT_TRUE(esperar([&] { return !t->modelo->carregando() && t->modelo->linhaDo(parado) < 0; }));
    EXPECT_FALSE(lerJob(abrirBanco(), parado));
    EXPECT_EQ(j.idsListados(), std::vector<std::int64_t>{vivo});
    // The claim is stored in the database, so it is released here instead of being left for
    // whatever runs next.
    ASSERT_TRUE(soltarExecucao(abrirBanco(), vivo, dono.dono));
}

// The section is opened empty first, so the same window has to switch from the empty message to
// the table. Then 450 jobs are read page by page.
TEST(TelaHistorico, ListaVaziaEMuitasPaginas) {
    teste::ServidorLocal servidor;
    limparBanco();
    Janela j(servidor, teste::emailDemo);
    j.abrirHistorico();
    EXPECT_TRUE(j.historico()->vazio->isVisible());
    EXPECT_FALSE(j.historico()->tabela->isVisible());

    for (int i = 0; i < 450; ++i) novoJob(j.tenant());
    // The jobs were written straight to the store while the screen was open, so a refresh is
    // requested before looking at the list.
    QTest::mouseClick(j.historico()->atualizar, Qt::LeftButton);
    auto* m = j.historico()->modelo;
    // The first load must stop at exactly one page. The page size has to stay below 450, or the
    // canFetchMore check that follows fails.
    ASSERT_TRUE(esperar([&] { return !m->carregando() && m->rowCount() == kPaginaHistorico; }));
    EXPECT_TRUE(j.historico()->tabela->isVisible());
    EXPECT_TRUE(m->canFetchMore({}));
    while (m->canFetchMore({})) {
        // Pages arrive asynchronously, so the count is taken before the request and growth is
        // awaited. If a page never arrives, the ASSERT leaves the test instead of looping forever.
        const int antes = m->rowCount();
        m->fetchMore({});
        ASSERT_TRUE(esperar([&] { return !m->carregando() && m->rowCount() > antes; }));
    }
    EXPECT_EQ(m->rowCount(), 450);
    const auto ids = j.idsListados();
    // A total of 450 could hide one job repeated and another skipped at a page boundary. Putting
    // the ids in a set exposes that, because repeats collapse.
    const std::set<std::int64_t> unicos(ids.begin(), ids.end());
    EXPECT_EQ(unicos.size(), 450u);
}

// The home section is checked empty, then with data, and then as a starting point: resuming a job
// leads to the history, and choosing a template leads to the assistant.
TEST(TelaInicio, InterrompidasSemAsVivasRetomarAbreOHistoricoETemplates) {
    teste::ServidorLocal servidor;
    limparBanco();
    {
        // Sem interrompidas nem templates: só o título e os três cartões.
        Janela j(servidor, teste::emailDemo);
        // The panels might also be hidden before loading ends, so the wait is what gives the next
        // two checks their meaning.
        ASSERT_TRUE(esperar([&] { return j.inicio()->carregado(); }));
        EXPECT_FALSE(j.inicio()->painelInterrompidas->isVisible());
        EXPECT_FALSE(j.inicio()->painelTemplates->isVisible());
    }
    Janela j(servidor, teste::emailDemo);
    Janela outra(servidor, teste::emailOutro);
    // The declared total of 12345 serves two checks: the thousands separator in the table, and the
    // refusal to resume, since the job really has 2 rows. The fixed creation time gives a
    // predictable date.
    const auto pausado = novoJob(j.tenant(), {{"status", "pausado"}, {"total_linhas", 12345},
                                              {"criado_em", "2026-12-15T10:30:00.000Z"}});
    const auto vivo = novoJob(j.tenant(), {{"status", "executando"}});
    const auto cancelado = novoJob(j.tenant(), {{"status", "cancelado"}});
    const auto alheio = novoJob(outra.tenant(), {{"status", "pausado"}});
    // All four jobs get pending rows, so pending rows alone cannot explain the single row expected
    // later. The others are left out because one is running, one is cancelled and one belongs to
    // another tenant.
    for (auto id : {pausado, vivo, cancelado, alheio}) linhas(id, "pendente", 2);
    const DonoExecucao dono = novoDonoExecucao();
    ASSERT_TRUE(tomarExecucao(abrirBanco(), vivo, dono).value_or(false));
    // Seven templates are one more than the home section shows. The favourite is the last one
    // saved, so it reaches first place by being a favourite and not by being created first. Number
    // 3 is the one with a description.
    for (int i = 1; i <= 7; ++i) {
        TemplateSalvo t;
        t.nome = "Template " + std::to_string(i);
        t.destino = "formandos";
        if (i == 3) t.descricao = "Planilha da secretaria";
        auto tid = salvarTemplate(abrirBanco(), t);
        ASSERT_TRUE(tid);
        if (i == 7) {
            ASSERT_TRUE(marcarFavorito(abrirBanco(), *tid, true));
        }
    }

    // This window was opened before the records above were written. Leaving the home section and
    // coming back makes it read them.
    j.quadro()->irPara("historico");
    j.quadro()->irPara("inicio");
    ASSERT_TRUE(esperar([&] { return j.inicio()->carregado(); }));
    auto* tabela = j.inicio()->interrompidas;
    ASSERT_TRUE(j.inicio()->painelInterrompidas->isVisible());
    ASSERT_EQ(tabela->model()->rowCount(), 1);
    EXPECT_EQ(tabela->model()->index(0, 0).data().toString(), "Formandos");
    EXPECT_EQ(tabela->model()->index(0, 1).data().toString(), "formandos.csv");
    EXPECT_EQ(tabela->model()->index(0, 2).data().toString(), "12.345");
    // 10:30 UTC is still 15 December at offsets from UTC-10 to UTC+13, so the expected date does
    // not depend on a typical local time zone.
    EXPECT_EQ(tabela->model()->index(0, 3).data().toString(), "15 de dez. de 2026");  // sem iniciado_em

    // Seis templates; o favorito primeiro, com a tag; a descrição, ou a chave do destino.
    ASSERT_TRUE(j.inicio()->painelTemplates->isVisible());
    auto& botoes = j.inicio()->botoesTemplates;
    ASSERT_EQ(botoes.size(), 6u);
    EXPECT_EQ(botoes[0]->accessibleName(), "Usar o template Template 7");
    bool favorito = false;
    for (auto* l : botoes[0]->findChildren<QLabel*>()) favorito |= l->text() == "Favorito";
    EXPECT_TRUE(favorito);
    // Only labels containing " · usado " are collected, which leaves out the template names and
    // the favourite tag.
    QStringList linhasTemplates;
    for (auto* b : botoes)
        for (auto* l : b->findChildren<QLabel*>())
            if (l->text().contains(" · usado ")) linhasTemplates << l->text();
    EXPECT_TRUE(linhasTemplates.contains("Planilha da secretaria · usado 0x"));
    EXPECT_TRUE(linhasTemplates.contains("formandos · usado 0x"));

    // " Retomar": o histórico com os detalhes daquele job, continuando o envio
    // (aqui recusado: o job tem 2 das 12.345 linhas; ele segue interrompido).
    auto* retomar = qobject_cast<QPushButton*>(tabela->indexWidget(tabela->model()->index(0, 4)));
    ASSERT_NE(retomar, nullptr);
    EXPECT_EQ(retomar->text(), " Retomar");
    QTest::mouseClick(retomar, Qt::LeftButton);
    EXPECT_EQ(j.quadro()->secao(), "historico");
    ASSERT_TRUE(esperar([&] {
        auto* d = j.historico()->dialogo;
        return d && d->aberta() && d->carregado() && d->jobAberto() == pausado;
    }));
    // Resuming starts by itself after the dialog loads. Both conditions are needed: the send must
    // have ended, and its refusal must be on screen.
    ASSERT_TRUE(esperar([&] { return !j.execucao()->ocupado() && !j.historico()->dialogo->recusa->texto().isEmpty(); }));
    // The dialog must be closed before the keyboard round, or the next wait would be satisfied by
    // the one still open from this click.
    j.historico()->dialogo->fechar();

    // Só o teclado: Enter na linha das interrompidas faz o mesmo que " Retomar".
    j.quadro()->irPara("inicio");
    ASSERT_TRUE(esperar([&] { return j.inicio()->carregado(); }));
    tabela->setFocus();
    // Enter acts on the current row, so a row has to be made current before the key is sent.
    tabela->setCurrentIndex(tabela->model()->index(0, 0));
    QTest::keyClick(tabela, Qt::Key_Return);
    EXPECT_EQ(j.quadro()->secao(), "historico");
    ASSERT_TRUE(esperar([&] {
        auto* d = j.historico()->dialogo;
        return d && d->aberta() && d->carregado() && d->jobAberto() == pausado;
    }));
    j.historico()->dialogo->fechar();

    // Um clique num template abre o assistente com ele aplicado.
    j.quadro()->irPara("inicio");
    ASSERT_TRUE(esperar([&] { return j.inicio()->carregado(); }));
    // The first button is the favourite, as checked above, so the assistant must come up with
    // "Template 7" and its destination already in its state.
    QTest::mouseClick(j.inicio()->botoesTemplates[0], Qt::LeftButton);
    EXPECT_EQ(j.quadro()->secao(), "importar");
    const auto& estado = j.quadro()->adaptadorAssistente->estado();
    ASSERT_TRUE(estado.destino);
    EXPECT_EQ(estado.destino->chave, "formandos");
    EXPECT_EQ(estado.templateNome, "Template 7");
    ASSERT_TRUE(soltarExecucao(abrirBanco(), vivo, dono.dono));
}
