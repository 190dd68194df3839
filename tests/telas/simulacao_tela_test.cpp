// O passo Simulação na janela, contra o servidor local: um CSV simulado do
// começo ao fim (métricas, problemas, a prévia do JSON, "Exportar erros"), o
// estado vazio, as correções, os valores sem vínculo, a comparação com os
// registros existentes e a marca "Grava", a comparação que falha, a simulação
// interrompida por "Nova importação" e o caminho só pelo teclado.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "apoio_telas.hpp"
#include "importacao/apoio_servidor.hpp"
#include "importacao/preparo_importacao.hpp"
#include "telas/adaptador_assistente.hpp"
#include "telas/assistente/passo_arquivo.hpp"
#include "telas/assistente/passo_simulacao.hpp"
#include "telas/assistente/tela_assistente.hpp"
#include "telas/quadro.hpp"

using teste::esperar;

namespace {

// Seis linhas: uma com CPF inválido, uma repetida (a mesma Ana) e um nome
// longo demais (a correção proposta o corta).
const std::string kNomeLongo = "Bruno " + std::string(300, 'L');
const std::string kFormandos =
    "Nome completo;E-mail pessoal;CPF;CEP;Anotação interna\n"
    "Ana Souza;ana@x.com;123.456.789-09;01310-100;a\n" +
    kNomeLongo + ";bruno@x.com;111.444.777-35;01310-100;b\n"
    "Ana Souza;ana@x.com;123.456.789-09;01310-100;c\n"
    "Carla Dias;carla@x.com;123.456.789-00;01310-100;d\n"
    "Davi Reis;davi@x.com;529.982.247-25;01310-100;e\n"
    "Eva Melo;eva@x.com;000.000.001-91;01310-100;f\n";

ServicosAplicativo servicosDaSimulacao(teste::ServidorLocal& s, const Catalogo* catalogo) {
    auto servicos = teste::servicos(s, std::make_shared<CofreEmMemoria>());
    if (catalogo) servicos.catalogo = catalogo;
    return servicos;
}

struct JanelaSimulacao : teste::JanelaNoAssistente {
    explicit JanelaSimulacao(teste::ServidorLocal& s, const Catalogo* catalogo = nullptr)
        : JanelaNoAssistente(servicosDaSimulacao(s, catalogo)) {}
    PassoSimulacao* passo() const { return tela()->simulacao; }
    bool avisou(const QString& texto) const {
        for (const auto& t : janela->avisos()->textos())
            if (t.contains(texto)) return true;
        return false;
    }

    // Formandos com a primeira turma, o arquivo aberto, o mapeamento proposto e o passo Simulação.
    void irASimulacao(const std::string& conteudo, const char* destino = "formandos") {
        adaptador()->escolherDestino(acharDestino(*estado().catalogo, destino));
        if (estado().destino->escopo) {
            ASSERT_TRUE(esperar([&] { return adaptador()->estadoTurmas() == EstadoTurmas::pronto; }));
            adaptador()->escolherTurma(&adaptador()->turmas().front());
        }
        adaptador()->avancar();
        const QString c = pasta.filePath("planilha.csv");
        std::ofstream(c.toStdString(), std::ios::binary) << conteudo;
        dialogos->abrir = c;
        const auto antes = adaptador()->geracaoOrigem();
        tela()->arquivo->escolherArquivo();
        ASSERT_TRUE(esperar([&] { return adaptador()->geracaoOrigem() != antes && !adaptador()->abrindo(); }));
        ASSERT_NE(estado().origem, nullptr);
        adaptador()->avancar();
        ASSERT_TRUE(esperar([&] { return !adaptador()->propondo() && !estado().mapeamentos.empty(); }));
        while (estado().passo != PassoAssistente::simulacao) {
            ASSERT_FALSE(estado().mensagemBloqueio()) << *estado().mensagemBloqueio();
            adaptador()->avancar();
        }
        ASSERT_EQ(tela()->paginas->currentWidget(), passo());
    }
    // As regras mudadas como o passo Regras as muda (pelo estado), com o aviso à tela.
    void regras(const std::function<void(RegrasImportacao&)>& mudar) {
        const_cast<EstadoAssistente&>(estado()).alterarRegras(mudar);
        emit adaptador()->mudou();
    }
    void simularEEsperar() {
        QTest::mouseClick(passo()->simular, Qt::LeftButton);
        ASSERT_TRUE(esperar([&] { return !adaptador()->simulando() && estado().simulacao.has_value(); }));
    }
    void conferirEEsperar() {
        // O painel acabou de aparecer: o clique espera o layout dar tamanho ao botão.
        ASSERT_TRUE(esperar([&] { return passo()->conferir->isVisible() && passo()->conferir->width() > 0; }));
        QTest::qWait(20);
        QTest::mouseClick(passo()->conferir, Qt::LeftButton);
        ASSERT_TRUE(adaptador()->conferindo() || adaptador()->conferencia() || !adaptador()->erroConferencia().isEmpty());
        ASSERT_TRUE(esperar([&] { return !adaptador()->conferindo(); }));
    }
};

QStringList linhasDoModelo(QAbstractItemModel* m, int coluna) {
    QStringList r;
    for (int l = 0; l < m->rowCount(); ++l) r << m->index(l, coluna).data().toString();
    return r;
}

}  // namespace

