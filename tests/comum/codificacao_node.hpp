#pragma once
// Apoio aos testes diferenciais: roda um script do Node.js uma vez sobre um
// lote de casos (JSON em arquivo temporário) e devolve a saída JSON.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include "apoio/node.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"
#include "comum/json.hpp"

// Escreve `script` e `entrada` em arquivos temporários, roda
// `node script entrada` e interpreta a saída padrão como JSON.
inline std::optional<Json> rodarNode(const std::string& script, const Json& entrada) {
    namespace fs = std::filesystem;
    const PastaTemporaria pasta("rozidurevo_node");
    const fs::path js = pasta.caminho() / "script.js", dados = pasta.caminho() / "entrada.json";
    std::ofstream(js) << apoio_teste::kPreambuloNode18 << script;
    std::ofstream(dados) << entrada.dump();
    const auto node = apoio_teste::acharNode();
    std::string saida;
    if (node) saida = apoio_teste::rodarProcesso({node->string(), js.string(), dados.string()},
                                                 {.erros = apoio_teste::DestinoSaida::Herdar})
                          .out;
    try {
        return Json::parse(saida);
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}
