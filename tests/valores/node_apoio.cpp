/*
 * Runs a JavaScript snippet under Node and hands its answer back as JSON, with files in a fresh
 * temporary directory as the channel. The binary is looked up on PATH, script and input are
 * written, the child is spawned and awaited, and its output file is parsed. A missing binary, a
 * failed spawn, a non-zero exit or unparsable output gives nullopt.
 */
#include "node_apoio.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

extern char** environ;

namespace valores_teste {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> acharNode() {
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::string_view resto(path);
    while (!resto.empty()) {
        const auto corte = resto.find(':');
        // Without a further ':' corte is npos, so substr takes the rest and the last directory is
        // still tried.
        const fs::path candidato = fs::path(std::string(resto.substr(0, corte))) / "node";
        if (::access(candidato.c_str(), X_OK) == 0) return candidato;
        if (corte == std::string_view::npos) break;
        resto.remove_prefix(corte + 1);
    }
    return std::nullopt;
}

constexpr std::string_view kPreambulo =
    "const fs = require('fs');\n"
    "const ler = () => JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));\n"
    "const escrever = (v) => fs.writeFileSync(process.argv[3], JSON.stringify(v));\n"
    "const bem = (s) => (typeof s === 'string' ? s.toWellFormed() : s);\n";

}  // namespace

bool temNode() { return acharNode().has_value(); }

std::optional<Json> rodarNode(const std::string& script, const Json& entradas) {
    const auto node = acharNode();
    if (!node) return std::nullopt;
    // mkdtemp overwrites the X's in place, hence a mutable string.
    std::string modelo = (fs::temp_directory_path() / "valores_node_XXXXXX").string();
    if (!::mkdtemp(modelo.data())) return std::nullopt;
    const fs::path pasta(modelo);
    const fs::path arqScript = pasta / "script.js", arqEntrada = pasta / "entrada.json",
                   arqSaida = pasta / "saida.json";
    // Each temporary stream closes at the end of its statement, so both files are complete before
    // the child starts.
    std::ofstream(arqScript) << kPreambulo << script;
    std::ofstream(arqEntrada) << entradas.dump(-1, ' ', false, Json::error_handler_t::replace);

    std::vector<std::string> args{node->string(), arqScript.string(), arqEntrada.string(), arqSaida.string()};
    // Holds pointers into args, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::optional<Json> resposta;
    pid_t pid;
    int estado = 0;
    if (::posix_spawn(&pid, node->c_str(), nullptr, nullptr, argv.data(), environ) == 0 &&
        ::waitpid(pid, &estado, 0) == pid && WIFEXITED(estado) && WEXITSTATUS(estado) == 0) {
        std::ifstream in(arqSaida);
        std::stringstream texto;
        texto << in.rdbuf();
        Json j = Json::parse(texto.str(), nullptr, false);
        if (!j.is_discarded()) resposta = std::move(j);
    }
    std::error_code ignorado;
    fs::remove_all(pasta, ignorado);
    return resposta;
}

}  // namespace valores_teste
