/*
 * Runs real programs for the tests through posix_spawn, with pipes on their standard streams. A
 * program can run to its end under a deadline, run in the background, or be the local server
 * itself. The server class seeds a temporary folder by running the seeding command to completion
 * twice, then starts the server and learns its port from the first console line. A reader thread
 * feeds later lines into a queue that tests consume under a mutex. Shutdown must stop the process
 * before joining that thread, because the end of the pipe is what ends it.
 */
#pragma once
// Para testes: o binário real do servidor local numa porta livre de
// 127.0.0.1, com uma pasta de dados temporária semeada com dois tenants.
// O servidor é parado (SIGTERM, depois SIGKILL) e a pasta apagada no fim.
// As linhas do console do servidor (códigos de acesso) ficam numa fila.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace teste {

inline constexpr const char* senhaDemo = "senha-de-teste-123";
inline constexpr const char* emailDemo = "demo@formaturas-demo.test";
inline constexpr const char* emailOutro = "outra@outra-escola.test";

// Roda um programa até o fim (morto depois de `prazo`); devolve o código de
// saída (-1 quando não terminou sozinho) e as saídas padrão e de erro juntas.
inline std::pair<int, std::string> rodar(const std::vector<std::string>& args, const std::string& entrada = {},
                                         const std::vector<std::string>& ambiente = {},
                                         std::chrono::seconds prazo = std::chrono::seconds(30)) {
    int entradaPipe[2], saidaPipe[2];
    if (pipe(entradaPipe) || pipe(saidaPipe)) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, entradaPipe[0], 0);
    // Descriptors 1 and 2 share one pipe, so both outputs arrive in the order in which the child
    // wrote them.
    posix_spawn_file_actions_adddup2(&acoes, saidaPipe[1], 1);
    posix_spawn_file_actions_adddup2(&acoes, saidaPipe[1], 2);
    posix_spawn_file_actions_addclose(&acoes, entradaPipe[1]);
    posix_spawn_file_actions_addclose(&acoes, saidaPipe[0]);
    posix_spawn_file_actions_addclosefrom_np(&acoes, 3);  // nada além de 0, 1 e 2 passa ao filho
    std::vector<char*> argv;
    // posix_spawn wants non-const pointers; they point into args, which outlives the call.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // `ambiente` ("NOME=valor") substitui as variáveis de mesmo nome.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        bool trocada = false;
        // The compared prefix includes the equals sign, so "PATH=/x" replaces "PATH=..." but
        // leaves "PATHEXT=..." alone.
        for (const auto& a : ambiente)
            if (v.substr(0, v.find('=') + 1) == std::string_view(a).substr(0, a.find('=') + 1)) trocada = true;
        if (!trocada) env.emplace_back(v);
    }
    for (const auto& a : ambiente) env.push_back(a);
    std::vector<char*> envp;
    // Pointers are taken only once env is complete, since a growing vector could move its strings
    // and leave them dangling.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so args[0] has to be a path; it returns the error number
    // instead of setting errno.
    if (posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("não executou " + args[0]);
    posix_spawn_file_actions_destroy(&acoes);
    close(entradaPipe[0]);
    // While the parent held this write end, the read loop would never see end of file.
    close(saidaPipe[1]);
    if (!entrada.empty() && write(entradaPipe[1], entrada.data(), entrada.size()) < 0) {
    }
    // Gives the child end of file on its standard input, even when there was nothing to send.
    close(entradaPipe[1]);
    std::string saida;
    char buf[4096];
    // The deadline is fixed once, so output does not extend it: with 30 seconds, a read at second
    // 12 leaves 18 for the next poll.
    auto limite = std::chrono::steady_clock::now() + prazo;
    while (true) {
        auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
        pollfd p{saidaPipe[0], POLLIN, 0};
        // A timeout (0) and a poll error (-1) are treated alike: the child is killed and the
        // output read so far is kept.
        if (resta.count() <= 0 || poll(&p, 1, static_cast<int>(resta.count())) <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        ssize_t n = read(saidaPipe[0], buf, sizeof buf);
        if (n <= 0) break;
        saida.append(buf, static_cast<size_t>(n));
    }
    close(saidaPipe[0]);
    int status = 0;
    // Reaps the child after a kill as well, so no zombie remains; death by signal fails WIFEXITED
    // and yields -1.
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, saida};
}

