// O passo Mapeamento na janela, contra o servidor local: a proposta automática
// só no primeiro encontro do par, o campo da turma travado, "Mostrar só os não
// mapeados", tirar o último campo (a lista fica vazia e o passo bloqueia), o
// template pendente com cabeçalhos de outra caixa e a mudança de layout, o
// selo de confiança, o editor do campo (prévia de CPF, expressão inválida, as
// dez condições de um template, a cadeia) e o caminho só pelo teclado.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

#include "apoio_telas.hpp"
#include "catalogo/consulta.hpp"
#include "importacao/passo_mapeamento.hpp"
#include "telas/adaptador_assistente.hpp"
#include "telas/assistente/editor_campo.hpp"
#include "telas/assistente/passo_arquivo.hpp"
#include "telas/assistente/passo_mapeamento.hpp"
#include "telas/assistente/tela_assistente.hpp"
#include "telas/quadro.hpp"
#include "telas/tela_entrar.hpp"
#include "valores/condicao.hpp"

using teste::esperar;

namespace {

const char* kFormandos =
    "Nome completo;E-mail pessoal;CPF;Valor\n"
    "Ana Souza;ana@x.com;123.456.789-09;10\n"
    "Bruno Lima;bruno@x.com;111.444.777-35;20\n"
    "Ana Souza;ana@x.com;123.456.789-09;10\n"
    "Carla Dias;carla@x.com;987.654.321-00;30\n"
    "Davi Reis;davi@x.com;529.982.247-25;40\n"
    "Eva Melo;eva@x.com;000.000.001-91;50\n";

struct JanelaMapeamento : teste::JanelaNoAssistente {
    explicit JanelaMapeamento(teste::ServidorLocal& s)
        : JanelaNoAssistente(teste::servicos(s, std::make_shared<CofreEmMemoria>())) {}
    PassoMapeamento* passo() const { return tela()->mapeamento; }
    QString bloqueio() const { return tela()->bloqueio->isVisible() ? tela()->bloqueio->text() : QString(); }

    void escolherFormandosComTurma() {
        adaptador()->escolherDestino(acharDestino(catalogoEmbutido(), "formandos"));
        ASSERT_TRUE(esperar([&] { return adaptador()->estadoTurmas() == EstadoTurmas::pronto; }));
        ASSERT_FALSE(adaptador()->turmas().empty());
        adaptador()->escolherTurma(&adaptador()->turmas().front());
    }
    // Destino e turma já escolhidos: abre o arquivo e vai ao Mapeamento.
    void abrirEIrAoMapeamento(const std::string& conteudo, bool esperarProposta = true) {
        adaptador()->avancar();
        ASSERT_EQ(estado().passo, PassoAssistente::arquivo);
        const QString c = pasta.filePath("formandos.csv");
        std::ofstream(c.toStdString(), std::ios::binary) << conteudo;
        dialogos->abrir = c;
        const auto antes = adaptador()->geracaoOrigem();
        tela()->arquivo->escolherArquivo();
        ASSERT_TRUE(esperar([&] { return adaptador()->geracaoOrigem() != antes && !adaptador()->abrindo(); }));
        ASSERT_NE(estado().origem, nullptr);
        adaptador()->avancar();
        ASSERT_EQ(estado().passo, PassoAssistente::mapeamento);
        if (esperarProposta) {
            ASSERT_TRUE(esperar([&] { return !adaptador()->propondo() && !estado().mapeamentos.empty(); }));
        }
    }
    QModelIndex indice(const std::string& campo, int coluna) const {
        return passo()->modelo->index(passo()->modelo->linhaDe(campo), coluna);
    }
    // Escolhe no seletor da tabela, pelo teclado: F2 abre, Enter confirma.
    void escolherNaTabela(const std::string& campo, const QString& coluna) {
        auto* t = passo()->tabela;
        const QModelIndex i = indice(campo, ModeloMapeamento::coluna);
        ASSERT_TRUE(i.isValid()) << campo;
        t->setFocus();
        t->setCurrentIndex(i);
        QTest::keyClick(t, Qt::Key_F2);
        auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_NE(combo, nullptr);
        const int k = combo->findText(coluna);
        ASSERT_GE(k, 0) << coluna.toStdString();
        combo->setCurrentIndex(k);
        const int escolhida = combo->itemData(k).toInt();  // -1: " não importar "
        QTest::keyClick(combo, Qt::Key_Return);
        // A escolha chega em fila (o delegado confirma o seletor e só depois a
        // passa ao adaptador): espera o mapeamento mudar, não um tempo fixo.
        ASSERT_TRUE(esperar([&] {
            const Mapeamento* m = acharMapeamento(estado().mapeamentos, campo);
            return escolhida < 0 ? m == nullptr : m && m->origem.indice == escolhida;
        })) << campo << " <- " << coluna.toStdString();
    }
};

QStringList textosPrevia(EditorCampo* e) {
    QStringList r;
    for (auto* l : e->previa->findChildren<QLabel*>())
        if (l->isVisibleTo(e->previa)) r << l->text();
    return r;
}

}  // namespace

