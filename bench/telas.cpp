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
#include "telas/adaptador_assistente.hpp"
#include "telas/assistente/editor_campo.hpp"
#include "telas/assistente/passo_arquivo.hpp"
#include "telas/assistente/passo_mapeamento.hpp"
#include "telas/assistente/tela_assistente.hpp"
#include "origem/deteccao.hpp"
#include "origem/grade.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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

// Janela já dentro da moldura, com a conta de demonstração.
std::unique_ptr<JanelaPrincipal> janelaComSessao(benchmark::State& estado) {
    auto janela = std::make_unique<JanelaPrincipal>(servicos());
    janela->show();
    janela->iniciar();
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

// Um CSV grande (ROZIDUREVO_BENCH_CSV_MB, padrão 1024 MB) escolhido no passo
// Arquivo: do pedido até a prévia desenhada (mais duas reaberturas pela linha
// do cabeçalho), e o maior bloqueio da thread da interface durante a escolha,
// a detecção e as aberturas. Ao lado, para
// comparar, o mesmo arquivo aberto pelo núcleo sem tela (o que o CLI faz).
class ArquivoGrande {
public:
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
    PastaTemporaria pasta_;
    std::string caminho_;
};

class DialogoFixo : public DialogosArquivo {
public:
    explicit DialogoFixo(QString c) : caminho_(std::move(c)) {}
    QString abrirArquivo(QWidget*, const QString&, const QString&) override { return caminho_; }
    QString salvarArquivo(QWidget*, const QString&, const QString&, const QString&) override { return {}; }

private:
    QString caminho_;
};

void BM_ArquivoGrandeAtePreviaDesenhada(benchmark::State& estado) {
    static ArquivoGrande arquivo;
    auto* tema = prepararTema(nullptr);
    auto dona = janelaComSessao(estado);
    JanelaPrincipal& janela = *dona;
    auto* ad = janela.quadro()->adaptadorAssistente;
    ad->definirDialogos(std::make_unique<DialogoFixo>(QString::fromStdString(arquivo.caminho())));
    janela.quadro()->irPara(QStringLiteral("importar"));
    ad->escolherDestino(acharDestino(catalogoEmbutido(), "turmas"));
    ad->avancar();
    qint64 bloqueio = 0;
    for (auto _ : estado) {
        VigiaBloqueio vigia;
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
        estado.PauseTiming();
        ad->novaImportacao();
        ad->escolherDestino(acharDestino(catalogoEmbutido(), "turmas"));
        ad->avancar();
        QTest::qWait(20);
        estado.ResumeTiming();
    }
    estado.counters["bloqueio_max_ms"] = static_cast<double>(bloqueio);
    estado.counters["mb"] = static_cast<double>(std::filesystem::file_size(arquivo.caminho()) >> 20);
    delete tema;
}
BENCHMARK(BM_ArquivoGrandeAtePreviaDesenhada)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_ArquivoGrandeSemTela(benchmark::State& estado) {
    static ArquivoGrande arquivo;
    for (auto _ : estado) {
        ConfigOrigem c = configInicial(arquivo.caminho(), static_cast<std::int64_t>(std::filesystem::file_size(arquivo.caminho())));
        auto amostra = lerAmostraDeteccao(c);
        mesclarConfig(c, detectarConfiguracaoDeAmostra(c, amostra.value_or(std::vector<std::string>{})));
        auto grade = abrirOrigem(c);
        if (!grade) {
            estado.SkipWithError(grade.error().mensagem.c_str());
            break;
        }
        benchmark::DoNotOptimize((*grade)->amostra(200));
    }
}
BENCHMARK(BM_ArquivoGrandeSemTela)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Mapeamento: o destino mais largo (formandos, 136 campos) contra um arquivo
// de 300 colunas e 60 linhas. Mede a tabela desenhada e rolada de ponta a
// ponta, uma coluna escolhida e o editor do campo com uma tecla digitada (a
// prévia refeita na mesma volta do laço); e o maior bloqueio da interface.
void BM_MapeamentoLargoDesenhadoERolado(benchmark::State& estado) {
    PastaTemporaria pasta("rozidurevo-bench-telas-mapeamento");
    const std::string caminho = (pasta.caminho() / "largo.csv").string();
    {
        std::ofstream f(caminho, std::ios::binary);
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
    janela.resize(1280, 860);
    auto* ad = janela.quadro()->adaptadorAssistente;
    ad->definirDialogos(std::make_unique<DialogoFixo>(QString::fromStdString(caminho)));
    janela.quadro()->irPara(QStringLiteral("importar"));
    ad->escolherDestino(acharDestino(catalogoEmbutido(), "formandos"));
    esperar(estado, [&] { return ad->estadoTurmas() != EstadoTurmas::carregando; });
    if (!ad->turmas().empty()) ad->escolherTurma(&ad->turmas().front());
    ad->avancar();
    const auto g = ad->geracaoOrigem();
    janela.quadro()->assistente->arquivo->escolherArquivo();
    esperar(estado, [&] { return ad->geracaoOrigem() != g && !ad->abrindo(); });
    ad->avancar();
    esperar(estado, [&] { return !ad->propondo() && !ad->estado().mapeamentos.empty(); });
    auto* passo = janela.quadro()->assistente->mapeamento;
    qint64 bloqueio = 0;
    double tecla = -1;  // -1: a entrada do valor fixo não apareceu
    for (auto _ : estado) {
        VigiaBloqueio vigia;
        auto* barra = passo->tabela->verticalScrollBar();
        for (int v = barra->minimum(); v <= barra->maximum(); v += std::max(1, barra->pageStep() / 2)) {
            barra->setValue(v);
            passo->tabela->viewport()->repaint();
            QCoreApplication::processEvents();
        }
        barra->setValue(0);
        ad->escolherColuna("observacoes_medicas", 299);
        janela.repaint();
        ad->escolherColuna("observacoes_medicas", -1);
        passo->editor->abrirCampo("nome_completo");
        QCoreApplication::processEvents();
        emit passo->editor->tipoOrigem->activated(1);  // valor fixo
        auto* entrada = passo->editor->controlesOrigem->findChild<QLineEdit*>();
        if (entrada) {
            QElapsedTimer t;
            t.start();
            QTest::keyClick(entrada, Qt::Key_A);
            tecla = std::max(tecla, static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
        passo->editor->fechar();
        bloqueio = std::max(bloqueio, vigia.maiorMs());
        estado.PauseTiming();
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


// 10.000 jobs locais do tenant (3 linhas cada): da entrada na seção até a
// primeira página desenhada, e a rolagem até o fim lendo as páginas seguintes.
void BM_HistoricoDezMilJobs(benchmark::State& estado) {
    auto* tema = prepararTema(nullptr);
    auto janela = janelaComSessao(estado);
    auto* q = janela->quadro();
    Banco& banco = abrirBanco();
    (void)banco.executarSql("DELETE FROM job_linhas");
    (void)banco.executarSql("DELETE FROM jobs");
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
        q->irPara(QStringLiteral("inicio"));
        QTest::qWait(20);
        VigiaBloqueio vigia;
        QElapsedTimer t;
        t.start();
        q->irPara(QStringLiteral("historico"));
        auto* m = q->historico->modelo;
        esperar(estado, [&] { return m->carregado() && !m->carregando() && m->rowCount() > 0; });
        q->historico->tabela->repaint();
        estado.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
        bloqueio = std::max(bloqueio, vigia.maiorMs());
        estado.PauseTiming();
        VigiaBloqueio vigiaRolagem;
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
    esperar(estado, [&] { return q->historico->modelo->carregado() && !q->historico->modelo->carregando(); });
    qint64 bloqueio = 0;
    for (auto _ : estado) {
        VigiaBloqueio vigia;
        QElapsedTimer t;
        t.start();
        q->historico->abrirDetalhes(*id);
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
        VigiaBloqueio vigia;
        QElapsedTimer t;
        t.start();
        d->continuar->click();
        esperar(estado, [&] { return d->barra->resumo().ok > kLinhas / 10; });
        d->fechar();
        QTest::qWait(100);
        q->historico->abrirDetalhes(*id);
        esperar(estado, [&] { return !q->adaptadorExecucao->ocupado(); });
        esperar(estado, [&] { return d->carregado() && !d->continuar->isVisible(); });
        const double s = static_cast<double>(t.nsecsElapsed()) / 1e9;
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