// Um programa iniciado em segundo plano com a entrada padrão num pipe que
// quem chama ainda segura (`entrada`; fechá-lo dá fim de arquivo ao filho) e
// as saídas descartadas. Quem chama espera com waitpid.
struct ProcessoEmSegundoPlano {
    pid_t pid = 0;
    int entrada = -1;
};

// Unlike rodar, this gives the child exactly the variables in ambiente and inherits none from the
// test process.
inline ProcessoEmSegundoPlano iniciarComEntradaAberta(const std::vector<std::string>& args,
                                                      const std::vector<std::string>& ambiente) {
    int entradaPipe[2];
    if (pipe(entradaPipe)) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, entradaPipe[0], 0);
    posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&acoes, 3);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> amb = ambiente;
    std::vector<char*> envp;
    for (auto& x : amb) envp.push_back(x.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    // The result is kept rather than tested at once, so the file actions and the read end are
    // released on success and failure alike.
    const int erro = posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    close(entradaPipe[0]);
    if (erro != 0) {
        close(entradaPipe[1]);
        throw std::runtime_error("não executou " + args.front());
    }
    // Ownership of the write end passes to the caller, who must close it as well as wait for the
    // pid.
    return {pid, entradaPipe[1]};
}

// Inicia um programa em segundo plano com `entrada` na entrada padrão e as
// saídas descartadas (para matar no meio); quem chama espera com waitpid.
inline pid_t iniciarEmSegundoPlano(const std::vector<std::string>& args, const std::vector<std::string>& ambiente,
                                   const std::string& entrada) {
    const ProcessoEmSegundoPlano p = iniciarComEntradaAberta(args, ambiente);
    [[maybe_unused]] auto n = write(p.entrada, entrada.data(), entrada.size());
    close(p.entrada);
    return p.pid;
}