TEST(MapeamentoTela, PropostaTurmaNaoMapeadosEUltimoCampo) {
    teste::ServidorLocal servidor;
    JanelaMapeamento j(servidor);
    j.escolherFormandosComTurma();
    j.abrirEIrAoMapeamento(kFormandos);
    auto* p = j.passo();
    EXPECT_TRUE(p->conteudo->isVisible());
    EXPECT_FALSE(p->vazio->isVisible());
    EXPECT_EQ(p->colunas->text(), "4 colunas no arquivo");
    // O campo da turma: travado, nunca pendente.
    const QModelIndex turma = j.indice("codigo_turma_id", ModeloMapeamento::coluna);
    ASSERT_TRUE(turma.isValid());
    EXPECT_EQ(turma.data().toString(), "vem da turma escolhida");
    EXPECT_FALSE(p->modelo->flags(turma) & Qt::ItemIsEditable);
    EXPECT_EQ(j.indice("codigo_turma_id", ModeloMapeamento::seta).data().toString(), "✓");
    EXPECT_FALSE(p->caixaPendentes->isVisible()) << p->textoPendentes->text().toStdString();
    EXPECT_EQ(j.bloqueio(), QString());
    EXPECT_TRUE(p->subtitulo->text().endsWith(" de 136 campos mapeados")) << p->subtitulo->text().toStdString();

    // "Mostrar só os não mapeados": escolher a coluna tira a linha.
    p->soNaoMapeados->setChecked(true);
    EXPECT_EQ(p->modelo->linhaDe("codigo_turma_id"), -1);
    ASSERT_GE(p->modelo->linhaDe("matricula"), 0);
    j.escolherNaTabela("matricula", "Valor");
    EXPECT_EQ(p->modelo->linhaDe("matricula"), -1);
    const Mapeamento* m = acharMapeamento(j.estado().mapeamentos, "matricula");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->origem.indice, 3);
    EXPECT_FALSE(m->confianca.has_value());
    p->soNaoMapeados->setChecked(false);

    // Tirar todos os campos, o último pelo seletor: a lista fica vazia, nada a
    // refaz, e o passo bloqueia com os obrigatórios (o da turma não conta).
    std::vector<std::string> mapeados;
    for (const auto& e : j.estado().mapeamentos) mapeados.push_back(e.campo);
    ASSERT_FALSE(mapeados.empty());
    const std::string ultimo = "nome_completo";
    ASSERT_NE(acharMapeamento(j.estado().mapeamentos, ultimo), nullptr);
    for (const auto& c : mapeados)
        if (c != ultimo) j.adaptador()->escolherColuna(c, -1);
    j.escolherNaTabela(ultimo, " não importar ");
    QTest::qWait(300);
    EXPECT_TRUE(j.estado().mapeamentos.empty());
    EXPECT_FALSE(j.adaptador()->propondo());
    EXPECT_EQ(j.bloqueio(), "Falta mapear: Nome completo, Email pessoal, CPF");
    EXPECT_FALSE(j.tela()->continuar->isEnabled());
    EXPECT_TRUE(p->caixaPendentes->isVisible());
    EXPECT_EQ(p->textoPendentes->text(), "Nome completo, Email pessoal, CPF");
    EXPECT_EQ(p->subtitulo->text(), "0 de 136 campos mapeados · 3 obrigatório(s) pendente(s)");
    // Voltar e entrar de novo no passo não refaz a proposta.
    j.adaptador()->voltar();
    j.adaptador()->avancar();
    QTest::qWait(200);
    EXPECT_TRUE(j.estado().mapeamentos.empty());

    // "Remapear automaticamente" traz a proposta de volta, com a escolha
    // aprendida (Valor -> matricula) lembrada do banco local.
    QTest::mouseClick(p->remapear, Qt::LeftButton);
    ASSERT_TRUE(esperar([&] { return !j.adaptador()->propondo() && !j.estado().mapeamentos.empty(); }));
    EXPECT_NE(acharMapeamento(j.estado().mapeamentos, "cpf"), nullptr);
    const Mapeamento* aprendida = acharMapeamento(j.estado().mapeamentos, "matricula");
    ASSERT_NE(aprendida, nullptr);
    EXPECT_EQ(aprendida->origem.indice, 3);
    EXPECT_EQ(j.bloqueio(), QString());
}

