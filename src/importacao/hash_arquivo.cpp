/*
 * Hashes a text in one pass over two 32-bit lanes that wrap modulo 2^32, and builds the text that
 * identifies a source file.
 */
#include "importacao/hash_arquivo.hpp"

#include <fmt/format.h>

#include "comum/texto.hpp"

std::string calcularHashArquivo(std::string_view texto) {
    std::uint32_t a = 0x811C9DC5u, b = 0x01000193u;
    for (char16_t unidade : paraUtf16(texto)) {
        a = (a ^ unidade) * 16777619u;
        b = (b ^ unidade) * 0x85EBCA6Bu;
    }
    return fmt::format("{:08x}{:08x}", a, b);
}

std::string textoIdentidadeArquivo(std::string_view nome, std::int64_t tamanho, std::int64_t linhasDados) {
    return fmt::format("{}|{}|{}", nome, tamanho, linhasDados);
}