// The constructor returns only when the server has announced its port, so url() and porta() are
// valid on any constructed object. The reader thread keeps a pointer to the object; linhas_ and
// fim_ are shared with it and are touched only under mutex_.
class ServidorLocal {
public:
    // extras are appended to the server command, semearExtras only to the first of the two seeding
    // runs.
    explicit ServidorLocal(std::vector<std::string> extras = {}, std::vector<std::string> semearExtras = {}) {
        // mkdtemp writes the final name over the XXXXXX, hence a writable array.
        char modelo[] = "/tmp/rozidurevo-servidor-XXXXXX";
        if (!mkdtemp(modelo)) throw std::runtime_error("mkdtemp");
        pasta_ = modelo;
        auto arquivoSenha = pasta_ / "senha.txt";
        // The temporary stream is destroyed at the end of this statement, so the password is on
        // disk before the seeding command reads it. Both seeding runs use this file, so both
        // accounts share senhaDemo.
        std::ofstream(arquivoSenha) << senhaDemo << '\n';
        std::vector<std::string> semear{ROZIDUREVO_SERVIDOR, "semear", "--dados", (pasta_ / "dados").string(),
                                        "--senha-arquivo", arquivoSenha.string(), "--email", emailDemo};
        semear.insert(semear.end(), semearExtras.begin(), semearExtras.end());
        if (rodar(semear).first != 0) throw std::runtime_error("semear falhou");
        if (rodar({ROZIDUREVO_SERVIDOR, "semear", "--dados", (pasta_ / "dados").string(), "--senha-arquivo",
                   arquivoSenha.string(), "--email", emailOutro, "--tenant", "Outra Escola"})
                .first != 0)
            throw std::runtime_error("semear falhou");

        int saida[2];
        if (pipe(saida)) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t acoes;
        posix_spawn_file_actions_init(&acoes);
        // Only standard output is captured; standard error stays that of the test process.
        posix_spawn_file_actions_adddup2(&acoes, saida[1], 1);
        posix_spawn_file_actions_addclose(&acoes, saida[0]);
        posix_spawn_file_actions_addclosefrom_np(&acoes, 3);
        // Port 0 lets the system pick a free one, which is why the number has to be read back from
        // the console.
        std::vector<std::string> args{ROZIDUREVO_SERVIDOR, "--dados", (pasta_ / "dados").string(), "--porta", "0"};
        args.insert(args.end(), extras.begin(), extras.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &acoes, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("não iniciou o servidor");
        posix_spawn_file_actions_destroy(&acoes);
        // With the parent's copy closed, the reader gets end of file once the server exits.
        close(saida[1]);
        leitor_ = std::thread([this, fd = saida[0]] { ler(fd); });
        auto primeira = linha(std::chrono::seconds(20));
        const std::string prefixo = "Servidor em http://127.0.0.1:";
        if (!primeira || primeira->rfind(prefixo, 0) != 0) {
            // A constructor that throws does not run the destructor, and destroying a thread that
            // is still joinable ends the program, so the cleanup is called by hand.
            parar();
            throw std::runtime_error("o servidor não anunciou a porta");
        }
        url_ = primeira->substr(std::string("Servidor em ").size());
        porta_ = std::stoi(primeira->substr(prefixo.size()));
    }

    ~ServidorLocal() { parar(); }

    const std::string& url() const { return url_; }
    int porta() const { return porta_; }
    const std::filesystem::path& pasta() const { return pasta_; }

    // Próxima linha do console do servidor, esperando até `prazo`.
    std::optional<std::string> linha(std::chrono::milliseconds prazo) {
        std::unique_lock trava(mutex_);
        // fim_ also ends the wait, so a server that has exited does not use up the whole deadline.
        // Lines queued before the end are still delivered first.
        if (!cv_.wait_for(trava, prazo, [&] { return !linhas_.empty() || fim_; })) return std::nullopt;
        if (linhas_.empty()) return std::nullopt;
        auto l = linhas_.front();
        linhas_.pop_front();
        return l;
    }

    // Os 9 dígitos da próxima linha "Código de acesso ...".
    std::string proximoCodigo() {
        // Other lines met on the way are discarded. Each wait has its own 10 seconds, and an empty
        // text means that time ran out or the server ended.
        while (auto l = linha(std::chrono::seconds(10)))
            if (l->rfind("Código de acesso", 0) == 0) return l->substr(l->size() - 9);
        return {};
    }

    // May be called again: pid_, the thread and pasta_ each record whether their step is already
    // done. The folder goes last, when the server no longer uses it.
    void parar() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            // Waits about 5 seconds at most (100 times 50 ms). If the loop reaps the process, the
            // waitpid below returns -1 rather than 0, so SIGKILL is skipped.
            for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (waitpid(pid_, &status, WNOHANG) == 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
            }
            pid_ = 0;
        }
        if (leitor_.joinable()) leitor_.join();
        if (!pasta_.empty()) {
            std::error_code erro;
            // The overload with error_code reports failure without throwing, which matters because
            // the destructor comes through here.
            std::filesystem::remove_all(pasta_, erro);
            pasta_.clear();
        }
    }

private:
    void ler(int fd) {
        std::string pendente;
        char buf[1024];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) {
            pendente.append(buf, static_cast<size_t>(n));
            std::size_t fimLinha;
            while ((fimLinha = pendente.find('\n')) != std::string::npos) {
                std::lock_guard trava(mutex_);
                linhas_.push_back(pendente.substr(0, fimLinha));
                pendente.erase(0, fimLinha + 1);
                cv_.notify_all();
            }
        }
        close(fd);
        // Setting fim_ under the mutex keeps linha from missing the notification between testing
        // its condition and going to sleep.
        std::lock_guard trava(mutex_);
        fim_ = true;
        cv_.notify_all();
    }

    std::filesystem::path pasta_;
    pid_t pid_ = 0;
    std::string url_;
    int porta_ = 0;
    std::thread leitor_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::string> linhas_;
    bool fim_ = false;
};

}  // namespace teste
