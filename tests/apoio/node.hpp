#pragma once
// Apoio aos testes diferenciais contra o Node.js, comum a todas as pastas de
// testes: roda um script uma única vez com um lote de entradas em JSON e
// devolve o JSON que ele escreveu. Basta o Node 18 (o do Debian 12): o que as
// versões novas trouxeram e os scripts usam ganha um substituto no preâmbulo.
// Sem node no PATH, EXIGIR_NODE() pula o teste — e o reprova sob CI=true, para
// que uma máquina sem node não passe calada pelos testes diferenciais.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "comum/json.hpp"
#include "pasta_temporaria.hpp"
#include "processo.hpp"

namespace apoio_teste {

inline std::optional<std::filesystem::path> acharNode() {
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    std::string_view resto(path);
    while (!resto.empty()) {
        const auto corte = resto.find(':');
        const auto candidato = std::filesystem::path(std::string(resto.substr(0, corte))) / "node";
        if (::access(candidato.c_str(), X_OK) == 0) return candidato;
        if (corte == std::string_view::npos) break;
        resto.remove_prefix(corte + 1);
    }
    return std::nullopt;
}

inline bool temNode() { return acharNode().has_value(); }

inline bool emCi() {
    const char* v = std::getenv("CI");
    return v != nullptr && std::string_view(v) == "true";
}

}  // namespace apoio_teste

// No início de um teste diferencial: sem node, pula (fora do CI) ou falha (CI=true).
#define EXIGIR_NODE()                                                                              \
    do {                                                                                           \
        if (!::apoio_teste::temNode()) {                                                           \
            if (::apoio_teste::emCi()) FAIL() << "node (>= 18) não está no PATH e CI=true";       \
            GTEST_SKIP() << "node não está no PATH";                                               \
        }                                                                                          \
    } while (0)

namespace apoio_teste {

// String.prototype.toWellFormed chegou no Node 20: no 18, o equivalente.
inline constexpr std::string_view kPreambuloNode18 =
    "if (!String.prototype.toWellFormed) String.prototype.toWellFormed = function () {\n"
    "  return String(this).replace(/[\\uD800-\\uDBFF](?![\\uDC00-\\uDFFF])|"
    "(?<![\\uD800-\\uDBFF])[\\uDC00-\\uDFFF]/g, '\\uFFFD');\n"
    "};\n";

// O script lê o lote com ler() (process.argv[2]) e responde com escrever(v)
// (process.argv[3]). `ambiente` acrescenta ou troca variáveis (ex.: TZ).
// Texto inválido nas entradas vai como U+FFFD. nullopt quando o node falha.
inline std::optional<Json> rodarNode(const std::string& script, const Json& entradas,
                                     const std::map<std::string, std::string>& ambiente = {}) {
    namespace fs = std::filesystem;
    constexpr std::string_view kPreambulo =
        "const fs = require('fs');\n"
        "const ler = () => JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));\n"
        "const escrever = (v) => fs.writeFileSync(process.argv[3], JSON.stringify(v));\n";
    const auto node = acharNode();
    if (!node) return std::nullopt;
    const PastaTemporaria temporaria("rozidurevo_node");
    const fs::path& pasta = temporaria.caminho();
    const fs::path arqScript = pasta / "script.js", arqEntrada = pasta / "entrada.json",
                   arqSaida = pasta / "saida.json";
    std::ofstream(arqScript) << kPreambuloNode18 << kPreambulo << script;
    std::ofstream(arqEntrada) << entradas.dump(-1, ' ', false, Json::error_handler_t::replace);

    std::vector<std::string> variaveis;
    for (const auto& [nome, valor] : ambiente) variaveis.push_back(nome + "=" + valor);
    std::optional<Json> resposta;
    const auto r = rodarProcesso({node->string(), arqScript.string(), arqEntrada.string(), arqSaida.string()},
                                 {.ambiente = variaveis,
                                  .saida = DestinoSaida::Herdar,
                                  .erros = DestinoSaida::Herdar});
    if (r.codigo == 0) {
        std::ifstream in(arqSaida);
        std::stringstream texto;
        texto << in.rdbuf();
        Json j = Json::parse(texto.str(), nullptr, false);
        if (!j.is_discarded()) resposta = std::move(j);
    }
    return resposta;
}

}  // namespace apoio_teste
