/*
 * Starts the program as a child process with stdout and stderr sent to two temporary files, waits
 * for it, then reads both files and deletes them. Files, unlike pipes, take large output without
 * anyone reading meanwhile. Both names come from the process id alone, so calls within one process
 * must run one after another.
 */
#pragma once
// Roda o rozidurevo-cli de verdade (ROZIDUREVO_CLI) com argumentos e devolve o
// código de saída, a saída padrão e a de erros.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace cli_teste {

struct Saida {
    int codigo = -1;
    std::string out, err;
};

inline std::string lerArquivo(const std::string& c) {
    std::ifstream f(c, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline Saida executar(const std::vector<std::string>& args) {
    const auto base =
        std::filesystem::temp_directory_path() / ("rozidurevo-cli-" + std::to_string(::getpid()));
    const std::string out = base.string() + ".out", err = base.string() + ".err";
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&acoes, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    std::string programa = ROZIDUREVO_CLI;
    argv.push_back(programa.data());
    // argv needs writable char pointers, so the arguments are copied; copia must not change while
    // argv points into it.
    std::vector<std::string> copia = args;
    for (auto& a : copia) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    Saida s;
    if (posix_spawn(&pid, programa.c_str(), &acoes, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child ended by a signal has no exit code and yields -1, as does a failed start.
        s.codigo = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&acoes);
    s.out = lerArquivo(out);
    s.err = lerArquivo(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return s;
}

}  // namespace cli_teste
