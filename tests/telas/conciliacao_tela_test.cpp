// A seção Conciliação na janela, de ponta a ponta contra o servidor local: o
// espaço criado pelo diálogo, as cargas de turmas e de formandos preparadas
// pelo assistente ligado ao espaço, o vínculo pelo formulário, a checagem com
// as linhas que bloqueiam, a correção de um CPF no editor, a importação final
// e, no servidor, cada formando com o id gerado da sua turma; depois o espaço
// concluído só para leitura. E os casos do painel montados direto no banco:
// payload que não é JSON, uma carga só, cargas sem nada pendente.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <map>

#include "apoio/registros_servidor.hpp"
#include "apoio_telas.hpp"
#include "armazenamento/conciliacoes.hpp"
#include "armazenamento/jobs.hpp"
#include "catalogo/consulta.hpp"
#include "conciliacao/nova_carga.hpp"
#include "importacao/preparo_importacao.hpp"
#include "telas/adaptador_assistente.hpp"
#include "telas/adaptador_conciliacao.hpp"
#include "telas/adaptador_execucao.hpp"
#include "telas/assistente/passo_arquivo.hpp"
#include "telas/assistente/passo_execucao.hpp"
#include "telas/assistente/passo_simulacao.hpp"
#include "telas/assistente/tela_assistente.hpp"
#include "telas/conciliacao/dialogo_confirmacao.hpp"
#include "telas/conciliacao/dialogo_nova_conciliacao.hpp"
#include "telas/conciliacao/dialogo_registro.hpp"
#include "telas/conciliacao/formulario_vinculo.hpp"
#include "telas/conciliacao/modelos_conciliacao.hpp"
#include "telas/conciliacao/painel_area.hpp"
#include "telas/conciliacao/painel_cargas.hpp"
#include "telas/conciliacao/painel_registros.hpp"
#include "telas/conciliacao/painel_vinculos.hpp"
#include "telas/conciliacao/tela_conciliacao.hpp"
#include "telas/quadro.hpp"

using teste::esperar;

namespace {

// Stands in for the file dialogs so a test can choose a file with no window waiting for a person.
// The open call ignores its title and filter and returns whatever path the test last stored in
// abrir, so that field has to be set before the step asks for a file.
class DialogosDoTeste : public DialogosArquivo {
  public:
    QString abrir;
    QString abrirArquivo(QWidget*, const QString&, const QString&) override { return abrir; }
    QString salvarArquivo(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
};

// Asks Qt's accessibility layer rather than reading the accessibleName property, so the answer is
// what a screen reader would get, including a name Qt takes from the button text. An object
// without an interface gives an empty string, which makes the callers' comparisons fail instead of
// crashing.
QString nomeAcessivel(QObject* o) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
    return a ? a->text(QAccessible::Name) : QString();
}

// Drives the real main window for one test: the constructor opens it, logs in and swaps the file
// dialogs, and the helpers then act through the widgets. Each test declares the ServidorLocal
// before this object, so the server outlives the window that talks to it.
struct Janela {
    std::unique_ptr<JanelaPrincipal> janela;
    // Not owned here: the assistant receives the unique_ptr, and this pointer is kept just to set
    // the path that the next open dialog returns.
    DialogosDoTeste* dialogos = nullptr;
    QTemporaryDir pasta;

