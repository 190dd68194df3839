// Uma pasta de trabalho grande no passo Arquivo: as primeiras linhas aparecem
// na prévia enquanto a contagem ainda corre, o Continuar espera a grade
// completa, e uma abertura nova vence a que ficou para trás.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

#include "apoio_telas.hpp"
#include "catalogo/consulta.hpp"
#include "origem/planilha_escrita.hpp"
#include "telas/adaptador_assistente.hpp"
#include "telas/assistente/passo_arquivo.hpp"
#include "telas/assistente/tela_assistente.hpp"
#include "telas/componentes.hpp"
#include "telas/quadro.hpp"

using teste::esperar;

namespace {

// Stands in for the file dialogs so that no native window opens. It returns whatever path `abrir`
// holds at the moment of the call, so the test must set the field before it triggers the file
// choice. Saving gives an empty path.
class DialogoFixo : public DialogosArquivo {
public:
    QString abrir;
    QString abrirArquivo(QWidget*, const QString&, const QString&) override { return abrir; }
    QString salvarArquivo(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

// `n` linhas de formandos: matrícula, nome e valor.
QString pastaDeFormandos(const QTemporaryDir& pasta, const QString& nome, std::size_t n) {
    AbaPlanilha aba{"Formandos", {}, std::nullopt, std::nullopt};
    // The sheet has n + 1 rows, because the header takes the first one and is not counted in `n`.
    aba.linhas.reserve(n + 1);
    aba.linhas.push_back({std::string("matricula"), std::string("nome"), std::string("valor")});
    // Row i holds i, "Formando " plus i % 1000, and i % 500, so row 1000 reads 1000, "Formando 0",
    // 0. Only the first column is unique, which is what lets the test tell one row from another.
    for (std::size_t i = 1; i <= n; ++i)
        aba.linhas.push_back({static_cast<double>(i), "Formando " + std::to_string(i % 1000), static_cast<double>(i % 500)});
    auto bytes = gerarPlanilha({aba});
    EXPECT_TRUE(bytes);
    const QString caminho = pasta.filePath(nome);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path reaches a reader. Binary mode keeps the bytes free of newline translation.
    std::ofstream(caminho.toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    return caminho;
}

// Reads the description through the accessibility interface, as a screen reader would. A widget
// without an interface gives an empty string.
QString descricaoAcessivel(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Description) : QString();
}

}  // namespace

// The three blocks share one window and depend on their order: the second waits for the opening
// that the first started, and the third reopens the file that the second saw fully loaded.
TEST(PreviaPlanilhaTela, PrimeirasLinhasAntesDaContagemEContinuarEsperaAGradeCompleta) {
    // Grande o bastante para a contagem levar bem mais que a prévia.
    constexpr std::size_t kLinhas = 400'000;
    // Declared before the window and therefore destroyed after it, so the workbook stays on disk
    // for as long as the window exists.
    QTemporaryDir pasta;
    const QString grande = pastaDeFormandos(pasta, "formandos.xlsx", kLinhas);

    teste::ServidorLocal servidor;
    teste::temaDeTeste();
    JanelaPrincipal janela(teste::servicos(servidor, std::make_shared<CofreEmMemoria>()));
    janela.show();
    janela.iniciar();
    ASSERT_TRUE(esperar([&] { return !janela.naAbertura(); }));
    ASSERT_TRUE(teste::entrarPelaSenha(janela));
    janela.quadro()->irPara("importar");
    AdaptadorAssistente* adaptador = janela.quadro()->adaptadorAssistente;
    TelaAssistente* tela = janela.quadro()->assistente;
    auto dialogo = std::make_unique<DialogoFixo>();
    // The raw pointer is taken before the move, because `dialogo` is empty afterwards. It is how
    // the test changes the path once the adapter owns the object.
    DialogoFixo* dialogos = dialogo.get();
    adaptador->definirDialogos(std::move(dialogo));
    adaptador->escolherDestino(acharDestino(catalogoEmbutido(), "turmas"));
    adaptador->avancar();
    ASSERT_EQ(adaptador->estado().passo, PassoAssistente::arquivo);
    PassoArquivo* p = tela->arquivo;
    // Column 0 of the preview model is not a column of the sheet, so the headers are read from 1.
    // The first sheet value is likewise at index (0, 1).
    auto colunas = [&] {
        QStringList r;
        for (int c = 1; c < p->modeloPrevia->columnCount(); ++c)
            r << p->modeloPrevia->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return r;
    };

    {
        SCOPED_TRACE("a prévia chega com a contagem ainda correndo");
        dialogos->abrir = grande;
        p->escolherArquivo();
        // The wait also ends if the complete grid arrives, so a preview that lost the race fails
        // on the next line with a clear message instead of a timeout.
        ASSERT_TRUE(esperar([&] { return adaptador->estado().previaOrigem || adaptador->estado().origem; }));
        ASSERT_TRUE(adaptador->abrindo()) << "a grade completa chegou antes da prévia";
        ASSERT_NE(adaptador->estado().previaOrigem, nullptr);
        EXPECT_TRUE(p->previa->isVisible());
        EXPECT_EQ(colunas(), (QStringList{"matricula", "nome", "valor"}));
        // The preview shows 8 data rows however long the file is, and the header row is not among
        // them.
        EXPECT_EQ(p->modeloPrevia->rowCount(), 8);
        // The number 1.0 written to the sheet is displayed as "1", with no decimals.
        EXPECT_EQ(p->modeloPrevia->data(p->modeloPrevia->index(0, 1), Qt::DisplayRole).toString(), "1");
        EXPECT_TRUE(p->detalhesArquivo->text().endsWith(QStringLiteral(" · contando linhas…"))) << p->detalhesArquivo->text().toStdString();
        EXPECT_TRUE(p->ocupado->isVisible());
        // A grade dos passos seguintes ainda não existe: Continuar espera, e diz por quê.
        EXPECT_EQ(adaptador->estado().origem, nullptr);
        EXPECT_FALSE(tela->continuar->isEnabled());
        EXPECT_EQ(tela->bloqueio->text(), "Aguarde a contagem das linhas do arquivo");
        EXPECT_EQ(descricaoAcessivel(tela->continuar), "Aguarde a contagem das linhas do arquivo");
        // Calling the adapter directly goes around the disabled button, so this proves that the
        // step is held by the state as well as by the widget.
        adaptador->avancar();
        EXPECT_EQ(adaptador->estado().passo, PassoAssistente::arquivo);
        EXPECT_FALSE(adaptador->estado().passoClicavel(PassoAssistente::mapeamento));
    }
    {
        SCOPED_TRACE("a grade completa substitui a prévia");
        ASSERT_TRUE(esperar([&] { return !adaptador->abrindo(); }));
        const auto& e = adaptador->estado();
        // The preview is dropped once the complete grid is published, so the two are not held
        // together here.
        EXPECT_EQ(e.previaOrigem, nullptr);
        ASSERT_NE(e.origem, nullptr);
        // The total leaves the header out: 400,001 rows in the sheet give 400,000.
        EXPECT_EQ(e.origem->info().totalLinhas, static_cast<std::int64_t>(kLinhas));
        // The sample kept in the state has 200 rows here, far fewer than the 400,000 in the grid.
        EXPECT_EQ(e.amostra.size(), 200u);
        EXPECT_TRUE(p->detalhesArquivo->text().contains(QStringLiteral("400.000 linhas de dados")))
            << p->detalhesArquivo->text().toStdString();
        EXPECT_FALSE(p->ocupado->isVisible());
        EXPECT_TRUE(tela->continuar->isEnabled());
        EXPECT_FALSE(tela->bloqueio->isVisible());
    }
    {
        SCOPED_TRACE("uma abertura nova no meio da contagem vence a anterior");
        // Saved so that the two reopenings below can be counted from it.
        const auto antes = adaptador->geracaoOrigem();
        ConfigOrigem semCabecalho;
        semCabecalho.linhaCabecalho = 0;
        adaptador->alterarOpcoes(semCabecalho);
        // Also ends if the opening finishes, so that a count that ran too fast fails the next
        // check rather than timing out.
        ASSERT_TRUE(esperar([&] { return adaptador->estado().previaOrigem || !adaptador->abrindo(); }));
        EXPECT_TRUE(adaptador->abrindo());
        // Muda de novo antes de a contagem terminar: a primeira para e nunca é publicada.
        ConfigOrigem cabecalhoNa1;
        cabecalhoNa1.linhaCabecalho = 1;
        // Skips one row after the header: 400,000 - 1 leaves 399,999 rows, and the first one in
        // the sample is matricula 2.
        cabecalhoNa1.pularApos = 1;
        adaptador->alterarOpcoes(cabecalhoNa1);
        // Each change of options adds one to the generation, and the second is already visible
        // when the call returns, before its grid exists.
        EXPECT_EQ(adaptador->geracaoOrigem(), antes + 2);
        ASSERT_TRUE(esperar([&] { return !adaptador->abrindo(); }));
        const auto& e = adaptador->estado();
        EXPECT_EQ(e.previaOrigem, nullptr);
        ASSERT_NE(e.origem, nullptr);
        EXPECT_EQ(e.origem->cabecalhos(), (std::vector<std::string>{"matricula", "nome", "valor"}));
        EXPECT_EQ(e.origem->info().totalLinhas, static_cast<std::int64_t>(kLinhas - 1));
        EXPECT_EQ(e.amostra.front().front(), "2");
        EXPECT_EQ(colunas(), (QStringList{"matricula", "nome", "valor"}));
        // Nenhuma prévia velha aparece depois.
        QTest::qWait(250);
        EXPECT_EQ(adaptador->estado().previaOrigem, nullptr);
        EXPECT_TRUE(tela->continuar->isEnabled());
    }
}
