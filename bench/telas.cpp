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

#include "apoio/servidor_local.hpp"
#include "api/transporte_curl.hpp"
#include "catalogo/embutido.hpp"
#include "telas/aplicativo.hpp"
#include "telas/paleta_comandos.hpp"
#include "telas/quadro.hpp"
#include "telas/tela_diagnostico.hpp"
#include "telas/tela_entrar.hpp"

namespace {

teste::ServidorLocal* servidor = nullptr;

// Espera a condição rodando o laço de eventos; esgotado o prazo, a medida falha.
template <class F>
void esperar(benchmark::State& estado, F condicao) {
    if (!QTest::qWaitFor(condicao, 10000)) estado.SkipWithError("tempo esgotado esperando a tela");
}

ServicosAplicativo servicos() {
    ServicosAplicativo s;
    s.cliente = std::make_shared<ClienteApi>(std::make_shared<TransporteCurl>(), servidor->url(),
                                             EscopoHttp({{"http", "127.0.0.1", servidor->porta()}}));
    s.cofre = std::make_shared<CofreEmMemoria>();
    s.catalogo = &catalogoEmbutido();
    return s;
}

// Mede o maior intervalo entre dois disparos de um temporizador de 2 ms.
class VigiaBloqueio {
public:
    VigiaBloqueio() {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            maior_ = std::max(maior_, relogio_.restart());
        });
        relogio_.start();
        timer_.start();
    }
    qint64 maiorMs() const { return maior_; }

private:
    QTimer timer_;
    QElapsedTimer relogio_;
    qint64 maior_ = 0;
};

void BM_PartidaAteEntrarDesenhada(benchmark::State& estado) {
    for (auto _ : estado) {
        auto* tema = prepararTema(nullptr);
        JanelaPrincipal janela(servicos());
        janela.show();
        janela.iniciar();
        esperar(estado, [&] { return !janela.naAbertura(); });
        janela.repaint();
        estado.PauseTiming();
        delete tema;
        estado.ResumeTiming();
    }
}
BENCHMARK(BM_PartidaAteEntrarDesenhada)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_EntradaAteMolduraDesenhada(benchmark::State& estado) {
    auto* tema = prepararTema(nullptr);
    JanelaPrincipal janela(servicos());
    janela.show();
    janela.iniciar();
    esperar(estado, [&] { return !janela.naAbertura(); });
    qint64 bloqueio = 0;
    for (auto _ : estado) {
        VigiaBloqueio vigia;
        auto* aba = janela.telaEntrar()->senha;
        aba->email->setText(teste::emailDemo);
        aba->senha->setText(teste::senhaDemo);
        aba->entrar();
        esperar(estado, [&] { return janela.quadro() != nullptr; });
        janela.repaint();
        bloqueio = std::max(bloqueio, vigia.maiorMs());
        estado.PauseTiming();
        janela.sessao()->sair();
        esperar(estado, [&] { return janela.quadro() == nullptr; });
        QTest::qWait(50);
        estado.ResumeTiming();
    }
    estado.counters["bloqueio_max_ms"] = static_cast<double>(bloqueio);
    delete tema;
}
BENCHMARK(BM_EntradaAteMolduraDesenhada)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Paleta sobre o catálogo e diagnóstico, já dentro da moldura.
void BM_PaletaEDiagnosticoSemBloquear(benchmark::State& estado) {
    auto* tema = prepararTema(nullptr);
    JanelaPrincipal janela(servicos());
    janela.show();
    janela.iniciar();
    esperar(estado, [&] { return !janela.naAbertura(); });
    auto* aba = janela.telaEntrar()->senha;
    aba->email->setText(teste::emailDemo);
    aba->senha->setText(teste::senhaDemo);
    aba->entrar();
    esperar(estado, [&] { return janela.quadro() != nullptr; });
    qint64 bloqueio = 0;
    for (auto _ : estado) {
        VigiaBloqueio vigia;
        janela.quadro()->abrirPaleta();
        QTest::keyClicks(janela.quadro()->paleta->consulta, "formatura");
        QTest::qWait(5);
        janela.quadro()->paleta->fechar();
        bool pronto = false;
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

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir pasta;
    qputenv("XDG_CONFIG_HOME", pasta.filePath("config").toLocal8Bit());
    qputenv("ROZIDUREVO_DADOS", pasta.filePath("dados").toLocal8Bit());
    QApplication app(argc, argv);
    prepararAplicacao(app);
    teste::ServidorLocal s;
    servidor = &s;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    servidor = nullptr;
    return 0;
}