    // Uses EXPECT because the ASSERT macros return from the function, which a constructor does not
    // allow. A failed login is therefore recorded but does not stop the test at this point.
    explicit Janela(teste::ServidorLocal& s) {
        teste::temaDeTeste();
        janela = std::make_unique<JanelaPrincipal>(
            teste::servicos(s, std::make_shared<CofreEmMemoria>()));
        janela->resize(1280, 900);
        janela->show();
        janela->iniciar();
        EXPECT_TRUE(esperar([&] { return !janela->naAbertura(); }));
        EXPECT_TRUE(teste::entrarPelaSenha(*janela));
        auto d = std::make_unique<DialogosDoTeste>();
        // The raw pointer has to be taken before the move, since d is null afterwards.
        dialogos = d.get();
        assistente()->definirDialogos(std::move(d));
    }
    Quadro* quadro() const { return janela->quadro(); }
    AdaptadorAssistente* assistente() const { return quadro()->adaptadorAssistente; }
    TelaConciliacao* tela() const { return quadro()->conciliacao; }
    PainelArea* painel() const { return tela()->painel; }
    // Dereferences the state directly, so it may be used only once the panel has read a space.
    // Call esperarPainel first, or test painel()->estado() in the same condition, as the waits on
    // a reload do.
    const EstadoArea& estado() const { return *painel()->estado(); }
    std::int64_t tenant() const { return quadro()->adaptadorConciliacao->tenantId(); }
    bool avisou(const QString& texto) const { return janela->avisos()->textos().contains(texto); }
    // Espera o painel terminar o que pediu (e ter um espaço lido).
    void esperarPainel() {
        // The screen loads its list and the panel loads the space separately, so both must be idle
        // and a state must exist. A timeout makes ASSERT return from this helper alone; the
        // calling test goes on unless it wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(esperar([&] {
            return !tela()->carregando() && !painel()->carregando() && painel()->estado();
        }));
    }
    void abrirSecao(std::optional<std::int64_t> area = std::nullopt) {
        // Going through another section first makes the next call a real entry into Conciliação
        // even if it was already showing. The tests write their spaces straight to the database
        // before this, and the section has to read them.
        quadro()->irPara("inicio");
        quadro()->irPara("conciliacao");
        if (area) tela()->abrir(area);
        esperarPainel();
    }

    // Clica como o usuário: o botão precisa estar à vista e habilitado.
    static void clicar(QAbstractButton* b) {
        // A simulated click on a hidden or disabled button would do nothing, and the test would
        // fail later in some unrelated wait. Checking here stops at the cause and prints the
        // button's text.
        ASSERT_TRUE(b->isVisible()) << b->text().toStdString();
        ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    void clicarContinuar() {
        auto* c = quadro()->assistente->continuar;
        // When the step does not let the user go on, the failure message carries the assistant's
        // own reason for blocking.
        ASSERT_TRUE(c->isEnabled()) << assistente()->estado().mensagemBloqueio().value_or("");
        // An ASSERT that fails inside clicar returns only from clicar. This macro passes the stop
        // on to the caller, which is why the chains of steps below wrap their helpers in it.
        ASSERT_NO_FATAL_FAILURE(clicar(c));
    }
    // O botão da barra lateral da seção com o nome dado.
    QPushButton* botaoSecao(const QString& nome) const {
        // Matches both the "tipo" property and the accessible name, because other buttons of the
        // window may carry the same words. Without a match it returns nullptr, which the caller
        // has to check.
        for (auto* b : quadro()->findChildren<QPushButton*>())
            if (b->property("tipo") == "secao" && b->accessibleName() == nome) return b;
        return nullptr;
    }

    // A carga pelo caminho da janela, depois de "Adicionar carga": destino,
    // arquivo, os passos até a Simulação (rodada pelo botão do passo) e
    // "Adicionar à conciliação" no passo Execução, que prepara o job e o põe
    // como a próxima carga sem enviar nada ao servidor.
    void adicionarCarga(const char* destino, const char* arquivo, const std::string& conteudo,
                        std::int64_t linhasValidas) {
        // The caller must already have clicked "Adicionar carga" in the panel: that click opens
        // this section and ties the assistant to the space. Without the tie the last step would be
        // an ordinary import to the server.
        ASSERT_EQ(quadro()->secao(), "importar");
        ASSERT_TRUE(assistente()->estado().conciliacaoId.has_value());
        const std::string area = *assistente()->estado().conciliacaoNome;
        assistente()->escolherDestino(acharDestino(catalogoEmbutido(), destino));
        ASSERT_NO_FATAL_FAILURE(clicarContinuar());
        ASSERT_EQ(assistente()->estado().passo, PassoAssistente::arquivo);
        const QString c = pasta.filePath(QString::fromLatin1(arquivo));
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the assistant opens the file. Binary mode keeps the line endings exactly as the
        // test wrote them.
        std::ofstream(c.toStdString(), std::ios::binary) << conteudo;
        dialogos->abrir = c;
        // The generation is read before the file is chosen, and the wait asks for a different
        // value. Waiting just for "not opening" could succeed at once, before the opening had
        // started, and the next step would run on the previous source.
        const auto antes = assistente()->geracaoOrigem();
        quadro()->assistente->arquivo->escolherArquivo();
        ASSERT_TRUE(esperar(
            [&] { return assistente()->geracaoOrigem() != antes && !assistente()->abrindo(); }));
        ASSERT_NO_FATAL_FAILURE(clicarContinuar());
        ASSERT_EQ(assistente()->estado().passo, PassoAssistente::mapeamento);
        // The mapping is proposed in the background. Going on before it arrives would leave the
        // step with no columns mapped, so the wait asks for the proposal to end and for a result
        // that is not empty.
        ASSERT_TRUE(esperar([&] {
            return !assistente()->propondo() && !assistente()->estado().mapeamentos.empty();
        }));
        // Walks through whatever steps lie between the mapping and the simulation, without fixing
        // their number. If one of them blocks, clicarContinuar fails and the macro leaves the loop
        // with the reason.
        while (assistente()->estado().passo != PassoAssistente::simulacao)
            ASSERT_NO_FATAL_FAILURE(clicarContinuar());

        auto* simulacao = quadro()->assistente->simulacao;
        ASSERT_TRUE(esperar([&] { return simulacao->simular->isVisible(); }));
        ASSERT_NO_FATAL_FAILURE(clicar(simulacao->simular));
        ASSERT_TRUE(esperar([&] {
            return !assistente()->simulando() && assistente()->estado().simulacao.has_value();
        }));
        // Counts the lines the simulation accepts, not the lines of the file. The formandos file
        // has three lines and expects 2 here, because one CPF is invalid, and the load can still
        // be added to the space with that line in error.
        ASSERT_EQ(assistente()->estado().simulacao->linhasValidas, linhasValidas);
        ASSERT_NO_FATAL_FAILURE(clicarContinuar());
        ASSERT_EQ(assistente()->estado().passo, PassoAssistente::execucao);

        auto* execucao = quadro()->assistente->execucao;
        EXPECT_EQ(execucao->titulo->text(), "Preparar carga para conciliação");
        EXPECT_EQ(execucao->iniciar->text(), "Adicionar à conciliação");
        EXPECT_EQ(nomeAcessivel(execucao->iniciar), "Adicionar à conciliação");
        // Taken before the click so that the check at the end proves exactly one new load in the
        // database, whatever the space already held.
        const auto jobsAntes = cargasNoBanco();
        ASSERT_NO_FATAL_FAILURE(clicar(execucao->iniciar));
        ASSERT_TRUE(esperar([&] { return execucao->fase() == FaseExecucao::adicionada; }));
        const QString nome = QString::fromStdString(area);
        EXPECT_TRUE(avisou(QStringLiteral("Carga adicionada à conciliação “%1”").arg(nome)));
        EXPECT_EQ(execucao->titulo->text(), "Carga temporária adicionada");
        EXPECT_TRUE(execucao->adicionada->isVisible());
        // The name is escaped because the label shows rich text: a name containing markup has to
        // appear as typed, inside the bold tags that belong to the message.
        EXPECT_EQ(execucao->textoAdicionada->text(),
                  QStringLiteral("Os registros estão salvos localmente em <b>%1</b>. Nenhum dado foi "
                                 "enviado ao servidor. Abra a seção Conciliação para conferir, "
                                 "criar vínculos ou importar.")
                      .arg(nome.toHtmlEscaped()));
        EXPECT_FALSE(execucao->iniciar->isVisible());
        EXPECT_TRUE(execucao->novaImportacao->isVisible());
        EXPECT_EQ(cargasNoBanco(), jobsAntes + 1);
    }
    // Counts in the database, not on the screen, so it confirms that the load was really saved. A
    // failed query gives -1; if both readings fail, the comparison is -1 against 0 and the test
    // still fails. The assistant must still be tied to a space, since the id is dereferenced.
    std::int64_t cargasNoBanco() const {
        auto r = abrirBanco().consultarSql(
            "SELECT COUNT(*) AS n FROM conciliacao_cargas WHERE conciliacao_id = ?",
            {*assistente()->estado().conciliacaoId});
        return r && !r->empty() ? (*r)[0].value("n", std::int64_t{0}) : -1;
    }
    // De volta à seção pelo botão da barra lateral.
    void voltarParaConciliacao() {
        // Uses the sidebar button, unlike abrirSecao, so the return is checked along the way a
        // user takes. The section comes back with the space it had open, which the tests confirm
        // by comparing the id.
        QPushButton* b = botaoSecao("Conciliação");
        ASSERT_NE(b, nullptr);
        ASSERT_NO_FATAL_FAILURE(clicar(b));
        ASSERT_EQ(quadro()->secao(), "conciliacao");
        esperarPainel();
    }

    void escolherNoCombo(QComboBox* c, const QString& texto) {
        // findText looks for the exact text and gives -1 when it is absent. Setting -1 would
        // silently clear the choice, so the index is checked first and the missing text is
        // printed.
        const int i = c->findText(texto);
        ASSERT_GE(i, 0) << texto.toStdString();
        c->setCurrentIndex(i);
    }
    // Confirma a pergunta aberta, conferindo o texto.
    void confirmar(const QString& texto) {
        // The dialog pointer can be null when no question has been asked yet, so it is checked
        // before aberta(). A different text is reported but the answer is still given, which lets
        // the rest of the test run.
        auto* d = painel()->confirmacao;
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(d->aberta());
        EXPECT_EQ(d->texto->text(), texto);
        d->confirmar->click();
    }
};

