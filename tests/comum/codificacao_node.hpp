#pragma once
// Apoio aos testes diferenciais: roda um script do Node.js uma vez sobre um
// lote de casos (JSON em arquivo temporário) e devolve a saída JSON.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include "apoio/node.hpp"
#include "comum/json.hpp"

// Escreve `script` e `entrada` em arquivos temporários, roda
// `node script entrada` e interpreta a saída padrão como JSON.
inline std::optional<Json> rodarNode(const std::string& script, const Json& entrada) {
    namespace fs = std::filesystem;
    static int contador = 0;
    const fs::path base = fs::temp_directory_path() /
                          ("rozidurevo_node_" + std::to_string(::getpid()) + "_" + std::to_string(++contador));
    const fs::path js = base.string() + ".js", dados = base.string() + ".json";
    std::ofstream(js) << apoio_teste::kPreambuloNode18 << script;
    std::ofstream(dados) << entrada.dump();
    std::string comando = "node '" + js.string() + "' '" + dados.string() + "'";
    std::string saida;
    if (FILE* p = ::popen(comando.c_str(), "r")) {
        char buf[1 << 16];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) saida.append(buf, n);
        ::pclose(p);
    }
    std::error_code ec;
    fs::remove(js, ec);
    fs::remove(dados, ec);
    try {
        return Json::parse(saida);
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}