TEST(MapeamentoTela, TemplatePendenteMudancaDeLayoutESeloDeConfianca) {
    teste::ServidorLocal servidor;
    JanelaMapeamento j(servidor);
    TemplateGuardado t;
    t.id = 0;
    t.nome = "Secretaria";
    t.destino = "formandos";
    t.configJson = Json{{"mapeamentos",
                         Json::array({Json{{"campo", "nome_completo"}, {"origem", {{"tipo", "coluna"}, {"indice", 0}}},
                                           {"nomeColuna", "  NOME COMPLETO "}},
                                      Json{{"campo", "cpf"}, {"origem", {{"tipo", "coluna"}, {"indice", 1}}},
                                           {"nomeColuna", "cpf"}},
                                      Json{{"campo", "email_pessoal"}, {"origem", {{"tipo", "coluna"}, {"indice", 2}}},
                                           {"nomeColuna", "E-mail"}},
                                      Json{{"campo", "telefone"}, {"origem", {{"tipo", "coluna"}, {"indice", 3}}},
                                           {"nomeColuna", "Celular"}}})},
                        {"cabecalhos", {"  NOME COMPLETO ", "cpf", "E-mail", "Celular"}}}
                       .dump();
    j.adaptador()->aplicarTemplate(t);
    ASSERT_EQ(j.estado().destino, acharDestino(catalogoEmbutido(), "formandos"));
    j.adaptador()->carregarTurmas();
    ASSERT_TRUE(esperar([&] { return j.adaptador()->estadoTurmas() == EstadoTurmas::pronto; }));
    j.adaptador()->escolherTurma(&j.adaptador()->turmas().front());
    j.adaptador()->voltar();
    j.abrirEIrAoMapeamento("Nome completo;CPF;Email;Valor\nAna;123.456.789-09;a@x.com;10\n");
    auto* p = j.passo();
    // A caixa e os espaços do cabeçalho não contam; as colunas que sumiram, sim.
    EXPECT_TRUE(p->caixaInfo->isVisible());
    EXPECT_EQ(p->textoInfo->text(),
              "Template aplicado: 2 campo(s) recuperado(s), 2 sem coluna correspondente neste arquivo.");
    EXPECT_EQ(j.estado().mapeamentos.size(), 2u);
    QTest::qWait(200);  // e a proposta automática não entra por cima do template
    EXPECT_EQ(j.estado().mapeamentos.size(), 2u);
    // O arquivo mudou desde o template: um clique aceita a coluna parecida.
    ASSERT_TRUE(p->caixaLayout->isVisible());
    ASSERT_EQ(p->parecidas.size(), 1u);
    EXPECT_EQ(p->parecidas[0]->text(), "Usar «Email» no lugar de «E-mail»");
    QTest::mouseClick(p->parecidas[0], Qt::LeftButton);
    const Mapeamento* email = acharMapeamento(j.estado().mapeamentos, "email_pessoal");
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(email->origem.indice, 2);
    EXPECT_EQ(j.indice("email_pessoal", ModeloMapeamento::coluna).data().toString(), "Email");
    EXPECT_EQ(j.indice("email_pessoal", ModeloMapeamento::amostra).data().toString(), "a@x.com");

    // O selo segue o valor da confiança: 0,895 é «90%» e âmbar.
    Mapeamento comConfianca = *email;
    comConfianca.confianca = 0.895;
    j.adaptador()->definirMapeamento(comConfianca);
    const QModelIndex selo = j.indice("email_pessoal", ModeloMapeamento::confianca);
    EXPECT_EQ(selo.data().toString(), "90%");
    EXPECT_EQ(selo.data(Qt::ToolTipRole).toString(), "Confiança do mapeamento automático");
    p->tabela->scrollTo(selo);
    QTest::qWait(50);
    const QRect r = p->tabela->visualRect(selo);
    const QImage img = p->tabela->viewport()->grab(r).toImage();
    // A barra: 34 px a partir da margem, 30 preenchidos (89,5 %), no meio da altura.
    const QColor cor = img.pixelColor(8 + 10, r.height() / 2);
    EXPECT_EQ(cor.name(), QColor(0xf5, 0x9e, 0x0b).name());
    EXPECT_EQ(j.indice("email_pessoal", ModeloMapeamento::tratativas).data().toString(), "Configurar");

    // A lista do template, esvaziada à mão, não é refeita ao voltar ao passo.
    for (const auto& c : {"nome_completo", "cpf", "email_pessoal"}) j.adaptador()->escolherColuna(c, -1);
    ASSERT_TRUE(j.estado().mapeamentos.empty());
    j.adaptador()->voltar();
    j.adaptador()->avancar();
    QTest::qWait(200);
    EXPECT_FALSE(j.adaptador()->propondo());
    EXPECT_TRUE(j.estado().mapeamentos.empty());
    EXPECT_EQ(j.bloqueio(), "Falta mapear: Nome completo, Email pessoal, CPF");
}