// Um job "pronto" do tenant com as linhas dadas (status, payload cru), como carga do espaço.
std::int64_t cargaNoBanco(std::int64_t area, std::int64_t tenant, const std::string& destino,
                          const std::vector<std::pair<std::string, std::string>>& linhas) {
    // Writes the load straight to the database the window reads, with no file, assistant or
    // server. This allows states the normal path would not easily produce, such as a payload that
    // is not JSON or lines marked as already imported.
    Banco& banco = abrirBanco();
    // A destination missing from the catalogue is accepted: the pointer is null and the key itself
    // becomes the display name. The test with "tabela_que_saiu" depends on this.
    const Destino* d = acharDestino(catalogoEmbutido(), destino);
    Json job{{"destino", destino},
             {"destino_nome", d ? d->nome : destino},
             {"tenant_id", tenant},
             {"modo", "criar"},
             {"status", "pronto"},
             {"total_linhas", linhas.size()},
             {"arquivo_nome", destino + ".csv"},
             {"config_json", "{}"}};
    const std::int64_t jobId = *criarJob(banco, job);
    std::int64_t n = 2;
    // Lines with status "ok" receive the record id "1", as if the server had already created them;
    // lines in another state keep a null id. The undo test uses that same 1 as the turma id in its
    // formandos.
    for (const auto& [status, payload] : linhas)
        EXPECT_TRUE(banco.executarSql(
            "INSERT INTO job_linhas (job_id, linha, payload_json, status, registro_id) "
            "VALUES (?, ?, ?, ?, ?)",
            {jobId, n++, payload, status,
             status == "ok" ? std::optional<std::string>("1") : std::nullopt}));
    // Loads are listed in the order they are attached here, so the tests can take cargas[0] as the
    // first one created and cargas[1] as the second.
    EXPECT_TRUE(adicionarCarga(banco, area, jobId));
    return jobId;
}

}  // namespace

