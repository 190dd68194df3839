#pragma once
// Percurso de um texto UTF-8 ponto de código a ponto de código, entregando
// também os bytes originais de cada um (sequência inválida: U+FFFD com os
// bytes que a formavam). Uso interno das regras de valores.
#include <string_view>

#include "comum/texto_utf8.hpp"

template <class Funcao>
void porPontoDeCodigo(std::string_view s, Funcao&& f) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* fim = p + s.size();
    while (p < fim) {
        const unsigned char* inicio = p;
        const char32_t c = *p < 0x80 ? static_cast<char32_t>(*p++) : utf8::decodificar(p, fim);
        f(c, std::string_view(reinterpret_cast<const char*>(inicio), static_cast<std::size_t>(p - inicio)));
    }
}
