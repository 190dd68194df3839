// O passo Regras na janela, contra o servidor local: os números presos aos
// limites na própria tela (12 requisições viram 8, lote de 5 vira 10), o
// destino sem chave, os alertas da configuração, os filtros adicionados,
// editados e removidos chegando ao estado e à simulação de verdade, a mudança
// de regra que descarta a simulação e o caminho só pelo teclado.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

#include "apoio_telas.hpp"
#include "catalogo/consulta.hpp"
#include "importacao/passo_regras.hpp"
#include "importacao/preparo_importacao.hpp"
#include "importacao/simulacao.hpp"
#include "telas/adaptador_assistente.hpp"
#include "telas/assistente/passo_arquivo.hpp"
#include "telas/assistente/passo_regras.hpp"
#include "telas/assistente/tela_assistente.hpp"
#include "telas/quadro.hpp"

using teste::esperar;

namespace {

// Duas das quatro turmas são da USP; "zzz" não vai para campo nenhum.
const char* kTurmas =
    "codigo;nome_turma;ano_formatura;instituicao;curso;zzz\n"
    "T1;Medicina 2026;2026;USP;Medicina;q\n"
    "T2;Direito Noturno;2027;PUC;Direito;q\n"
    "T3;Odontologia;2026;USP Ribeirão;Odontologia;q\n"
    "T4;Letras;2028;Unesp;Letras;q\n";

QString nomeAcessivel(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

// O rótulo que a acessibilidade liga ao controle (relação "rotulado por"): no
// Linux o nome de um seletor é o item escolhido, e o rótulo vem por ela.
QString rotuloAcessivel(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    if (!a) return {};
    for (const auto& [outro, relacao] : a->relations(QAccessible::Label))
        if (outro) return outro->text(QAccessible::Name);
    return {};
}

struct JanelaRegras : teste::JanelaNoAssistente {
    explicit JanelaRegras(teste::ServidorLocal& s)
        : JanelaNoAssistente(teste::servicos(s, std::make_shared<CofreEmMemoria>())) {}
    PassoRegras* passo() const { return tela()->regras; }

    // Destino sem turma, o arquivo, o mapeamento e os passos até Regras.
    void irAsRegras(const char* chaveDestino, const std::string& conteudo,
                    const std::vector<std::pair<std::string, int>>& colunas = {}) {
        adaptador()->escolherDestino(acharDestino(catalogoEmbutido(), chaveDestino));
        adaptador()->avancar();
        ASSERT_EQ(estado().passo, PassoAssistente::arquivo);
        const QString c = pasta.filePath("regras.csv");
        std::ofstream(c.toStdString(), std::ios::binary) << conteudo;
        dialogos->abrir = c;
        const auto antes = adaptador()->geracaoOrigem();
        tela()->arquivo->escolherArquivo();
        ASSERT_TRUE(esperar([&] { return adaptador()->geracaoOrigem() != antes && !adaptador()->abrindo(); }));
        ASSERT_NE(estado().origem, nullptr);
        adaptador()->avancar();
        ASSERT_EQ(estado().passo, PassoAssistente::mapeamento);
        ASSERT_TRUE(esperar([&] { return !adaptador()->propondo() && !estado().mapeamentos.empty(); }));
        for (const auto& [campo, indice] : colunas) adaptador()->escolherColuna(campo, indice);
        ASSERT_EQ(estado().mensagemBloqueio(), std::nullopt);
        adaptador()->avancar();
        adaptador()->avancar();
        ASSERT_EQ(estado().passo, PassoAssistente::regras);
        ASSERT_EQ(tela()->paginas->currentWidget(), passo());
    }

    // A simulação de verdade da configuração do assistente, guardada nele como
    // a tela da simulação a guardaria; devolve as linhas válidas.
    std::int64_t simular() {
        EstadoAssistente& e = adaptador()->estado();
        auto s = simularImportacao(*e.origem, contextoDoAssistente(e, std::nullopt));
        EXPECT_TRUE(s.has_value());
        if (!s) return -1;
        const std::int64_t validas = s->validas;
        e.setSimulacao(SimulacaoAssistente{validas, std::make_shared<const Simulacao>(std::move(*s))});
        return validas;
    }

    // Digita no número e confirma com a tecla dada.
    void digitar(QSpinBox* s, const char* texto, Qt::Key confirmar) {
        s->setFocus();
        s->selectAll();
        QTest::keyClicks(s, texto);
        QTest::keyClick(s, confirmar);
    }

    QStringList textosAlertas() const {
        QStringList r;
        for (QFrame* f : passo()->caixasAlerta) {
            QStringList partes;
            for (auto* l : f->findChildren<QLabel*>()) partes << l->text();
            r << partes.join(QStringLiteral(" | "));
        }
        return r;
    }

    bool itemHabilitado(QComboBox* c, int k) const {
        auto* m = qobject_cast<QStandardItemModel*>(c->model());
        return m && m->item(k)->isEnabled();
    }
};

}  // namespace

TEST(RegrasTela, NumerosPresosAosLimitesNaTela) {
    teste::ServidorLocal servidor;
    JanelaRegras j(servidor);
    ASSERT_NO_FATAL_FAILURE(j.irAsRegras("turmas", kTurmas));
    auto* p = j.passo();
    EXPECT_EQ(p->paralelismo->value(), 3);
    EXPECT_EQ(p->tamanhoLote->value(), 100);

    j.digitar(p->paralelismo, "12", Qt::Key_Tab);
    EXPECT_EQ(j.estado().regras.paralelismo, 8);
    EXPECT_EQ(p->paralelismo->text(), "8");
    // Enter confirma o número sem continuar para a simulação.
    j.digitar(p->tamanhoLote, "5", Qt::Key_Return);
    EXPECT_EQ(j.estado().regras.tamanhoLote, 10);
    EXPECT_EQ(p->tamanhoLote->text(), "10");
    EXPECT_EQ(j.estado().passo, PassoAssistente::regras);
    // O número vale ao confirmar, não a cada tecla: "50" não passa por 10.
    j.digitar(p->tamanhoLote, "50", Qt::Key_Tab);
    EXPECT_EQ(j.estado().regras.tamanhoLote, 50);
    j.digitar(p->tamanhoLote, "9000", Qt::Key_Tab);
    EXPECT_EQ(p->tamanhoLote->text(), "500");
    j.digitar(p->paralelismo, "0", Qt::Key_Return);
    EXPECT_EQ(p->paralelismo->text(), "1");
    // A seta acima de 8 fica em 8.
    j.digitar(p->paralelismo, "8", Qt::Key_Return);
    QTest::keyClick(p->paralelismo, Qt::Key_Up);
    EXPECT_EQ(j.estado().regras.paralelismo, 8);
    EXPECT_EQ(p->paralelismo->value(), 8);

    // O limite de erros só aparece em "Parar depois de N erros".
    EXPECT_TRUE(p->limiteErros->isHidden());
    p->politica->setFocus();
    QTest::keyClick(p->politica, Qt::Key_Down);
    EXPECT_EQ(j.estado().regras.politicaErro, PoliticaErro::pararAposN);
    EXPECT_FALSE(p->limiteErros->isHidden());
    EXPECT_EQ(p->limiteErros->minimum(), 1);
    j.digitar(p->limiteErros, "7", Qt::Key_Tab);
    EXPECT_EQ(j.estado().regras.limiteErros, 7);
    // Sem envio em lote, o tamanho do lote some.
    p->lote->setFocus();
    QTest::keyClick(p->lote, Qt::Key_Down);
    EXPECT_FALSE(j.estado().regras.usarLote);
    EXPECT_TRUE(p->tamanhoLote->isHidden());
}

// Destino com chave e rotas contra um sem chave nem rotas de atualização e de
// lote; os alertas da configuração aparecem acima dos painéis.
TEST(RegrasTela, OQueODestinoPermiteEOsAlertas) {
    teste::ServidorLocal servidor;
    JanelaRegras j(servidor);
    ASSERT_NO_FATAL_FAILURE(j.irAsRegras("turmas", kTurmas));
    auto* p = j.passo();
    EXPECT_TRUE(j.itemHabilitado(p->modo, 1));
    EXPECT_TRUE(p->ajudaModo->isHidden());
    EXPECT_TRUE(p->aoDuplicar->isEnabled());
    EXPECT_FALSE(p->caixaIdentificacao->isHidden());
    EXPECT_EQ(p->textoIdentificacao->text(), qtexto(*textoIdentificacao(*j.estado().destino)));
    EXPECT_TRUE(p->colunaVazia->isHidden());
    EXPECT_EQ(j.textosAlertas(), QStringList{"1 coluna(s) do arquivo não serão importadas | zzz"});
    EXPECT_EQ(p->caixasAlerta[0]->property("papel").toString(), "aviso-alerta");

    // Upsert: "Quando o registro já existir" mostra "atualizar" travado, e a
    // célula vazia e a nota de sobrescrita aparecem.
    p->modo->setFocus();
    QTest::keyClick(p->modo, Qt::Key_Down);
    ASSERT_EQ(j.estado().regras.modo, ModoImportacao::upsert);
    EXPECT_FALSE(p->aoDuplicar->isEnabled());
    EXPECT_EQ(p->aoDuplicar->currentText(), "Atualizar com os dados da planilha");
    EXPECT_EQ(p->ajudaAoDuplicar->text(), kAjudaSempreAtualiza);
    EXPECT_FALSE(p->colunaVazia->isHidden());
    EXPECT_EQ(p->textoSobrescrita->text(), qtexto(notaSobrescrita(j.estado().regras)));
    EXPECT_FALSE(p->lote->isEnabled());
    EXPECT_EQ(p->lote->currentText(), "Não, um registro por requisição");
    EXPECT_TRUE(p->tamanhoLote->isHidden());

    // Um destino sem chave natural só cria e sempre avisa que não deduplica.
    j.adaptador()->irPara(PassoAssistente::destino);
    ASSERT_NO_FATAL_FAILURE(j.irAsRegras("parcelas_unificadas", "CPF do formando;Valor total;Número de parcelas\n"
                                                                "123.456.789-09;1200,00;12\n",
                                         {{"cpf_formando", 0}, {"valor_total", 1}, {"numero_parcelas", 2}}));
    EXPECT_EQ(j.estado().regras.modo, ModoImportacao::criar);
    EXPECT_FALSE(j.itemHabilitado(p->modo, 1));
    EXPECT_FALSE(j.itemHabilitado(p->modo, 2));
    EXPECT_FALSE(p->ajudaModo->isHidden());
    EXPECT_EQ(p->ajudaModo->text(), kAjudaSoCriacao);
    EXPECT_FALSE(p->aoDuplicar->isEnabled());
    EXPECT_FALSE(p->verificar->isEnabled());
    EXPECT_TRUE(p->caixaIdentificacao->isHidden());
    EXPECT_FALSE(p->lote->isEnabled());
    EXPECT_TRUE(p->colunaVazia->isHidden());
    EXPECT_EQ(j.textosAlertas(),
              QStringList{"Este destino não tem chave de deduplicação: reimportar o mesmo arquivo cria registros repetidos"});
}

// Adicionar, editar pelo teclado (F2 abre o seletor, Enter confirma) e
// remover um filtro; o filtro que chega ao estado é o que a simulação aplica.
TEST(RegrasTela, FiltrosAdicionadosEditadosERemovidos) {
    teste::ServidorLocal servidor;
    JanelaRegras j(servidor);
    ASSERT_NO_FATAL_FAILURE(j.irAsRegras("turmas", kTurmas));
    auto* p = j.passo();
    EXPECT_EQ(p->tituloFiltros->text(), "Filtrar linhas (0)");
    EXPECT_FALSE(p->semFiltros->isHidden());
    EXPECT_EQ(p->semFiltros->text(), "Sem filtros: todas as linhas do arquivo serão importadas.");
    EXPECT_TRUE(p->filtros->isHidden());
    EXPECT_EQ(j.simular(), 4);

    QTest::mouseClick(p->adicionarFiltro, Qt::LeftButton);
    ASSERT_EQ(j.estado().filtros, std::vector<FiltroLinha>{FiltroLinha{}});
    EXPECT_EQ(p->tituloFiltros->text(), "Filtrar linhas (1)");
    EXPECT_TRUE(p->semFiltros->isHidden());
    EXPECT_FALSE(p->filtros->isHidden());
    ASSERT_TRUE(p->filtros->hasFocus());
    auto* m = p->modeloFiltros;
    EXPECT_EQ(m->index(0, ModeloFiltros::acao).data().toString(), "Descartar quando");
    EXPECT_EQ(m->index(0, ModeloFiltros::coluna).data().toString(), "codigo");
    EXPECT_EQ(m->index(0, ModeloFiltros::operador).data().toString(), "é igual a");

    auto escolherNaCelula = [&](int coluna, const QString& texto) {
        p->filtros->setCurrentIndex(m->index(0, coluna));
        QTest::keyClick(p->filtros, Qt::Key_F2);
        auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_NE(combo, nullptr);
        const int k = combo->findText(texto);
        ASSERT_GE(k, 0) << texto.toStdString();
        combo->setCurrentIndex(k);
        QTest::keyClick(combo, Qt::Key_Return);
        // A lista confirma o editor em fila: espera a célula mostrar a escolha.
        ASSERT_TRUE(esperar([&] { return m->index(0, coluna).data().toString() == texto; })) << texto.toStdString();
    };
    ASSERT_NO_FATAL_FAILURE(escolherNaCelula(ModeloFiltros::acao, "Importar só quando"));
    ASSERT_NO_FATAL_FAILURE(escolherNaCelula(ModeloFiltros::coluna, "instituicao"));
    ASSERT_NO_FATAL_FAILURE(escolherNaCelula(ModeloFiltros::operador, "contém"));
    // O operador que compara com valor deixa o valor editável: Enter abre o campo.
    p->filtros->setCurrentIndex(m->index(0, ModeloFiltros::valor));
    QTest::keyClick(p->filtros, Qt::Key_Return);
    auto* valor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(valor, nullptr);
    EXPECT_EQ(valor->accessibleName(), "Valor do filtro 1");
    QTest::keyClicks(valor, "USP");
    QTest::keyClick(valor, Qt::Key_Return);
    ASSERT_TRUE(esperar([&] { return j.estado().filtros.size() == 1u && j.estado().filtros[0].valor == "USP"; }));
    EXPECT_EQ(j.estado().passo, PassoAssistente::regras);  // o Enter do valor não continuou
    ASSERT_EQ(j.estado().filtros.size(), 1u);
    const FiltroLinha& f = j.estado().filtros[0];
    EXPECT_EQ(f.indice, 3);
    EXPECT_EQ(f.operador, "contem");
    EXPECT_EQ(f.valor, "USP");
    EXPECT_EQ(f.acao, AcaoFiltro::manter);
    EXPECT_EQ(m->index(0, ModeloFiltros::valor).data().toString(), "USP");
    // Cada edição descartou a simulação; a nova só importa as turmas da USP.
    EXPECT_FALSE(j.estado().simulacao.has_value());
    EXPECT_EQ(j.simular(), 2);

    // "está vazio" esconde o valor (e não o deixa editar).
    ASSERT_NO_FATAL_FAILURE(escolherNaCelula(ModeloFiltros::operador, "está vazio"));
    EXPECT_EQ(j.estado().filtros[0].operador, "vazio");
    EXPECT_EQ(m->index(0, ModeloFiltros::valor).data().toString(), "");
    EXPECT_FALSE(m->flags(m->index(0, ModeloFiltros::valor)) & Qt::ItemIsEditable);

    // Um segundo filtro; o botão de remover da primeira linha tira só ela.
    QTest::mouseClick(p->adicionarFiltro, Qt::LeftButton);
    ASSERT_EQ(j.estado().filtros.size(), 2u);
    EXPECT_EQ(p->tituloFiltros->text(), "Filtrar linhas (2)");
    EXPECT_EQ(m->index(0, ModeloFiltros::remover).data(Qt::AccessibleTextRole).toString(), "Remover filtro");
    p->filtros->setFocus();
    p->filtros->setCurrentIndex(m->index(0, ModeloFiltros::remover));
    QTest::keyClick(p->filtros, Qt::Key_Return);
    ASSERT_EQ(j.estado().filtros, std::vector<FiltroLinha>{FiltroLinha{}});
    // Delete na linha tira o último; o foco volta a "Adicionar filtro".
    QTest::keyClick(p->filtros, Qt::Key_Delete);
    EXPECT_TRUE(j.estado().filtros.empty());
    EXPECT_EQ(p->tituloFiltros->text(), "Filtrar linhas (0)");
    EXPECT_FALSE(p->semFiltros->isHidden());
    EXPECT_TRUE(p->adicionarFiltro->hasFocus());
}

// A simulação que libera a execução descreve o que vai rodar: mudar o modo,
// as correções, a coluna vazia ou os filtros pela tela a descarta (e a barra
// não deixa pular para a execução); o que só diz como entregar, não.
TEST(RegrasTela, MudancaDeRegraDescartaASimulacao) {
    teste::ServidorLocal servidor;
    JanelaRegras j(servidor);
    ASSERT_NO_FATAL_FAILURE(j.irAsRegras("turmas", kTurmas));
    auto* p = j.passo();
    struct Caso {
        const char* nome;
        std::function<void()> mudar;
        bool descarta;
    };
    auto seta = [](QComboBox* c, Qt::Key k) {
        c->setFocus();
        QTest::keyClick(c, k);
    };
    const std::vector<Caso> casos{
        {"paralelismo", [&] { j.digitar(p->paralelismo, "5", Qt::Key_Tab); }, false},
        {"tamanho do lote", [&] { j.digitar(p->tamanhoLote, "200", Qt::Key_Tab); }, false},
        {"envio em lote", [&] { seta(p->lote, Qt::Key_Down); }, false},
        {"modo", [&] { seta(p->modo, Qt::Key_Down); }, true},
        {"coluna vazia", [&] { seta(p->colunaVazia, Qt::Key_Down); }, true},
        {"correções", [&] { seta(p->correcoes, Qt::Key_Down); }, true},
        {"conferir existentes", [&] { seta(p->verificar, Qt::Key_Down); }, true},
        {"política de erro", [&] { seta(p->politica, Qt::Key_Down); }, true},
        {"filtro novo", [&] { QTest::mouseClick(p->adicionarFiltro, Qt::LeftButton); }, true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ASSERT_GE(j.simular(), 1);
        j.adaptador()->estado().irPara(PassoAssistente::execucao);
        j.adaptador()->irPara(PassoAssistente::regras);
        ASSERT_TRUE(j.tela()->passos[6]->isEnabled());
        caso.mudar();
        EXPECT_EQ(!j.estado().simulacao.has_value(), caso.descarta);
        EXPECT_EQ(j.tela()->passos[6]->isEnabled(), !caso.descarta);
        if (caso.descarta) {
            EXPECT_EQ(j.estado().mensagemBloqueio(PassoAssistente::simulacao), "Rode a simulação antes de executar");
        }
    }
}

// Só pelo teclado: o foco entra no modo, Tab passa pelos controles visíveis na
// ordem dos painéis, as setas escolhem; cada controle tem nome acessível.
TEST(RegrasTela, SoComOTecladoENomesAcessiveis) {
    teste::ServidorLocal servidor;
    JanelaRegras j(servidor);
    ASSERT_NO_FATAL_FAILURE(j.irAsRegras("turmas", kTurmas));
    auto* p = j.passo();
    ASSERT_TRUE(p->modo->hasFocus());
    const std::vector<QWidget*> ordem{p->modo,        p->aoDuplicar, p->verificar, p->politica,  p->correcoes,
                                      p->paralelismo, p->lote,       p->tamanhoLote, p->adicionarFiltro};
    for (std::size_t k = 1; k < ordem.size(); ++k) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* foco = QApplication::focusWidget();
        // O campo de texto de um número tem o foco por ele.
        if (foco && qobject_cast<QSpinBox*>(foco->parentWidget())) foco = foco->parentWidget();
        EXPECT_EQ(foco, ordem[k]) << k << " " << (foco ? foco->metaObject()->className() : "nada");
    }
    // Espaço no botão adiciona o filtro e leva o foco à lista.
    QTest::keyClick(p->adicionarFiltro, Qt::Key_Space);
    ASSERT_EQ(j.estado().filtros.size(), 1u);
    EXPECT_TRUE(p->filtros->hasFocus());
    // Enter na lista não continua o assistente: abre o seletor da célula.
    QTest::keyClick(p->filtros, Qt::Key_Return);
    EXPECT_EQ(j.estado().passo, PassoAssistente::regras);
    auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->accessibleName(), "Ação do filtro 1");
    EXPECT_EQ(nomeAcessivel(combo), "Descartar quando");
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_EQ(j.estado().filtros, std::vector<FiltroLinha>{FiltroLinha{}});