// Follows two files to the end: turmas T1 and T2, then three formandos who refer to them as T1, T2
// and t1. One bad CPF blocks the space until it is corrected, and the five records then go to the
// server with real turma ids in place of the codes.
TEST(ConciliacaoTela, DoEspacoNovoAteOsFormandosComAsTurmasNoServidor) {
    teste::ServidorLocal servidor;
    Janela j(servidor);
    j.quadro()->irPara("conciliacao");
    ASSERT_TRUE(esperar([&] { return !j.tela()->carregando(); }));
    // Nada criado ainda (o banco deste processo pode ter espaços de outros testes: outro tenant
    // não).
    if (j.tela()->modelo->rowCount() == 0) {
        EXPECT_TRUE(j.tela()->listaVazia->isVisible());
        EXPECT_EQ(j.tela()->listaVazia->text(), "Crie uma conciliação para começar.");
        EXPECT_EQ(j.tela()->principal->currentWidget(), j.tela()->semSelecao);
        EXPECT_EQ(j.tela()->semSelecao->text(), "Selecione ou crie uma área de conciliação.");
    }

    // "Nova conciliação": "Criar área" só com nome; o foco começa no nome.
    j.tela()->nova->click();
    auto* nova = j.tela()->dialogoNova;
    ASSERT_TRUE(nova && nova->aberta());
    EXPECT_EQ(QApplication::focusWidget(), nova->nome);
    EXPECT_EQ(nova->nome->placeholderText(), "Ex.: Migração da turma 2026");
    EXPECT_FALSE(nova->criar->isEnabled());
    // A name made only of spaces counts as no name. The next one has spaces around it, and the
    // panel must later show "Formatura 2027" without them.
    nova->nome->setText("   ");
    EXPECT_FALSE(nova->criar->isEnabled());
    nova->nome->setText("  Formatura 2027 ");
    nova->descricao->setText(" Turmas e formandos ");
    ASSERT_TRUE(nova->criar->isEnabled());
    nova->criar->click();
    ASSERT_TRUE(esperar([&] { return j.avisou("Área de conciliação criada"); }));
    j.esperarPainel();
    EXPECT_FALSE(nova->aberta());
    const std::int64_t area = j.estado().area.id;
    EXPECT_EQ(j.painel()->nome->text(), "Formatura 2027");
    EXPECT_EQ(j.painel()->descricao->text(), "Turmas e formandos");
    EXPECT_EQ(j.painel()->status->text(), "Rascunho");
    // Goes from the selected row back to the model, to confirm that the list has selected the new
    // space and not just that the panel shows it.
    EXPECT_EQ(j.tela()->modelo->area(j.tela()->lista->currentIndex().row())->id, area);
    EXPECT_TRUE(j.painel()->cargas->vazio->isVisible());
    EXPECT_FALSE(j.painel()->vinculos->novo->isEnabled());
    EXPECT_FALSE(j.painel()->importarTudo->isEnabled());
    for (QPushButton* b :
         {j.painel()->botaoConferir, j.painel()->adicionarCarga, j.painel()->importarTudo})
        EXPECT_EQ(nomeAcessivel(b), b->text());
    EXPECT_EQ(nomeAcessivel(j.painel()->excluir), "Excluir conciliação");

    // Turmas: "Adicionar carga" abre o assistente ligado ao espaço.
    j.painel()->adicionarCarga->click();
    EXPECT_EQ(j.assistente()->estado().conciliacaoId, area);
    EXPECT_EQ(j.assistente()->estado().conciliacaoNome, "Formatura 2027");
    ASSERT_NO_FATAL_FAILURE(j.adicionarCarga("turmas", "turmas.csv",
                                             "codigo;nome_turma;curso;instituicao;ano_formatura\n"
                                             "T1;Medicina 2027;Medicina;UFX;2027\n"
                                             "T2;Direito 2027;Direito;UFX;2027\n",
                                             2));
    // A seção já tem a carga nova, sem ninguém pedir para reler: o painel que
    // ficou para trás com o espaço vazio é relido assim que a carga entra.
    EXPECT_EQ(j.quadro()->secao(), "importar");
    EXPECT_TRUE(esperar([&] {
        return !j.tela()->carregando() && !j.painel()->carregando() && j.painel()->estado() &&
               j.estado().cargas.size() == 1;
    }));
    // The assistant's section is showing at this point, so isVisible would be false for anything
    // in this panel and prove nothing. isVisibleTo asks whether the label would show if the panel
    // did.
    EXPECT_FALSE(j.painel()->cargas->vazio->isVisibleTo(j.painel()));
    ASSERT_NO_FATAL_FAILURE(j.voltarParaConciliacao());
    EXPECT_EQ(j.estado().area.id, area);
    ASSERT_EQ(j.estado().cargas.size(), 1u);
    // Uma carga só: nada a vincular.
    EXPECT_FALSE(j.painel()->vinculos->novo->isEnabled());
    EXPECT_EQ(j.painel()->cargas->modelo->index(0, ModeloCargas::destino).data().toString(),
              "Turmas");
    EXPECT_EQ(j.painel()->cargas->modelo->index(0, ModeloCargas::situacao).data().toString(),
              "Preparada");

    // Formandos: um CPF inválido; a turma de cada um é o código da turma nova
    // do arquivo (nenhuma turma escolhida no assistente: ela ainda não existe).
    j.painel()->adicionarCarga->click();
    // The simulation accepts 2 of the 3 lines: 111.444.777-00 has wrong check digits. The last
    // line writes the turma code in lower case on purpose, to show further on that t1 still finds
    // T1.
    ASSERT_NO_FATAL_FAILURE(j.adicionarCarga("formandos", "formandos.csv",
                                             "cpf;nome_completo;email_pessoal;codigo_turma\n"
                                             "529.982.247-25;Ana Souza;ana@x.com;T1\n"
                                             "111.444.777-00;Bia Lima;bia@x.com;T2\n"
                                             "390.533.447-05;Caio Reis;caio@x.com;t1\n",
                                             2));
    EXPECT_TRUE(esperar([&] {
        return !j.tela()->carregando() && !j.painel()->carregando() && j.painel()->estado() &&
               j.estado().cargas.size() == 2;
    }));
    // "Nova importação" depois da carga: o assistente volta ao começo e sai do espaço.
    ASSERT_NO_FATAL_FAILURE(Janela::clicar(j.quadro()->assistente->execucao->novaImportacao));
    EXPECT_EQ(j.assistente()->estado().passo, PassoAssistente::destino);
    EXPECT_FALSE(j.assistente()->estado().conciliacaoId.has_value());
    EXPECT_EQ(j.quadro()->assistente->execucao->titulo->text(), "Executar importação");
    EXPECT_EQ(j.quadro()->assistente->execucao->iniciar->text(), "Iniciar importação");
    ASSERT_NO_FATAL_FAILURE(j.voltarParaConciliacao());
    EXPECT_EQ(j.estado().area.id, area);
    ASSERT_EQ(j.estado().cargas.size(), 2u);
    const std::int64_t formandos = j.estado().cargas[1].carga.jobId;
    EXPECT_TRUE(j.painel()->vinculos->novo->isEnabled());
    // Sem o vínculo, a turma de cada formando ainda não tem de onde vir.
    EXPECT_EQ(j.painel()->bloqueio->text(),
              "A importação está bloqueada: corrija 1 registro(s), 3 vínculo(s) e 0 duplicidade(s) "
              "entre cargas.");
    // Row 0 is the heading of the load and the lines that block it follow, so row 1 is the first
    // one with a reason to read.
    ASSERT_GE(j.painel()->modeloBloqueios->rowCount(), 2);
    EXPECT_TRUE(j.painel()->modeloBloqueios->item(1)->texto.contains("nenhum vínculo o preenche"))
        << j.painel()->modeloBloqueios->item(1)->texto.toStdString();

    // O vínculo pelo formulário: faltando algo, o aviso; completo, salvo e conferido.
    j.painel()->vinculos->novo->click();
    auto* f = j.painel()->vinculos->formulario;
    ASSERT_TRUE(f->isVisible());
    for (QComboBox* c :
         {f->dependente, f->campoOrigem, f->referencia, f->campoReferencia, f->campoDestino})
        EXPECT_EQ(c->currentText(), "Selecione…");
    EXPECT_TRUE(f->obrigatorio->isChecked());
    f->nome->setText("Turma do formando");
    // With just the name filled in, saving must give the notice and leave the form open, because
    // the same form is completed right below.
    f->salvar->click();
    EXPECT_TRUE(j.avisou("Preencha todos os campos do vínculo"));
    j.escolherNoCombo(f->dependente, "Formandos");
    EXPECT_EQ(f->referencia->findText("Formandos"), -1);  // a referência é outra carga
    // The source and the destination are the same column here: codigo_turma_id holds the code from
    // the file until the import, and the link then replaces it with the id generated for the turma
    // that has that codigo.
    j.escolherNoCombo(f->campoOrigem, "codigo_turma_id");
    j.escolherNoCombo(f->referencia, "Turmas");
    j.escolherNoCombo(f->campoReferencia, "codigo");
    j.escolherNoCombo(f->campoDestino, "codigo_turma_id");
    f->salvar->click();
    ASSERT_TRUE(esperar([&] { return j.avisou("Vínculo adicionado e conferido"); }));
    j.esperarPainel();
    EXPECT_FALSE(f->isVisible());
    ASSERT_EQ(j.estado().vinculos.size(), 1u);
    EXPECT_EQ(j.painel()->vinculos->modelo->index(0, ModeloVinculosArea::vinculo).data().toString(),
              "Turma do formando\ncodigo_turma_id → codigo_turma_id");
    EXPECT_EQ(j.painel()->vinculos->modelo->index(0, ModeloVinculosArea::referencia).data().toString(),
              "Turmas · codigo");
    // Three matches mean that t1 was paired with T1, so the comparison of the values does not
    // depend on upper or lower case.
    EXPECT_EQ(j.painel()->vinculos->modelo->index(0, ModeloVinculosArea::resultado).data().toString(),
              "3 conciliados");

    // O CPF inválido bloqueia; a linha aparece com o motivo e abre no editor com um clique.
    ASSERT_FALSE(j.estado().analise.pronta);
    EXPECT_EQ(j.painel()->bloqueio->text(),
              "A importação está bloqueada: corrija 1 registro(s), 0 vínculo(s) e 0 duplicidade(s) "
              "entre cargas.");
    EXPECT_TRUE(j.painel()->caixaBloqueio->isVisible());
    EXPECT_FALSE(j.painel()->caixaCompleta->isVisible());
    EXPECT_FALSE(j.painel()->importarTudo->isEnabled());
    EXPECT_EQ(j.painel()->metricaErros->text(), "1");
    auto* bloqueios = j.painel()->modeloBloqueios;
    ASSERT_EQ(bloqueios->rowCount(), 2);
    EXPECT_EQ(bloqueios->item(0)->texto, "Formandos · 1 linha(s) bloqueiam a importação");
    ASSERT_EQ(bloqueios->item(1)->linha, 3);
    EXPECT_TRUE(bloqueios->item(1)->texto.startsWith("Linha 3: "))
        << bloqueios->item(1)->texto.toStdString();
    EXPECT_TRUE(bloqueios->item(1)->texto.contains("CPF"))
        << bloqueios->item(1)->texto.toStdString();
    auto* lista = j.painel()->linhasBloqueadas;
    // Item views receive the mouse on their viewport, not on the widget itself, and visualRect
    // gives positions in the viewport's coordinates. The click thus lands in the middle of the
    // row, as a user's would.
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {},
                      lista->visualRect(bloqueios->index(1)).center());
    ASSERT_TRUE(esperar([&] { return j.painel()->editor && j.painel()->editor->aberta(); }));
    auto* editor = j.painel()->editor;
    EXPECT_EQ(editor->titulo->text(), "Editar registro · linha 3");
    EXPECT_EQ(j.painel()->cargaEmRevisao(), formandos);
    ASSERT_TRUE(esperar([&] { return j.painel()->registros->isVisible(); }));
    EXPECT_EQ(j.painel()->registros->titulo->text(), "Registros · Formandos");
    // Erros primeiro.
    EXPECT_EQ(j.painel()->registros->modelo->linhaEm(0)->linha, 3);
    EXPECT_EQ(j.painel()->registros->modelo->index(0, ModeloRevisao::situacao).data().toString(),
              "Erro");

    // Outro CPF inválido: o diálogo fica aberto com a mensagem; editar limpa a caixa.
    QString texto = editor->texto->toPlainText();
    // The stored payload may hold the CPF with punctuation or as plain digits. Both forms are
    // accepted here, and each replacement below handles both; the one that finds nothing leaves
    // the text alone.
    ASSERT_TRUE(texto.contains("111.444.777-00") || texto.contains("11144477700"))
        << texto.toStdString();
    EXPECT_TRUE(texto.contains("\"T2\""))
        << texto.toStdString();  // o código da turma espera o id pelo vínculo
    texto.replace("111.444.777-00", "123.456.789-00").replace("11144477700", "12345678900");
    editor->texto->setPlainText(texto);
    editor->salvar->click();
    ASSERT_TRUE(esperar([&] { return editor->caixaErro->isVisible(); }));
    EXPECT_TRUE(editor->aberta());
    EXPECT_TRUE(editor->erro->text().contains("CPF")) << editor->erro->text().toStdString();
    // 35 are the right check digits for 111.444.777. The weights 10 to 2 give 162, whose remainder
    // by 11 is 8, so the first digit is 11 - 8 = 3; with it the second sum is 204, remainder 6,
    // and the digit is 5.
    texto.replace("123.456.789-00", "111.444.777-35").replace("12345678900", "111.444.777-35");
    editor->texto->setPlainText(texto);
    EXPECT_FALSE(editor->caixaErro->isVisible());
    editor->salvar->click();
    ASSERT_TRUE(esperar([&] { return j.avisou("Registro temporário corrigido"); }));
    EXPECT_FALSE(editor->aberta());
    j.esperarPainel();
    // The notice confirms the save, but the space is checked again after it. The test waits for
    // the new analysis, or it could still read the old one, blocked.
    ASSERT_TRUE(esperar([&] { return !j.painel()->carregando() && j.estado().analise.pronta; }));
    // The row is looked up by line number because the corrected line is no longer an error and may
    // have moved from the top of the table.
    const int i = j.painel()->registros->modelo->indiceDaLinha(3);
    ASSERT_GE(i, 0);
    EXPECT_EQ(j.painel()->registros->modelo->index(i, ModeloRevisao::situacao).data().toString(),
              "Pronto");
    EXPECT_EQ(j.painel()->status->text(), "Pronta");
    EXPECT_TRUE(j.painel()->caixaCompleta->isVisible());
    EXPECT_EQ(j.painel()->completa->text(),
              "Conciliação completa. Todas as cargas podem ser importadas com segurança.");
    EXPECT_FALSE(j.painel()->caixaBloqueio->isVisible());

    // "Importar tudo": 2 turmas e 3 formandos pendentes.
    ASSERT_TRUE(j.painel()->importarTudo->isEnabled());
    j.painel()->importarTudo->click();
    // Enquanto importa: "Importando…", o quadro da carga e nada que mude o espaço.
    struct NoInicio {
        bool visto = false, quadro = false, mudanca = false;
        QString rotulo;
    } inicio;
    auto conexao = QObject::connect(
        j.quadro()->adaptadorConciliacao, &AdaptadorConciliacao::importacaoMudou, [&] {
            // Only the first signal sent while importing is kept; later ones would overwrite it
            // with the state near the end. mudanca becomes true if even one of the controls that
            // change the space was still enabled.
            if (!j.quadro()->adaptadorConciliacao->importando() || inicio.visto) return;
            auto* pa = j.painel();
            inicio = {true, pa->caixaProgresso->isVisibleTo(pa),
                      pa->botaoConferir->isEnabled() || pa->adicionarCarga->isEnabled() ||
                          pa->importarTudo->isEnabled() || pa->vinculos->novo->isEnabled() ||
                          pa->registros->modelo->editavel(0),
                      pa->importarTudo->text()};
        });
    // The 5 in the question is the sum of the pending lines: 2 turmas and 3 formandos, with Bia's
    // corrected line now included.
    j.confirmar("Importar definitivamente 5 registros de 2 carga(s)?");
    ASSERT_TRUE(
        esperar([&] { return j.avisou("Todas as cargas foram importadas com sucesso"); }, 60000));
    ASSERT_TRUE(esperar(
        [&] { return !j.painel()->carregando() && j.estado().area.status == "concluida"; }));
    EXPECT_EQ(j.painel()->status->text(), "Concluída");
    EXPECT_EQ(j.painel()->importarTudo->text(), "Importar tudo");
    // The lambda holds references to locals that are destroyed before the window, which was
    // declared earlier. Disconnecting here keeps a later signal from writing to a variable that no
    // longer exists.
    QObject::disconnect(conexao);
    EXPECT_TRUE(inicio.visto);
    EXPECT_TRUE(inicio.quadro);
    EXPECT_FALSE(inicio.mudanca);
    EXPECT_EQ(inicio.rotulo, "Importando…");
    // O último passo: a carga de formandos, concluída.
    EXPECT_EQ(j.painel()->progressoDestino->text(), "Formandos");
    EXPECT_EQ(j.painel()->progressoEtapa->text(), "carga concluída");
    EXPECT_FALSE(j.painel()->caixaProgresso->isVisible());

    // The result is read from the server, not from the window. The first map goes from turma code
    // to generated id and the second from name to codigo_turma_id, so comparing them shows that
    // each code became the right id.
    std::map<std::string, std::int64_t> idTurma;
    for (const auto& [id, d] : teste::registrosNoServidor(servidor, "turmas"))
        idTurma[d["codigo"]] = id;
    ASSERT_EQ(idTurma.size(), 2u);
    std::map<std::string, Json> turmaDe;
    for (const auto& [id, d] : teste::registrosNoServidor(servidor, "formandos"))
        turmaDe[d["nome_completo"].get<std::string>()] = d["codigo_turma_id"];
    ASSERT_EQ(turmaDe.size(), 3u);
    EXPECT_EQ(turmaDe["Ana Souza"], idTurma.at("T1"));
    EXPECT_EQ(turmaDe["Bia Lima"], idTurma.at("T2"));
    // The file said t1 for Caio, and the record must still point to the turma created from T1.
    EXPECT_EQ(turmaDe["Caio Reis"], idTurma.at("T1"));

    // Concluída: só leitura em todo controle.
    auto* p = j.painel();
    EXPECT_TRUE(p->botaoConferir->isEnabled());
    EXPECT_FALSE(p->adicionarCarga->isEnabled());
    EXPECT_FALSE(p->importarTudo->isEnabled());
    EXPECT_FALSE(p->vinculos->novo->isEnabled());
    // The actions of these tables are cells, not buttons, so the enabled flag of the item is what
    // decides whether they can be used. Reviewing stays available in a finished space, while
    // removing and undoing do not.
    EXPECT_FALSE(p->cargas->modelo->index(0, ModeloCargas::retirar).flags() & Qt::ItemIsEnabled);
    EXPECT_FALSE(p->cargas->modelo->index(0, ModeloCargas::desfazer).flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(p->cargas->modelo->index(0, ModeloCargas::revisar).flags() & Qt::ItemIsEnabled);
    EXPECT_FALSE(p->vinculos->modelo->index(0, ModeloVinculosArea::excluir).flags() &
                 Qt::ItemIsEnabled);
    ASSERT_TRUE(p->registros->isVisible());
    for (int r = 0; r < p->registros->modelo->rowCount(); ++r)
        EXPECT_FALSE(p->registros->modelo->index(r, ModeloRevisao::editar).flags() &
                     Qt::ItemIsEnabled)
            << r;
    // Nem pelo teclado: Enter na linha não abre o editor.
    p->registros->tabela->setFocus();
    p->registros->tabela->setCurrentIndex(p->registros->modelo->index(0, ModeloRevisao::linha));
    QTest::keyClick(p->registros->tabela, Qt::Key_Return);
    EXPECT_FALSE(editor->aberta());
    // Calls the action directly, without the disabled cell. The panel itself has to refuse in a
    // finished space, so no question may open; the dialog object already exists from the import,
    // hence the check of aberta().
    p->pedirRetirada(formandos);
    EXPECT_FALSE(p->confirmacao && p->confirmacao->aberta());
}

