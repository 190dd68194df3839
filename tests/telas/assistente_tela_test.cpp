// O assistente na janela, de ponta a ponta contra o servidor local: o passo
// Destino (busca, turma, módulos indisponíveis, templates), o passo Arquivo
// com arquivos de verdade, o diálogo de template atualizando no lugar e a
// navegação só pelo teclado.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

#include "apoio_telas.hpp"
#include "catalogo/consulta.hpp"
#include "origem/planilha_escrita.hpp"
#include "nativo/arquivos.hpp"
#include "telas/adaptador_assistente.hpp"
#include "telas/assistente/dialogo_template.hpp"
#include "telas/assistente/passo_arquivo.hpp"
#include "telas/assistente/passo_destino.hpp"
#include "telas/assistente/tela_assistente.hpp"
#include "telas/quadro.hpp"
#include "telas/tela_entrar.hpp"

using teste::esperar;

namespace {

// Diálogos de arquivo que devolvem o caminho pedido pelo teste.
class DialogosDoTeste : public DialogosArquivo {
public:
    QString abrir, salvar;
    // Holds the filter after an open and the suggested name after a save. Each call overwrites it,
    // so a test has to read it right after the dialog it means to check.
    QString filtroVisto;
    QString abrirArquivo(QWidget*, const QString&, const QString& filtro) override {
        filtroVisto = filtro;
        return abrir;
    }
    // Keeps the suggested name in filtroVisto, which is where the template test finds
    // "modelo-turmas.xlsx".
    QString salvarArquivo(QWidget*, const QString&, const QString& sugerido, const QString&) override {
        filtroVisto = sugerido;
        return salvar;
    }
};

// Transporte real que falha as primeiras `falhas` buscas de turmas.
class TransporteComFalha : public TransporteHttp {
public:
    // Atomic, so the constructor can set it and enviar can lower it without a lock even when
    // requests run on another thread.
    std::atomic<int> falhas{0};
    RespostaHttp enviar(const RequisicaoHttp& r, std::stop_token parar) override {
        // Only class searches use up the counter; login and other requests pass through. With
        // falhas at 1, the first search gets the 503 and lowers it to 0, and the second goes to
        // the local server.
        if (r.url.find("/api/admin/turmas") != std::string::npos && falhas > 0) {
            --falhas;
            RespostaHttp f;
            f.status = 503;
            return f;
        }
        // The stop token goes along with the request, so a cancellation still reaches the real
        // transport.
        return real_.enviar(r, std::move(parar));
    }

private:
    TransporteCurl real_;
};

// Builds a logged-in window already at the import section, then drives it through real widgets.
// The accessors go through quadro(), which is null until login ends, so they are usable only from
// that point in the constructor on.
struct Assistente {
    // Shared with the ClienteApi. Being declared before janela, it is also destroyed after it,
    // since members are destroyed in reverse order.
    std::shared_ptr<TransporteComFalha> transporte = std::make_shared<TransporteComFalha>();
    std::unique_ptr<JanelaPrincipal> janela;
    // Not the owner: the object is handed to the adapter in the constructor, and this pointer only
    // lets a test set the answers and read what was asked.
    DialogosDoTeste* dialogos = nullptr;
    explicit Assistente(teste::ServidorLocal& s, int falhasTurmas = 0) {
        teste::temaDeTeste();
        // Set before the window exists, so the very first class search already meets the failure.
        transporte->falhas = falhasTurmas;
        ServicosAplicativo sv;
        sv.cliente = std::make_shared<ClienteApi>(transporte, s.url(), EscopoHttp({{"http", "127.0.0.1", s.porta()}}));
        sv.cofre = std::make_shared<CofreEmMemoria>();
        sv.catalogo = &catalogoEmbutido();
        janela = std::make_unique<JanelaPrincipal>(sv);
        janela->show();
        janela->iniciar();
        // The login tab is used only once the opening phase is over. EXPECT_ rather than ASSERT_,
        // because a fatal assertion returns from the function and does not compile in a
        // constructor.
        EXPECT_TRUE(esperar([&] { return !janela->naAbertura(); }));
        EXPECT_TRUE(teste::entrarPelaSenha(*janela));
        auto d = std::make_unique<DialogosDoTeste>();
        // The raw pointer has to be taken before the move; afterwards d is empty.
        dialogos = d.get();
        adaptador()->definirDialogos(std::move(d));
        janela->quadro()->irPara("importar");
    }
    AdaptadorAssistente* adaptador() const { return janela->quadro()->adaptadorAssistente; }
    TelaAssistente* tela() const { return janela->quadro()->assistente; }
    PassoDestino* destino() const { return tela()->destino; }
    PassoArquivo* arquivo() const { return tela()->arquivo; }
    // Chooses a destination with a mouse click on its cell instead of calling the adapter, so a
    // disabled item can be tried the same way as an enabled one. A failed ASSERT_ leaves only this
    // helper, not the calling test.
    void escolher(const char* chave) {
        const Destino* d = acharDestino(catalogoEmbutido(), chave);
        ASSERT_NE(d, nullptr) << chave;
        QModelIndex i = destino()->modeloDestinos->indiceDe(d);
        ASSERT_TRUE(i.isValid()) << chave;
        // visualRect is in viewport coordinates, so the item must be scrolled into view first or
        // the click would land outside the visible area.
        destino()->destinos->scrollTo(i);
        QTest::mouseClick(destino()->destinos->viewport(), Qt::LeftButton, {}, destino()->destinos->visualRect(i).center());
    }
    // A hidden label gives an empty string, so comparing with QString() means that nothing blocks
    // the step, whatever text the label still holds.
    QString bloqueio() const { return tela()->bloqueio->isVisible() ? tela()->bloqueio->text() : QString(); }
    // Abre o arquivo pelo passo e espera a abertura terminar.
    void abrirArquivo(const QString& caminho) {
        // The answer must be in place before escolherArquivo, which asks the dialog for the path.
        dialogos->abrir = caminho;
        // Read before the opening starts. Read later, a quick opening could already have raised it
        // and the wait below would never see a change.
        const auto antes = adaptador()->geracaoOrigem();
        arquivo()->escolherArquivo();
        // Both halves are needed: the new generation shows that this request had an effect, and
        // abrindo() being false shows that no opening is still running.
        ASSERT_TRUE(esperar([&] { return adaptador()->geracaoOrigem() != antes && !adaptador()->abrindo(); }));
    }
    // Looks only at abrindo(), not at the generation, so it returns at once when no opening is in
    // progress at the time of the call.
    void esperarAbertura() {
        ASSERT_TRUE(esperar([&] { return !adaptador()->abrindo(); }));
    }
    QStringList colunasPrevia() const {
        QStringList r;
        // Starts at column 1 because column 0 is not a column of the file; for the same reason the
        // first data cell is read below as index(0, 1).
        auto* m = arquivo()->modeloPrevia;
        for (int c = 1; c < m->columnCount(); ++c) r << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return r;
    }
};

// Binary mode keeps "\n" as one byte on every platform. The stream is a temporary, so the file is
// flushed and closed before the path is returned; an existing file of the same name is replaced.
QString escrever(const QTemporaryDir& pasta, const QString& nome, const std::string& conteudo) {
    const QString c = pasta.filePath(nome);
    std::ofstream(c.toStdString(), std::ios::binary) << conteudo;
    return c;
}

// Gives the name a screen reader would get. A widget without an accessibility interface yields an
// empty string, so an isEmpty() check catches both a missing interface and a missing name.
QString nomeAcessivel(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

}  // namespace

// The stages share one window and build on each other: the click on the unavailable destination
// must come before any valid choice, and the class chosen for "formandos" is what the later
// destinations keep or clear.
TEST(TelaAssistente, PassoDestinoBuscaTurmaAvisoEIndisponiveis) {
    // The group comes from the catalogue rather than a literal, so the module left out of the
    // server is the one "fornecedores" belongs to.
    const std::string grupoFora = acharDestino(catalogoEmbutido(), "fornecedores")->grupo;
    teste::ServidorLocal servidor({}, {"--sem-modulo", grupoFora});
    Assistente a(servidor);
    auto* d = a.destino();
    EXPECT_EQ(a.bloqueio(), "Escolha o destino da importação");
    EXPECT_FALSE(a.tela()->continuar->isEnabled());
    EXPECT_FALSE(a.tela()->salvarTemplate->isVisible());
    const std::size_t todos = catalogoEmbutido().destinos.size();
    EXPECT_EQ(d->modeloDestinos->destinosVisiveis(), todos);
    EXPECT_TRUE(d->busca->hasFocus());

    // Busca: só o que contém o termo, ainda agrupado na ordem dos módulos.
    QTest::keyClicks(d->busca, "parcela");
    const auto esperados = buscarDestinos(catalogoEmbutido(), "parcela");
    EXPECT_EQ(d->modeloDestinos->destinosVisiveis(), esperados.size());
    EXPECT_LT(esperados.size(), todos);
    d->busca->setText("xyzzy-nada");
    EXPECT_TRUE(d->vazio->isVisible());
    EXPECT_FALSE(d->destinos->isVisible());
    d->busca->clear();
    EXPECT_EQ(d->modeloDestinos->destinosVisiveis(), todos);
    EXPECT_TRUE(d->destinos->isVisible());

    // Indisponível: desabilitado, com a tag e a dica.
    ASSERT_TRUE(esperar([&] { return a.adaptador()->indisponivel("fornecedores"); }));
    // Fetched only now, after the search was cleared and the availability arrived: a QModelIndex
    // is short-lived and should not be kept across model changes.
    const QModelIndex fora = d->modeloDestinos->indiceDe(acharDestino(catalogoEmbutido(), "fornecedores"));
    EXPECT_FALSE(d->modeloDestinos->flags(fora) & Qt::ItemIsEnabled);
    EXPECT_EQ(fora.data(papeis::tag).toString(), "Indisponível");
    EXPECT_EQ(fora.data(Qt::ToolTipRole).toString(), "Este módulo não está instalado nesta base");
    a.escolher("fornecedores");
    // Nothing has been chosen so far, so a null destination proves that the click on the disabled
    // item was ignored.
    EXPECT_EQ(a.adaptador()->estado().destino, nullptr);
    const QModelIndex dentro = d->modeloDestinos->indiceDe(acharDestino(catalogoEmbutido(), "formandos"));
    EXPECT_TRUE(d->modeloDestinos->flags(dentro) & Qt::ItemIsEnabled);
    EXPECT_TRUE(dentro.data(papeis::tag).isNull());

    // Turma obrigatória: painel, bloqueio e nome limpo no estado.
    a.escolher("formandos");
    EXPECT_TRUE(d->painelTurma->isVisible());
    EXPECT_EQ(d->rotuloTurma->text(), "Turma (obrigatória)");
    EXPECT_EQ(a.bloqueio(), "Este destino exige que você selecione a turma");
    ASSERT_TRUE(esperar([&] { return a.adaptador()->estadoTurmas() == EstadoTurmas::pronto; }));
    // More than 1, because item 0 is the prompt; a count of 1 would mean a list without classes.
    ASSERT_GT(d->turma->count(), 1);
    EXPECT_EQ(d->turma->itemText(0), "Selecione a turma…");
    d->turma->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt reserves for a user's choice, so the test
    // emits it by hand. Index 1 is turmas().front(), as the prompt takes index 0.
    emit d->turma->activated(1);
    // The state keeps the class id as text, hence the conversion of the numeric id.
    EXPECT_EQ(a.adaptador()->estado().turmaId, std::to_string(a.adaptador()->turmas().front().id));
    EXPECT_EQ(a.bloqueio(), QString());
    EXPECT_TRUE(a.tela()->continuar->isEnabled());
    EXPECT_TRUE(a.tela()->salvarTemplate->isVisible());

    // O mesmo destino de novo não limpa nada; um de turma opcional a guarda;
    // um sem turma a limpa.
    a.escolher("formandos");
    EXPECT_TRUE(a.adaptador()->estado().turmaId.has_value());
    a.escolher("contas_pagar");
    EXPECT_EQ(d->rotuloTurma->text(), "Turma (opcional)");
    EXPECT_TRUE(a.adaptador()->estado().turmaId.has_value());
    // The bar stays clear because the class is optional here.
    EXPECT_EQ(a.bloqueio(), QString());
    a.escolher("turmas");
    EXPECT_FALSE(d->painelTurma->isVisible());
    EXPECT_FALSE(a.adaptador()->estado().turmaId.has_value());
    EXPECT_FALSE(d->aviso->isVisible());
    a.escolher("parcelas_unificadas");
    ASSERT_EQ(a.adaptador()->estado().destino->chave, "parcelas_unificadas");
    EXPECT_TRUE(d->aviso->isVisible());
    EXPECT_FALSE(d->textoAviso->text().isEmpty());
    EXPECT_TRUE(d->painelModelo->isVisible());
    EXPECT_TRUE(d->tituloModelo->text().startsWith("Como preparar o arquivo de "));
}

TEST(TelaAssistente, TurmasQueFalhamMostramTentarDeNovo) {
    teste::ServidorLocal servidor;
    // One failure: the search caused by the window gets the 503, and the retry finds the counter
    // at 0.
    Assistente a(servidor, 1);
    auto* d = a.destino();
    a.escolher("formandos");
    ASSERT_TRUE(esperar([&] { return a.adaptador()->estadoTurmas() == EstadoTurmas::falhou; }));
    EXPECT_TRUE(d->falhaTurmas->isVisible());
    EXPECT_EQ(nomeAcessivel(d->tentarDeNovo), "Tentar de novo");
    // A failed search does not lift the requirement: the step remains blocked for lack of a class.
    EXPECT_EQ(a.bloqueio(), "Este destino exige que você selecione a turma");
    // The retry sends a second search, which now reaches the local server and fills the list.
    QTest::mouseClick(d->tentarDeNovo, Qt::LeftButton);
    ASSERT_TRUE(esperar([&] { return a.adaptador()->estadoTurmas() == EstadoTurmas::pronto; }));
    EXPECT_FALSE(d->falhaTurmas->isVisible());
    EXPECT_GT(d->turma->count(), 1);
}

TEST(TelaAssistente, TemplateSalvoAplicadoEAtualizadoNoLugarEModeloBaixado) {
    teste::ServidorLocal servidor;
    Assistente a(servidor);
    QTemporaryDir pasta;
    // This destination takes no class, so the step is unblocked right away and the template button
    // can be clicked.
    a.escolher("turmas");
    ASSERT_EQ(a.adaptador()->estado().destino->chave, "turmas");

    // Planilha-modelo gravada onde o diálogo mandou.
    a.dialogos->salvar = pasta.filePath("modelo.xlsx");
    QTest::mouseClick(a.destino()->baixarModelo, Qt::LeftButton);
    // Here filtroVisto holds the suggested file name, since the last dialog asked for was a save.
    EXPECT_EQ(a.dialogos->filtroVisto, "modelo-turmas.xlsx");
    // The file is checked only after the notice, because saving may still be running when the
    // click returns. contains() on the list needs a notice with exactly this text.
    ASSERT_TRUE(esperar([&] { return a.janela->avisos()->textos().contains("Modelo salvo"); }));
    EXPECT_GT(QFileInfo(pasta.filePath("modelo.xlsx")).size(), 0);

    auto* dlg = a.tela()->dialogoTemplate;
    QTest::mouseClick(a.tela()->salvarTemplate, Qt::LeftButton);
    ASSERT_TRUE(dlg->aberta());
    // Accepts the quotes either plain or escaped as HTML, so the check does not depend on the
    // label's text format.
    EXPECT_TRUE(dlg->explicacao->text().contains("\"Turmas\"") || dlg->explicacao->text().contains("&quot;"));
    // Emptied first, so that the check on the disabled button does not depend on any name the
    // dialog proposes.
    dlg->nome->clear();
    EXPECT_FALSE(dlg->salvar->isEnabled());
    dlg->nome->setText("Turmas do mês");
    QTest::mouseClick(dlg->salvar, Qt::LeftButton);
    ASSERT_TRUE(esperar([&] { return !dlg->aberta(); }));
    ASSERT_TRUE(esperar([&] { return a.adaptador()->templates().size() == 1; }));
    // Saving also makes the new template the current one in the state; this id is the reference
    // for the checks that a second save creates no other.
    const auto id = a.adaptador()->estado().templateId;
    ASSERT_TRUE(id.has_value());
    EXPECT_TRUE(a.destino()->blocoTemplates->isVisible());
    const QModelIndex t0 = a.destino()->modeloTemplates->index(0);
    EXPECT_EQ(t0.data(Qt::DisplayRole).toString(), "Turmas do mês");
    // Saving does not count as a use: the counter starts at 0 and reaches 1 only after the click
    // that applies the template.
    EXPECT_EQ(t0.data(papeis::descricao).toString(), "Usado 0x");

    // Aplicar leva ao arquivo; salvar de novo atualiza o mesmo template.
    QTest::mouseClick(a.destino()->templates->viewport(), Qt::LeftButton, {},
                      a.destino()->templates->visualRect(t0).center());
    EXPECT_EQ(a.adaptador()->estado().passo, PassoAssistente::arquivo);
    EXPECT_EQ(a.adaptador()->estado().templateId, id);
    dlg->abrirDialogo();
    EXPECT_EQ(dlg->nome->text(), "Turmas do mês");
    dlg->descricao->setText("planilha da secretaria");
    // Return in the description field submits the dialog, with no click on the save button.
    QTest::keyClick(dlg->descricao, Qt::Key_Return);
    ASSERT_TRUE(esperar([&] { return !dlg->aberta(); }));
    // A size of 1 was already true before this save, so it alone would let the wait end too early.
    // The description shows that the update arrived, and usos == 1 that it kept the use counted
    // when the template was applied.
    ASSERT_TRUE(esperar([&] {
        return a.adaptador()->templates().size() == 1 && a.adaptador()->templates().front().descricao &&
               a.adaptador()->templates().front().usos == 1;
    }));
    EXPECT_EQ(a.adaptador()->estado().templateId, id);
    EXPECT_EQ(a.adaptador()->templates().front().id, *id);
}

// The blocks run in one window, so each file opens over the state the previous one left, as when a
// user swaps files.
TEST(TelaAssistente, PassoArquivoComArquivosDeVerdade) {
    teste::ServidorLocal servidor;
    Assistente a(servidor);
    QTemporaryDir pasta;
    a.escolher("turmas");
    QTest::mouseClick(a.tela()->continuar, Qt::LeftButton);
    ASSERT_EQ(a.adaptador()->estado().passo, PassoAssistente::arquivo);
    auto* p = a.arquivo();
    EXPECT_EQ(a.bloqueio(), "Escolha um arquivo válido");
    // A barra volta ao Destino, mas não pula o Arquivo bloqueado.
    EXPECT_TRUE(a.tela()->passos[0]->isEnabled());
    // The array starts at 0, so passos[2] is the third step, Mapeamento. The direct irPara call
    // that follows checks that the adapter refuses the jump too, not just the disabled button.
    EXPECT_FALSE(a.tela()->passos[2]->isEnabled());
    a.adaptador()->irPara(PassoAssistente::mapeamento);
    EXPECT_EQ(a.adaptador()->estado().passo, PassoAssistente::arquivo);
    EXPECT_TRUE(p->soltar->isVisible());
    EXPECT_TRUE(p->oferta->isVisible());
    EXPECT_TRUE(p->soltar->hasFocus());

    {
        SCOPED_TRACE("largura fixa");
        // Each line has 17 characters: the name padded to 10, then 7 digits. With no separator and
        // equal lengths, the format is expected to be recognised as positional.
        a.abrirArquivo(escrever(pasta, "fixo.txt", "ANA       0012026\nBRUNO     0022027\nCARLA     0032028\n"));
        EXPECT_EQ(p->formato->currentData().toString(), "txt_posicional");
        EXPECT_TRUE(p->layout->isVisible());
        EXPECT_GT(p->modeloLayout->rowCount(), 0);
        // value(0) gives an empty string on an empty list, so a missing preview fails the
        // comparison instead of stopping the process.
        EXPECT_EQ(a.colunasPrevia().value(0), "Campo 1");
        EXPECT_EQ(a.bloqueio(), QString());
        EXPECT_FALSE(p->trocar->isHidden());
        // Para delimitado: o layout fica nas opções, a leitura é delimitada.
        const int i = p->formato->findData("txt_delimitado");
        p->formato->setCurrentIndex(i);
        // As with the class list, activated has to be emitted by hand. The item is found by its
        // data, so the test does not depend on the visible label.
        emit p->formato->activated(i);
        a.esperarAbertura();
        EXPECT_TRUE(a.adaptador()->estado().configOrigem->colunasPosicionais.has_value());
        EXPECT_FALSE(p->layout->isVisible());
        EXPECT_TRUE(p->separador->isVisible());
    }
    {
        SCOPED_TRACE("tabulação");
        a.abrirArquivo(escrever(pasta, "tab.txt", "nome\tcpf\tano\nAna\t1\t2026\nBia\t2\t2027\n"));
        const int i = p->separador->findData("\t");
        p->separador->setCurrentIndex(i);
        emit p->separador->activated(i);
        a.esperarAbertura();
        EXPECT_EQ(a.colunasPrevia(), (QStringList{"nome", "cpf", "ano"}));
        EXPECT_TRUE(p->detalhesArquivo->text().contains("separador \"Tab\"")) << p->detalhesArquivo->text().toStdString();
        // Cabeçalho 0: colunas numeradas e a antiga linha do cabeçalho vira dado.
        p->linhaCabecalho->setValue(0);
        // No signal is emitted by hand here: unlike activated on a combo box, a spin box's
        // valueChanged also fires when setValue changes the value from code.
        a.esperarAbertura();
        EXPECT_EQ(a.colunasPrevia(), (QStringList{"Coluna 1", "Coluna 2", "Coluna 3"}));
        // With the header at 0, the first line of the file, "nome", "cpf", "ano", becomes row 0 of
        // the data.
        EXPECT_EQ(p->modeloPrevia->index(0, 1).data().toString(), "nome");
    }
    {
        SCOPED_TRACE("planilha de três abas");
        // The three sheets share the header "nome" and differ only in their data, so the first
        // cell of the preview tells which sheet was read.
        auto bytes = gerarPlanilha({{"Janeiro", {{std::string("nome")}, {std::string("Ana")}}, {}},
                                    {"Fevereiro", {{std::string("nome")}, {std::string("Bia")}}, {}},
                                    {"Março", {{std::string("nome")}, {std::string("Cris")}}, {}}});
        ASSERT_TRUE(bytes);
        const QString c = pasta.filePath("tres.xlsx");
        ASSERT_TRUE(arquivoSalvarBytes(c.toStdString(), *bytes));
        a.abrirArquivo(c);
        EXPECT_TRUE(p->aba->isVisible());
        EXPECT_EQ(p->aba->count(), 3);
        EXPECT_EQ(p->aba->currentText(), "Janeiro");
        EXPECT_TRUE(p->intervalo->isVisible());
        p->aba->setCurrentIndex(2);
        emit p->aba->activated(2);
        a.esperarAbertura();
        // Index 2 is the third sheet, whose only data row is "Cris".
        EXPECT_EQ(p->modeloPrevia->index(0, 1).data().toString(), "Cris");
    }
    {
        SCOPED_TRACE("JSON sem array");
        // A reading that ends in error still raises the generation, which is why the same helper
        // can wait for it.
        a.abrirArquivo(escrever(pasta, "objeto.json", R"({"dados": {"nome": "Ana"}})"));
        EXPECT_TRUE(p->erro->isVisible());
        EXPECT_EQ(p->erro->texto().toStdString(), kMsgSemArray);
        EXPECT_TRUE(p->caminhoArray->isVisible());
        EXPECT_FALSE(p->codificacao->isVisible());
        EXPECT_EQ(a.bloqueio(), "Escolha um arquivo válido");
        // O caminho digitado reabre depois da pausa, uma vez só.
        const auto antes = a.adaptador()->geracaoOrigem();
        p->caminhoArray->setFocus();
        QTest::keyClicks(p->caminhoArray, "dados");
        // Five keys were typed and nothing has reopened yet: the change waits for a pause in the
        // typing.
        EXPECT_EQ(a.adaptador()->geracaoOrigem(), antes);
        ASSERT_TRUE(esperar([&] { return a.adaptador()->geracaoOrigem() != antes && !a.adaptador()->abrindo(); }));
        // Exactly one more: reopening at each of the five letters would raise the generation
        // further.
        EXPECT_EQ(a.adaptador()->geracaoOrigem(), antes + 1);
    }
    {
        SCOPED_TRACE("nome de arquivo é texto puro");
        // The name contains markup on purpose; it must come out with its tags intact rather than
        // be read as rich text. Linux allows these characters in file names, Windows does not.
        a.abrirArquivo(escrever(pasta, "<b>turma<b>.csv", "nome;ano\nAna;2026\n"));
        EXPECT_EQ(nomeAcessivel(p->nomeArquivo), "<b>turma<b>.csv");
        EXPECT_EQ(a.colunasPrevia(), (QStringList{"nome", "ano"}));
    }
    {
        SCOPED_TRACE("JSON Lines");
        a.abrirArquivo(escrever(pasta, "linhas.jsonl", "{\"nome\": \"Ana\", \"ano\": 2026}\n{\"nome\": \"Bia\", \"ano\": 2027}\n"));
        EXPECT_EQ(p->formato->currentData().toString(), "jsonl");
        EXPECT_EQ(a.colunasPrevia(), (QStringList{"nome", "ano"}));
        EXPECT_FALSE(p->codificacao->isVisible());
        EXPECT_FALSE(p->caminhoArray->isVisible());
    }
    {
        SCOPED_TRACE("aberturas velhas não vencem");
        a.abrirArquivo(escrever(pasta, "dupla.csv", "nome;ano\nAna;2026\nBia;2027\n"));
        int publicadas = 0;
        // Signals sent while an opening is still running are not counted, only those that find it
        // finished. The lambda captures publicadas by reference, so the connection must be undone
        // before the block ends.
        auto conexao = QObject::connect(a.adaptador(), &AdaptadorAssistente::origemMudou, [&] {
            if (!a.adaptador()->abrindo()) ++publicadas;
        });
        ConfigOrigem semCabecalho, comCabecalho;
        semCabecalho.linhaCabecalho = 0;
        comCabecalho.linhaCabecalho = 1;
        a.adaptador()->alterarOpcoes(semCabecalho);
        // Requested with no event loop in between, so the first opening has had no chance to
        // publish its result before the second replaces it.
        a.adaptador()->alterarOpcoes(comCabecalho);
        a.esperarAbertura();
        // Gives a late result of the first opening time to arrive; without this pause a count of 1
        // would prove little.
        QTest::qWait(100);
        QObject::disconnect(conexao);
        EXPECT_EQ(publicadas, 1);
        EXPECT_EQ(a.colunasPrevia(), (QStringList{"nome", "ano"}));
        EXPECT_EQ(a.adaptador()->estado().configOrigem->linhaCabecalho, 1);
    }
    {
        SCOPED_TRACE("arquivo que sumiu");
        const auto antes = a.adaptador()->estado().configOrigem->nome;
        a.dialogos->abrir = pasta.filePath("nao-existe.csv");
        // Calls the step directly because the helper waits for a new generation, while here the
        // sign to wait for is a notice.
        p->escolherArquivo();
        ASSERT_TRUE(esperar([&] {
            for (const auto& t : a.janela->avisos()->textos())
                if (t.contains("nao-existe") || t.startsWith("Arquivo inacessível")) return true;
            return false;
        }));
        EXPECT_EQ(a.adaptador()->estado().configOrigem->nome, antes);  // o estado anterior fica
    }
    {
        SCOPED_TRACE("1.234.567 linhas");
        std::string csv = "n\n";
        // Two bytes for the header "n\n" plus two for each "1\n": 1,234,567 × 2 + 2 = 2,469,136
        // bytes, reserved at once to avoid regrowing the string.
        csv.reserve(1234567 * 2 + 2);
        for (int i = 0; i < 1234567; ++i) csv += "1\n";
        a.abrirArquivo(escrever(pasta, "grande.csv", csv));
        // The header line is not part of the count, and the thousands are grouped with dots.
        EXPECT_TRUE(p->detalhesArquivo->text().contains("1.234.567 linhas de dados")) << p->detalhesArquivo->text().toStdString();
        // The preview stops at its fixed limit however long the file is.
        EXPECT_EQ(p->modeloPrevia->rowCount(), ModeloPrevia::kLinhas);
    }
}

TEST(TelaAssistente, SoComOTeclado) {
    teste::ServidorLocal servidor;
    Assistente a(servidor);
    QTemporaryDir pasta;
    auto* d = a.destino();
    ASSERT_TRUE(d->busca->hasFocus());
    QTest::keyClicks(d->busca, "turmas");
    // Tab até a lista, setas até o destino, Enter escolhe.
    while (!d->destinos->hasFocus()) {
        // If Tab leaves the focus where it was, the ASSERT_NE ends the test instead of letting the
        // loop run forever.
        QWidget* antes = QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), antes);
    }
    const Destino* alvo = acharDestino(catalogoEmbutido(), "turmas");
    // A grade anda para a direita e, no fim da linha, para baixo.
    for (int i = 0; i < 200 && d->modeloDestinos->destino(d->destinos->currentIndex()) != alvo; ++i) {
        // An unchanged index after Right means the end of a row, and only then is Down pressed.
        // The limit of 200 steps ends the search if the target is never reached, and the ASSERT_EQ
        // after the loop reports it.
        const QModelIndex antes = d->destinos->currentIndex();
        QTest::keyClick(d->destinos, Qt::Key_Right);
        if (d->destinos->currentIndex() == antes) QTest::keyClick(d->destinos, Qt::Key_Down);
    }
    ASSERT_EQ(d->modeloDestinos->destino(d->destinos->currentIndex()), alvo);
    QTest::keyClick(d->destinos, Qt::Key_Return);
    ASSERT_EQ(a.adaptador()->estado().destino, alvo);
    // Enter de novo, no campo de busca, continua.
    d->busca->setFocus();
    QTest::keyClick(d->busca, Qt::Key_Return);
    ASSERT_EQ(a.adaptador()->estado().passo, PassoAssistente::arquivo);
    // A área de soltar tem o foco; Enter abre o diálogo.
    a.dialogos->abrir = escrever(pasta, "a.csv", "nome;ano\nAna;2026\n");
    // On failure the message shows the class and accessible name of the widget that has the focus,
    // or "nada" if none has.
    ASSERT_TRUE(a.arquivo()->soltar->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nada") << " " << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : "");
    QTest::keyClick(a.arquivo()->soltar, Qt::Key_Return);
    // This is the first file of the test, so a non-null origin is enough and no generation has to
    // be compared.
    ASSERT_TRUE(esperar([&] { return a.adaptador()->estado().origem != nullptr && !a.adaptador()->abrindo(); }));
    EXPECT_TRUE(a.dialogos->filtroVisto.startsWith("Arquivos de dados (*."));
    // Esc fecha o diálogo do template.
    a.tela()->salvarTemplate->setFocus();
    QTest::keyClick(a.tela()->salvarTemplate, Qt::Key_Space);
    ASSERT_TRUE(a.tela()->dialogoTemplate->aberta());
    // Sent to whichever widget has the focus, as a real key press would be, so the dialog must
    // react to it from any field that starts focused.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(a.tela()->dialogoTemplate->aberta());
    // Cada controle dos passos tem nome acessível; os passos são botões.
    for (QWidget* raiz : {static_cast<QWidget*>(a.tela())}) {
        for (auto* b : raiz->findChildren<QAbstractButton*>()) {
            // Skips what the current step does not show, so the check covers the Arquivo step and
            // the frame around it, not the controls of hidden steps.
            if (!b->isVisibleTo(raiz)) continue;
            SCOPED_TRACE(b->text().toStdString());
            EXPECT_FALSE(nomeAcessivel(b).isEmpty());
        }
        for (auto* w : raiz->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(raiz) || !(qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) ||
                                           qobject_cast<QSpinBox*>(w) || qobject_cast<QAbstractItemView*>(w)))
                continue;
            if (qobject_cast<QHeaderView*>(w)) continue;  // o nome é o da tabela
            // Qt builds spin boxes and editable combo boxes with an inner line edit. The name
            // belongs to the outer widget, which this loop checks on its own.
            if (qobject_cast<QLineEdit*>(w) && qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;
            if (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget())) continue;
            SCOPED_TRACE(w->metaObject()->className());
            EXPECT_FALSE(nomeAcessivel(w).isEmpty());
        }
    }
    EXPECT_EQ(nomeAcessivel(a.tela()->passos[0]), "Passo 1: Destino");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(a.tela()->passos[0])->role(), QAccessible::Button);
}

