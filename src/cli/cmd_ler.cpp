// `rozidurevo-cli ler ARQUIVO [opções] [--saida csv|jsonl|xlsx] [--excel]
// [--arquivo SAIDA]`: todas as linhas de dados como o importador as vê,
// primeiro o cabeçalho, na saída padrão ou em SAIDA (xlsx exige --arquivo).
// Progresso em stderr quando stderr é um terminal. Ctrl-C termina a linha em
// curso, grava o que já foi lido, diz quantas linhas saíram e sai com 130.
//
// Leitura e gravação andam juntas: a thread principal lê o bloco seguinte
// enquanto uma thread de gravação escreve o anterior (dois blocos que se
// revezam, reaproveitados; a grade só é tocada pela principal e o escritor só
// pela de gravação).
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <iostream>
#include <mutex>
#include <thread>

#include "cli/comandos.hpp"
#include "cli/interface_pt.hpp"
#include "cli/opcoes_origem.hpp"
#include "comum/numero_texto.hpp"
#include "nativo/io_posix.hpp"
#include "origem/grade.hpp"
#include "origem/json_origem.hpp"
#include "origem/saida_grade.hpp"

namespace {

std::atomic<bool> interrompido{false};
extern "C" void aoInterromper(int) { interrompido.store(true); }

class Progresso {
public:
    explicit Progresso(bool ativo) : ativo_(ativo), ultimo_(std::chrono::steady_clock::now()) {}
    void mostrar(std::size_t linhas, const InfoOrigem& info) {
        if (!ativo_) return;
        auto agora = std::chrono::steady_clock::now();
        if (agora - ultimo_ < std::chrono::milliseconds(200)) return;
        ultimo_ = agora;
        std::string texto = "\rLendo: " + formatarInteiroBr(static_cast<std::int64_t>(linhas)) + " linhas";
        if (info.totalLinhas > 0) {
            auto pct = std::min<std::int64_t>(99, static_cast<std::int64_t>(linhas) * 100 / info.totalLinhas);
            texto += " de " + std::string(info.estimado ? "~" : "") + formatarInteiroBr(info.totalLinhas) + " (" +
                     std::to_string(pct) + "%)";
        }
        std::cerr << texto << "   " << std::flush;
        mostrou_ = true;
    }
    void limpar() {
        if (mostrou_) std::cerr << "\r\033[K" << std::flush;
        mostrou_ = false;
    }

private:
    bool ativo_;
    bool mostrou_ = false;
    std::chrono::steady_clock::time_point ultimo_;
};

// A thread de gravação e a passagem de blocos para ela. Sempre termina (e
// espera a thread) antes de sair, inclusive quando a leitura lança.
class Gravacao {
public:
    explicit Gravacao(EscritorGrade& escritor) : escritor_(escritor), thread_([this] { gravar(); }) {}
    ~Gravacao() { terminar(); }

    // Entrega o bloco lido e devolve em `bloco` um já gravado (vazio), para a
    // próxima leitura; espera enquanto a gravação ainda está no bloco anterior.
    void entregar(LinhasGrade& bloco) {
        std::unique_lock trava(mutex_);
        mudou_.wait(trava, [this] { return !cheio_ || parou_; });
        if (parou_) return;
        std::swap(vez_, bloco);
        cheio_ = true;
        mudou_.notify_all();
    }
    // Espera a gravação do que foi entregue (ou a interrupção) e a thread terminar.
    void terminar() {
        {
            std::lock_guard trava(mutex_);
            fim_ = true;
        }
        mudou_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    std::size_t gravadas() const { return gravadas_.load(std::memory_order_relaxed); }

private:
    void gravar() {
        LinhasGrade bloco;
        for (;;) {
            {
                std::unique_lock trava(mutex_);
                mudou_.wait(trava, [this] { return cheio_ || fim_; });
                if (!cheio_) return;
                std::swap(vez_, bloco);
                cheio_ = false;
            }
            mudou_.notify_all();
            for (const auto& linha : bloco) {
                if (interrompido.load(std::memory_order_relaxed)) {
                    std::lock_guard trava(mutex_);
                    parou_ = true;
                    mudou_.notify_all();
                    return;
                }
                escritor_.linha(linha);
                gravadas_.fetch_add(1, std::memory_order_relaxed);
            }
        }
    }

    EscritorGrade& escritor_;
    std::mutex mutex_;
    std::condition_variable mudou_;
    LinhasGrade vez_;     // o bloco em passagem (protegido por mutex_)
    bool cheio_ = false;  // vez_ espera a gravação
    bool fim_ = false;    // nada mais será entregue
    bool parou_ = false;  // a gravação parou num Ctrl-C
    std::atomic<std::size_t> gravadas_{0};
    std::thread thread_;  // por último: começa com o resto já construído
};

struct Ler {
    OpcoesOrigemCli opcoes;
    std::string saida = "csv";
    std::optional<std::string> arquivo;
    bool excel = false;