TEST(MapeamentoTela, EditorDoCampoPreviaExpressaoCondicoesECadeia) {
    teste::ServidorLocal servidor;
    JanelaMapeamento j(servidor);
    j.escolherFormandosComTurma();
    j.abrirEIrAoMapeamento(kFormandos);
    auto* p = j.passo();
    auto* e = p->editor;
    // Pelo teclado: Enter na coluna "Tratativas" abre o editor do CPF.
    p->tabela->setFocus();
    p->tabela->setCurrentIndex(j.indice("cpf", ModeloMapeamento::tratativas));
    QTest::keyClick(p->tabela, Qt::Key_Return);
    ASSERT_TRUE(e->aberta());
    EXPECT_EQ(e->campo(), "cpf");
    EXPECT_EQ(e->titulo->text(), "CPF");
    EXPECT_TRUE(e->subtitulo->text().startsWith("cpf · cpf")) << e->subtitulo->text().toStdString();
    // A cadeia padrão do CPF e a prévia dos quatro primeiros CPFs distintos, em dígitos.
    EXPECT_EQ(textosPrevia(e), (QStringList{"123.456.789-09", "→", "12345678909", "111.444.777-35", "→", "11144477735",
                                            "987.654.321-00", "→", "98765432100", "529.982.247-25", "→", "52998224725"}));

    // Expressão com a chave aberta: a mensagem aparece sob a entrada, que fica como digitada.
    e->tipoOrigem->setCurrentIndex(e->tipoOrigem->findText("Fórmula / expressão"));
    if (e->tipoOrigem->currentIndex() < 0) e->tipoOrigem->setCurrentIndex(4);
    emit e->tipoOrigem->activated(e->tipoOrigem->currentIndex());
    ASSERT_NE(e->expressao, nullptr);
    EXPECT_EQ(e->expressao->placeholderText(), "{Quantidade} * {Preço}");
    e->expressao->setFocus();
    QTest::keyClicks(e->expressao, "{Valor");
    EXPECT_EQ(e->erroExpressao->text(), "Referência de coluna sem '}' de fechamento.");
    EXPECT_TRUE(e->erroExpressao->isVisible());
    EXPECT_EQ(acharMapeamento(j.estado().mapeamentos, "cpf")->origem.expressao, "{Valor");
    QTest::keyClicks(e->expressao, "} * 2");
    EXPECT_FALSE(e->erroExpressao->isVisible());
    EXPECT_EQ(j.indice("cpf", ModeloMapeamento::coluna).data().toString(), "Expressão");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(e->aberta());
    // Fora do seletor, a coluna do arquivo mostra a etiqueta e "Editar": Enter reabre o editor.
    p->tabela->setFocus();
    p->tabela->setCurrentIndex(j.indice("cpf", ModeloMapeamento::coluna));
    EXPECT_EQ(j.indice("cpf", ModeloMapeamento::coluna).data(Qt::AccessibleTextRole).toString(), "Expressão, Editar");
    QTest::keyClick(p->tabela, Qt::Key_Return);
    ASSERT_TRUE(e->aberta());
    EXPECT_EQ(e->expressao->text(), "{Valor} * 2");
    e->fechar();

    // As dez condições de um template: cada seletor mostra o seu operador.
    Mapeamento cond;
    cond.campo = "status";
    cond.origem.tipo = TipoOrigem::condicional;
    for (const auto& op : operadoresCondicao())
        cond.origem.regras.push_back(RegraCondicional{3, std::string(op.chave), "10", std::string(op.chave)});
    cond.origem.senao = "outro";
    j.adaptador()->definirMapeamento(cond);
    p->editarLinha(p->modelo->linhaDe("status"));
    ASSERT_TRUE(e->aberta());
    QStringList vistos;
    for (std::size_t k = 0; k < operadoresCondicao().size(); ++k) {
        for (auto* c : e->controlesOrigem->findChildren<QComboBox*>())
            if (c->accessibleName() == QStringLiteral("Operador da condição %1").arg(k + 1)) vistos << c->currentText();
    }
    QStringList esperados;
    for (const auto& op : operadoresCondicao()) esperados << qvista(op.rotulo);
    EXPECT_EQ(vistos, esperados);
    // A primeira regra que vale dá o valor: «10» é "igual"; «20», "diferente" (antes de "é maior que").
    EXPECT_EQ(textosPrevia(e), (QStringList{"igual", "→", "igual", "diferente", "→", "diferente"}));

    // A cadeia: o seletor acrescenta com os padrões, sobe e desce, remove.
    e->abrirCampo("nome_completo");
    const auto antes = acharMapeamento(j.estado().mapeamentos, "nome_completo")->transformacoes.size();
    QTest::mouseClick(e->adicionar, Qt::LeftButton);
    ASSERT_TRUE(e->seletor->isVisible());
    ASSERT_GT(e->modeloEntradas->rowCount(), 0);
    emit e->entradas->activated(e->modeloEntradas->index(0, 0));
    EXPECT_FALSE(e->seletor->isVisible());
    const auto& cadeia = acharMapeamento(j.estado().mapeamentos, "nome_completo")->transformacoes;
    ASSERT_EQ(cadeia.size(), antes + 1);
    EXPECT_EQ(e->tituloTratativas->text(), QStringLiteral("Tratativas (%1)").arg(antes + 1));
    EXPECT_EQ(cadeia.back().tipo, catalogoTratativas().front().tipo);
    EXPECT_EQ(j.indice("nome_completo", ModeloMapeamento::tratativas).data().toString(),
              QStringLiteral("%1 regra(s)").arg(antes + 1));
    QTest::mouseClick(e->concluir, Qt::LeftButton);
    EXPECT_FALSE(e->aberta());
}

