#pragma once
// O único jeito de rodar um programa nos testes (a CLI, o servidor local, o
// node): argumentos, ambiente, entrada padrão, saída padrão e de erros
// separadas (ou juntas), um sinal depois de N ms, um prazo e a partida em
// segundo plano.
//
// `rodarProcesso` roda até o fim e devolve código, saídas e pico de memória.
// `Processo` é o mesmo programa em segundo plano: quem chama escreve na
// entrada aos poucos, manda sinais, toma a saída para ler noutra thread e
// espera; o destrutor mata (SIGKILL) e recolhe o que ainda estiver rodando,
// salvo depois de `soltar()`.
//
// O filho só herda as descrições 0, 1 e 2. Com `sinal`, a saída padrão só é
// lida depois do sinal: o programa fica parado numa escrita (pipe cheio) até
// lá, e o sinal chega no meio do trabalho. Passado o `prazo`, o programa leva
// SIGKILL e o resultado diz `estourouPrazo`. Nada aqui é thread-safe: um
// Processo é de uma thread (fora a descrição tomada por `tomarSaida`).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace apoio_teste {

// Para onde vai a saída padrão ou a de erros do programa.
enum class DestinoSaida {
    Capturar,      // num pipe, lida por esperar() (ou por quem tomou a descrição)
    Descartar,     // /dev/null
    Herdar,        // a do próprio teste
    JuntoDaSaida,  // só para os erros: no mesmo pipe da saída padrão, na ordem
};

struct OpcoesProcesso {
    // Texto na entrada padrão, fechada depois dele; sem ele, /dev/null.
    std::optional<std::string> entrada;
    // A entrada fica aberta para Processo::escrever (só em segundo plano).
    bool entradaAberta = false;
    // "NOME=valor": trocam as variáveis de mesmo nome do ambiente do teste.
    std::vector<std::string> ambiente;
    // false: o programa recebe só `ambiente`.
    bool herdarAmbiente = true;
    DestinoSaida saida = DestinoSaida::Capturar;
    DestinoSaida erros = DestinoSaida::Capturar;
    // Sinal mandado `sinalApos` depois da partida (0: nenhum).
    int sinal = 0;
    std::chrono::milliseconds sinalApos{0};
    // Prazo para o programa terminar, contado da partida (0: sem prazo).
    std::chrono::milliseconds prazo{0};
};

struct ResultadoProcesso {
    int codigo = -1;             // o código de saída; -1 quando terminou por sinal
    int sinal = 0;               // o sinal que o terminou (0: saiu sozinho)
    bool estourouPrazo = false;  // levou SIGKILL por passar do prazo
    std::string out, err;        // o que foi capturado
    long picoKb = 0;             // pico de memória residente do programa
};

class Processo {
public:
    Processo(const std::vector<std::string>& args, OpcoesProcesso opcoes = {})
        : opcoes_(std::move(opcoes)), partida_(std::chrono::steady_clock::now()) {
        if (args.empty()) throw std::runtime_error("Processo sem programa");
        const bool comEntrada = opcoes_.entrada.has_value() || opcoes_.entradaAberta;
        int entrada[2] = {-1, -1}, saida[2] = {-1, -1}, erros[2] = {-1, -1};
        if ((comEntrada && ::pipe2(entrada, O_CLOEXEC)) ||
            (opcoes_.saida == DestinoSaida::Capturar && ::pipe2(saida, O_CLOEXEC)) ||
            (opcoes_.erros == DestinoSaida::Capturar && ::pipe2(erros, O_CLOEXEC)))
            throw std::runtime_error("pipe falhou");
        posix_spawn_file_actions_t acoes;
        posix_spawn_file_actions_init(&acoes);
        if (comEntrada)
            posix_spawn_file_actions_adddup2(&acoes, entrada[0], 0);
        else
            posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
        ligar(acoes, 1, opcoes_.saida, saida[1], -1);
        ligar(acoes, 2, opcoes_.erros, erros[1], opcoes_.saida == DestinoSaida::Capturar ? saida[1] : -1);
        posix_spawn_file_actions_addclosefrom_np(&acoes, 3);
        // O teste ignora SIGPIPE (abaixo); o programa nasce com o padrão.
        posix_spawnattr_t atributos;
        posix_spawnattr_init(&atributos);
        sigset_t padrao;
        sigemptyset(&padrao);
        sigaddset(&padrao, SIGPIPE);
        posix_spawnattr_setsigdefault(&atributos, &padrao);
        posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSIGDEF);