TEST(ConciliacaoTela, PayloadQueNaoEJsonEUmaCargaSo) {
    teste::ServidorLocal servidor;
    Janela j(servidor);
    auto area = criarConciliacao(abrirBanco(), {.nome = "Migração", .tenantId = j.tenant()});
    ASSERT_TRUE(area);
    const auto job =
        cargaNoBanco(*area, j.tenant(), "turmas",
                     {{"pendente", R"({"codigo":"T9","nome_turma":"Artes 2027","curso":"Artes",)"
                                   R"("instituicao":"UFX","ano_formatura":2027})"},
                      {"pendente", "{oops"},
                      {"pendente", R"({"codigo":"<b>T7</b>"})"}});
    j.abrirSecao(*area);
    ASSERT_EQ(j.estado().area.id, *area);
    // Uma carga: sem "Novo vínculo"; o payload ilegível conta em "Com erro".
    EXPECT_FALSE(j.painel()->vinculos->novo->isEnabled());
    EXPECT_EQ(j.estado().analise.payloadsInvalidos, 1);
    EXPECT_EQ(j.painel()->metricaErros->text(), "1");
    EXPECT_EQ(j.painel()->bloqueio->text(),
              "A importação está bloqueada: corrija 1 registro(s), 0 vínculo(s) e 0 duplicidade(s) "
              "entre cargas.");

    j.painel()->revisar(job);
    ASSERT_TRUE(
        esperar([&] { return j.painel()->registros->isVisible() && !j.painel()->carregando(); }));
    auto* m = j.painel()->registros->modelo;
    const int ruim = m->indiceDaLinha(3);
    ASSERT_GE(ruim, 0);
    EXPECT_EQ(m->index(ruim, ModeloRevisao::dados).data().toString(), "JSON inválido");
    EXPECT_EQ(m->index(ruim, ModeloRevisao::dados).data(Qt::ToolTipRole).toString(),
              "<p>{oops</p>");
    // Texto do arquivo nunca vira HTML, nem na dica.
    const int html = m->indiceDaLinha(4);
    EXPECT_EQ(m->index(html, ModeloRevisao::dados).data().toString(), "codigo: <b>T7</b>");
    EXPECT_TRUE(m->index(html, ModeloRevisao::dados)
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains("&lt;b&gt;"));
    const int boa = m->indiceDaLinha(2);
    EXPECT_EQ(m->index(boa, ModeloRevisao::dados).data().toString(),
              "codigo: T9 · nome_turma: Artes 2027 · curso: Artes · instituicao: UFX · "
              "ano_formatura: 2027");

    // Pelo teclado: Enter na linha abre o editor com o texto cru.
    auto* t = j.painel()->registros->tabela;
    t->setFocus();
    t->setCurrentIndex(m->index(ruim, ModeloRevisao::linha));
    QTest::keyClick(t, Qt::Key_Return);
    auto* editor = j.painel()->editor;
    ASSERT_TRUE(editor && editor->aberta());
    EXPECT_EQ(editor->titulo->text(), "Editar registro · linha 3");
    // The editor shows the stored text as it is, since there is no object to format and the user
    // needs to see what is wrong.
    EXPECT_EQ(editor->texto->toPlainText(), "{oops");
    editor->salvar->click();
    ASSERT_TRUE(esperar([&] { return editor->caixaErro->isVisible(); }));
    EXPECT_EQ(editor->erro->text(), "O registro deve ser um objeto JSON");
    // This text is valid JSON but an array, and must be refused with the same message. Changing
    // the text also hides the previous error, so the next wait can succeed only with the answer to
    // this new save.
    editor->texto->setPlainText("[1, 2]");
    editor->salvar->click();
    ASSERT_TRUE(esperar([&] { return editor->caixaErro->isVisible(); }));
    EXPECT_EQ(editor->erro->text(), "O registro deve ser um objeto JSON");
    // Um obrigatório vazio diz qual.
    editor->texto->setPlainText(
        R"({"codigo": "T8", "curso": "Artes", "instituicao": "UFX", "ano_formatura": 2027})");
    // The object sent lacks nome_turma, so it passes the JSON check and stops at the validation of
    // the destination's fields.
    editor->salvar->click();
    ASSERT_TRUE(esperar([&] { return editor->caixaErro->isVisible(); }));
    EXPECT_TRUE(editor->erro->text().contains("é obrigatório"))
        << editor->erro->text().toStdString();
    EXPECT_TRUE(editor->aberta());
    editor->cancelar->click();
    EXPECT_FALSE(editor->aberta());
}

