// rozidurevo-capturas: desenha cada tela fora da tela (plataforma offscreen)
// nas duas aparências e grava PNGs para serem olhados. Entra no servidor de
// ROZIDUREVO_API_URL com o e-mail do argumento e a senha lida da entrada
// padrão. Uso: rozidurevo-capturas PASTA_SAIDA EMAIL [SUFIXO] < senha
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QTest>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "api/transporte_curl.hpp"
#include "catalogo/embutido.hpp"
#include "telas/adaptador_assistente.hpp"
#include "telas/aplicativo.hpp"
#include "telas/assistente/dialogo_template.hpp"
#include "telas/assistente/passo_arquivo.hpp"
#include "telas/assistente/passo_destino.hpp"
#include "telas/assistente/editor_campo.hpp"
#include "telas/assistente/passo_mapeamento.hpp"
#include "telas/assistente/passo_regras.hpp"
#include "telas/assistente/painel_vinculo.hpp"
#include "telas/assistente/passo_tratativas.hpp"
#include "telas/assistente/passo_simulacao.hpp"
#include "importacao/preparo_importacao.hpp"
#include "telas/assistente/tela_assistente.hpp"
#include "telas/assistente/passo_execucao.hpp"
#include "telas/adaptador_execucao.hpp"
#include "telas/confirmacao.hpp"
#include "importacao/simulacao.hpp"
#include "catalogo/consulta.hpp"
#include "origem/saida_grade.hpp"
#include "telas/controle_atualizacao.hpp"
#include "telas/dialogo_configuracoes.hpp"
#include "telas/paleta_comandos.hpp"
#include "telas/quadro.hpp"
#include "telas/tela_diagnostico.hpp"
#include "telas/tela_entrar.hpp"
#include "telas/adaptador_historico.hpp"
#include "telas/assistente/barra_envio.hpp"
#include "telas/dialogo_job.hpp"
#include "telas/modelos_historico.hpp"
#include "telas/tela_historico.hpp"
#include "telas/tela_inicio.hpp"
#include "armazenamento/conciliacoes.hpp"
#include "telas/adaptador_conciliacao.hpp"
#include "telas/conciliacao/dialogo_confirmacao.hpp"
#include "telas/conciliacao/dialogo_nova_conciliacao.hpp"
#include "telas/conciliacao/dialogo_registro.hpp"
#include "telas/conciliacao/modelos_conciliacao.hpp"
#include "telas/conciliacao/painel_area.hpp"
#include "telas/conciliacao/painel_registros.hpp"
#include "telas/conciliacao/painel_vinculos.hpp"
#include "telas/conciliacao/tela_conciliacao.hpp"
#include "armazenamento/jobs.hpp"