        std::vector<std::string> copia = args;
        std::vector<char*> argv;
        for (auto& a : copia) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> variaveis = montarAmbiente();
        std::vector<char*> envp;
        for (auto& v : variaveis) envp.push_back(v.data());
        envp.push_back(nullptr);

        const int erro = ::posix_spawn(&pid_, argv[0], &acoes, &atributos, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&acoes);
        posix_spawnattr_destroy(&atributos);
        for (int fd : {entrada[0], saida[1], erros[1]})
            if (fd >= 0) ::close(fd);
        entrada_ = entrada[1];
        saida_ = saida[0];
        erros_ = erros[0];
        if (erro != 0) {
            pid_ = 0;
            fecharTudo();
            throw std::runtime_error("não executou " + args.front());
        }
        if (entrada_ >= 0) {
            ::signal(SIGPIPE, SIG_IGN);  // um programa que não lê a entrada não derruba o teste
            if (opcoes_.entradaAberta) {
                if (opcoes_.entrada) escrever(*opcoes_.entrada);
            } else {
                pendente_ = *opcoes_.entrada;
                ::fcntl(entrada_, F_SETFL, ::fcntl(entrada_, F_GETFL) | O_NONBLOCK);
            }
        }
    }

    ~Processo() {
        fecharTudo();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Processo(const Processo&) = delete;
    Processo& operator=(const Processo&) = delete;

    pid_t pid() const { return pid_; }

    // Escreve na entrada (aberta com `entradaAberta`); bloqueia até caber.
    // Um programa que fechou a entrada encerra a escrita sem erro.
    void escrever(std::string_view texto) {
        while (entrada_ >= 0 && !texto.empty()) {
            const ssize_t n = ::write(entrada_, texto.data(), texto.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                pollfd p{entrada_, POLLOUT, 0};
                ::poll(&p, 1, -1);
                continue;
            }
            if (n <= 0) break;
            texto.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    void fecharEntrada() { fechar(entrada_); }

    // A descrição da entrada aberta passa a quem chama (que a fecha; fechá-la
    // dá fim de arquivo ao programa).
    int tomarEntrada() { return std::exchange(entrada_, -1); }

    // A descrição da saída capturada passa a quem chama (que a fecha);
    // esperar() não a lê mais.
    int tomarSaida() {
        const int fd = saida_;
        saida_ = -1;
        return fd;
    }

    void sinalizar(int sinal) const {
        if (pid_ > 0) ::kill(pid_, sinal);
    }

    // Escreve o texto da entrada (a entrada aberta é fechada), lê as saídas
    // capturadas até o fim (com o sinal e o prazo das opções) e recolhe o
    // programa.
    ResultadoProcesso esperar() {
        ResultadoProcesso r;
        if (opcoes_.entradaAberta) fecharEntrada();
        bool sinalMandado = opcoes_.sinal == 0;
        while (entrada_ >= 0 || saida_ >= 0 || erros_ >= 0) {
            if (entrada_ >= 0 && pendente_.empty()) fecharEntrada();
            const auto agora = std::chrono::steady_clock::now();
            int espera = -1;
            if (!sinalMandado) {
                const auto falta = partida_ + opcoes_.sinalApos - agora;
                if (falta <= std::chrono::steady_clock::duration::zero()) {
                    sinalizar(opcoes_.sinal);
                    sinalMandado = true;
                } else {
                    espera = emMs(falta);
                }
            }
            if (opcoes_.prazo.count() > 0) {
                const auto falta = partida_ + opcoes_.prazo - agora;
                if (falta <= std::chrono::steady_clock::duration::zero()) {
                    sinalizar(SIGKILL);
                    r.estourouPrazo = true;
                    break;
                }
                espera = espera < 0 ? emMs(falta) : std::min(espera, emMs(falta));
            }
            std::vector<pollfd> fds;
            if (entrada_ >= 0) fds.push_back({entrada_, POLLOUT, 0});
            if (saida_ >= 0 && sinalMandado) fds.push_back({saida_, POLLIN, 0});
            if (erros_ >= 0) fds.push_back({erros_, POLLIN, 0});
            if (fds.empty()) {
                ::poll(nullptr, 0, espera);  // só falta a hora do sinal
                continue;
            }
            if (::poll(fds.data(), fds.size(), espera) < 0 && errno != EINTR) break;
            for (const auto& p : fds) {
                if (!p.revents) continue;
                if (p.fd == entrada_) {
                    const ssize_t n = ::write(entrada_, pendente_.data(), pendente_.size());
                    if (n > 0)
                        pendente_.erase(0, static_cast<std::size_t>(n));
                    else if (n < 0 && errno != EAGAIN && errno != EINTR)
                        fecharEntrada();
                } else {
                    ler(p.fd == saida_ ? saida_ : erros_, p.fd == saida_ ? r.out : r.err);
                }
            }
        }
        fecharTudo();
        recolher(r);
        return r;
    }

    // SIGTERM e, sem fim em `tolerancia`, SIGKILL; recolhe o programa (sem
    // ler as saídas).
    ResultadoProcesso terminar(std::chrono::milliseconds tolerancia) {
        ResultadoProcesso r;
        if (pid_ <= 0) return r;
        sinalizar(SIGTERM);
        const auto limite = std::chrono::steady_clock::now() + tolerancia;
        int estado = 0;
        rusage uso{};
        while (::wait4(pid_, &estado, WNOHANG, &uso) == 0) {
            if (std::chrono::steady_clock::now() >= limite) {
                sinalizar(SIGKILL);
                ::wait4(pid_, &estado, 0, &uso);
                break;
            }
            ::poll(nullptr, 0, 20);
        }
        preencher(r, estado, uso);
        pid_ = 0;
        fecharTudo();
        return r;
    }

    // Termina de escrever a entrada e a fecha; quem chama passa a recolher o
    // programa (waitpid), que o destrutor não mata mais.
    pid_t soltar() {
        escrever(pendente_);
        pendente_.clear();
        fecharTudo();
        return std::exchange(pid_, 0);
    }

private:
    static void ligar(posix_spawn_file_actions_t& acoes, int alvo, DestinoSaida destino, int pipeEscrita,
                      int pipeSaida) {
        switch (destino) {
        case DestinoSaida::Capturar:
            posix_spawn_file_actions_adddup2(&acoes, pipeEscrita, alvo);
            break;
        case DestinoSaida::Descartar:
            posix_spawn_file_actions_addopen(&acoes, alvo, "/dev/null", O_WRONLY, 0);
            break;
        case DestinoSaida::Herdar:
            break;
        case DestinoSaida::JuntoDaSaida:
            if (pipeSaida >= 0)
                posix_spawn_file_actions_adddup2(&acoes, pipeSaida, alvo);
            else
                posix_spawn_file_actions_adddup2(&acoes, 1, alvo);
            break;
        }
    }

    std::vector<std::string> montarAmbiente() const {
        std::vector<std::string> v;
        if (opcoes_.herdarAmbiente) {
            for (char** e = environ; *e; ++e) {
                const std::string_view atual(*e);
                const auto nome = atual.substr(0, atual.find('=') + 1);
                bool trocada = false;
                for (const auto& a : opcoes_.ambiente) trocada |= std::string_view(a).substr(0, a.find('=') + 1) == nome;
                if (!trocada) v.emplace_back(atual);
            }
        }
        v.insert(v.end(), opcoes_.ambiente.begin(), opcoes_.ambiente.end());
        return v;
    }

    static int emMs(std::chrono::steady_clock::duration d) {
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(d).count());
    }

    static void ler(int& fd, std::string& destino) {
        char buf[65536];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            destino.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
            fechar(fd);
    }

    static void fechar(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    void fecharTudo() {
        fechar(entrada_);
        fechar(saida_);
        fechar(erros_);
    }

    void recolher(ResultadoProcesso& r) {
        if (pid_ <= 0) return;
        int estado = 0;
        rusage uso{};
        while (::wait4(pid_, &estado, 0, &uso) < 0 && errno == EINTR) {
        }
        pid_ = 0;
        preencher(r, estado, uso);
    }
    static void preencher(ResultadoProcesso& r, int estado, const rusage& uso) {
        r.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
        r.sinal = WIFSIGNALED(estado) ? WTERMSIG(estado) : 0;
        r.picoKb = uso.ru_maxrss;
    }

    OpcoesProcesso opcoes_;
    std::chrono::steady_clock::time_point partida_;
    pid_t pid_ = 0;
    int entrada_ = -1, saida_ = -1, erros_ = -1;
    std::string pendente_;  // o que falta escrever de `entrada`
};

// Roda o programa até o fim.
inline ResultadoProcesso rodarProcesso(const std::vector<std::string>& args, OpcoesProcesso opcoes = {}) {
    return Processo(args, std::move(opcoes)).esperar();
}

}  // namespace apoio_teste