TEST(ConciliacaoTela, CargasSemNadaPendenteNaoMostramCaixaNemImportam) {
    teste::ServidorLocal servidor;
    Janela j(servidor);
    auto area = criarConciliacao(abrirBanco(), {.nome = "Já importada", .tenantId = j.tenant()});
    ASSERT_TRUE(area);
    // Both loads contain just lines already imported. Nothing blocks and nothing is left to send,
    // so the analysis is not ready and neither the blocking box nor the complete one may show.
    cargaNoBanco(*area, j.tenant(), "turmas", {{"ok", R"({"codigo":"T7"})"}});
    cargaNoBanco(*area, j.tenant(), "turmas", {{"ok", R"({"codigo":"T6"})"}});
    j.abrirSecao(*area);
    ASSERT_EQ(j.estado().cargas.size(), 2u);
    EXPECT_FALSE(j.estado().analise.pronta);
    EXPECT_FALSE(j.painel()->caixaBloqueio->isVisible());
    EXPECT_FALSE(j.painel()->caixaCompleta->isVisible());
    EXPECT_FALSE(j.painel()->importarTudo->isEnabled());
    // Duas cargas e nada importando: vínculos e retirada disponíveis.
    EXPECT_TRUE(j.painel()->vinculos->novo->isEnabled());

    // Retirar uma carga pede confirmação e o espaço fica com a outra.
    j.painel()->pedirRetirada(j.estado().cargas[1].carga.jobId);
    j.confirmar("Retirar esta carga da conciliação? Ela continuará no histórico.");
    ASSERT_TRUE(
        esperar([&] { return !j.painel()->carregando() && j.estado().cargas.size() == 1; }));
    EXPECT_FALSE(j.painel()->vinculos->novo->isEnabled());

    // Excluir o espaço: confirmação com o nome; a lista não o tem mais.
    j.painel()->excluir->click();
    j.confirmar(
        "Excluir a conciliação “Já importada”? Os jobs continuarão disponíveis no histórico.");
    // linhaDa gives a negative number when the space is not in the list. The wait also covers the
    // panel, which has to let go of the space it was showing.
    ASSERT_TRUE(esperar([&] {
        return !j.tela()->carregando() && !j.painel()->carregando() &&
               j.tela()->modelo->linhaDa(*area) < 0;
    }));
}