TEST(MapeamentoTela, SoComOTecladoENomesAcessiveis) {
    teste::ServidorLocal servidor;
    JanelaMapeamento j(servidor);
    j.escolherFormandosComTurma();
    j.abrirEIrAoMapeamento(kFormandos);
    auto* p = j.passo();
    // Ao entrar no passo o foco está na tabela; Tab anda pelos controles sem ficar preso nela.
    ASSERT_TRUE(p->tabela->hasFocus());
    p->filtro->setFocus();
    QTest::keyClicks(p->filtro, "cpf");
    const int comCpf = p->modelo->rowCount();
    ASSERT_GT(comCpf, 1);
    for (int l = 0; l < comCpf; ++l) EXPECT_NE(p->modelo->campoDe(l)->campo.find("cpf"), std::string::npos);
    QTest::keyClick(p->filtro, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), p->soNaoMapeados);
    QTest::keyClick(p->soNaoMapeados, Qt::Key_Space);
    EXPECT_TRUE(p->soNaoMapeados->isChecked());
    EXPECT_EQ(p->modelo->rowCount(), comCpf - 1);  // o CPF está mapeado
    EXPECT_EQ(p->modelo->linhaDe("cpf"), -1);
    QTest::keyClick(p->soNaoMapeados, Qt::Key_Space);
    p->filtro->clear();
    // Na tabela: setas até "Tratativas", Enter abre o editor; Esc fecha e devolve o foco.
    p->tabela->setFocus();
    p->tabela->setCurrentIndex(j.indice("nome_completo", ModeloMapeamento::campo));
    for (int k = 0; k < ModeloMapeamento::tratativas; ++k) QTest::keyClick(p->tabela, Qt::Key_Right);
    ASSERT_EQ(p->tabela->currentIndex().column(), static_cast<int>(ModeloMapeamento::tratativas));
    QTest::keyClick(p->tabela, Qt::Key_Return);
    ASSERT_TRUE(p->editor->aberta());
    EXPECT_EQ(j.estado().passo, PassoAssistente::mapeamento);  // o Enter não continuou
    EXPECT_TRUE(p->editor->tipoOrigem->hasFocus());
    // Cada controle do editor e do passo tem nome acessível.
    for (QWidget* raiz : {static_cast<QWidget*>(p), static_cast<QWidget*>(p->editor)}) {
        for (auto* w : raiz->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(raiz) || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                                           qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractItemView*>(w)))
                continue;
            if (qobject_cast<QLineEdit*>(w) && (qobject_cast<QComboBox*>(w->parentWidget()) ||
                                                qobject_cast<QAbstractSpinBox*>(w->parentWidget())))
                continue;
            if (qobject_cast<QAbstractItemView*>(w) && qobject_cast<QComboBox*>(w->parentWidget())) continue;
            if (w->inherits("QHeaderView") || w->inherits("QComboBoxListView") || w->inherits("QLineEditIconButton"))
                continue;
            SCOPED_TRACE(w->metaObject()->className() + std::string(" ") + w->objectName().toStdString());
            EXPECT_FALSE(w->accessibleName().isEmpty() && (!qobject_cast<QAbstractButton*>(w) ||
                                                           qobject_cast<QAbstractButton*>(w)->text().trimmed().isEmpty()));
        }
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(p->editor->aberta());
    EXPECT_TRUE(p->tabela->hasFocus());
    // F2 na coluna do arquivo abre o seletor; Esc o fecha sem mudar nada.
    const auto antes = j.estado().mapeamentos.size();
    p->tabela->setCurrentIndex(j.indice("nome_completo", ModeloMapeamento::coluna));
    QTest::keyClick(p->tabela, Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), "Nome completo");
    EXPECT_EQ(combo->itemText(0), " não importar ");
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_EQ(j.estado().mapeamentos.size(), antes);
}