TEST(SimulacaoTela, CsvDoComecoAoFimComProblemasPreviaEExportacao) {
    teste::ServidorLocal servidor;
    JanelaSimulacao j(servidor);
    j.irASimulacao(kFormandos);
    auto* p = j.passo();

    // Antes de simular: o estado vazio, e Continuar bloqueado.
    EXPECT_TRUE(p->vazio->isVisible());
    EXPECT_FALSE(p->resultado->isVisible());
    EXPECT_EQ(p->simular->text(), "Iniciar simulação");
    EXPECT_FALSE(p->exportarErros->isVisible());
    EXPECT_TRUE(p->vazio->findChildren<QLabel*>().size() >= 2);
    QStringList textosVazio;
    for (auto* l : p->vazio->findChildren<QLabel*>()) textosVazio << l->text();
    EXPECT_TRUE(textosVazio.contains("Nada simulado ainda"));
    EXPECT_TRUE(textosVazio.contains(
        "A simulação é obrigatória antes de executar: ela mostra exatamente o que seria gravado."));

    j.simularEEsperar();
    EXPECT_EQ(p->simular->text(), "Simular de novo");
    EXPECT_FALSE(p->vazio->isVisible());
    EXPECT_TRUE(p->resultado->isVisible());
    const auto& sim = *j.estado().simulacao->resultado;
    EXPECT_EQ(sim.total, 6);
    EXPECT_EQ(p->prontas.valor->text(), "5");
    EXPECT_EQ(p->comErro.valor->text(), "1");
    EXPECT_EQ(p->repetidas.valor->text(), "1");
    EXPECT_EQ(p->descartadas.valor->text(), "0");
    EXPECT_EQ(p->analisadas.valor->text(), "6");
    EXPECT_TRUE(p->analisadas.nome->text().startsWith("Linhas analisadas em "));
    EXPECT_TRUE(p->analisadas.nome->text().endsWith("s"));
    EXPECT_FALSE(p->corrigidos.cartao->isVisible());  // correções desligadas
    EXPECT_EQ(j.estado().simulacao->linhasValidas, 5);

    // Alertas da configuração: uma caixa cada, a mensagem como título e o detalhe embaixo.
    ASSERT_FALSE(sim.alertas.empty());
    ASSERT_TRUE(p->alertas->isVisible());
    QStringList textosAlertas;
    for (auto* l : p->alertas->findChildren<QLabel*>()) textosAlertas << l->text();
    for (const auto& a : sim.alertas) {
        EXPECT_TRUE(textosAlertas.contains(qtexto(a.mensagem))) << a.mensagem;
        if (a.detalhe) {
            EXPECT_TRUE(textosAlertas.contains(qtexto(*a.detalhe))) << *a.detalhe;
        }
    }
    // Nenhum é de obrigatório sem coluna: todas as caixas no tom de aviso.
    for (auto* f : p->alertas->findChildren<QFrame*>(Qt::FindDirectChildrenOnly))
        EXPECT_EQ(f->property("papel").toString(), "aviso-alerta");

    // Problemas: erros antes de avisos, com ocorrências, exemplos e linhas.
    ASSERT_TRUE(p->painelProblemas->isVisible());
    EXPECT_FALSE(p->caixaSemProblemas->isVisible());
    EXPECT_EQ(p->tituloProblemas->text(), QStringLiteral("Problemas encontrados (%1 tipos)").arg(sim.grupos.size()));
    auto* m = p->modeloProblemas;
    ASSERT_EQ(m->rowCount(), static_cast<int>(sim.grupos.size()));
    const QStringList campos = linhasDoModelo(m, ModeloGruposProblema::campo);
    const int cpf = static_cast<int>(campos.indexOf("CPF"));
    ASSERT_GE(cpf, 0) << campos.join(", ").toStdString();
    EXPECT_EQ(m->index(cpf, ModeloGruposProblema::ocorrencias).data(kPapelChips).toStringList().front(), "1 linha");
    EXPECT_EQ(m->index(cpf, ModeloGruposProblema::linhas).data().toString(), "Linhas: 5");
    EXPECT_TRUE(m->index(cpf, ModeloGruposProblema::exemplos).data(kPapelChips).toStringList().join("").contains("123"));
    const int repetido = static_cast<int>(campos.indexOf("Registro duplicado"));
    ASSERT_GT(repetido, cpf);  // o aviso depois do erro
    EXPECT_EQ(m->index(repetido, ModeloGruposProblema::linhas).data().toString(), "Linhas: 4");
    // O nome longo tem correção proposta (não aplicada): a tag dos corrigíveis.
    const int nome = static_cast<int>(campos.indexOf(qtexto(acharCampo(*j.estado().destino, "nome_completo")->rotulo)));
    ASSERT_GE(nome, 0) << campos.join(", ").toStdString();
    EXPECT_TRUE(m->index(nome, ModeloGruposProblema::ocorrencias)
                    .data(kPapelChips)
                    .toStringList()
                    .contains("1 corrigível(is) automaticamente"));

    // O que será enviado: as 5 primeiras da amostra, a de erro marcada; o JSON recuado em dois espaços.
    auto* escolha = p->escolhaLinha;
    EXPECT_EQ(escolha->itemText(0), "Escolha uma linha…");
    EXPECT_EQ(escolha->count(), 1 + static_cast<int>(sim.amostra.size()));
    EXPECT_EQ(escolha->itemText(1), "Linha 2");
    EXPECT_EQ(escolha->itemText(4), "Linha 5 (com erro)");
    EXPECT_TRUE(p->textoSemLinha->isVisible());
    EXPECT_FALSE(p->payload->isVisible());
    escolha->setCurrentIndex(1);
    EXPECT_FALSE(p->textoSemLinha->isVisible());
    const QString json = p->payload->toPlainText();
    EXPECT_TRUE(json.startsWith("{\n  \"")) << json.toStdString();
    const Json payload = Json::parse(json.toStdString());
    EXPECT_EQ(payload["nome_completo"], "Ana Souza");
    EXPECT_EQ(payload["codigo_turma_id"], idTurmaDeTexto(*j.estado().turmaId));

    // "Exportar erros": o nome sugerido do destino, o arquivo salvo e o aviso.
    ASSERT_TRUE(p->exportarErros->isVisible());
    j.dialogos->salvar = j.pasta.filePath("erros.xlsx");
    QTest::mouseClick(p->exportarErros, Qt::LeftButton);
    EXPECT_EQ(j.dialogos->sugerido, "erros-formandos.xlsx");
    ASSERT_TRUE(esperar([&] { return j.avisou("Relatório de erros salvo"); }));
    EXPECT_GT(std::filesystem::file_size(j.dialogos->salvar.toStdString()), 1000u);
}