    void executar() {
        struct sigaction acao {};
        acao.sa_handler = aoInterromper;
        sigemptyset(&acao.sa_mask);
        sigaction(SIGINT, &acao, nullptr);
        sigaction(SIGTERM, &acao, nullptr);
        if (excel && saida != "csv") throw ErroUso("--excel vale só com --saida csv.");
        if (saida == "xlsx" && !arquivo)
            throw ErroUso("--saida xlsx precisa de --arquivo SAIDA.xlsx (uma planilha não vai para o terminal).");
        auto config = montarConfigOrigem(opcoes).config;
        auto grade = abrirOrigem(config);
        if (!grade) throw FalhaOperacao(grade.error().mensagem);
        avisarAbaLida(config, (*grade)->info());

        OpcoesSaida o;
        o.formato = saida == "jsonl" ? FormatoSaida::jsonl : saida == "xlsx" ? FormatoSaida::xlsx : FormatoSaida::csv;
        o.excel = excel;
        const auto& formato = (*grade)->info().formato;
        o.numerosComPonto = formato == "planilha" || formato == "json" || formato == "jsonl";

        Descritor destino;
        std::unique_ptr<EscritorGrade> escritor;
        if (o.formato == FormatoSaida::xlsx) {
            auto x = escritorXlsx(*arquivo);
            if (!x) throw FalhaOperacao(x.error().mensagem);
            escritor = std::move(*x);
        } else {
            int fd = STDOUT_FILENO;
            if (arquivo) {
                destino = Descritor(::open(arquivo->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
                if (!destino.valido())
                    throw FalhaOperacao("Não foi possível criar " + *arquivo + ": " + textoErroSistema(errno));
                fd = destino.fd();
            }
            escritor = escritorTexto(fd, o);
        }

        Progresso progresso(isatty(STDERR_FILENO) == 1);
        escritor->linha((*grade)->cabecalhos());
        std::size_t dados = 0;
        {
            Gravacao gravacao(*escritor);
            constexpr std::size_t kBloco = 2000;
            LinhasGrade bloco;  // o bloco da leitura; troca de lugar com o já gravado a cada entrega
            std::size_t lidas = 0;
            while (!interrompido.load()) {
                auto lido = (*grade)->lerBlocoEm(lidas, kBloco, bloco);
                if (!lido) {
                    gravacao.terminar();
                    progresso.limpar();
                    (void)escritor->concluir();
                    throw FalhaOperacao(lido.error().mensagem);
                }
                if (bloco.empty()) break;
                lidas += bloco.size();
                gravacao.entregar(bloco);
                progresso.mostrar(gravacao.gravadas(), (*grade)->info());
            }
            gravacao.terminar();
            dados = gravacao.gravadas();
        }
        progresso.limpar();
        auto fim = escritor->concluir();
        if (!fim) throw FalhaOperacao(fim.error().mensagem);
        if (interrompido.load()) {
            std::cerr << "Interrompido: " << formatarInteiroBr(static_cast<std::int64_t>(dados))
                      << " linha(s) de dados gravada(s), todas inteiras.\n";
            codigoSaidaCli() = codigo_saida::kInterrompido;
        }
        if (auto aviso = avisoLinhasInvalidas((*grade)->info().linhasInvalidas); !aviso.empty())
            std::cerr << "Aviso: " << aviso << '\n';
    }
};

RegistroComando registro([](CLI::App& app) {
    auto ler = std::make_shared<Ler>();
    auto* c = app.add_subcommand("ler", "Escreve todas as linhas de dados da origem (cabeçalho primeiro)");
    adicionarOpcoesOrigem(*c, ler->opcoes);
    c->add_option("--saida", ler->saida, "Formato da saída")->check(valoresValidos({"csv", "jsonl", "xlsx"}));
    c->add_option("--arquivo", ler->arquivo, "Grava a saída neste arquivo em vez da saída padrão");
    c->add_flag("--excel", ler->excel,
                "CSV que o Excel em português abre direito: \";\", marca UTF-8 e vírgula decimal");
    c->callback([ler] { ler->executar(); });
});

}  // namespace