// Uma carga já importada não entra na conta da confirmação: só as linhas
// pendentes das cargas que ainda vão ao servidor.
TEST(ConciliacaoTela, ConfirmacaoContaSoAsCargasQueAindaImportam) {
    teste::ServidorLocal servidor;
    Janela j(servidor);
    auto area = criarConciliacao(abrirBanco(), {.nome = "Retomada", .tenantId = j.tenant()});
    ASSERT_TRUE(area);
    cargaNoBanco(*area, j.tenant(), "turmas",
                 {{"ok", R"({"codigo":"T7"})"}, {"ok", R"({"codigo":"T6"})"}});
    cargaNoBanco(
        *area, j.tenant(), "turmas",
        {{"pendente",
          R"({"codigo":"T5","nome_turma":"Artes 2027","curso":"Artes","instituicao":"UFX",)"
          R"("ano_formatura":2027})"}});
    j.abrirSecao(*area);
    ASSERT_TRUE(j.estado().analise.pronta);
    // The analysis counts the three lines of both loads, two imported and one pending. The
    // question must say 1 record of 1 load, so the two numbers have to come from different counts.
    EXPECT_EQ(j.estado().analise.registros, 3);
    ASSERT_TRUE(j.painel()->importarTudo->isEnabled());
    j.painel()->importarTudo->click();
    ASSERT_TRUE(j.painel()->confirmacao && j.painel()->confirmacao->aberta());
    EXPECT_EQ(j.painel()->confirmacao->texto->text(),
              "Importar definitivamente 1 registros de 1 carga(s)?");
    // Cancelling must leave nothing running: opening the question does not start the import by
    // itself.
    j.painel()->confirmacao->cancelar->click();
    EXPECT_FALSE(j.painel()->confirmacao->aberta());
    EXPECT_FALSE(j.quadro()->adaptadorConciliacao->importando());
}

// Desfazer a carga de turmas de um espaço que parou no meio: a pergunta diz
// antes quantos formandos apontam para as turmas que ela criou.
TEST(ConciliacaoTela, DesfazerCargaDeReferenciaAvisaQuemAponta) {
    teste::ServidorLocal servidor;
    Janela j(servidor);
    auto area = criarConciliacao(abrirBanco(), {.nome = "Parou no meio", .tenantId = j.tenant()});
    ASSERT_TRUE(area);
    // The imported turma carries the record id 1, and both formandos have 1 in codigo_turma_id,
    // with a curso equal to its nome_turma. The warning counts both of them, including the one in
    // error, so the question says 2 records.
    const auto turmas = cargaNoBanco(*area, j.tenant(), "turmas",
                                     {{"ok", R"({"codigo":"T1","nome_turma":"Medicina 2027"})"}});
    const auto formandos = cargaNoBanco(
        *area, j.tenant(), "formandos",
        {{"pendente", R"({"nome_completo":"Ana","curso":"Medicina 2027","codigo_turma_id":1})"},
         {"erro", R"({"nome_completo":"Bia","curso":"Medicina 2027","codigo_turma_id":1})"}});
    ASSERT_TRUE(criarVinculo(abrirBanco(), {*area, "Turma do formando", formandos, "curso", turmas,
                                            "nome_turma", "codigo_turma_id", true}));
    // Puts the space in the state of an import that failed halfway: the turmas are already
    // imported and no formando has been sent. Undoing is then offered for the first load alone.
    ASSERT_TRUE(atualizarConciliacao(abrirBanco(), *area, {{"status", "erro"}}));
    j.abrirSecao(*area);
    auto* m = j.painel()->cargas->modelo;
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_TRUE(m->index(0, ModeloCargas::desfazer).flags() & Qt::ItemIsEnabled);
    EXPECT_FALSE(m->index(1, ModeloCargas::desfazer).flags() &
                 Qt::ItemIsEnabled);  // nada criado ainda

    // Pelo teclado: Enter na célula "Desfazer".
    auto* t = j.painel()->cargas->tabela;
    t->setFocus();
    t->setCurrentIndex(m->index(0, ModeloCargas::desfazer));
    QTest::keyClick(t, Qt::Key_Return);
    // The question does not have to be open as soon as the key is handled, so the test waits for
    // it before confirming reads its text.
    ASSERT_TRUE(
        esperar([&] { return j.painel()->confirmacao && j.painel()->confirmacao->aberta(); }));
    j.confirmar(
        "2 registros de Formandos apontam para registros de Turmas criados por esta carga.\n\n"
        "Desfazer a importação de Turmas? Os registros que esta carga criou no sistema serão "
        "apagados.");
    ASSERT_TRUE(esperar([&] { return j.avisou("1 registro(s) removido(s) do sistema"); }));
    ASSERT_TRUE(esperar([&] {
        return !j.painel()->carregando() && !j.quadro()->adaptadorConciliacao->importando();
    }));
    // After the undo the load has no imported line left, so the cell is disabled again and the
    // same records cannot be removed twice.
    EXPECT_EQ(j.estado().cargas[0].resumo.ok, 0);
    EXPECT_FALSE(m->index(0, ModeloCargas::desfazer).flags() & Qt::ItemIsEnabled);
}

