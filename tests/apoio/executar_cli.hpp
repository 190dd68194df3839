#pragma once
// Roda o rozidurevo-cli de verdade (ROZIDUREVO_CLI) com argumentos e devolve o
// código de saída, a saída padrão e a de erros (apoio/processo.hpp, de
// qualquer pasta: #include "apoio/executar_cli.hpp").
// Opcional: texto para a entrada padrão, variáveis de ambiente a mais
// ("NOME=valor", que substituem as de mesmo nome) e um sinal mandado ao
// programa depois de `sinalAposMs` milissegundos. Com sinal, a saída padrão
// só é lida depois do sinal: o programa fica parado numa escrita (pipe
// cheio) até lá, então o sinal chega no meio do trabalho.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "processo.hpp"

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
    std::vector<std::string> linha{ROZIDUREVO_CLI};
    linha.insert(linha.end(), args.begin(), args.end());
    auto r = apoio_teste::rodarProcesso(linha, {.entrada = opcoes.entrada,
                                                .ambiente = opcoes.ambiente,
                                                .sinal = opcoes.sinal,
                                                .sinalApos = std::chrono::milliseconds(opcoes.sinalAposMs)});
    return {r.codigo, std::move(r.out), std::move(r.err), r.picoKb};
}

}  // namespace cli_teste