// Um extrato com título e "1.234,56" lido pela vírgula: o passo Arquivo oferece
// o separador e o cabeçalho certos num clique; um arquivo bem lido não tem dica.
TEST(TelaAssistente, DicaDeLeituraNumClique) {
    teste::ServidorLocal servidor;
    Assistente a(servidor);
    a.escolher("turmas");
    QTest::mouseClick(a.tela()->continuar, Qt::LeftButton);
    auto* p = a.arquivo();
    // An absolute path from the project root given at build time, so the test does not depend on
    // the directory it runs in.
    const QString dados = QString::fromStdString(std::string(DIR_RAIZ) + "/tests/origem/dados/dica/");

    a.abrirArquivo(dados + "extrato-com-titulo.csv");
    ASSERT_FALSE(p->dica->isHidden());
    EXPECT_EQ(p->textoDica->text(), "O separador parece ser ; e o cabeçalho parece estar na linha 3.");
    EXPECT_EQ(p->aceitarDica->accessibleName(), "Ler assim");
    // Read before the click, for the same reason as in abrirArquivo: the reopening must be seen as
    // a change.
    const auto antes = a.adaptador()->geracaoOrigem();
    QTest::mouseClick(p->aceitarDica, Qt::LeftButton);
    ASSERT_TRUE(esperar([&] { return a.adaptador()->geracaoOrigem() != antes && !a.adaptador()->abrindo(); }));
    EXPECT_TRUE(p->dica->isHidden());
    // One click applies both suggestions, the separator and the header line, with a single
    // reopening to wait for.
    EXPECT_EQ(a.adaptador()->estado().configOrigem->delimitador, std::optional<std::string>(";"));
    EXPECT_EQ(a.adaptador()->estado().configOrigem->linhaCabecalho, std::optional<std::int64_t>(3));
    EXPECT_EQ(a.colunasPrevia(), (QStringList{"Aluno", "CPF", "Valor", "Data"}));

    a.abrirArquivo(dados + "certo-titulo-e-decimais.csv");
    // This file also has a title and decimal values, as its name says, yet it is read correctly
    // from the start and so no hint may appear.
    EXPECT_TRUE(p->dica->isHidden());
}