TEST(SimulacaoTela, CorrecoesAplicadasEValoresSemVinculo) {
    // Um catálogo em que o curso do formando é um vínculo (opcional): os
    // cursos do arquivo sem vínculo definido aparecem na caixa.
    Catalogo catalogo = catalogoEmbutido();
    for (auto& d : catalogo.destinos)
        if (d.chave == "formandos")
            for (auto& c : d.campos)
                if (c.campo == "curso") {
                    c.tipo = TipoCampo::lookup;
                    c.lookup = LookupCampo{"cursos", {}};
                }
    teste::ServidorLocal servidor;
    JanelaSimulacao j(servidor, &catalogo);
    std::string csv = "Nome completo;E-mail pessoal;CPF;Curso\n";
    for (int i = 0; i < 12; ++i)
        csv += (i == 0 ? kNomeLongo : "Pessoa " + std::to_string(i)) + ";p" + std::to_string(i) + "@x.com;" +
               teste_executor::cpfValido(i) + ";Curso " + static_cast<char>('A' + i) + "\n";
    j.irASimulacao(csv);
    j.regras([](RegrasImportacao& r) { r.aplicarCorrecoes = true; });
    j.simularEEsperar();
    auto* p = j.passo();
    // Correções: o cartão, o painel com o título, o campo e o exemplo antes → depois.
    EXPECT_TRUE(p->corrigidos.cartao->isVisible());
    EXPECT_EQ(p->corrigidos.valor->text(), "1");
    ASSERT_TRUE(p->painelCorrecoes->isVisible());
    EXPECT_EQ(p->tituloCorrecoes->text(), "Correções aplicadas automaticamente (1 em 1 linha(s))");
    ASSERT_EQ(p->modeloCorrecoes->rowCount(), 1);
    EXPECT_EQ(p->modeloCorrecoes->index(0, ModeloCorrecoes::campo).data().toString(),
              qtexto(acharCampo(*j.estado().destino, "nome_completo")->rotulo));
    EXPECT_EQ(p->modeloCorrecoes->index(0, ModeloCorrecoes::linhas).data().toString(), "1");
    const QStringList chips = p->modeloCorrecoes->index(0, ModeloCorrecoes::exemplos).data(kPapelChips).toStringList();
    ASSERT_EQ(chips.size(), 1);
    // O chip corta cada lado; o texto da célula tem o antes e o depois inteiros.
    EXPECT_TRUE(chips.front().startsWith("Bruno LLL")) << chips.front().toStdString();
    EXPECT_TRUE(chips.front().contains("… → Bruno LLL"));
    const QString inteiro = p->modeloCorrecoes->index(0, ModeloCorrecoes::exemplos).data().toString();
    EXPECT_TRUE(inteiro.startsWith(qtexto(kNomeLongo) + " → Bruno LLL"));
    // Sem vínculo: o rótulo, os dez primeiros valores e " e mais 2", e a volta ao De → Para.
    ASSERT_TRUE(p->caixaSemVinculo->isVisible());
    const QString semVinculo = p->textoSemVinculo->text();
    EXPECT_TRUE(semVinculo.startsWith(": Curso A, Curso B") || semVinculo.contains(": Curso A, Curso B, "))
        << semVinculo.toStdString();
    EXPECT_TRUE(semVinculo.contains("Curso J e mais 2\n")) << semVinculo.toStdString();
    EXPECT_TRUE(semVinculo.endsWith("Volte ao passo De → Para para relacioná-los."));
    // Nenhum problema além disso: a caixa de sucesso.
    EXPECT_FALSE(p->painelProblemas->isVisible());
    EXPECT_TRUE(p->caixaSemProblemas->isVisible());
    EXPECT_FALSE(p->exportarErros->isVisible());
}

