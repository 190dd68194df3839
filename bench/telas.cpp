// Tempos das telas: partida até a tela de entrada desenhada, entrada por
// senha até a moldura desenhada (servidor local de verdade) e o maior
// intervalo em que a thread da interface ficou sem atender o laço de eventos
// durante a entrada, a paleta sobre o catálogo e o diagnóstico.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QScrollBar>
#include <QLineEdit>
#include <fstream>

#include "apoio/servidor_local.hpp"
#include "api/transporte_curl.hpp"
#include "catalogo/embutido.hpp"
#include "telas/aplicativo.hpp"
#include "telas/paleta_comandos.hpp"
#include "telas/quadro.hpp"
#include "telas/tela_diagnostico.hpp"
#include "telas/tela_entrar.hpp"
#include "armazenamento/jobs.hpp"
#include "telas/adaptador_historico.hpp"
#include "telas/adaptador_execucao.hpp"
#include "telas/assistente/barra_envio.hpp"
#include "telas/dialogo_job.hpp"
#include "telas/modelos_historico.hpp"
#include "telas/tela_historico.hpp"
#include "armazenamento/conciliacoes.hpp"
#include "telas/adaptador_conciliacao.hpp"
#include "telas/conciliacao/painel_area.hpp"
#include "telas/conciliacao/painel_registros.hpp"
#include "telas/conciliacao/tela_conciliacao.hpp"
#include "telas/adaptador_assistente.hpp"
#include "telas/assistente/editor_campo.hpp"
#include "telas/assistente/passo_arquivo.hpp"
#include "telas/assistente/passo_mapeamento.hpp"
#include "telas/assistente/painel_vinculo.hpp"
#include "telas/assistente/passo_tratativas.hpp"
#include "api/sessao.hpp"
#include "catalogo/consulta.hpp"
#include "telas/assistente/passo_simulacao.hpp"
#include "telas/assistente/tela_assistente.hpp"
#include "origem/deteccao.hpp"
#include "origem/grade.hpp"
#include "origem/saida_grade.hpp"

#include <fmt/format.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Points at the server that lives on main's stack: main sets it before the benchmarks run and
// clears it once they finish. servicos() and the seeding in the tratativas benchmark dereference
// it without a check, so neither may run outside that span.
teste::ServidorLocal* servidor = nullptr;

// Espera a condição rodando o laço de eventos; esgotado o prazo, a medida falha.
template <class F>
void esperar(benchmark::State& estado, F condicao) {
    // qWaitFor keeps handling events until the condition holds or 10,000 ms pass, so timers and
    // replies still arrive during the wait. SkipWithError only marks the run as failed: control
    // returns to the caller, which goes on to its next statement.
    if (!QTest::qWaitFor(condicao, 10000)) estado.SkipWithError("tempo esgotado esperando a tela");
}

ServicosAplicativo servicos() {
    ServicosAplicativo s;
    s.cliente = std::make_shared<ClienteApi>(std::make_shared<TransporteCurl>(), servidor->url(),
                                             EscopoHttp({{"http", "127.0.0.1", servidor->porta()}}));
    // A fresh vault per call is what lets a new window start at the login screen instead of
    // finding the session of an earlier benchmark.
    s.cofre = std::make_shared<CofreEmMemoria>();
    s.catalogo = &catalogoEmbutido();
    return s;
}

// Mede o maior intervalo entre dois disparos de um temporizador de 2 ms.
class VigiaBloqueio {
public:
    // While the event loop runs freely, the timeout comes about every 2 ms and restart() returns a
    // small gap. When a handler holds the thread for 40 ms, the next timeout comes late and
    // restart() returns about 40, which becomes the new maximum. A stretch is therefore recorded
    // by the first timeout after it. The lambda captures this, which works because the timer is a
    // member and its connection ends with it.
    VigiaBloqueio() {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            maior_ = std::max(maior_, relogio_.restart());
        });
        relogio_.start();
        timer_.start();
    }
    // Whole milliseconds, and 0 until the timer has fired once. The benchmarks read it before
    // their cleanup steps, so logging out or resetting an import is left out of the maximum.
    qint64 maiorMs() const { return maior_; }

private:
    QTimer timer_;
    QElapsedTimer relogio_;
    qint64 maior_ = 0;
};

void BM_PartidaAteEntrarDesenhada(benchmark::State& estado) {
    for (auto _ : estado) {
        // Theme and window are created inside the loop because startup itself is being measured;
        // the other benchmarks prepare both once, before their loop.
        auto* tema = prepararTema(nullptr);
        JanelaPrincipal janela(servicos());
        janela.show();
        janela.iniciar();
        esperar(estado, [&] { return !janela.naAbertura(); });
        // repaint() draws synchronously, whereas update() would only queue the drawing, so the
        // time taken includes the painted login screen.
        janela.repaint();
        estado.PauseTiming();
        delete tema;
        estado.ResumeTiming();
    }
}
// Real time is needed because much of the work is waiting for other threads and the server, which
// the CPU time of this thread would not show. The fixed iteration count stops the library from
// choosing its own, as each pass is slow.
BENCHMARK(BM_PartidaAteEntrarDesenhada)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_EntradaAteMolduraDesenhada(benchmark::State& estado) {
    auto* tema = prepararTema(nullptr);
    // A single window serves all iterations; each pass logs in, draws the frame and logs out
    // again, so only the login is timed and not the construction of the window.
    JanelaPrincipal janela(servicos());
    janela.show();
    janela.iniciar();
    esperar(estado, [&] { return !janela.naAbertura(); });
    qint64 bloqueio = 0;
    for (auto _ : estado) {
        VigiaBloqueio vigia;
        // The form is fetched again in each pass, after the logout has brought the window back to
        // its login screen.
        auto* aba = janela.telaEntrar()->senha;
        aba->email->setText(teste::emailDemo);
        aba->senha->setText(teste::senhaDemo);
        aba->entrar();
        esperar(estado, [&] { return janela.quadro() != nullptr; });
        janela.repaint();
        bloqueio = std::max(bloqueio, vigia.maiorMs());
        // Logging out is preparation for the next pass and stays off the clock. The wait for
        // quadro() to become null matters: if the old frame were still there, the next pass would
        // find its condition already met and measure nothing.
        estado.PauseTiming();
        janela.sessao()->sair();
        esperar(estado, [&] { return janela.quadro() == nullptr; });
        // Runs the event loop for another 50 ms, so that work queued by the logout is handled
        // before the clock starts again.
        QTest::qWait(50);
        estado.ResumeTiming();
    }
    estado.counters["bloqueio_max_ms"] = static_cast<double>(bloqueio);
    delete tema;
}
BENCHMARK(BM_EntradaAteMolduraDesenhada)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Janela já dentro da moldura, com a conta de demonstração.
std::unique_ptr<JanelaPrincipal> janelaComSessao(benchmark::State& estado) {
    auto janela = std::make_unique<JanelaPrincipal>(servicos());
    janela->show();
    janela->iniciar();
    // The login form is filled in only after the opening phase has ended, and the appearance of
    // quadro() is the sign that the login went through. Callers use janela.quadro() straight after
    // this function returns.
    esperar(estado, [&] { return !janela->naAbertura(); });
    auto* aba = janela->telaEntrar()->senha;
    aba->email->setText(teste::emailDemo);
    aba->senha->setText(teste::senhaDemo);
    aba->entrar();
    esperar(estado, [&] { return janela->quadro() != nullptr; });
    return janela;
}