namespace {

// Oferece uma atualização só quando pedido, para desenhar o diálogo.
class AtualizadorDeVitrine : public ServicoAtualizacao {
public:
    // Stays false through the tour so the update dialog doesn't cover the other screens; main
    // turns it on just before the last capture of each appearance.
    bool oferecer = false;
    Resultado<std::optional<AtualizacaoDisponivel>> verificar() override {
        // An empty optional inside a successful result means there is nothing to update, which is
        // different from a failed check.
        if (!oferecer) return std::optional<AtualizacaoDisponivel>{};
        AtualizacaoDisponivel a;
        a.version = "0.4.0";
        a.currentVersion = "0.3.0";
        a.notes = "- Assistente de importação com simulação\n- Histórico com reprocessamento";
        return std::optional<AtualizacaoDisponivel>{a};
    }
    Resultado<ResultadoInstalacao> baixarEInstalar(const AtualizacaoDisponivel&,
                                                   const std::function<void(const EventoDownload&)>&,
                                                   std::stop_token) override {
        return falha("sem download nas capturas");
    }
};

// Runs the event loop until the condition holds or the time runs out, and returns false on
// timeout. Most callers ignore that result, so a slow server gives a picture of whatever is on
// screen instead of ending the tour.
bool esperar(const std::function<bool()>& condicao, int ms = 15000) { return QTest::qWaitFor(condicao, ms); }

// O transporte de verdade, com as gravações de formandos um pouco mais lentas
// (para desenhar o envio em andamento) e recusando as linhas de e-mail
// "@recusado.test", como o sistema recusaria: a lista de erros aparece.
class TransporteDeVitrine : public TransporteHttp {
public:
    // Delay in milliseconds for each write. It is atomic because main changes it while a send may
    // be reading it on another thread.
    std::atomic<int> atrasoMs{0};
    RespostaHttp enviar(const RequisicaoHttp& r, std::stop_token parar) override {
        // Counts any method other than GET on the formandos path as a write, so deletions made by
        // an undo are slowed as well. The query at /existentes is left out and keeps its normal
        // speed.
        const bool gravacao = r.metodo != "GET" && r.url.find("/api/admin/rozidurevo/formandos") != std::string::npos &&
                              r.url.find("/existentes") == std::string::npos;
        if (gravacao && atrasoMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(atrasoMs.load()));
        // Searches the whole body, so one refused address in a batch would refuse the entire
        // batch. That is why the run that shows errors sends its rows one at a time.
        if (gravacao && r.metodo == "POST" && r.corpo && r.corpo->find("@recusado.test") != std::string::npos) {
            RespostaHttp recusa;
            recusa.status = 422;
            recusa.cabecalhos = {{"Content-Type", "application/json"}};
            recusa.corpo = R"({"message":"E-mail recusado pelo cadastro da instituição","code":"validacao"})";
            return recusa;
        }
        // Whatever wasn't refused above goes to the real server, so these captures do create and
        // delete records there.
        return real_.enviar(r, std::move(parar));
    }

private:
    TransporteCurl real_;
};

// CSV de formandos com CPFs válidos e nunca repetidos entre arquivos (nem
// entre as execuções das capturas no mesmo servidor, pelo `inicio`); as
// `recusadas` primeiras linhas com e-mail recusado.
std::string formandosDeVitrine(int linhas, int recusadas, long& inicio) {
    std::string s = "CPF;Nome completo;E-mail pessoal\n";
    // The counter advances before the rows are made, so the next file starts where this one ends.
    // Starting at 1 with 1500 rows, this file uses 2 to 1501 and the next begins at 1502.
    const long primeiro = inicio;
    inicio += linhas;
    for (long i = primeiro + 1; i <= primeiro + linhas; ++i) {
        int d[11];
        // Spreads consecutive values over distinct nine-digit bases: i = 1 gives 100007919. The
        // result stays within nine digits up to i around 113000; beyond that the leading digit
        // would be lost.
        long base = 100000000L + i * 7919L;
        for (int k = 8; k >= 0; --k, base /= 10) d[k] = static_cast<int>(base % 10);
        for (int k = 9; k <= 10; ++k) {
            int soma = 0;
            for (int j = 0; j < k; ++j) soma += d[j] * (k + 1 - j);
            // Standard CPF check digit, with weights falling to 2. For 100007919 the first sum is
            // 102, and 1020 % 11 gives 8; the second sum is 145, and 1450 % 11 gives 9, so the CPF
            // is 10000791989. The final % 10 turns a remainder of 10 into 0.
            d[k] = soma * 10 % 11 % 10;
        }
        for (int k : d) s += static_cast<char>('0' + k);
        // The name counts from 1 in each file, while the address uses the global number so it
        // doesn't repeat between files.
        s += ";Formando " + std::to_string(i - primeiro) + ";f" + std::to_string(i) +
             (i - primeiro <= recusadas ? "@recusado.test\n" : "@exemplo.com\n");
    }
    return s;
}

// Diálogo de arquivo que devolve o arquivo de exemplo da vez.
class DialogosDeVitrine : public DialogosArquivo {
public:
    // Must be set before the button that opens the file dialog is pressed; it stays in effect
    // until replaced.
    QString proximo;
    QString abrirArquivo(QWidget*, const QString&, const QString&) override { return proximo; }
    // An empty path is what a cancelled dialog returns, so nothing is saved during the captures.
    QString salvarArquivo(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
};

// Writes in binary so the line endings stay as given. The temporary stream is closed at the end of
// its statement, so the file is complete before its path is returned.
QString exemplo(const QTemporaryDir& pasta, const QString& nome, const std::string& conteudo) {
    const QString c = pasta.filePath(nome);
    std::ofstream(c.toStdString(), std::ios::binary) << conteudo;
    return c;
}

// Destinos de demonstração com campos de vínculo (o catálogo embutido não
// marca nenhum): Turma na lista "turmas" do servidor e Plano na de planos,
// vazia no tenant; no segundo, a Turma numa lista que o servidor não tem; o
// terceiro, sem campo de vínculo.
const Catalogo& catalogoDeVinculos() {
    // Static because the assistant is handed pointers to these destinations; they have to outlive
    // each window and keep their addresses.
    static const Catalogo c = [] {
        Catalogo r;
        Destino d;
        d.chave = "adesoes";
        d.nome = "Adesões";
        d.endpoints = montarEndpoints(d.chave);
        d.campos = {campoObrigatorio("nome", "Nome", TipoCampo::texto, {"nome"}),
                    campoObrigatorio("turma_ref", "Turma", TipoCampo::lookup, {"turma"},
                                     {.lookup = LookupCampo{"turmas", std::nullopt}}),
                    campoOpcional("plano_ref", "Plano de pagamento", TipoCampo::lookup, {"plano"},
                                  {.lookup = LookupCampo{"planos_pagamento", "turma"}})};
        Destino falha = d;
        falha.chave = "adesoes_antigas";
        // Index 1 is turma_ref in the list above; changing the order of the fields would break
        // this line.
        falha.campos[1].lookup = LookupCampo{"turmas_antigas", std::nullopt};
        Destino texto = d;
        texto.chave = "adesoes_texto";
        for (auto& campo : texto.campos) {
            campo.lookup.reset();
            campo.tipo = TipoCampo::texto;
        }
        // main picks these by position: 0 has working links, 1 points to the list that fails, and
        // 2 has plain text fields.
        r.destinos = {d, falha, texto};
        return r;
    }();
    return c;
}

// Uma pasta XLSX de um milhão de linhas, para a prévia enquanto as linhas são contadas.
QString planilhaGrande(const QTemporaryDir& pasta) {
    const QString c = pasta.filePath("formandos-2027.xlsx");
    // Writing a million rows is slow, so the second appearance reuses the file the first one left
    // in the run's temporary folder.
    if (QFile::exists(c)) return c;
    auto escritor = escritorXlsx(c.toStdString());
    if (!escritor) return c;
    (*escritor)->linha({"matricula", "nome", "curso", "ano_formatura"});
    for (int i = 1; i <= 1'000'000; ++i)
        (*escritor)->linha({std::to_string(202600000 + i), "Formando " + std::to_string(i),
                            i % 3 ? "Medicina" : "Direito", i % 2 ? "2026" : "2027"});
    (void)(*escritor)->concluir();
    return c;
}

}  // namespace

// Walks the application once for each appearance, with a new window, login and services each time,
// driving the real widgets and adapters and saving a PNG at each stop. The order matters: later
// blocks rely on the login, on the file dialog installed by the assistant block and on the jobs
// left in the local database. Returns 2 for missing arguments, 1 when the opening, the login or
// the saving of a picture fails, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "uso: rozidurevo-capturas PASTA_SAIDA EMAIL [SUFIXO] < senha\n";
        return 2;
    }
    // The platform plugin is chosen when QApplication is built, so this has to be set before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Configurações e dados numa pasta só desta execução: as capturas começam
    // do zero e nunca tocam nas do usuário.
    QTemporaryDir temporaria;
    // Both folders are redirected before anything reads settings or opens the database.
    qputenv("XDG_CONFIG_HOME", temporaria.filePath("config").toLocal8Bit());
    qputenv("ROZIDUREVO_DADOS", temporaria.filePath("dados").toLocal8Bit());
    QApplication app(argc, argv);
    prepararAplicacao(app);
    QString pasta = QString::fromLocal8Bit(argv[1]);
    QString email = QString::fromLocal8Bit(argv[2]);
    QString sufixo = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    std::string senha;
    // Reads only the first line of the input, without its line break.
    std::getline(std::cin, senha);
    QDir().mkpath(pasta);
    // Cleared before the theme is prepared, so the tour doesn't start from an appearance saved
    // earlier.
    QSettings().clear();
    auto* tema = prepararTema(&app);
    // A picture that can't be saved is counted and the tour goes on; the count only decides the
    // exit status.
    int falhas = 0;
    // The default wait lets pending events and layout finish before the widget is drawn. Passing 0
    // draws at once, for states that would be gone after 150 ms.
    auto gravar = [&](QWidget* w, const QString& nome, int esperaMs = 150) {
        if (esperaMs > 0) QTest::qWait(esperaMs);
        QString arquivo = pasta + "/" + nome + sufixo + ".png";
        if (!w->grab().save(arquivo)) {
            std::cerr << "não gravou " << arquivo.toStdString() << '\n';
            ++falhas;
        } else {
            std::cout << arquivo.toStdString() << '\n';
        }
    };
    // Static variables inside the loop body survive from the first pass to the second: the sample
    // jobs, the reconciliation areas and the CPF counter. Everything else is built again.
    for (auto [aparencia, nome] : {std::pair{Aparencia::claro, QStringLiteral("claro")},
                                   std::pair{Aparencia::escuro, QStringLiteral("escuro")}}) {
        tema->escolher(aparencia);
        auto vitrine = std::make_shared<AtualizadorDeVitrine>();
        ServicosAplicativo s;
        // The pointer is kept beside the client that uses it, so the execution block can change
        // the delay in the middle of a send.
        auto transporte = std::make_shared<TransporteDeVitrine>();
        s.cliente = std::make_shared<ClienteApi>(transporte, enderecoBaseApi(), escopoPadrao(), proxyExplicito());
        // The credentials live only in this object, and a new one is made for each appearance, so
        // each pass starts from the login screen.
        s.cofre = std::make_shared<CofreEmMemoria>();
        s.atualizador = vitrine;
        s.catalogo = &catalogoEmbutido();
        JanelaPrincipal janela(s);
        janela.show();
        janela.iniciar();
        // Nothing can be drawn if the window doesn't leave its opening screen within 15 seconds,
        // so the tour ends here.
        if (!esperar([&] { return !janela.naAbertura(); })) return 1;
        auto* entrar = janela.telaEntrar();
        entrar->senha->email->setText(email);
        gravar(&janela, "entrar-" + nome);
        // Submits with an empty address to draw the form's error; the real login comes after the
        // other two tabs have been drawn.
        entrar->senha->email->clear();
        entrar->senha->entrar();
        gravar(&janela, "entrar-erro-" + nome);
        entrar->mostrarAba(1);
        entrar->codigo->email->setText(email);
        entrar->codigo->continuar();
        esperar([&] { return entrar->codigo->passo() != AbaCodigo::pedido; });
        gravar(&janela, "entrar-codigo-" + nome);
        entrar->mostrarAba(2);
        esperar([&] { return entrar->qr->consultando(); });
        gravar(&janela, "entrar-qr-" + nome);
        entrar->mostrarAba(0);
        entrar->senha->email->setText(email);
        entrar->senha->senha->setText(QString::fromStdString(senha));
        entrar->senha->entrar();
        // The screens that follow belong to the logged-in frame, so a failed login stops the
        // program and prints the message the screen showed.
        if (!esperar([&] { return janela.quadro() != nullptr; })) {
            std::cerr << "a entrada falhou: " << entrar->alerta->texto().toStdString() << '\n';
            return 1;
        }
        QTest::qWait(300);
        gravar(&janela, "quadro-" + nome);
        janela.quadro()->abrirPaleta();
        QTest::keyClicks(janela.quadro()->paleta->consulta, QStringLiteral("formatura"));
        gravar(&janela, "paleta-" + nome);
        janela.quadro()->paleta->fechar();
        janela.quadro()->abrirConfiguracoes();
        gravar(&janela, "configuracoes-" + nome);
        janela.quadro()->configuracoes->fechar();

        // O assistente: destino, arquivo e o diálogo do template.
        {
            auto* q = janela.quadro();
            auto* ad = q->adaptadorAssistente;
            auto dialogos = std::make_unique<DialogosDeVitrine>();
            // The adapter takes ownership in the next line. This raw pointer stays usable while
            // the adapter keeps that object, and is how each example file is chosen.
            auto* vitrineArquivos = dialogos.get();
            ad->definirDialogos(std::move(dialogos));
            // The example files are deleted when this block ends, so the import that uses them is
            // discarded just before that.
            QTemporaryDir exemplos;
            q->irPara(QStringLiteral("importar"));
            auto* tela = q->assistente;
            auto escolher = [&](const char* chave) {
                auto* d = tela->destino;
                const QModelIndex i = d->modeloDestinos->indiceDe(acharDestino(catalogoEmbutido(), chave));
                // The choice is made through the adapter, not by a click, so the list is scrolled
                // by hand to have the chosen row in the picture.
                d->destinos->scrollTo(i);
                ad->escolherDestino(acharDestino(catalogoEmbutido(), chave));
            };
            // A condition that is never true makes this a fixed pause of 400 ms with the event
            // loop running.
            esperar([&] { return false; }, 400);
            gravar(&janela, "assistente-destino-" + nome);
            QTest::keyClicks(tela->destino->busca, QStringLiteral("parcela"));
            gravar(&janela, "assistente-destino-busca-" + nome);
            tela->destino->busca->setText(QStringLiteral("xyzzy"));
            gravar(&janela, "assistente-destino-vazio-" + nome);
            tela->destino->busca->clear();
            escolher("formandos");
            esperar([&] { return ad->estadoTurmas() != EstadoTurmas::carregando; });
            gravar(&janela, "assistente-destino-turma-" + nome);
            escolher("parcelas_unificadas");
            gravar(&janela, "assistente-destino-aviso-" + nome);
            escolher("turmas");
            tela->dialogoTemplate->abrirDialogo();
            gravar(&janela, "assistente-template-" + nome);
            tela->dialogoTemplate->fechar();
            ad->avancar();
            gravar(&janela, "assistente-arquivo-" + nome);
            auto abrir = [&](const QString& caminho) {
                vitrineArquivos->proximo = caminho;
                // The generation is noted before the click. Waiting only for abrindo to be false
                // could succeed before the opening has begun, and the picture would show the
                // previous file.
                const auto g = ad->geracaoOrigem();
                tela->arquivo->escolherArquivo();
                esperar([&] { return ad->geracaoOrigem() != g && !ad->abrindo(); });
            };
            abrir(exemplo(exemplos, "formandos-marco.csv",
                          "nome_turma;ano_formatura;instituicao;curso\nMedicina 2026;2026;USP;Medicina\n"
                          "Direito Noturno;2027;PUC;Direito\nOdontologia;2026;Unesp;Odontologia\n"));
            gravar(&janela, "assistente-arquivo-csv-" + nome);
            ad->avancar();
            esperar([&] { return !ad->propondo() && !ad->estado().mapeamentos.empty(); });
            gravar(&janela, "assistente-mapeamento-" + nome);
            tela->mapeamento->soNaoMapeados->setChecked(true);
            gravar(&janela, "assistente-mapeamento-nao-mapeados-" + nome);
            tela->mapeamento->soNaoMapeados->setChecked(false);
            {
                auto* editor = tela->mapeamento->editor;
                editor->abrirCampo("nome_turma");
                QTest::mouseClick(editor->adicionar, Qt::LeftButton);
                gravar(&janela, "assistente-editor-seletor-" + nome);
                // Emits the list's own signal for its first entry, which picks it as an activation
                // by the user would.
                emit editor->entradas->activated(editor->modeloEntradas->index(0, 0));
                gravar(&janela, "assistente-editor-campo-" + nome);
                editor->fechar();
                Mapeamento formula;
                formula.campo = "curso";
                // The second placeholder is left without its closing brace, so the editor is drawn
                // over an incomplete expression.
                formula.origem = OrigemValor::deExpressao("{instituicao} + \" - \" + {curso");
                ad->definirMapeamento(formula);
                editor->abrirCampo("curso");
                gravar(&janela, "assistente-editor-expressao-" + nome);
                editor->fechar();
                Mapeamento cond;
                cond.campo = "turno";
                // Index 0 is nome_turma and 2 is instituicao. In the sample file "Direito Noturno"
                // gives "noite"; "Medicina 2026", with USP filled in, meets neither rule and falls
                // to "dia".
                cond.origem = OrigemValor::condicional(
                    {RegraCondicional{0, "contem", "Noturno", "noite"}, RegraCondicional{2, "vazio", "", "sem"}}, "dia");
                ad->definirMapeamento(cond);
                editor->abrirCampo("turno");
                gravar(&janela, "assistente-editor-condicoes-" + nome);
                editor->fechar();
            }
            gravar(&janela, "assistente-mapeamento-editado-" + nome);
            ad->avancar();
            gravar(&janela, "assistente-pendente-" + nome);
            {
                // Regras: os padrões, depois com filtros, upsert e limite de erros.
                Mapeamento codigo;
                codigo.campo = "codigo";
                // Joins the first two columns with a hyphen: the first sample row gives "Medicina
                // 2026-2026".
                codigo.origem = OrigemValor::concatenar({0, 1}, "-");
                ad->definirMapeamento(codigo);
                ad->avancar();
                ad->avancar();
                gravar(&janela, "assistente-regras-" + nome);
                FiltroLinha semAno;
                // The indexes are source columns: 1 is ano_formatura and 2, in the next filter, is
                // instituicao. Of the three sample rows only the first has USP.
                semAno.indice = 1;
                semAno.operador = "vazio";
                FiltroLinha soUsp;
                soUsp.indice = 2;
                soUsp.valor = "USP";
                soUsp.acao = AcaoFiltro::manter;
                ad->definirFiltros({semAno, soUsp});
                ad->alterarRegras([](RegrasImportacao& r) {
                    r.modo = ModoImportacao::upsert;
                    r.politicaErro = PoliticaErro::pararAposN;
                });
                QTest::qWait(100);  // o layout das linhas novas
                // Scrolls to the bottom only after the wait above; before the layout is done, the
                // maximum would still be that of the shorter page.
                tela->regras->rolagem->verticalScrollBar()->setValue(tela->regras->rolagem->verticalScrollBar()->maximum());
                gravar(&janela, "assistente-regras-filtros-" + nome);
                auto* f = tela->regras->filtros;
                f->setFocus();
                // Row 1 is the USP filter. The cell has to be current before its editor is opened
                // in the next line.
                f->setCurrentIndex(tela->regras->modeloFiltros->index(1, ModeloFiltros::operador));
                f->edit(f->currentIndex());
                gravar(&janela, "assistente-regras-editor-" + nome);
                // Goes to the widget with the focus, which is the open cell editor, so the edit is
                // abandoned without changing the filter.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                ad->definirFiltros({});
                // Filters and rules go back to their defaults, so they don't show up in the
                // captures that follow.
                ad->alterarRegras([](RegrasImportacao& r) { r = RegrasImportacao{}; });
                // Um destino sem chave natural: só criação, e o aviso de que não deduplica.
                ad->irPara(PassoAssistente::destino);
                escolher("parcelas_unificadas");
                ad->avancar();
                abrir(exemplo(exemplos, "parcelas.csv",
                              "CPF;Valor total;Parcelas\n123.456.789-09;1200,00;12\n111.444.777-35;900,00;6\n"));
                ad->avancar();
                esperar([&] { return !ad->propondo(); });
                // Maps the three columns by hand instead of relying on what the automatic proposal
                // found.
                for (const auto& [campo, indice] : {std::pair{"cpf_formando", 0}, {"valor_total", 1}, {"numero_parcelas", 2}}) {
                    Mapeamento m;
                    m.campo = campo;
                    m.origem = OrigemValor::coluna(indice);
                    ad->definirMapeamento(m);
                }
                // The two advances go from Mapeamento through Tratativas to Regras.
                ad->avancar();
                ad->avancar();
                gravar(&janela, "assistente-regras-sem-chave-" + nome);
                ad->irPara(PassoAssistente::destino);
                escolher("turmas");
            }
            {
                // Formandos com a turma escolhida: o campo da turma vem dela, travado.
                ad->irPara(PassoAssistente::destino);
                escolher("formandos");
                esperar([&] { return ad->estadoTurmas() != EstadoTurmas::carregando; });
                // A server without classes doesn't stop the tour: the import goes on with no class
                // chosen.
                if (!ad->turmas().empty()) ad->escolherTurma(&ad->turmas().front());
                ad->avancar();
                // Linhas para a simulação: um CPF inválido, uma repetida e um nome longo demais.
                const std::string formandosCsv =
                    "Nome completo;E-mail pessoal;CPF;Telefone\nAna Souza;ana@x.com;123.456.789-09;11 98888-7777\n"
                    "Bruno Lima;bruno@x.com;111.444.777-35;21 97777-6666\n"
                    "Ana Souza;ana@x.com;123.456.789-09;11 98888-7777\n"
                    "Carla Dias;carla@x.com;123.456.789-00;31 96666-5555\n"
                    "Davi Reis;davi@x.com;529.982.247-25;41 95555-4444\n" +
                    ("Eva " + std::string(260, 'M')) + ";eva@x.com;000.000.001-91;51 94444-3333\n";
                abrir(exemplo(exemplos, "formandos.csv", formandosCsv));
                ad->avancar();
                esperar([&] { return !ad->propondo() && !ad->estado().mapeamentos.empty(); });
                gravar(&janela, "assistente-mapeamento-turma-" + nome);
                tela->mapeamento->editor->abrirCampo("cpf");
                gravar(&janela, "assistente-editor-cpf-" + nome);
                tela->mapeamento->editor->fechar();
                // O passo Simulação: vazio, o resultado, as correções, a comparação
                // com Grava (um campo desmarcado), o JSON de uma linha e a simulação em curso.
                while (ad->estado().passo != PassoAssistente::simulacao && !ad->estado().mensagemBloqueio())
                    ad->avancar();
                auto* ps = tela->simulacao;
                auto* rolar = ps->findChild<QScrollArea*>();
                auto mostrar = [&](QWidget* w) {
                    // Parts that have just become visible have no final position yet; scrolling
                    // before the layout would aim at the wrong place.
                    QTest::qWait(100);  // o layout das partes recém-mostradas
                    rolar->ensureWidgetVisible(w, 0, 0);
                };
                gravar(&janela, "assistente-simulacao-vazia-" + nome);
                for (const auto& [cpf, pessoa] : {std::pair{"12345678909", "Ana Souza"}, std::pair{"52998224725", "Davi Reis"}}) {
                    OpcoesRequisicao op;
                    op.method = "POST";
                    op.body = Json{{"codigo_turma_id", idTurmaDeTexto(ad->estado().turmaId.value_or("1"))},
                                   {"nome_completo", pessoa}, {"email_pessoal", "antigo@x.com"}, {"cpf", cpf},
                                   {"telefone", "11 3333-4444"}};
                    (void)s.cliente->chamar(acharDestino(catalogoEmbutido(), "formandos")->endpoints.criar, op);
                }
                ad->estado().alterarRegras([](RegrasImportacao& r) {
                    // With upsert, the CPFs registered above are treated as existing records to
                    // update, which is what the comparison needs.
                    r.aplicarCorrecoes = true;
                    r.modo = ModoImportacao::upsert;
                });
                ad->simular();
                // Waits for a result as well as for the end, because simulando may be false before
                // the work has started.
                esperar([&] { return !ad->simulando() && ad->estado().simulacao.has_value(); });
                gravar(&janela, "assistente-simulacao-" + nome);
                mostrar(ps->painelCorrecoes);
                gravar(&janela, "assistente-simulacao-correcoes-" + nome);
                mostrar(ps->painelComparacao);
                gravar(&janela, "assistente-simulacao-conferir-" + nome);
                ad->conferir();
                esperar([&] { return !ad->conferindo(); });
                // Toggled after the comparison has finished, so the email row appears unticked
                // among the changes found.
                ad->alternarGrava("email_pessoal");
                mostrar(ps->tabelaMudancas);
                gravar(&janela, "assistente-simulacao-comparacao-" + nome);
                ps->escolhaLinha->setCurrentIndex(1);
                QTest::qWait(100);
                rolar->verticalScrollBar()->setValue(rolar->verticalScrollBar()->maximum());
                gravar(&janela, "assistente-simulacao-json-" + nome);
                {
                    std::string grande = "Nome completo;E-mail pessoal;CPF;Telefone\n";
                    // The rows are all the same; what matters is that 300000 of them take long
                    // enough for the simulation to be caught halfway.
                    for (int i = 0; i < 300000; ++i) grande += "Ana Souza;ana@x.com;123.456.789-09;11 98888-7777\n";
                    ad->irPara(PassoAssistente::arquivo);
                    abrir(exemplo(exemplos, "formandos-grande.csv", grande));
                    // Stops at the simulation step or at the first blocking message. Without the
                    // second test, a step that refuses to advance would loop forever.
                    while (ad->estado().passo != PassoAssistente::simulacao && !ad->estado().mensagemBloqueio())
                        ad->avancar();
                    ad->simular();
                    // The second condition ends the wait if the simulation finishes before a
                    // percentage is seen.
                    esperar([&] { return ad->percentualSimulado() > 0 || !ad->simulando(); });
                    gravar(&janela, "assistente-simulacao-simulando-" + nome);
                    // The partial simulation was only needed for the picture, so it is stopped
                    // before the destination changes.
                    ad->pararSimulacao();
                }
                ad->irPara(PassoAssistente::destino);
                escolher("turmas");
            }
            {
                // O passo Tratativas com campos de vínculo: carregando, os vínculos
                // automáticos com a sugestão e o campo sem registros, o seletor com
                // busca aberto, e a busca que falha.
                auto mapearAdesoes = [&](const Destino& d) {
                    // Takes a destination from the first step to Tratativas with the same file.
                    // The destination is passed by address, so it has to be one that outlives the
                    // import, as those of the static catalogue do.
                    ad->irPara(PassoAssistente::destino);
                    ad->escolherDestino(&d);
                    ad->avancar();
                    abrir(exemplo(exemplos, "adesoes.csv",
                                  "Nome;Turma;Plano\nAna;MEDICINA 2026;Plano Ouro\nBruno;Medicina 2026;Plano Ouro\n"
                                  "Carla;Direito Diurno 2025;Plano Prata\nDavi;Engenharia Civil 2027;\n"
                                  "Eva;MEDICINA 2026;\nFábio;Arquitetura 2024;Plano Ouro\n"));
                    ad->avancar();
                    esperar([&] { return !ad->propondo(); });
                    // The columns are assigned explicitly, so the link panels have the same source
                    // values whatever the proposal found.
                    ad->escolherColuna("nome", 0);
                    ad->escolherColuna("turma_ref", 1);
                    ad->escolherColuna("plano_ref", 2);
                    ad->avancar();
                };
                mapearAdesoes(catalogoDeVinculos().destinos[2]);
                gravar(&janela, "assistente-tratativas-sem-campos-" + nome);
                mapearAdesoes(catalogoDeVinculos().destinos[0]);
                // Drawn with no wait: running the event loop here could let the lookup finish, and
                // the loading state would be lost.
                gravar(&janela, "assistente-tratativas-carregando-" + nome, 0);
                esperar([&] { return !ad->carregandoVinculos(); });
                gravar(&janela, "assistente-tratativas-" + nome);
                if (!tela->tratativas->paineis.empty()) {
                    auto* painel = tela->tratativas->paineis.front();
                    // The row is found by its text, because its position depends on how the model
                    // orders the values. "Arquitetura 2024" is the one whose link is opened for a
                    // manual search.
                    const int linha = painel->modelo->linhaDe("Arquitetura 2024");
                    painel->tabela->setFocus();
                    painel->tabela->setCurrentIndex(painel->modelo->index(linha, ModeloVinculos::registro));
                    painel->tabela->edit(painel->tabela->currentIndex());
                    // The focus is checked because the cell may not have opened an editable combo;
                    // typing is skipped in that case.
                    if (auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget()); combo && combo->isEditable())
                        QTest::keyClicks(combo->lineEdit(), QStringLiteral("civil"));
                    gravar(&janela, "assistente-tratativas-busca-" + nome);
                    // Sent twice because a list opened by the search may take the first Escape,
                    // leaving the cell editor open.
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                }
                mapearAdesoes(catalogoDeVinculos().destinos[1]);
                esperar([&] { return !ad->carregandoVinculos(); });
                gravar(&janela, "assistente-tratativas-falha-" + nome);
                ad->irPara(PassoAssistente::destino);
                escolher("turmas");
            }
            bool salvo = false;
            // The handler writes to a local variable, so it is disconnected below, before salvo
            // goes out of scope while the adapter lives on.
            auto conexao = QObject::connect(ad, &AdaptadorAssistente::templateSalvo, [&](bool) { salvo = true; });
            ad->salvarTemplate(QStringLiteral("Turmas do mês"), QStringLiteral("Planilha da secretaria"));
            // The signal alone isn't enough: the next picture needs the template to have reached
            // the list as well.
            esperar([&] { return salvo && !ad->templates().empty(); });
            QObject::disconnect(conexao);
            ad->irPara(PassoAssistente::destino);
            gravar(&janela, "assistente-destino-templates-" + nome);
            ad->irPara(PassoAssistente::arquivo);
            // Fixed-width rows with no separator, 19 characters each: 10 for the name, 3 and 4 for
            // two numbers and 2 for the state.
            abrir(exemplo(exemplos, "remessa.txt", "ANA MARIA 0012026SP\nBRUNO LIMA0022027RJ\nCARLA DIAS0032028MG\n"));
            gravar(&janela, "assistente-arquivo-posicional-" + nome);
            // A single object with no list of rows, used to draw the error of the file step.
            abrir(exemplo(exemplos, "objeto.json", R"({"dados": {"nome": "Ana"}})"));
            gravar(&janela, "assistente-arquivo-erro-" + nome);
            // Uma pasta grande: as primeiras linhas aparecem enquanto as linhas são contadas.
            vitrineArquivos->proximo = planilhaGrande(temporaria);
            tela->arquivo->escolherArquivo();
            // The abrir helper would wait for the opening to end, so the file is opened directly
            // here and the wait stops at the preview. The second half covers an opening that
            // finishes before the preview is seen.
            esperar([&] { return ad->estado().previaOrigem || (ad->estado().origem && !ad->abrindo()); });
            gravar(&janela, "assistente-arquivo-contando-" + nome);
            esperar([&] { return !ad->abrindo(); });
            gravar(&janela, "assistente-arquivo-planilha-" + nome);
            // Drops the open file before the example folder is deleted at the end of the block.
            ad->novaImportacao();
        }
        // Início e histórico sobre alguns jobs deste tenant no banco local.
        {
            auto* q = janela.quadro();
            // The second appearance reuses the ids created in the first, since the database lasts
            // for the whole run. Later code depends on the positions: 0 is used for removal and
            // undo, 1 for the details and 4 for the reconciliation load.
            static std::vector<std::int64_t> jobs;
            if (jobs.empty()) {
                Banco& banco = abrirBanco();
                const auto tenant = q->adaptadorHistorico->tenantId();
                struct Exemplo {
                    const char* destino;
                    const char* nome;
                    const char* arquivo;
                    const char* status;
                    const char* ambiente;
                    int ok, erro, pendente;
                };
                for (const Exemplo& e :
                     {Exemplo{"formandos", "Formandos", "formandos-2026-medicina.csv", "concluido", "producao", 412, 0, 0},
                      Exemplo{"turmas", "Turmas", "turmas-marco.xlsx", "pausado", "producao", 120, 3, 1880},
                      Exemplo{"formandos", "Formandos", "planilha-da-secretaria-com-um-nome-bem-comprido-de-2027.csv",
                              "concluido", "homologacao", 37, 12, 0},
                      Exemplo{"parcelas_unificadas", "Parcelas unificadas", "parcelas.json", "cancelado", "producao", 5,
                              2, 40},
                      Exemplo{"turmas", "Turmas", "turmas-conciliacao.csv", "rascunho", "producao", 0, 0, 8}}) {
                    // The total is the sum of the three counts, so the job and its rows agree:
                    // turmas-marco.xlsx has 120 + 3 + 1880 = 2003.
                    auto id = criarJob(banco, {{"destino", e.destino}, {"destino_nome", e.nome}, {"tenant_id", tenant},
                                               {"tenant_nome", "Formaturas Demo"}, {"arquivo_nome", e.arquivo},
                                               {"status", e.status}, {"ambiente", e.ambiente},
                                               {"total_linhas", e.ok + e.erro + e.pendente}});
                    // A job that can't be created leaves the list short of five, and the captures
                    // that use fixed positions are then skipped.
                    if (!id) continue;
                    std::vector<LinhaPreparada> ls;
                    // Runs on across the three statuses, so line numbers don't repeat within a
                    // job: in turmas-marco.xlsx, 1 to 120 are ok, 121 to 123 have errors and 124
                    // to 2003 are pending.
                    int n = 0;
                    for (auto [status, quantas] : {std::pair{StatusLinha::ok, e.ok}, {StatusLinha::erro, e.erro},
                                                   {StatusLinha::pendente, e.pendente}})
                        for (int i = 0; i < quantas; ++i) {
                            LinhaPreparada l;
                            l.linha = ++n;
                            l.status = status;
                            if (l.status == StatusLinha::erro) {
                                l.erro = "CPF inválido: 123.456.789-0" + std::to_string(i % 10);
                                l.estagio = EstagioLinha::validacao;
                            }
                            ls.push_back(l);
                        }
                    (void)inserirLinhasJob(banco, *id, ls);
                    (void)registrarLog(banco, *id, "info", "Preparação concluída");
                    if (e.erro) (void)registrarLog(banco, *id, "aviso", "Linhas com erro de validação ficaram para correção");
                    jobs.push_back(*id);
                }
                // Puts the fifth job in an area, which is what makes its details open as a
                // read-only load.
                if (jobs.size() == 5)
                    if (auto area = criarConciliacao(banco, {.nome = "Formatura Medicina 2027", .tenantId = tenant}))
                        (void)adicionarCarga(banco, *area, jobs[4]);
            }
            janela.avisos()->limpar();  // os avisos de telas anteriores não cobrem esta
            q->irPara(QStringLiteral("historico"));
            q->irPara(QStringLiteral("inicio"));
            esperar([&] { return q->inicio->carregado(); });
            gravar(&janela, "inicio-" + nome);
            q->irPara(QStringLiteral("historico"));
            // Both tests are needed: a list that is rereading may still hold the rows of an
            // earlier load.
            esperar([&] { return q->historico->modelo->carregado() && !q->historico->modelo->carregando(); });
            gravar(&janela, "historico-" + nome);
            if (jobs.size() == 5) {
                auto abrirJob = [&](std::int64_t id) {
                    q->historico->abrirDetalhes(id);
                    esperar([&] {
                        auto* d = q->historico->dialogo;
                        // The dialog is reused between jobs, so having data isn't enough; without
                        // comparing the id, the wait could end on the previous job. The null test
                        // covers the first opening, when the dialog may not exist yet.
                        return d && d->aberta() && d->carregado() && d->jobAberto() == id;
                    });
                };
                abrirJob(jobs[1]);
                gravar(&janela, "historico-detalhes-" + nome);
                q->historico->dialogo->fechar();
                abrirJob(jobs[4]);
                gravar(&janela, "historico-carga-" + nome);
                q->historico->dialogo->fechar();
                // Only opens the question. It is closed without confirming, so the job is still
                // there for the undo capture below.
                q->historico->remover(jobs[0]);
                gravar(&janela, "historico-remover-" + nome);
                q->historico->confirmacao->fechar();

                // Ações dos detalhes: a confirmação de desfazer, a recusa de um job
                // preparado pela metade e um envio ao vivo (diálogo, lista, pausa).
                auto* d = q->historico->dialogo;
                abrirJob(jobs[0]);
                d->desfazer->click();
                gravar(&janela, "historico-desfazer-" + nome);
                // Closed without confirming, so no deletion request goes to the server for these
                // invented rows.
                d->confirmacaoDesfazer->fechar();
                d->fechar();
                Banco& banco = abrirBanco();
                const auto tenant = q->adaptadorHistorico->tenantId();
                const Json base = {{"destino", "formandos"}, {"destino_nome", "Formandos"}, {"tenant_id", tenant},
                                   {"tenant_nome", "Formaturas Demo"}, {"modo", "criar"}};
                Json meia = base;
                // The job declares 50 rows and gets 10, with its status still at validation, so it
                // looks like a preparation that stopped partway.
                meia.update({{"arquivo_nome", "formandos-interrompido.csv"}, {"status", "validando"}, {"total_linhas", 50}});
                if (auto recusado = criarJob(banco, meia)) {
                    std::vector<LinhaPreparada> ls(10);
                    // Numbering starts at 2, as in a sheet whose first line is the header.
                    for (int i = 0; i < 10; ++i) ls[static_cast<std::size_t>(i)].linha = i + 2;
                    (void)inserirLinhasJob(banco, *recusado, ls);
                    abrirJob(*recusado);
                    d->continuar->click();
                    // The service becoming free isn't enough; the picture needs the refusal text
                    // that terminouExecucao writes in the dialog.
                    esperar([&] { return !q->adaptadorExecucao->ocupado() && !d->recusa->texto().isEmpty(); });
                    gravar(&janela, "historico-recusa-" + nome);
                    d->fechar();
                }
                static int rodada = 0;
                // Gives each process a block of 100000 numbers and each appearance a step of 5000
                // within it, more than the 3000 rows sent. Process 4321 on its second pass starts
                // at 20432105000. The sum keeps eleven digits for any process id.
                const long long primeiro = 20000000000LL + (static_cast<long long>(QCoreApplication::applicationPid()) % 100000) * 100000 +
                                           (rodada++) * 5000;
                constexpr int kLinhasEnvio = 3000;
                Json envio = base;
                // The job is stored as paused with its rows ready, so the dialog offers to
                // continue it without a source file. The configuration sends one row at a time
                // without batches, which leaves time to draw the progress.
                envio.update({{"arquivo_nome", "formandos-2027.csv"}, {"status", "pausado"}, {"total_linhas", kLinhasEnvio},
                              {"arquivo_hash", fmt::format("capturas{}", primeiro)},
                              {"config_json", R"({"regras": {"usarLote": false, "paralelismo": 1}})"}});
                if (auto enviar = criarJob(banco, envio)) {
                    std::vector<LinhaPreparada> ls(kLinhasEnvio);
                    for (int i = 0; i < kLinhasEnvio; ++i) {
                        auto& l = ls[static_cast<std::size_t>(i)];
                        const std::string cpf = fmt::format("{:011}", primeiro + i);
                        l.linha = i + 2;
                        // The key repeats the CPF of the payload, so each row is distinct for
                        // deduplication.
                        l.chaveDedupe = "cpf:" + cpf;
                        l.payload = Json{{"codigo_turma_id", 1}, {"nome_completo", fmt::format("Formando {}", i)},
                                         {"email_pessoal", fmt::format("f{}@exemplo.test", primeiro + i)}, {"cpf", cpf}};
                    }
                    (void)inserirLinhasJob(banco, *enviar, ls);
                    abrirJob(*enviar);
                    d->continuar->click();
                    // The text test passes over the "Começando o envio…" message, and the ok count
                    // makes sure the bar already has something filled in.
                    esperar([&] { return d->textoAndamento->text().startsWith("Importados: ") && d->barra->resumo().ok > 0; });
                    gravar(&janela, "historico-enviando-" + nome);
                    d->fechar();
                    // Reached with the dialog closed: the send goes on, and the list has to show
                    // the job as running before it is drawn.
                    esperar([&] { return !q->historico->modelo->carregando() && q->historico->modelo->emExecucao(*enviar); });
                    gravar(&janela, "historico-lista-enviando-" + nome);
                    abrirJob(*enviar);
                    d->pausar->click();
                    esperar([&] { return !q->adaptadorExecucao->ocupado(); });
                    // The service frees itself before the details are reread. The continue button
                    // appears only when the new details show pending rows and the job no longer
                    // runs here, so its visibility marks the end of the refresh.
                    esperar([&] { return d->carregado() && d->continuar->isVisible(); });
                    gravar(&janela, "historico-pausado-" + nome);
                    d->fechar();
                }
            }
        }
        // Conciliação: um espaço bloqueado (CPF inválido e um payload ilegível),
        // um pronto e um concluído, montados no banco local.
        {
            auto* q = janela.quadro();
            // Zero means not created. The second appearance finds the areas already in the
            // database and uses the same ids.
            static std::int64_t bloqueada = 0, pronta = 0, concluida = 0;
            if (!bloqueada) {
                Banco& banco = abrirBanco();
                const auto tenant = q->adaptadorConciliacao->tenantId();
                // Creates a job whose rows have the given status, payload text and optional error,
                // then adds it to the area. Returns the job id, or 0 when the job can't be
                // created.
                auto carga = [&](std::int64_t area, const char* destino, const char* destinoNome, const char* arquivo,
                                 const std::vector<std::tuple<const char*, std::string, const char*>>& linhas) {
                    auto id = criarJob(banco, {{"destino", destino}, {"destino_nome", destinoNome},
                                               {"tenant_id", tenant}, {"arquivo_nome", arquivo}, {"status", "pronto"},
                                               {"modo", "criar"}, {"total_linhas", linhas.size()}, {"config_json", "{}"}});
                    if (!id) return std::int64_t{0};
                    // O texto do payload vai como está (um deles, de propósito, não é JSON).
                    std::vector<LinhaPreparada> preparadas;
                    std::int64_t n = 2;
                    for (const auto& [status, payload, erro] : linhas) {
                        LinhaPreparada x;
                        x.linha = n++;
                        x.payloadTexto = payload;
                        // A status key that isn't recognised becomes pending instead of stopping
                        // the setup.
                        x.status = statusLinhaDeChave(status).value_or(StatusLinha::pendente);
                        if (erro) x.erro = erro;
                        preparadas.push_back(std::move(x));
                    }
                    (void)inserirLinhasJob(banco, *id, preparadas);
                    // Rows given as ok get a second write that attaches a record id, as a finished
                    // send would leave them.
                    for (const auto& x : preparadas)
                        if (x.status == StatusLinha::ok)
                            (void)atualizarLinhaJob(banco, *id, x.linha,
                                                    {.status = StatusLinha::ok, .registroId = std::string("1")});
                    (void)adicionarCarga(banco, area, *id);
                    return *id;
                };
                const std::string t1 = R"({"codigo":"MED27","nome_turma":"Medicina 2027","curso":"Medicina",)"
                                       R"("instituicao":"Universidade Federal","ano_formatura":2027})";
                const std::string t2 = R"({"codigo":"DIR27","nome_turma":"Direito 2027","curso":"Direito",)"
                                       R"("instituicao":"Universidade Federal","ano_formatura":2027})";
                if (auto a = criarConciliacao(banco, {.nome = "Turmas e formandos 2027",
                                                      .descricao = "Planilhas da secretaria: turmas novas e seus formandos",
                                                      .tenantId = tenant})) {
                    bloqueada = *a;
                    // The class load is created first because the link needs its job id. The link
                    // compares curso in the formandos rows with nome_turma here: "Medicina 2027"
                    // and "Direito 2027" have a match, while "Odontologia 2027" has none.
                    const auto turmas = carga(*a, "turmas", "Turmas", "turmas-2027.csv",
                                              {{"pendente", t1, nullptr}, {"pendente", t2, nullptr}});
                    const auto formandos = carga(
                        *a, "formandos", "Formandos", "formandos-2027-secretaria-central.xlsx",
                        {{"erro", R"({"nome_completo":"Bia Lima","email_pessoal":"bia@x.com","cpf":"111.444.777-00",)"
                                  R"("curso":"Direito 2027"})",
                          "CPF com dígito verificador inválido"},
                         {"pendente", R"({"nome_completo":"Ana Souza","email_pessoal":"ana@x.com",)"
                                      R"("cpf":"52998224725","curso":"Medicina 2027"})",
                          nullptr},
                         {"pendente", "{\"nome_completo\": \"Caio", nullptr},
                         {"pendente", R"({"nome_completo":"Davi Reis","email_pessoal":"davi@x.com",)"
                                      R"("cpf":"39053344705","curso":"Odontologia 2027"})",
                          nullptr}});
                    (void)criarVinculo(banco, {*a, "Turma do formando", formandos, "curso", turmas, "nome_turma",
                                               "codigo_turma_id", true});
                }
                if (auto a = criarConciliacao(banco, {.nome = "Planos de Direito", .tenantId = tenant})) {
                    pronta = *a;
                    carga(*a, "turmas", "Turmas", "turmas-direito.csv", {{"pendente", t2, nullptr}});
                }
                if (auto a = criarConciliacao(banco, {.nome = "Migração 2026", .tenantId = tenant})) {
                    concluida = *a;
                    // Its only row is already ok, so the load agrees with the concluded status set
                    // right after.
                    carga(*a, "turmas", "Turmas", "turmas-2026.csv", {{"ok", t1, nullptr}});
                    (void)atualizarConciliacao(banco, *a, {{"status", "concluida"}});
                }
            }
            auto* tc = q->conciliacao;
            auto* pa = tc->painel;
            auto abrirArea = [&](std::int64_t id) {
                tc->abrir(id);
                // The screen and its panel load separately, and the panel may still hold the
                // previous area, so the id is compared as well.
                esperar([&] { return !tc->carregando() && !pa->carregando() && pa->estado() && pa->estado()->area.id == id; });
            };
            janela.avisos()->limpar();  // os avisos de telas anteriores não cobrem esta
            q->irPara(QStringLiteral("conciliacao"));
            abrirArea(bloqueada);
            gravar(&janela, "conciliacao-bloqueada-" + nome);
            pa->vinculos->novo->click();
            // Gives the form time to take its place in the layout; scrolling to it sooner could
            // miss it.
            QTest::qWait(50);
            pa->ensureWidgetVisible(pa->vinculos->formulario);
            gravar(&janela, "conciliacao-vinculo-" + nome);
            pa->vinculos->fecharFormulario();
            // The second load is expected to be the formandos one. The size test skips these
            // captures when the setup above couldn't create both.
            if (pa->estado() && pa->estado()->cargas.size() > 1) {
                const auto formandos = pa->estado()->cargas[1].carga.jobId;
                pa->revisar(formandos);
                esperar([&] { return pa->registros->isVisible() && !pa->carregando(); });
                QTest::qWait(50);
                pa->ensureWidgetVisible(pa->registros);
                gravar(&janela, "conciliacao-registros-" + nome);
                pa->abrirLinha(formandos, 2);
                esperar([&] { return pa->editor && pa->editor->aberta(); });
                // The message is set by hand, so the editor shows its error state without an
                // attempt to save.
                pa->editor->mostrarErro(QStringLiteral("CPF com dígito verificador inválido"));
                gravar(&janela, "conciliacao-editor-" + nome);
                pa->editor->fechar();
            }
            abrirArea(pronta);
            pa->importarTudo->click();
            gravar(&janela, "conciliacao-importar-" + nome);
            // Closed without confirming, so the area stays ready for the second appearance.
            if (pa->confirmacao) pa->confirmacao->fechar();
            abrirArea(concluida);
            gravar(&janela, "conciliacao-concluida-" + nome);
            tc->abrirNova();
            gravar(&janela, "conciliacao-nova-" + nome);
            tc->dialogoNova->fechar();
        }
        // O passo Execução em cada estado.
        {
            auto* q = janela.quadro();
            auto* ad = q->adaptadorAssistente;
            auto* ex = q->adaptadorExecucao;
            auto* passo = q->assistente->execucao;
            // The cast is valid because the assistant block installed a DialogosDeVitrine in this
            // same adapter. Moving this block before that one, or installing another type, would
            // break it.
            auto* vitrineArquivos = static_cast<DialogosDeVitrine*>(&ad->dialogos());
            QTemporaryDir exemplos;
            // Cada aparência e cada escala (outra execução, mesmo servidor) com CPFs próprios.
            static long proximoCpf = 0;
            // Each appearance takes 1500 + 80 + 1500 + 40 = 3120 numbers, so a run uses 6240 and
            // doesn't reach the 50000 where a run with a suffix begins. Two runs with different
            // suffixes start from the same number.
            if (proximoCpf == 0) proximoCpf = sufixo.isEmpty() ? 1 : 50000;
            q->irPara(QStringLiteral("importar"));
            // Do destino à Execução com o arquivo dado, simulado como o passo Simulação faz.
            auto ateAExecucao = [&](const QString& arquivo, bool umaPorVez) {
                ad->novaImportacao();
                ad->escolherDestino(acharDestino(catalogoEmbutido(), "formandos"));
                esperar([&] { return ad->estadoTurmas() != EstadoTurmas::carregando; });
                if (!ad->turmas().empty()) ad->escolherTurma(&ad->turmas().front());
                ad->avancar();
                vitrineArquivos->proximo = arquivo;
                const auto g = ad->geracaoOrigem();
                q->assistente->arquivo->escolherArquivo();
                esperar([&] { return ad->geracaoOrigem() != g && !ad->abrindo(); });
                ad->avancar();
                esperar([&] { return !ad->propondo() && !ad->estado().mapeamentos.empty(); });
                if (umaPorVez)
                    ad->estado().alterarRegras([](RegrasImportacao& r) {
                        r.usarLote = false;
                        r.paralelismo = 1;
                    });
                // The three advances go from Mapeamento through Tratativas and Regras to
                // Simulação.
                for (int i = 0; i < 3; ++i) ad->avancar();
                auto& e = ad->estado();
                std::optional<Json> turma;
                if (e.turmaId) turma = idTurmaDeTexto(*e.turmaId);
                // Simulates right here instead of through the adapter, so the result is ready when
                // the call returns. In the braces below, validas is read before the simulation is
                // moved, an order that brace initialisation guarantees. A failed simulation leaves
                // the state without one.
                if (auto sim = simularImportacao(*e.origem, contextoDoAssistente(e, turma)))
                    e.setSimulacao(SimulacaoAssistente{sim->validas, std::make_shared<const Simulacao>(std::move(*sim))});
                ad->avancar();
            };
            const QString comErros = exemplo(exemplos, "formandos-abril.csv", formandosDeVitrine(1500, 45, proximoCpf));
            ateAExecucao(comErros, true);
            // A copy is kept so the missing simulation can be drawn and the same result put back,
            // without simulating again.
            auto simulacao = ad->estado().simulacao;
            ad->estado().setSimulacao(std::nullopt);
            ad->irPara(PassoAssistente::execucao);
            gravar(&janela, "execucao-sem-simulacao-" + nome);
            ad->estado().setSimulacao(simulacao);
            // Entering the step again makes it read the restored simulation.
            ad->irPara(PassoAssistente::execucao);
            gravar(&janela, "execucao-pronto-" + nome);
            // With 1500 rows sent one by one, 4 ms each adds at least 6 seconds, enough to draw
            // the run and pause it.
            transporte->atrasoMs = 4;
            passo->iniciar->click();
            // The preparation is short, so it is drawn without the helper and its wait. If the
            // phase isn't seen there is no picture, and a failure to save this one isn't counted.
            if (esperar([&] { return ex->estado().fase == FaseExecucao::preparando; }))
                janela.grab().save(pasta + "/execucao-preparando-" + nome + sufixo + ".png");
            // The 45 refused rows come first in the file, so waiting for 30 errors fills the list
            // while most of the rows are still pending.
            esperar([&] { return ex->estado().fase == FaseExecucao::executando && ex->estado().errosVistos >= 30; });
            gravar(&janela, "execucao-executando-" + nome);
            passo->pausar->click();
            esperar([&] { return !ex->ocupado(); });
            gravar(&janela, "execucao-pausado-" + nome);
            transporte->atrasoMs = 0;
            passo->retomar->click();
            // The rest runs with no added delay, but still row by row, so the limit is raised from
            // 15 to 60 seconds.
            esperar([&] { return !ex->ocupado(); }, 60000);
            gravar(&janela, "execucao-concluido-erros-" + nome);
            // The delay also applies to deletions, which leaves time to draw the undo while it
            // runs.
            transporte->atrasoMs = 3;
            passo->desfazer->click();
            gravar(&janela, "execucao-desfazer-confirmacao-" + nome);
            passo->confirmarDesfazer->sim->click();
            // Past 100 removed records the bar has visibly moved, while most of the successful
            // rows are still to be removed.
            esperar([&] { return ex->estado().desfeitos > 100; });
            gravar(&janela, "execucao-desfazendo-" + nome);
            esperar([&] { return !ex->ocupado(); }, 60000);
            transporte->atrasoMs = 0;
            // Sem erros, até o fim.
            ateAExecucao(exemplo(exemplos, "formandos-maio.csv", formandosDeVitrine(80, 0, proximoCpf)), false);
            passo->iniciar->click();
            esperar([&] { return !ex->ocupado(); }, 60000);
            gravar(&janela, "execucao-concluido-" + nome);
            // Cancelado no meio; a pergunta de recomeçar e a de fechar durante um envio.
            transporte->atrasoMs = 4;
            ateAExecucao(exemplo(exemplos, "formandos-junho.csv", formandosDeVitrine(1500, 0, proximoCpf)), true);
            passo->iniciar->click();
            esperar([&] { return ex->estado().fase == FaseExecucao::executando && ex->estado().progresso; });
            // During a send this asks before discarding the run. The question is closed
            // unanswered, and the run goes on for the next capture.
            q->pedirNovaImportacao();
            gravar(&janela, "execucao-nova-importacao-pergunta-" + nome);
            q->confirmarOutra->fechar();
            // With a send in progress, closing the window brings up a question instead. It is
            // dismissed too, so the same window serves the rest of the tour.
            janela.close();
            if (janela.confirmarFechar()) {
                gravar(&janela, "execucao-fechar-pergunta-" + nome);
                janela.confirmarFechar()->fechar();
            }
            passo->cancelar->click();
            esperar([&] { return !ex->ocupado(); });
            gravar(&janela, "execucao-cancelado-" + nome);
            transporte->atrasoMs = 0;
            // Numa área de conciliação: só prepara e adiciona como carga.
            ateAExecucao(exemplo(exemplos, "formandos-carga.csv", formandosDeVitrine(40, 0, proximoCpf)), false);
            if (auto area = criarConciliacao(abrirBanco(), {.nome = "Formatura Direito 2027",
                                                            .tenantId = q->adaptadorHistorico->tenantId()})) {
                // The area is set after the helper, which starts a new import, and the step is
                // entered again so it is drawn for an area.
                ad->estado().definirConciliacao(*area, "Formatura Direito 2027");
                ad->irPara(PassoAssistente::execucao);
                gravar(&janela, "execucao-conciliacao-pronto-" + nome);
                passo->iniciar->click();
                esperar([&] { return !ex->ocupado(); });
                gravar(&janela, "execucao-adicionada-" + nome);
                // A seção já mostra a carga nova do espaço.
                q->irPara(QStringLiteral("conciliacao"));
                // Compares the area id and requires at least one load, so the picture isn't taken
                // of another area or before the new load arrives.
                esperar([&] {
                    auto* pa = q->conciliacao->painel;
                    return !q->conciliacao->carregando() && !pa->carregando() && pa->estado() &&
                           pa->estado()->area.id == *area && !pa->estado()->cargas.empty();
                });
                gravar(&janela, "conciliacao-carga-adicionada-" + nome);
                q->irPara(QStringLiteral("importar"));
            }
            // Releases the source file before the temporary folder of this block is removed.
            ad->novaImportacao();
        }
        bool pronto = false;
        // Connected before the screen is opened, so an update that arrives at once isn't missed.
        QObject::connect(janela.quadro()->diagnostico, &TelaDiagnostico::atualizado, [&] { pronto = true; });
        janela.avisos()->limpar();  // os avisos de telas anteriores não cobrem esta
        janela.quadro()->irPara(QStringLiteral("diagnostico"));
        esperar([&] { return pronto; });
        janela.quadro()->diagnostico->definirModo(ModoDiagnostico::todos);
        gravar(&janela, "diagnostico-" + nome);
        // From here the check finds an update. The flag belongs to this pass's service, so the
        // next appearance starts with it off.
        vitrine->oferecer = true;
        janela.atualizacao()->verificarAgora(false);
        esperar([&] { return janela.atualizacao()->estado() == EstadoAtualizacao::available; });
        gravar(&janela, "atualizacao-" + nome);
        janela.atualizacao()->dispensar();
        // Ends the session on the server side of the tour before the window closes; the next
        // appearance logs in again with the same password.
        janela.sessao()->sair();
        janela.close();
    }
    return falhas == 0 ? 0 : 1;
}