    // As setas escolhem no seletor fechado, e o estado acompanha.
    p->aoDuplicar->setFocus();
    QTest::keyClick(p->aoDuplicar, Qt::Key_Down);
    QTest::keyClick(p->aoDuplicar, Qt::Key_Down);
    EXPECT_EQ(j.estado().regras.aoDuplicar, AoDuplicar::criarAssimMesmo);
    EXPECT_EQ(p->aoDuplicar->currentText(), "Criar mesmo assim");

    // Nomes acessíveis: o rótulo de cada controle, o da tabela, o do botão.
    EXPECT_EQ(rotuloAcessivel(p->modo), "O que fazer com cada linha");
    EXPECT_EQ(p->modo->accessibleName(), "O que fazer com cada linha");
    EXPECT_EQ(nomeAcessivel(p->paralelismo), "Requisições simultâneas");
    EXPECT_EQ(nomeAcessivel(p->tamanhoLote), "Registros por lote");
    EXPECT_EQ(nomeAcessivel(p->filtros), "Filtros de linha");
    p->politica->setFocus();
    QTest::keyClick(p->politica, Qt::Key_Down);  // o limite aparece
    p->modo->setFocus();
    QTest::keyClick(p->modo, Qt::Key_Down);      // a coluna vazia aparece
    for (auto* w : p->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(p) || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                                    qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractItemView*>(w)))
            continue;
        if (w->inherits("QHeaderView") || qobject_cast<QComboBox*>(w->parentWidget())) continue;
        SCOPED_TRACE(w->metaObject()->className() + std::string(" ") + w->objectName().toStdString());
        EXPECT_FALSE(nomeAcessivel(w).isEmpty());
    }
    EXPECT_EQ(nomeAcessivel(p->limiteErros), "Limite de erros");
    EXPECT_EQ(rotuloAcessivel(p->colunaVazia), "Coluna vazia na planilha");
}
