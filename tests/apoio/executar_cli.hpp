#pragma once
// Roda o rozidurevo-cli de verdade (ROZIDUREVO_CLI) com argumentos e devolve o
// código de saída, a saída padrão e a de erros. É o único jeito de rodar o
// programa nos testes (de qualquer pasta: #include "cli/executar_cli.hpp").
// Opcional: texto para a entrada padrão, variáveis de ambiente a mais
// ("NOME=valor", que substituem as de mesmo nome) e um sinal mandado ao
// programa depois de `sinalAposMs` milissegundos. Com sinal, a saída padrão é
// um pipe que só é lido depois do sinal: o programa fica parado numa escrita
// (pipe cheio) até lá, então o sinal chega no meio do trabalho.
#include <sys/resource.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace cli_teste {

struct Saida {
    int codigo = -1;
    std::string out, err;
    long picoKb = 0;  // pico de memória residente do programa
};

struct Opcoes {
    std::optional<std::string> entrada;
    std::vector<std::string> ambiente;
    int sinal = 0;
    int sinalAposMs = 0;
};

inline std::string lerArquivo(const std::string& c) {
    std::ifstream f(c, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline Saida executar(const std::vector<std::string>& args, const Opcoes& opcoes = {}) {
    static int contador = 0;
    const auto base = std::filesystem::temp_directory_path() /
                      ("rozidurevo-cli-" + std::to_string(::getpid()) + "-" + std::to_string(contador++));
    const std::string out = base.string() + ".out", err = base.string() + ".err", in = base.string() + ".in";
    {
        std::ofstream f(in, std::ios::binary);
        f << opcoes.entrada.value_or("");
    }
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 0, opcoes.entrada ? in.c_str() : "/dev/null", O_RDONLY, 0);
    int pipeSaida[2] = {-1, -1};
    if (opcoes.sinal && ::pipe(pipeSaida) == 0) {
        posix_spawn_file_actions_adddup2(&acoes, pipeSaida[1], 1);
        posix_spawn_file_actions_addclose(&acoes, pipeSaida[0]);
        posix_spawn_file_actions_addclose(&acoes, pipeSaida[1]);
    } else {
        posix_spawn_file_actions_addopen(&acoes, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addopen(&acoes, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    std::string programa = ROZIDUREVO_CLI;
    argv.push_back(programa.data());
    std::vector<std::string> copia = args;
    for (auto& a : copia) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> ambiente = opcoes.ambiente;
    for (char** e = environ; *e; ++e) {
        std::string v(*e);
        const std::string nome = v.substr(0, v.find('=') + 1);
        bool substituida = false;
        for (const auto& a : opcoes.ambiente) substituida |= a.rfind(nome, 0) == 0;
        if (!substituida) ambiente.push_back(std::move(v));
    }
    std::vector<char*> envp;
    for (auto& a : ambiente) envp.push_back(a.data());
    envp.push_back(nullptr);

    pid_t pid;
    Saida s;
    if (posix_spawn(&pid, programa.c_str(), &acoes, nullptr, argv.data(), envp.data()) == 0) {
        if (opcoes.sinal) {
            std::this_thread::sleep_for(std::chrono::milliseconds(opcoes.sinalAposMs));
            ::kill(pid, opcoes.sinal);
            if (pipeSaida[0] >= 0) {
                ::close(pipeSaida[1]);
                pipeSaida[1] = -1;
                char buf[65536];
                ssize_t n;
                while ((n = ::read(pipeSaida[0], buf, sizeof buf)) > 0) s.out.append(buf, static_cast<std::size_t>(n));
            }
        }
        int status = 0;
        rusage uso{};
        ::wait4(pid, &status, 0, &uso);
        s.codigo = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        s.picoKb = uso.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&acoes);
    for (int fd : pipeSaida)
        if (fd >= 0) ::close(fd);
    if (pipeSaida[0] < 0) s.out = lerArquivo(out);
    s.err = lerArquivo(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    std::filesystem::remove(in);
    return s;
}

}  // namespace cli_teste