// Paleta sobre o catálogo e diagnóstico, já dentro da moldura.
void BM_PaletaEDiagnosticoSemBloquear(benchmark::State& estado) {
    auto* tema = prepararTema(nullptr);
    auto dona = janelaComSessao(estado);
    JanelaPrincipal& janela = *dona;
    qint64 bloqueio = 0;
    for (auto _ : estado) {
        VigiaBloqueio vigia;
        janela.quadro()->abrirPaleta();
        QTest::keyClicks(janela.quadro()->paleta->consulta, "formatura");
        // Gives the event loop 5 ms, more than the 2 ms period of the watch, so that the filtering
        // caused by the typed text can show up as a late timeout before the palette is closed.
        QTest::qWait(5);
        janela.quadro()->paleta->fechar();
        bool pronto = false;
        // Connected before verificar() is called, so the signal is caught even if it is emitted
        // during the call. The lambda writes to pronto, a local of this iteration, and for that
        // reason the connection is removed before the iteration ends.
        auto conexao = QObject::connect(janela.quadro()->diagnostico, &TelaDiagnostico::atualizado, [&] { pronto = true; });
        janela.quadro()->diagnostico->verificar();
        esperar(estado, [&] { return pronto; });
        QObject::disconnect(conexao);
        bloqueio = std::max(bloqueio, vigia.maiorMs());
    }
    estado.counters["bloqueio_max_ms"] = static_cast<double>(bloqueio);
    delete tema;
}
BENCHMARK(BM_PaletaEDiagnosticoSemBloquear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Um CSV grande (ROZIDUREVO_BENCH_CSV_MB, padrão 1024 MB) escolhido no passo
// Arquivo: do pedido até a prévia desenhada (mais duas reaberturas pela linha
// do cabeçalho), e o maior bloqueio da thread da interface durante a escolha,
// a detecção e as aberturas. Ao lado, para
// comparar, o mesmo arquivo aberto pelo núcleo sem tela (o que o CLI faz).
class ArquivoGrande {
public:
    // Writes the header and then repeats one block of 10,000 rows until the target is reached, so
    // building the text costs little even for a huge file. With the default, 1024 << 20 is
    // 1,073,741,824 bytes; a block has 708,890 bytes, so 1,515 blocks go out and the file passes
    // the target by less than one block. Names and CPFs repeat from block to block. A variable
    // that isn't a number gives 0 and leaves just the header.
    ArquivoGrande() : pasta_("rozidurevo-bench-telas-csv") {
        const char* mb = std::getenv("ROZIDUREVO_BENCH_CSV_MB");
        const std::uint64_t alvo = (mb ? std::strtoull(mb, nullptr, 10) : 1024) << 20;
        caminho_ = (pasta_.caminho() / "grande.csv").string();
        std::ofstream f(caminho_, std::ios::binary);
        f << "nome;cpf;email;curso;ano\n";
        std::string bloco;
        for (int i = 0; i < 10000; ++i)
            bloco += fmt::format("Formando {:07d};{:011d};formando{}@exemplo.com.br;Medicina;2026\n", i, 10000000000LL + i, i);
        for (std::uint64_t escrito = 0; escrito < alvo; escrito += bloco.size()) f << bloco;
    }
    const std::string& caminho() const { return caminho_; }

private:
    // Owns the directory holding the file, so the path is good for as long as this object lives.
    // The benchmarks keep the object static for that reason, and to write the file only once
    // however often the function is called.
    PastaTemporaria pasta_;
    std::string caminho_;
};

// Takes the place of the file dialog: asking for a file returns the fixed path at once, so the
// benchmark can follow the same route as a user without a modal window waiting for input.
class DialogoFixo : public DialogosArquivo {
public:
    explicit DialogoFixo(QString c) : caminho_(std::move(c)) {}
    QString abrirArquivo(QWidget*, const QString&, const QString&) override { return caminho_; }
    QString salvarArquivo(QWidget*, const QString&, const QString&, const QString&) override { return {}; }

private:
    QString caminho_;
};

void BM_ArquivoGrandeAtePreviaDesenhada(benchmark::State& estado) {
    // Static inside the function, so the file is generated on the first call, before any timing,
    // and reused afterwards. The benchmark without a screen has its own static and thus its own
    // file of the same size.
    static ArquivoGrande arquivo;
    auto* tema = prepararTema(nullptr);
    auto dona = janelaComSessao(estado);
    JanelaPrincipal& janela = *dona;
    auto* ad = janela.quadro()->adaptadorAssistente;
    ad->definirDialogos(std::make_unique<DialogoFixo>(QString::fromStdString(arquivo.caminho())));
    // The order follows the wizard: open the import section, choose the destination, then advance
    // to the file step, where escolherArquivo() is called. The reset at the end of each iteration
    // repeats the last two steps.
    janela.quadro()->irPara(QStringLiteral("importar"));
    ad->escolherDestino(acharDestino(catalogoEmbutido(), "turmas"));
    ad->avancar();
    qint64 bloqueio = 0;
    for (auto _ : estado) {
        VigiaBloqueio vigia;
        // The same path is chosen in every pass, so the file name can't tell a new opening from
        // the old one. The generation number is noted beforehand, and the wait ends when it has
        // changed and no opening is in progress.
        const auto geracao = ad->geracaoOrigem();
        janela.quadro()->assistente->arquivo->escolherArquivo();
        esperar(estado, [&] { return ad->geracaoOrigem() != geracao && !ad->abrindo(); });
        janela.repaint();
        // Uma reabertura pela opção (linha do cabeçalho) e a volta.
        for (int linha : {0, 1}) {
            ConfigOrigem m;
            m.linhaCabecalho = linha;
            const auto g = ad->geracaoOrigem();
            ad->alterarOpcoes(m);
            esperar(estado, [&] { return ad->geracaoOrigem() != g && !ad->abrindo(); });
        }
        janela.repaint();
        bloqueio = std::max(bloqueio, vigia.maiorMs());
        // Takes the wizard back to the file step with no file chosen, off the clock, so the next
        // pass starts from the same point as the first one. The 20 ms of event loop let pending
        // work finish.
        estado.PauseTiming();
        ad->novaImportacao();
        ad->escolherDestino(acharDestino(catalogoEmbutido(), "turmas"));
        ad->avancar();
        QTest::qWait(20);
        estado.ResumeTiming();
    }
    estado.counters["bloqueio_max_ms"] = static_cast<double>(bloqueio);
    // Size on disk in whole MB, since the shift by 20 bits drops the remainder; it shows which
    // file size the times belong to.
    estado.counters["mb"] = static_cast<double>(std::filesystem::file_size(arquivo.caminho()) >> 20);
    delete tema;
}
BENCHMARK(BM_ArquivoGrandeAtePreviaDesenhada)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ArquivoGrandeSemTela(benchmark::State& estado) {
    static ArquivoGrande arquivo;
    for (auto _ : estado) {
        // Same sequence without a window: build the initial configuration, read a sample, merge
        // what was detected into it and open. If the sample can't be read, detection runs on an
        // empty list, and the result of abrirOrigem decides whether the pass fails.
        ConfigOrigem c = configInicial(arquivo.caminho(), static_cast<std::int64_t>(std::filesystem::file_size(arquivo.caminho())));
        auto amostra = lerAmostraDeteccao(c);
        mesclarConfig(c, detectarConfiguracaoDeAmostra(c, amostra.value_or(std::vector<std::string>{})));
        auto grade = abrirOrigem(c);
        if (!grade) {
            // SkipWithError does not leave a range-based loop by itself, so the break is required;
            // without it the code would go on to use a grid that doesn't exist.
            estado.SkipWithError(grade.error().mensagem.c_str());
            break;
        }
        // Reads 200 rows from the opened grid and keeps the result observable, so the compiler
        // can't drop the read as unused.
        benchmark::DoNotOptimize((*grade)->amostra(200));
    }
}
BENCHMARK(BM_ArquivoGrandeSemTela)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Uma pasta XLSX de 1.000.000 de linhas (ROZIDUREVO_BENCH_XLSX_LINHAS) com
// cinco colunas, escrita pelo escritor em fluxo: do pedido no passo Arquivo
// até as primeiras linhas na prévia (previa_ms) e até a grade completa com
// a contagem (contagem_ms), e o maior bloqueio da thread da interface no
// caminho. Ao lado, o mesmo pelo núcleo sem tela.
class PlanilhaGrande {
public:
    PlanilhaGrande() : pasta_("rozidurevo-bench-telas-xlsx") {
        const char* n = std::getenv("ROZIDUREVO_BENCH_XLSX_LINHAS");
        // Data rows only; the header is written on top of this number. The window benchmark
        // compares it with the total the program counts, so the two must keep the same meaning.
        linhas_ = n ? std::strtoull(n, nullptr, 10) : 1'000'000;
        caminho_ = (pasta_.caminho() / "formandos.xlsx").string();
        auto escritor = escritorXlsx(caminho_);
        if (!escritor) return;
        (*escritor)->linha({"matricula", "nome", "email", "curso", "valor"});
        // Row i carries i itself as matricula and i % 5000 as valor, so row 5,001 has matricula
        // 5001 and valor 1. Rows go to the writer one at a time instead of being gathered here
        // first.
        for (std::size_t i = 1; i <= linhas_; ++i)
            (*escritor)->linha({std::to_string(i), fmt::format("Formando {:07d}", i),
                                fmt::format("formando{}@exemplo.com.br", i), "Medicina", std::to_string(i % 5000)});
        // If the file can't be finished, the path is emptied; the window benchmark tests for that
        // and reports the failure before it creates a window.
        if (!(*escritor)->concluir()) caminho_.clear();
    }
    const std::string& caminho() const { return caminho_; }
    std::size_t linhas() const { return linhas_; }

private:
    PastaTemporaria pasta_;
    std::string caminho_;
    std::size_t linhas_ = 0;
};

void BM_PlanilhaMilhaoDeLinhasPreviaAntesDaContagem(benchmark::State& estado) {
    static PlanilhaGrande planilha;
    if (planilha.caminho().empty()) {
        estado.SkipWithError("não foi possível escrever a planilha");
        return;
    }
    auto* tema = prepararTema(nullptr);
    auto dona = janelaComSessao(estado);
    JanelaPrincipal& janela = *dona;
    auto* ad = janela.quadro()->adaptadorAssistente;
    ad->definirDialogos(std::make_unique<DialogoFixo>(QString::fromStdString(planilha.caminho())));
    janela.quadro()->irPara(QStringLiteral("importar"));
    ad->escolherDestino(acharDestino(catalogoEmbutido(), "turmas"));
    ad->avancar();
    qint64 bloqueio = 0;
    double previa = 0, contagem = 0;
    for (auto _ : estado) {
        // Two moments are taken from one clock started before the request: the first rows drawn
        // and the complete grid drawn. The second therefore includes the first, and the difference
        // between them is the time spent on the rest of the reading and counting.
        VigiaBloqueio vigia;
        QElapsedTimer t;
        t.start();
        janela.quadro()->assistente->arquivo->escolherArquivo();
        // The complete source is accepted too, because with a small file it may be ready before
        // this condition sees the preview on its own; waiting for the preview alone could then run
        // out the time limit.
        esperar(estado, [&] { return ad->estado().previaOrigem || ad->estado().origem; });
        janela.repaint();
        const double ateAPrevia = static_cast<double>(t.nsecsElapsed()) / 1e6;
        esperar(estado, [&] { return ad->estado().origem && !ad->abrindo(); });
        janela.repaint();
        const double ateAContagem = static_cast<double>(t.nsecsElapsed()) / 1e6;
        // Manual timing expects seconds, while ateAContagem is in milliseconds: 2,500 ms is passed
        // on as 2.5. The reported time is therefore the one up to the count, and the preview
        // appears only as a counter.
        estado.SetIterationTime(ateAContagem / 1e3);
        previa += ateAPrevia;
        contagem += ateAContagem;
        bloqueio = std::max(bloqueio, vigia.maiorMs());
        // Checks that the speed was not gained by losing rows: the total must be exactly the
        // number of data rows written, without the header.
        if (ad->estado().origem->info().totalLinhas != static_cast<std::int64_t>(planilha.linhas()))
            estado.SkipWithError("contagem errada");
        estado.PauseTiming();
        ad->novaImportacao();
        ad->escolherDestino(acharDestino(catalogoEmbutido(), "turmas"));
        ad->avancar();
        QTest::qWait(20);
        estado.ResumeTiming();
    }
    // The sums are divided by the iterations to give a mean per pass; the minimum of 1 avoids
    // dividing by zero when no iteration was completed.
    const auto n = static_cast<double>(std::max<benchmark::IterationCount>(1, estado.iterations()));
    estado.counters["previa_ms"] = previa / n;
    estado.counters["contagem_ms"] = contagem / n;
    estado.counters["bloqueio_max_ms"] = static_cast<double>(bloqueio);
    estado.counters["linhas"] = static_cast<double>(planilha.linhas());
    delete tema;
}
BENCHMARK(BM_PlanilhaMilhaoDeLinhasPreviaAntesDaContagem)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_PlanilhaMilhaoDeLinhasSemTela(benchmark::State& estado) {
    static PlanilhaGrande planilha;
    double previa = 0;
    for (auto _ : estado) {
        ConfigOrigem c = configInicial(planilha.caminho(), static_cast<std::int64_t>(std::filesystem::file_size(planilha.caminho())));
        QElapsedTimer t;
        t.start();
        AcompanhamentoAbertura a;
        a.linhasPrevia = 200;
        // Called by abrirOrigem when the first rows are ready, and adds the time since t was
        // started. It captures t and previa by reference, so it may only run while this iteration
        // is still going on.
        a.aoTerPrevia = [&](PreviaOrigem) { previa += static_cast<double>(t.nsecsElapsed()) / 1e6; };
        auto grade = abrirOrigem(c, a);
        if (!grade) {
            estado.SkipWithError(grade.error().mensagem.c_str());
            break;
        }
        benchmark::DoNotOptimize((*grade)->amostra(200));
    }
    estado.counters["previa_ms"] = previa / static_cast<double>(std::max<benchmark::IterationCount>(1, estado.iterations()));
}
BENCHMARK(BM_PlanilhaMilhaoDeLinhasSemTela)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Mapeamento: o destino mais largo (formandos, 136 campos) contra um arquivo
// de 300 colunas e 60 linhas. Mede a tabela desenhada e rolada de ponta a
// ponta, uma coluna escolhida e o editor do campo com uma tecla digitada (a
// prévia refeita na mesma volta do laço); e o maior bloqueio da interface.
void BM_MapeamentoLargoDesenhadoERolado(benchmark::State& estado) {
    PastaTemporaria pasta("rozidurevo-bench-telas-mapeamento");
    const std::string caminho = (pasta.caminho() / "largo.csv").string();
    {
        std::ofstream f(caminho, std::ios::binary);
        // The separator goes before each column except the first, so no line ends in an empty
        // extra column. Only column 0 has a header that resembles a field of the destination; the
        // others are called Coluna 1 to Coluna 299.
        for (int c = 0; c < 300; ++c) f << (c ? ";" : "") << (c == 0 ? std::string("Nome completo") : fmt::format("Coluna {}", c));
        f << '\n';
        for (int l = 0; l < 60; ++l) {
            for (int c = 0; c < 300; ++c) f << (c ? ";" : "") << fmt::format("v{}-{}", l, c);
            f << '\n';
        }
    }
    auto* tema = prepararTema(nullptr);
    auto dona = janelaComSessao(estado);
    JanelaPrincipal& janela = *dona;
    // A fixed size keeps the number of visible rows, and with it the drawing work, the same from
    // run to run.
    janela.resize(1280, 860);
    auto* ad = janela.quadro()->adaptadorAssistente;
    ad->definirDialogos(std::make_unique<DialogoFixo>(QString::fromStdString(caminho)));
    janela.quadro()->irPara(QStringLiteral("importar"));
    ad->escolherDestino(acharDestino(catalogoEmbutido(), "formandos"));
    // The list of turmas for this destination is loaded in the background. The wizard is advanced
    // only after that ends, with the first turma chosen if there is one.
    esperar(estado, [&] { return ad->estadoTurmas() != EstadoTurmas::carregando; });
    if (!ad->turmas().empty()) ad->escolherTurma(&ad->turmas().front());
    ad->avancar();
    const auto g = ad->geracaoOrigem();
    janela.quadro()->assistente->arquivo->escolherArquivo();
    esperar(estado, [&] { return ad->geracaoOrigem() != g && !ad->abrindo(); });
    ad->avancar();
    // Entering the mapping step starts a proposal that ends later. The loop needs its result, so
    // the wait asks both that the proposal is over and that there are mappings.
    esperar(estado, [&] { return !ad->propondo() && !ad->estado().mapeamentos.empty(); });
    auto* passo = janela.quadro()->assistente->mapeamento;
    qint64 bloqueio = 0;
    double tecla = -1;  // -1: a entrada do valor fixo não apareceu
    for (auto _ : estado) {
        VigiaBloqueio vigia;
        auto* barra = passo->tabela->verticalScrollBar();
        // Advances half a page per step, so consecutive views overlap: a page step of 20 moves 10
        // at a time. The minimum of 1 keeps the loop going forward when the page step is 0 or 1.
        // Each position is painted at once, and processEvents() gives the watch a chance to fire
        // between paints.
        for (int v = barra->minimum(); v <= barra->maximum(); v += std::max(1, barra->pageStep() / 2)) {
            barra->setValue(v);
            passo->tabela->viewport()->repaint();
            QCoreApplication::processEvents();
        }
        barra->setValue(0);
        // Columns count from zero, so 299 is the last of the 300. The repaint between the two
        // calls makes the cost of showing the choice part of the measurement.
        ad->escolherColuna("observacoes_medicas", 299);
        janela.repaint();
        ad->escolherColuna("observacoes_medicas", -1);
        passo->editor->abrirCampo("nome_completo");
        QCoreApplication::processEvents();
        // Changing a combo box from code does not emit activated, which Qt reserves for a choice
        // by the user. Emitting it here runs the same reaction as a click, without opening the
        // list.
        emit passo->editor->tipoOrigem->activated(1);  // valor fixo
        // Searched for only now, because the input belongs to the controls shown for a fixed
        // value. When it is not found, the key is not timed and the counter stays at -1, which
        // can't be mistaken for a real time.
        auto* entrada = passo->editor->controlesOrigem->findChild<QLineEdit*>();
        if (entrada) {
            QElapsedTimer t;
            t.start();
            QTest::keyClick(entrada, Qt::Key_A);
            // keyClick delivers the key events before it returns, so the elapsed time covers
            // everything the handlers do directly. The slowest key of all iterations is kept.
            tecla = std::max(tecla, static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
        passo->editor->fechar();
        bloqueio = std::max(bloqueio, vigia.maiorMs());
        estado.PauseTiming();
        // Rebuilds the proposal off the clock, so the changes made to the fields in this pass do
        // not carry over to the next.
        ad->remapear();
        esperar(estado, [&] { return !ad->propondo(); });
        estado.ResumeTiming();
    }
    estado.counters["bloqueio_max_ms"] = static_cast<double>(bloqueio);
    estado.counters["tecla_previa_ms"] = tecla;
    estado.counters["linhas"] = passo->modelo->rowCount();
    delete tema;
}
BENCHMARK(BM_MapeamentoLargoDesenhadoERolado)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Tratativas: um campo de lookup contra 5.000 turmas no servidor e 200 valores
// distintos na amostra. Mede da entrada no passo até os vínculos automáticos
// publicados, o seletor com as 5.000 opções aberto e fechado, um vínculo à
// mão; e o maior bloqueio da interface nisso tudo.
void BM_TratativasCincoMilRegistros(benchmark::State& estado) {
    // The local server outlives this function, so the turmas sent to it stay there. The flag keeps
    // a second call from sending the 5,000 records again.
    static bool semeado = false;
    if (!semeado) {
        ClienteApi cliente(std::make_shared<TransporteCurl>(), servidor->url(),
                           EscopoHttp({{"http", "127.0.0.1", servidor->porta()}}));
        CofreEmMemoria cofre;
        ProvedorSessao provedor(cliente, cofre);
        (void)provedor.entrarComSenha(teste::emailDemo, teste::senhaDemo);
        // Ten batches of 500 make the 5,000 records, numbered from 0 to 4999 across batches. Batch
        // 2 with k = 3 gives n = 1003: code T01003, name "Curso 33 Turma 1003" (1003 % 97 is 33)
        // and year 2023.
        for (int lote = 0; lote < 10; ++lote) {
            Json registros = Json::array();
            for (int k = 0; k < 500; ++k) {
                const int n = lote * 500 + k;
                registros.push_back({{"codigo", fmt::format("T{:05}", n)},
                                     {"nome_turma", fmt::format("Curso {} Turma {}", n % 97, n)},
                                     {"curso", fmt::format("Curso {}", n % 97)}, {"instituicao", "Universidade"},
                                     {"ano_formatura", 2020 + n % 10}});
            }
            OpcoesRequisicao o;
            o.method = "POST";
            o.body = Json{{"registros", std::move(registros)}};
            (void)cliente.chamar("/api/admin/rozidurevo/turmas/lote", o);
        }
        semeado = true;
    }
    // Static because the window receives a pointer to this catalog, and escolherDestino() a
    // pointer to its destination: both must remain valid while the window exists. It has a single
    // destination with one text field and one lookup into turmas.
    static const Catalogo catalogo = [] {
        Catalogo c;
        Destino d;
        d.chave = "adesoes";
        d.nome = "Adesões";
        d.endpoints = montarEndpoints(d.chave);
        d.campos = {campoObrigatorio("nome", "Nome", TipoCampo::texto, {"nome"}),
                    campoObrigatorio("turma_ref", "Turma", TipoCampo::lookup, {"turma"},
                                     {.lookup = LookupCampo{"turmas", std::nullopt}})};
        c.destinos = {d};
        return c;
    }();
    PastaTemporaria pasta("rozidurevo-bench-telas-tratativas");
    const std::string caminho = (pasta.caminho() / "adesoes.csv").string();
    {
        std::ofstream f(caminho, std::ios::binary);
        f << "Nome;Turma\n";
        // The text is built exactly like nome_turma on the server, for every seventh record. Row
        // 20 has 140 and reads "Curso 43 Turma 140", the same name as record 140. The largest
        // number is 199 * 7 = 1393, below 5,000, so each of the 200 values has a record to be
        // linked to.
        for (int l = 0; l < 200; ++l) f << fmt::format("Pessoa {};Curso {} Turma {}\n", l, (l * 7) % 97, l * 7);
    }
    auto* tema = prepararTema(nullptr);
    auto s = servicos();
    // The window needs this small catalog, while janelaComSessao() builds its own services with
    // the embedded one; that is why the login steps are written out again here.
    s.catalogo = &catalogo;
    JanelaPrincipal janela(s);
    janela.resize(1280, 860);
    janela.show();
    janela.iniciar();
    esperar(estado, [&] { return !janela.naAbertura(); });
    auto* aba = janela.telaEntrar()->senha;
    aba->email->setText(teste::emailDemo);
    aba->senha->setText(teste::senhaDemo);
    aba->entrar();
    esperar(estado, [&] { return janela.quadro() != nullptr; });
    // A failed wait doesn't stop the function, and what follows uses the frame directly, so it
    // leaves here if the login never produced one.
    if (!janela.quadro()) return;
    auto* ad = janela.quadro()->adaptadorAssistente;
    ad->definirDialogos(std::make_unique<DialogoFixo>(QString::fromStdString(caminho)));
    janela.quadro()->irPara(QStringLiteral("importar"));
    ad->escolherDestino(&catalogo.destinos.front());
    ad->avancar();
    const auto g = ad->geracaoOrigem();
    janela.quadro()->assistente->arquivo->escolherArquivo();
    esperar(estado, [&] { return ad->geracaoOrigem() != g && !ad->abrindo(); });
    ad->avancar();
    esperar(estado, [&] { return !ad->propondo(); });
    // Sets both columns explicitly, whatever the automatic proposal chose: column 0 for the name
    // and column 1 for the turma. The links in the next step depend on the second.
    ad->escolherColuna("nome", 0);
    ad->escolherColuna("turma_ref", 1);
    auto* passo = janela.quadro()->assistente->tratativas;
    qint64 bloqueio = 0;
    double seletor = 0;
    std::size_t registros = 0, ligados = 0;
    for (auto _ : estado) {
        VigiaBloqueio vigia;
        // Leaving the mapping step is what starts loading the records and linking them
        // automatically, so the clock covers the whole path until the links are published.
        ad->avancar();
        esperar(estado, [&] { return !ad->carregandoVinculos(); });
        janela.repaint();
        if (!passo->paineis.empty()) {
            auto* painel = passo->paineis.front();
            QElapsedTimer t;
            t.start();
            // Opens the editor of the cell in row 1, lets the event loop show it and closes it
            // with Escape. The key goes to whichever widget has the focus, because the editor is
            // created by the view and isn't reachable through a member here.
            painel->tabela->setCurrentIndex(painel->modelo->index(1, ModeloVinculos::registro));
            painel->tabela->edit(painel->tabela->currentIndex());
            QCoreApplication::processEvents();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            seletor = std::max(seletor, static_cast<double>(t.nsecsElapsed()) / 1e6);
            // Links by hand the value of row 1 to the last record of the list, using the value and
            // the id that the model itself holds.
            ad->vincular("turma_ref", painel->modelo->valorDe(1)->valor, painel->modelo->registros().back().id);
            janela.repaint();
            registros = painel->modelo->registros().size();
        }
        bloqueio = std::max(bloqueio, vigia.maiorMs());
        ligados = ad->estado().lookups["turma_ref"].size();
        estado.PauseTiming();
        // Goes back and erases the links off the clock. If they were kept, the next pass would
        // enter the step with its values already linked and would not repeat the same work. The
        // number of links is read before this for the counter.
        ad->voltar();
        ad->estado().setLookups({});
        QCoreApplication::processEvents();
        estado.ResumeTiming();
    }
    estado.counters["bloqueio_max_ms"] = static_cast<double>(bloqueio);
    estado.counters["seletor_ms"] = seletor;
    estado.counters["registros"] = static_cast<double>(registros);
    estado.counters["ligados"] = static_cast<double>(ligados);
    delete tema;
}
BENCHMARK(BM_TratativasCincoMilRegistros)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);


// 10.000 jobs locais do tenant (3 linhas cada): da entrada na seção até a
// primeira página desenhada, e a rolagem até o fim lendo as páginas seguintes.
void BM_HistoricoDezMilJobs(benchmark::State& estado) {
    auto* tema = prepararTema(nullptr);
    auto janela = janelaComSessao(estado);
    auto* q = janela->quadro();
    Banco& banco = abrirBanco();
    (void)banco.executarSql("DELETE FROM job_linhas");
    (void)banco.executarSql("DELETE FROM jobs");
    // The jobs are created with the tenant of the logged-in session, since the history being
    // measured is that of the tenant in use.
    const auto tenant = q->adaptadorHistorico->tenantId();
    {
        for (int i = 0; i < 10000; ++i) {
            auto id = criarJob(banco, {{"destino", "formandos"}, {"destino_nome", "Formandos"}, {"tenant_id", tenant},
                                       {"arquivo_nome", fmt::format("arquivo-{}.csv", i)}, {"status", "concluido"},
                                       {"total_linhas", 3}});
            if (!id) break;
            std::vector<LinhaPreparada> ls(3);
            for (int l = 0; l < 3; ++l) {
                ls[static_cast<std::size_t>(l)].linha = l + 1;
                ls[static_cast<std::size_t>(l)].status = l == 2 ? StatusLinha::erro : StatusLinha::ok;
            }
            (void)inserirLinhasJob(banco, *id, ls);
        }
    }
    qint64 bloqueio = 0, rolagem = 0;
    for (auto _ : estado) {
        // Leaves the history before each pass, so that irPara("historico") below is a real entry
        // into the section. The watch is created only after this, so the way back isn't counted.
        q->irPara(QStringLiteral("inicio"));
        QTest::qWait(20);
        VigiaBloqueio vigia;
        QElapsedTimer t;
        t.start();
        q->irPara(QStringLiteral("historico"));
        auto* m = q->historico->modelo;
        // Waiting for loading to end isn't enough: rows must also be present, because the point
        // measured is the first page drawn and not an empty table.
        esperar(estado, [&] { return m->carregado() && !m->carregando() && m->rowCount() > 0; });
        q->historico->tabela->repaint();
        estado.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
        bloqueio = std::max(bloqueio, vigia.maiorMs());
        estado.PauseTiming();
        // A second watch, so that blocking while scrolling is reported apart from blocking on
        // entry. The value of the first one has already been read by now.
        VigiaBloqueio vigiaRolagem;
        // Reaching the bottom makes the view ask the model for its next page. Reads at most five
        // pages per pass, stopping earlier if the model has no more, and waits for the row count
        // to grow before scrolling again.
        for (int p = 0; p < 5 && m->canFetchMore({}); ++p) {
            const int antes = m->rowCount();
            q->historico->tabela->scrollToBottom();
            esperar(estado, [&] { return m->rowCount() > antes && !m->carregando(); });
            q->historico->tabela->repaint();
        }
        rolagem = std::max(rolagem, vigiaRolagem.maiorMs());
        estado.ResumeTiming();
    }
    estado.counters["bloqueio_max_ms"] = static_cast<double>(bloqueio);
    estado.counters["bloqueio_rolagem_ms"] = static_cast<double>(rolagem);
    (void)banco.executarSql("DELETE FROM job_linhas");
    (void)banco.executarSql("DELETE FROM jobs");
    delete tema;
}
BENCHMARK(BM_HistoricoDezMilJobs)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Detalhes de um job de 1.000.000 de linhas (1% com erro): do pedido ao diálogo desenhado.
void BM_DetalhesDeUmMilhaoDeLinhas(benchmark::State& estado) {
    auto* tema = prepararTema(nullptr);
    auto janela = janelaComSessao(estado);
    auto* q = janela->quadro();
    Banco& banco = abrirBanco();
    auto id = criarJob(banco, {{"destino", "formandos"}, {"tenant_id", q->adaptadorHistorico->tenantId()},
                               {"status", "pausado"}, {"total_linhas", 1000000}});
    if (!id) {
        estado.SkipWithError("não criou o job");
        return;
    }
    std::vector<LinhaPreparada> ls;
    // Inserts in batches of 10,000 so that the million lines aren't all in memory at once. There
    // is no insert after the loop, so the total has to be a multiple of 10,000; 1,000,000 gives
    // exactly 100 batches.
    for (int l = 1; l <= 1000000; ++l) {
        LinhaPreparada x;
        x.linha = l;
        x.status = l % 100 == 0 ? StatusLinha::erro : (l % 3 ? StatusLinha::ok : StatusLinha::pendente);
        if (x.status == StatusLinha::erro) x.erro = "CPF inválido";
        ls.push_back(std::move(x));
        if (ls.size() == 10000) {
            (void)inserirLinhasJob(banco, *id, ls);
            ls.clear();
        }
    }
    q->irPara(QStringLiteral("historico"));
    // The list is loaded before the loop starts, so its reading doesn't compete with the opening
    // of the details.
    esperar(estado, [&] { return q->historico->modelo->carregado() && !q->historico->modelo->carregando(); });
    qint64 bloqueio = 0;
    for (auto _ : estado) {
        VigiaBloqueio vigia;
        QElapsedTimer t;
        t.start();
        q->historico->abrirDetalhes(*id);
        // The dialog pointer is read again on each check because it may still be null before the
        // first opening. Comparing jobAberto() with the id ensures that the loaded data belongs to
        // this job.
        esperar(estado, [&] {
            auto* d = q->historico->dialogo;
            return d && d->aberta() && d->carregado() && d->jobAberto() == *id;
        });
        q->historico->dialogo->repaint();
        estado.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
        bloqueio = std::max(bloqueio, vigia.maiorMs());
        estado.PauseTiming();
        q->historico->dialogo->fechar();
        QTest::qWait(10);
        estado.ResumeTiming();
    }
    estado.counters["bloqueio_max_ms"] = static_cast<double>(bloqueio);
    (void)excluirJob(banco, *id);
    delete tema;
}
BENCHMARK(BM_DetalhesDeUmMilhaoDeLinhas)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Um espaço de conciliação com 20.000 turmas e 100.000 formandos (1% com erro)
// ligados por um vínculo: de "Conferir" ao painel desenhado com as linhas que
// bloqueiam, e a revisão das 500 primeiras linhas dos formandos.
void BM_ConciliacaoCemMilFormandos(benchmark::State& estado) {
    auto* tema = prepararTema(nullptr);
    auto janela = janelaComSessao(estado);
    auto* q = janela->quadro();
    Banco& banco = abrirBanco();
    const auto tenant = q->adaptadorConciliacao->tenantId();
    auto area = criarConciliacao(banco, {.nome = "Grande", .tenantId = tenant});
    // Creates a job with n lines, attaches it to the space and returns its id, or 0 if the job or
    // the space could not be created. The payload comes from the function passed in, called with
    // the line number starting at 1. Every hundredth line has an error: 200 turmas and 1,000
    // formandos. As the insert happens only on full batches, n must be a multiple of 10,000.
    auto carga = [&](const char* destino, int n, auto payload) -> std::int64_t {
        auto id = criarJob(banco, {{"destino", destino}, {"tenant_id", tenant}, {"status", "pronto"},
                                   {"total_linhas", n}, {"config_json", "{}"}});
        if (!id || !area) return 0;
        std::vector<LinhaPreparada> ls;
        for (int l = 1; l <= n; ++l) {
            LinhaPreparada x;
            x.linha = l;
            x.payload = payload(l);
            x.status = l % 100 == 0 ? StatusLinha::erro : StatusLinha::pendente;
            if (x.status == StatusLinha::erro) x.erro = "CPF com dígito verificador inválido";
            ls.push_back(std::move(x));
            if (ls.size() == 10000) {
                (void)inserirLinhasJob(banco, *id, ls);
                ls.clear();
            }
        }
        (void)adicionarCarga(banco, *area, *id);
        return *id;
    };
    const auto turmas = carga("turmas", 20000, [](int l) { return Json{{"codigo", fmt::format("T{}", l)}}; });
    const auto formandos = carga("formandos", 100000, [](int l) {
        return Json{{"nome_completo", fmt::format("Formando {}", l)}, {"codigo_turma_id", fmt::format("T{}", l % 20000 + 1)}};
    });
    // The order of the tests matters: *area is read only when both loads returned an id, and carga
    // returns 0 when there is no space.
    if (!turmas || !formandos ||
        !criarVinculo(banco, {*area, "Turma", formandos, "codigo_turma_id", turmas, "codigo", "codigo_turma_id", true})) {
        estado.SkipWithError("não montou o espaço");
        return;
    }
    q->irPara(QStringLiteral("conciliacao"));
    auto* tc = q->conciliacao;
    auto* pa = tc->painel;
    tc->abrir(*area);
    // Opening the space loads data in both the screen and its panel. The loop starts only when the
    // two are idle and the panel has a state, so this first load stays out of the times.
    esperar(estado, [&] { return !tc->carregando() && !pa->carregando() && pa->estado(); });
    qint64 bloqueio = 0;
    for (auto _ : estado) {
        VigiaBloqueio vigia;
        QElapsedTimer t;
        t.start();
        // Checking and reviewing are awaited one after the other, and the second wait also
        // requires the records to be visible. The time therefore ends with the lines on screen,
        // not merely loaded.
        pa->conferir();
        esperar(estado, [&] { return !pa->carregando(); });
        pa->revisar(formandos);
        esperar(estado, [&] { return !pa->carregando() && pa->registros->isVisible(); });
        janela->repaint();
        estado.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
        bloqueio = std::max(bloqueio, vigia.maiorMs());
    }
    estado.counters["bloqueio_max_ms"] = static_cast<double>(bloqueio);
    (void)excluirConciliacao(banco, *area);
    delete tema;
}
BENCHMARK(BM_ConciliacaoCemMilFormandos)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Continuação de 20.000 linhas pelos detalhes do histórico: do clique ao fim
// (tempo e linhas/s), com o diálogo aberto mostrando o andamento, fechado e
// reaberto no meio; o maior bloqueio da interface em todo o percurso.
void BM_ContinuacaoPeloDialogoSemBloquear(benchmark::State& estado) {
    constexpr int kLinhas = 20000;
    auto* tema = prepararTema(nullptr);
    auto janela = janelaComSessao(estado);
    auto* q = janela->quadro();
    Banco& banco = abrirBanco();
    q->irPara(QStringLiteral("historico"));
    qint64 bloqueio = 0;
    double linhasPorSegundo = 0;
    // Advances by 20,000 per pass and is kept across calls, so no CPF is sent twice: the first
    // pass starts at 30000000000 and the second at 30000020000. The server keeps running between
    // passes, and repeated CPFs could be treated as duplicates instead of being created. The file
    // hash is derived from it as well, giving each job a different one.
    static long long primeiro = 30000000000LL;
    for (auto _ : estado) {
        estado.PauseTiming();
        auto id = criarJob(banco, {{"destino", "formandos"}, {"destino_nome", "Formandos"},
                                   {"tenant_id", q->adaptadorHistorico->tenantId()}, {"status", "pausado"},
                                   {"modo", "criar"}, {"total_linhas", kLinhas},
                                   {"arquivo_hash", fmt::format("bench{}", primeiro)}});
        if (!id) {
            estado.SkipWithError("não criou o job");
            break;
        }
        std::vector<LinhaPreparada> ls(kLinhas);
        for (int i = 0; i < kLinhas; ++i) {
            auto& l = ls[static_cast<std::size_t>(i)];
            const std::string cpf = fmt::format("{:011}", primeiro++);
            l.linha = i + 2;
            l.chaveDedupe = "cpf:" + cpf;
            l.payload = Json{{"codigo_turma_id", 1}, {"nome_completo", fmt::format("Formando {}", i)},
                             {"email_pessoal", fmt::format("b{}@exemplo.test", cpf)}, {"cpf", cpf}};
        }
        (void)inserirLinhasJob(banco, *id, ls);
        q->historico->abrirDetalhes(*id);
        esperar(estado, [&] {
            auto* d = q->historico->dialogo;
            return d && d->aberta() && d->carregado() && d->jobAberto() == *id;
        });
        auto* d = q->historico->dialogo;
        estado.ResumeTiming();
        // The watch and the clock start after the job has been prepared and its dialog loaded, so
        // both cover only the continuation itself.
        VigiaBloqueio vigia;
        QElapsedTimer t;
        t.start();
        d->continuar->click();
        // Waits until more than 2,000 lines have succeeded, a tenth of the total, so that the
        // dialog is closed with the execution well under way and most of the lines still to go.
        esperar(estado, [&] { return d->barra->resumo().ok > kLinhas / 10; });
        d->fechar();
        QTest::qWait(100);
        q->historico->abrirDetalhes(*id);
        // The end is taken from the execution adapter, since the dialog was closed and reopened in
        // the meantime. The next wait then checks that the reopened dialog caught up: data loaded
        // and the continue button gone.
        esperar(estado, [&] { return !q->adaptadorExecucao->ocupado(); });
        esperar(estado, [&] { return d->carregado() && !d->continuar->isVisible(); });
        const double s = static_cast<double>(t.nsecsElapsed()) / 1e9;
        // Assigned and not summed, so the counter shows the rate of the last pass: 20,000 lines in
        // 4 s would give 5,000 lines/s.
        linhasPorSegundo = kLinhas / s;
        bloqueio = std::max(bloqueio, vigia.maiorMs());
        estado.PauseTiming();
        d->fechar();
        QTest::qWait(10);
        estado.ResumeTiming();
    }
    estado.counters["bloqueio_max_ms"] = static_cast<double>(bloqueio);
    estado.counters["linhas_por_s"] = linhasPorSegundo;
    delete tema;
}
BENCHMARK(BM_ContinuacaoPeloDialogoSemBloquear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

// Simulação de 1.000.000 de linhas (ROZIDUREVO_BENCH_SIM_LINHAS) de turmas:
// pela janela (do clique em "Iniciar simulação" ao resultado guardado, com o
// maior bloqueio da interface no caminho) e, ao lado, o `simular` da CLI no
// mesmo arquivo (o processo inteiro, abertura do arquivo incluída). Os
// contadores dão linhas/s de cada um e a razão janela ÷ CLI (meta ≥ 0,9).
class ArquivoSimulacao {
public:
    ArquivoSimulacao() : pasta_("rozidurevo-bench-telas-sim") {
        const char* n = std::getenv("ROZIDUREVO_BENCH_SIM_LINHAS");
        // Counts data rows, without the header. Row 7 reads "Turma 0000007;2027;Universidade
        // 7;Odontologia": the year cycles through three values, the institution through 40 and the
        // course through five, while the name is different in every row.
        linhas_ = n ? std::strtoll(n, nullptr, 10) : 1000000;
        caminho_ = (pasta_.caminho() / "turmas.csv").string();
        std::ofstream f(caminho_, std::ios::binary);
        f << "nome_turma;ano_formatura;instituicao;curso\n";
        const char* cursos[] = {"Medicina", "Direito", "Odontologia", "Engenharia Civil", "Psicologia"};
        for (std::int64_t i = 0; i < linhas_; ++i)
            f << fmt::format("Turma {:07d};{};Universidade {};{}\n", i, 2026 + i % 3, i % 40, cursos[i % 5]);
    }
    const std::string& caminho() const { return caminho_; }
    std::int64_t linhas() const { return linhas_; }

private:
    PastaTemporaria pasta_;
    std::string caminho_;
    std::int64_t linhas_ = 0;
};

// Runs the command in a shell and returns the wall-clock seconds from before the fork until the
// child has ended, process startup included. Returns -1 if the fork or the wait fails, if a signal
// ended the child or if its exit code isn't 0; callers must test for a negative value before
// adding it up.
double segundosDoComando(const std::string& comando) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t filho = fork();
    if (filho == 0) {
        execl("/bin/sh", "sh", "-c", comando.c_str(), static_cast<char*>(nullptr));
        // Reached only if the exec failed. _exit ends the child without running the exit handlers
        // or flushing the buffers it copied from the parent, and 127 makes the parent return -1.
        _exit(127);
    }
    int estado = 0;
    if (filho < 0 || waitpid(filho, &estado, 0) != filho || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_SimulacaoUmMilhaoJanelaECli(benchmark::State& estado) {
    static ArquivoSimulacao arquivo;
    auto* tema = prepararTema(nullptr);
    auto dona = janelaComSessao(estado);
    JanelaPrincipal& janela = *dona;
    auto* ad = janela.quadro()->adaptadorAssistente;
    ad->definirDialogos(std::make_unique<DialogoFixo>(QString::fromStdString(arquivo.caminho())));
    janela.quadro()->irPara(QStringLiteral("importar"));
    ad->escolherDestino(acharDestino(catalogoEmbutido(), "turmas"));
    ad->avancar();
    const auto g = ad->geracaoOrigem();
    janela.quadro()->assistente->arquivo->escolherArquivo();
    esperar(estado, [&] { return ad->geracaoOrigem() != g && !ad->abrindo(); });
    ad->avancar();
    // The automatic proposal has to be finished before moving on. The loop below then advances
    // step by step until the simulation, or stops at the first step that reports a blocking
    // message.
    esperar(estado, [&] { return !ad->propondo() && !ad->estado().mapeamentos.empty(); });
    while (ad->estado().passo != PassoAssistente::simulacao && !ad->estado().mensagemBloqueio()) ad->avancar();
    auto* passo = janela.quadro()->assistente->simulacao;
    double janelaS = 0, cliS = 0;
    qint64 bloqueio = 0;
    std::int64_t total = 0;
    for (auto _ : estado) {
        VigiaBloqueio vigia;
        QElapsedTimer relogio;
        relogio.start();
        QTest::mouseClick(passo->simular, Qt::LeftButton);
        // Uses its own limit of 600,000 ms, ten minutes, because the 10 s of esperar() are too
        // short for a million lines. The condition needs a stored result as well as the end of the
        // run, since the code below reads the total from it.
        if (!QTest::qWaitFor([&] { return !ad->simulando() && ad->estado().simulacao.has_value(); }, 600000)) {
            estado.SkipWithError("a simulação não terminou");
            break;
        }
        janela.repaint();
        janelaS += static_cast<double>(relogio.nsecsElapsed()) / 1e9;
        bloqueio = std::max(bloqueio, vigia.maiorMs());
        total = ad->estado().simulacao->resultado->total;
        // The CLI runs with the clock paused, so the time reported by the benchmark is that of the
        // window alone; the CLI shows up only in the counters. It reads the same file and is
        // pointed at the same local server, which keeps the comparison fair.
        estado.PauseTiming();
        const double c = segundosDoComando(fmt::format("ROZIDUREVO_API_URL={} '{}' simular turmas '{}' > /dev/null 2>&1",
                                                       servidor->url(), ROZIDUREVO_CLI, arquivo.caminho()));
        if (c < 0) {
            estado.SkipWithError("o simular da CLI falhou");
            break;
        }
        cliS += c;
        // Discards the result so that the next pass can't end its wait on the old one.
        ad->estado().setSimulacao(std::nullopt);
        estado.ResumeTiming();
    }
    const double n = static_cast<double>(estado.iterations());
    // Lines per pass times passes, over the summed seconds. Three passes of 1,000,000 lines in 6 s
    // give 500,000 lines/s; with the CLI at 5 s, or 600,000 lines/s, the ratio is 0.83. The tests
    // for zero cover a run that stopped before any time was added.
    const double janelaLps = janelaS > 0 ? static_cast<double>(total) * n / janelaS : 0;
    const double cliLps = cliS > 0 ? static_cast<double>(arquivo.linhas()) * n / cliS : 0;
    estado.counters["linhas"] = static_cast<double>(total);
    estado.counters["janela_linhas_s"] = janelaLps;
    estado.counters["cli_linhas_s"] = cliLps;
    estado.counters["janela_sobre_cli"] = cliLps > 0 ? janelaLps / cliLps : 0;
    estado.counters["bloqueio_max_ms"] = static_cast<double>(bloqueio);
    delete tema;
}
BENCHMARK(BM_SimulacaoUmMilhaoJanelaECli)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
    // Has to be set before QApplication is constructed, which is when Qt picks its platform
    // plugin. With offscreen, windows are drawn in memory and no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application and the server, so it is destroyed after both and the
    // directory still exists while they shut down. Configuration and data are directed into it,
    // keeping the thousands of test jobs out of the user's own folders.
    QTemporaryDir pasta;
    qputenv("XDG_CONFIG_HOME", pasta.filePath("config").toLocal8Bit());
    qputenv("ROZIDUREVO_DADOS", pasta.filePath("dados").toLocal8Bit());
    QApplication app(argc, argv);
    prepararAplicacao(app);
    teste::ServidorLocal s;
    servidor = &s;
    // Removes from argv the options that belong to the benchmark library. The server is already
    // running and servidor already set, because the benchmarks start on the next line.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    servidor = nullptr;
    return 0;
}