TEST(SimulacaoTela, ComparacaoComExistentesEGravaQueDesmarcaSoOCampo) {
    teste::ServidorLocal servidor;
    JanelaSimulacao j(servidor);
    j.irASimulacao(kFormandos);
    auto* p = j.passo();
    // Sem nenhum registro no sistema: a conferência diz que tudo seria criado.
    j.regras([](RegrasImportacao& r) { r.modo = ModoImportacao::upsert; });
    j.simularEEsperar();
    j.conferirEEsperar();
    ASSERT_TRUE(p->textoSemMudancas->isVisible());
    EXPECT_EQ(p->textoSemMudancas->text(), "Nenhum registro da planilha existe no sistema: tudo seria criado.");
    EXPECT_EQ(p->existentes.valor->text(), "0");
    EXPECT_FALSE(p->tabelaMudancas->isVisible());
    j.regras([](RegrasImportacao& r) { r.modo = ModoImportacao::criar; });
    // Dois formandos já no sistema (os CPFs de Ana e de Davi), com e-mail e CEP antigos.
    {
        teste::Conectado c(servidor);
        const Destino& formandos = *acharDestino(catalogoEmbutido(), "formandos");
        for (const auto& [cpf, nome] : {std::pair{"12345678909", "Ana Souza"}, std::pair{"52998224725", "Davi Reis"}}) {
            OpcoesRequisicao op;
            op.method = "POST";
            op.body = Json{{"codigo_turma_id", idTurmaDeTexto(*j.estado().turmaId)}, {"nome_completo", nome},
                           {"email_pessoal", "antigo@x.com"}, {"cpf", cpf}, {"cep", "04000-000"}};
            ASSERT_TRUE(c.cliente.chamar(formandos.endpoints.criar, op).ok);
        }
    }
    j.simularEEsperar();
    // No modo criar (repetidos ignorados) não há o que comparar.
    EXPECT_FALSE(p->painelComparacao->isVisible());
    j.regras([](RegrasImportacao& r) { r.modo = ModoImportacao::upsert; });
    j.simularEEsperar();
    ASSERT_TRUE(p->painelComparacao->isVisible());
    EXPECT_EQ(p->conferir->text(), "Conferir agora");
    EXPECT_TRUE(p->textoAntesConferir->isVisible());
    EXPECT_FALSE(p->metricasComparacao->isVisible());

    j.conferirEEsperar();
    EXPECT_EQ(p->conferir->text(), "Conferir de novo");
    EXPECT_FALSE(p->textoAntesConferir->isVisible());
    EXPECT_FALSE(p->erroComparacao->isVisible());
    ASSERT_TRUE(p->metricasComparacao->isVisible());
    // Duas chaves existem; a Ana aparece duas vezes no arquivo: três linhas comparadas.
    EXPECT_EQ(p->existentes.valor->text(), "2");
    EXPECT_EQ(p->mudariam.valor->text(), "3");
    EXPECT_EQ(p->iguais.valor->text(), "0");
    EXPECT_EQ(p->comparados.valor->text(), "3");
    EXPECT_FALSE(p->textoAmostraComparada->isVisible());
    EXPECT_FALSE(p->textoSemMudancas->isVisible());
    ASSERT_TRUE(p->tabelaMudancas->isVisible());
    ASSERT_TRUE(p->instrucaoGrava->isVisible());
    auto* m = p->modeloMudancas;
    const QStringList campos = linhasDoModelo(m, ModeloMudancas::campo);
    const int email = static_cast<int>(campos.indexOf(
        qtexto(acharCampo(*j.estado().destino, "email_pessoal")->rotulo)));
    const int cep = static_cast<int>(campos.indexOf("CEP"));
    ASSERT_GE(email, 0) << campos.join(", ").toStdString();
    ASSERT_GE(cep, 0);
    EXPECT_EQ(m->index(email, ModeloMudancas::registros).data().toString(), "3");
    EXPECT_TRUE(m->index(email, ModeloMudancas::exemplos)
                    .data(kPapelChips)
                    .toStringList()
                    .contains("antigo@x.com → ana@x.com"));
    for (int l = 0; l < m->rowCount(); ++l) EXPECT_EQ(m->index(l, ModeloMudancas::grava).data(Qt::CheckStateRole), Qt::Checked);
    EXPECT_EQ(p->textoGravados->text(), "Na execução: todos os campos preenchidos sobrescrevem.");

    // Desmarcar o e-mail pelo teclado (Espaço na marca): só ele sai; o CEP segue marcado.
    p->tabelaMudancas->setFocus();
    p->tabelaMudancas->setCurrentIndex(m->index(email, ModeloMudancas::grava));
    QTest::keyClick(p->tabelaMudancas, Qt::Key_Space);
    EXPECT_EQ(j.estado().regras.camposNaoAtualizaveis, std::vector<std::string>{"email_pessoal"});
    EXPECT_FALSE(j.estado().regras.camposAtualizaveis);
    EXPECT_EQ(m->index(email, ModeloMudancas::grava).data(Qt::CheckStateRole), Qt::Unchecked);
    EXPECT_EQ(m->index(cep, ModeloMudancas::grava).data(Qt::CheckStateRole), Qt::Checked);
    EXPECT_TRUE(p->textoGravados->text().contains("sobrescrevem, menos "));
    EXPECT_TRUE(j.estado().simulacao);  // a marca não descarta a simulação
    EXPECT_TRUE(p->tabelaMudancas->hasFocus());
    // Conferir de novo mantém o campo desmarcado na lista, para marcar outra vez.
    j.conferirEEsperar();
    ASSERT_EQ(linhasDoModelo(m, ModeloMudancas::campo), campos);
    EXPECT_EQ(m->index(email, ModeloMudancas::grava).data(Qt::CheckStateRole), Qt::Unchecked);
    ASSERT_TRUE(m->setData(m->index(email, ModeloMudancas::grava), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(j.estado().regras.camposNaoAtualizaveis.empty());

    // Uma conferência que falha diz que falhou, nunca que nada existe.
    servidor.parar();
    j.conferirEEsperar();
    ASSERT_TRUE(p->erroComparacao->isVisible());
    EXPECT_TRUE(p->erroComparacao->text().startsWith("Não foi possível comparar com o sistema: "));
    EXPECT_TRUE(j.avisou("Não foi possível comparar com o sistema: "));
    EXPECT_FALSE(p->textoSemMudancas->isVisible());
    EXPECT_FALSE(p->metricasComparacao->isVisible());
    EXPECT_FALSE(p->tabelaMudancas->isVisible());
    EXPECT_EQ(p->conferir->text(), "Conferir agora");
}

TEST(SimulacaoTela, NovaImportacaoDuranteASimulacaoParaEEsperaAntesDeFecharAOrigem) {
    teste::ServidorLocal servidor;
    JanelaSimulacao j(servidor);
    j.irASimulacao(teste_executor::csvFormandos(600000));
    auto* p = j.passo();
    QTest::mouseClick(p->simular, Qt::LeftButton);
    ASSERT_TRUE(j.adaptador()->simulando());
    // A simulação já está lendo a origem (o progresso chegou) quando a pessoa recomeça.
    ASSERT_TRUE(esperar([&] { return j.adaptador()->percentualSimulado() > 0 || !j.adaptador()->simulando(); }));
    ASSERT_TRUE(j.adaptador()->simulando());
    EXPECT_TRUE(p->simular->text().startsWith("Simulando… ")) << p->simular->text().toStdString();
    EXPECT_FALSE(p->simular->isEnabled());
    j.adaptador()->novaImportacao();
    EXPECT_FALSE(j.adaptador()->simulando());
    EXPECT_EQ(j.estado().origem, nullptr);
    EXPECT_EQ(j.estado().passo, PassoAssistente::destino);
    // Nada chega depois: nem resultado, nem falha de leitura da origem fechada.
    QTest::qWait(300);
    EXPECT_FALSE(j.estado().simulacao);
    for (const auto& t : j.janela->avisos()->textos()) ADD_FAILURE() << t.toStdString();
}

TEST(SimulacaoTela, SoComOTecladoENomesAcessiveis) {
    teste::ServidorLocal servidor;
    JanelaSimulacao j(servidor);
    j.irASimulacao(kFormandos);
    auto* p = j.passo();
    j.tela()->focarPasso();
    ASSERT_TRUE(p->simular->hasFocus());
    QTest::keyClick(p->simular, Qt::Key_Space);
    ASSERT_TRUE(esperar([&] { return !j.adaptador()->simulando() && j.estado().simulacao.has_value(); }));
    // O foco volta ao botão, que agora diz "Simular de novo".
    EXPECT_TRUE(p->simular->hasFocus());
    EXPECT_EQ(p->simular->accessibleName(), "Simular de novo");
    // Tab chega ao seletor da linha; as setas escolhem e o JSON aparece.
    QWidget* foco = QApplication::focusWidget();
    for (int k = 0; k < 10 && foco != p->escolhaLinha; ++k) {
        QTest::keyClick(foco, Qt::Key_Tab);
        foco = QApplication::focusWidget();
    }
    ASSERT_EQ(foco, p->escolhaLinha);
    QTest::keyClick(p->escolhaLinha, Qt::Key_Down);
    EXPECT_EQ(p->escolhaLinha->currentIndex(), 1);
    EXPECT_TRUE(p->payload->isVisible());
    EXPECT_TRUE(p->payload->toPlainText().contains("\"nome_completo\": \"Ana Souza\""));
    // Cada controle visível tem nome acessível.
    for (auto* w : p->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(p) || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                                    qobject_cast<QAbstractItemView*>(w) || qobject_cast<QPlainTextEdit*>(w)))
            continue;
        if (w->inherits("QHeaderView") || w->inherits("QComboBoxListView") || w->inherits("QScrollBar")) continue;
        if (qobject_cast<QAbstractItemView*>(w) && qobject_cast<QComboBox*>(w->parentWidget())) continue;
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_FALSE(w->accessibleName().isEmpty());
    }
    // As tabelas não prendem o Tab.
    p->tabelaProblemas->setFocus();
    QTest::keyClick(p->tabelaProblemas, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), p->tabelaProblemas);
}
