#pragma once
// Apoio dos alvos de fuzzing: a entrada do libFuzzer como arquivo temporário
// (para os leitores que passam pelos comandos de arquivo do host) e a leitura
// de uma grade inteira. Cada processo usa um único arquivo, reescrito a cada
// entrada e apagado na saída.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "origem/grade.hpp"

namespace apoio_fuzz {

// Escreve a entrada em $TMPDIR (ou /tmp) com a extensão dada; devolve o caminho.
inline std::string arquivoTemporario(const std::uint8_t* dados, std::size_t tamanho, std::string_view extensao) {
    const char* tmp = std::getenv("TMPDIR");
    static const std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/rozidurevo-fuzz-" +
                                    std::to_string(::getpid());
    struct Limpeza {
        std::string caminho;
        ~Limpeza() {
            if (!caminho.empty()) std::remove(caminho.c_str());
        }
    };
    static Limpeza ultima;
    const std::string caminho = base + "." + std::string(extensao);
    if (ultima.caminho != caminho) {
        if (!ultima.caminho.empty()) std::remove(ultima.caminho.c_str());
        ultima.caminho = caminho;
    }
    std::ofstream(caminho, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(dados), static_cast<std::streamsize>(tamanho));
    return caminho;
}

// Abre a origem e lê até `maximo` linhas em blocos, como o importador faz.
inline void lerGrade(const ConfigOrigem& config, std::size_t maximo = 5000) {
    auto grade = abrirOrigem(config);
    if (!grade) return;
    (void)(*grade)->cabecalhos();
    (void)(*grade)->info();
    for (std::size_t i = 0; i < maximo; i += 500) {
        auto bloco = (*grade)->lerBloco(i, 500);
        if (!bloco || bloco->empty()) break;
    }
    (void)(*grade)->amostra(10);
}

}  // namespace apoio_fuzz