// Todo controle da seção tem nome acessível, e dá para escolher o espaço e
// revisar uma carga só com o teclado.
TEST(ConciliacaoTela, NomesAcessiveisETeclado) {
    teste::ServidorLocal servidor;
    Janela j(servidor);
    auto banco = [&]() -> Banco& { return abrirBanco(); };
    auto a1 = criarConciliacao(banco(), {.nome = "Primeira", .tenantId = j.tenant()});
    auto a2 = criarConciliacao(banco(), {.nome = "Segunda", .tenantId = j.tenant()});
    ASSERT_TRUE(a1 && a2);
    const auto t1 = cargaNoBanco(*a1, j.tenant(), "turmas", {{"pendente", R"({"codigo":"T1"})"}});
    cargaNoBanco(*a1, j.tenant(), "formandos", {{"pendente", R"({"nome_completo":"Ana"})"}});
    j.abrirSecao(*a1);
    // The form and the review are both opened first so that their fields and tables are on screen:
    // the loop below skips hidden controls and would otherwise not check them.
    j.painel()->vinculos->novo->click();
    j.painel()->revisar(t1);
    ASSERT_TRUE(
        esperar([&] { return j.painel()->registros->isVisible() && !j.painel()->carregando(); }));
    int vistos = 0;
    for (QWidget* w : j.tela()->findChildren<QWidget*>()) {
        const bool controle = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                              qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
                              qobject_cast<QPlainTextEdit*>(w);
        // Widgets placed directly inside a list or table, such as its headers, belong to Qt's own
        // view and are reached through it, so they are not required to have a name of their own.
        if (!controle || !w->isVisibleTo(j.tela()) ||
            qobject_cast<QAbstractItemView*>(w->parentWidget()))
            continue;
        // Os editores internos das caixas de escolha falam pela caixa.
        if (qobject_cast<QComboBox*>(w->parentWidget())) continue;
        EXPECT_FALSE(nomeAcessivel(w).isEmpty())
            << w->metaObject()->className() << " " << w->objectName().toStdString();
        ++vistos;
    }
    // Without a minimum, a filter that skipped too much would let the test pass with nothing
    // checked.
    EXPECT_GE(vistos, 15);  // botões, campos e escolhas do formulário, listas e tabelas
    j.painel()->vinculos->fecharFormulario();

    // Seta para baixo na lista abre o outro espaço (e fecha a revisão).
    auto* lista = j.tela()->lista;
    lista->setFocus();
    const int linha = j.tela()->modelo->linhaDa(*a1);
    lista->setCurrentIndex(j.tela()->modelo->index(linha));
    const int outra = j.tela()->modelo->linhaDa(*a2);
    // The order of the two spaces in the list is not assumed: the key is chosen from their rows,
    // and the opposite key is used further down to go back.
    QTest::keyClick(lista, outra > linha ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_TRUE(esperar([&] { return !j.painel()->carregando() && j.estado().area.id == *a2; }));
    EXPECT_FALSE(j.painel()->registros->isVisible());
    // The review belongs to a load of the space being left, so changing space has to close it and
    // forget the load; otherwise the records of one space would appear under another.
    EXPECT_EQ(j.painel()->cargaEmRevisao(), std::nullopt);
    EXPECT_TRUE(j.painel()->cargas->vazio->isVisible());

    // De volta à primeira; Enter numa carga abre a revisão dela.
    QTest::keyClick(lista, outra > linha ? Qt::Key_Up : Qt::Key_Down);
    ASSERT_TRUE(esperar([&] { return !j.painel()->carregando() && j.estado().area.id == *a1; }));
    auto* t = j.painel()->cargas->tabela;
    t->setFocus();
    t->setCurrentIndex(j.painel()->cargas->modelo->index(1, ModeloCargas::destino));
    QTest::keyClick(t, Qt::Key_Return);
    ASSERT_TRUE(
        esperar([&] { return j.painel()->registros->isVisible() && !j.painel()->carregando(); }));
    EXPECT_EQ(j.painel()->registros->titulo->text(), "Registros · Formandos");
}

// Uma falha da importação final chega como aviso de erro com a mensagem do
// motor, e o espaço fica como estava (um ciclo para antes de qualquer envio).
TEST(ConciliacaoTela, ImportacaoRecusadaAvisaEMantemOEspaco) {
    teste::ServidorLocal servidor;
    Janela j(servidor);
    auto area = criarConciliacao(abrirBanco(), {.nome = "Em círculo", .tenantId = j.tenant()});
    ASSERT_TRUE(area);
    // Both loads use the same turma so that each link finds its T1 in the other load. The analysis
    // is then ready and the import button enabled, although the two links point at each other and
    // no load can go first.
    const std::string turma =
        R"({"codigo":"T1","nome_turma":"Artes 2027","curso":"Artes","instituicao":"UFX",)"
        R"("ano_formatura":2027})";
    const auto a = cargaNoBanco(*area, j.tenant(), "turmas", {{"pendente", turma}});
    const auto b = cargaNoBanco(*area, j.tenant(), "turmas", {{"pendente", turma}});
    ASSERT_TRUE(
        criarVinculo(abrirBanco(), {*area, "A de B", a, "codigo", b, "codigo", "curso", false}));
    ASSERT_TRUE(
        criarVinculo(abrirBanco(), {*area, "B de A", b, "codigo", a, "codigo", "curso", false}));
    j.abrirSecao(*area);
    // The space has to look ready before the import, because the cycle is refused by the import
    // itself and not by the earlier check.
    ASSERT_TRUE(j.estado().analise.pronta);
    ASSERT_EQ(j.estado().area.status, "pronta");
    j.painel()->importarTudo->click();
    j.confirmar("Importar definitivamente 2 registros de 2 carga(s)?");
    ASSERT_TRUE(esperar([&] {
        return j.avisou(
            "Os vínculos formam um ciclo. Remova a dependência circular antes de importar.");
    }));
    ASSERT_TRUE(esperar([&] {
        return !j.painel()->carregando() && !j.quadro()->adaptadorConciliacao->importando();
    }));
    EXPECT_EQ(j.estado().area.status, "pronta");
    EXPECT_TRUE(j.painel()->importarTudo->isEnabled());
    // No turma on the server shows that the cycle was found before the first record was sent, so
    // there is nothing to undo and the space can stay ready.
    EXPECT_TRUE(teste::registrosNoServidor(servidor, "turmas").empty());
}

// O destino de uma carga que saiu do catálogo: o editor diz por que não salva.
TEST(ConciliacaoTela, CorrecaoSemODestinoNoCatalogo) {
    teste::ServidorLocal servidor;
    Janela j(servidor);
    auto area = criarConciliacao(abrirBanco(), {.nome = "Destino antigo", .tenantId = j.tenant()});
    ASSERT_TRUE(area);
    // The stored key has no entry in the catalogue, so the table shows the key as the name. The
    // line can still be opened, but there are no fields to validate against when saving.
    const auto job =
        cargaNoBanco(*area, j.tenant(), "tabela_que_saiu", {{"pendente", R"({"codigo":"X"})"}});
    j.abrirSecao(*area);
    EXPECT_EQ(j.painel()->cargas->modelo->index(0, ModeloCargas::destino).data().toString(),
              "tabela_que_saiu");
    j.painel()->abrirLinha(job, 2);
    ASSERT_TRUE(esperar([&] { return j.painel()->editor && j.painel()->editor->aberta(); }));
    j.painel()->editor->salvar->click();
    ASSERT_TRUE(esperar([&] { return j.painel()->editor->caixaErro->isVisible(); }));
    EXPECT_EQ(j.painel()->editor->erro->text(), "Destino da carga não está disponível no catálogo");
}

// Uma carga que entra pelo assistente com a seção à vista: relida quando é o
// espaço aberto; com outro espaço aberto, a seção não troca o que o usuário vê.
TEST(ConciliacaoTela, CargaAdicionadaComASecaoAVista) {
    teste::ServidorLocal servidor;
    Janela j(servidor);
    auto a = criarConciliacao(abrirBanco(), {.nome = "Recebe", .tenantId = j.tenant()});
    auto b = criarConciliacao(abrirBanco(), {.nome = "Outra", .tenantId = j.tenant()});
    ASSERT_TRUE(a && b);
    j.abrirSecao(*a);
    ASSERT_TRUE(j.painel()->cargas->vazio->isVisible());

    cargaNoBanco(*a, j.tenant(), "turmas", {{"pendente", R"({"codigo":"T1"})"}});
    // The load was written directly to the database, so the screen does not know about it. This
    // call gives it the same news it gets when the assistant adds a load, and the open space must
    // then be read again.
    j.tela()->cargaAdicionada(*a);
    ASSERT_TRUE(esperar([&] {
        return !j.tela()->carregando() && !j.painel()->carregando() && j.estado().cargas.size() == 1;
    }));
    EXPECT_FALSE(j.painel()->cargas->vazio->isVisible());

    j.tela()->abrir(*b);
    j.esperarPainel();
    ASSERT_EQ(j.estado().area.id, *b);
    cargaNoBanco(*a, j.tenant(), "turmas", {{"pendente", R"({"codigo":"T2"})"}});
    j.tela()->cargaAdicionada(*a);
    // The wait gives a wrong reload time to begin. Without it esperarPainel would find the panel
    // idle and return at once, and the checks below would pass before the change of space could
    // happen.
    QTest::qWait(50);
    j.esperarPainel();
    EXPECT_EQ(j.estado().area.id, *b);
    EXPECT_EQ(j.painel()->areaAberta(), *b);
}
