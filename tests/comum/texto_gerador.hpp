#pragma once
// Gerador de textos para os testes diferenciais de texto: mistura ASCII,
// latino acentuado, marcas combinantes, grego com sigma em todas as posições,
// escritas com caixa, casos especiais de caixa, espaços, emoji, planos
// suplementares e, quando pedido, bytes UTF-8 malformados.
#include <unicode/uchar.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <utility>

#include "comum/texto_utf8.hpp"

namespace texto_teste {

// Só entram caracteres que o ICU do sistema conhece: os atribuídos em versões
// mais novas do Unicode (e os dois cuja caixa mudou nelas, ƛ e ɤ) diferem do
// node por versão do Unicode, não por regra.
inline bool comparavelComNode(char32_t c) {
    if (c == 0x019B || c == 0x0264) return false;
    UVersionInfo idade;
    u_charAge(static_cast<UChar32>(c), idade);
    return idade[0] != 0 || idade[1] != 0;
}

class GeradorTexto {
  public:
    explicit GeradorTexto(std::uint64_t semente) : gerador_(semente) {}

    char32_t pontoDeCodigo() {
        static constexpr std::array<std::pair<char32_t, char32_t>, 40> kFaixas{{
            {0x20, 0x7E},       {0x41, 0x5A},       {0xA0, 0xFF},       {0x100, 0x24F},
            {0x300, 0x36F},     {0x370, 0x3FF},     {0x3A3, 0x3A3},     {0x3C2, 0x3C3},
            {0x400, 0x52F},     {0x531, 0x58F},     {0x10A0, 0x10FF},   {0x1C90, 0x1CBF},
            {0x13A0, 0x13FF},   {0xAB70, 0xABBF},   {0x1E00, 0x1EFF},   {0x1F00, 0x1FFF},
            {0x2C00, 0x2C7F},   {0x2C80, 0x2CFF},   {0xFB00, 0xFB17},   {0x2160, 0x2188},
            {0x24B6, 0x24E9},   {0xFF21, 0xFF5A},   {0x10400, 0x1044F}, {0x104B0, 0x104FB},
            {0x1E900, 0x1E94B}, {0xAC00, 0xD7A3},   {0x0900, 0x097F},   {0x0590, 0x05FF},
            {0x0600, 0x06FF},   {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},   {0x20D0, 0x20FF},
            {0x2000, 0x206F},   {0x1F600, 0x1F64F}, {0x3040, 0x30FF},   {0x4E00, 0x4E80},
            {0x2126, 0x212B},   {0x130, 0x131},     {0xDF, 0xDF},       {0x1E9E, 0x1E9E},
        }};
        // Pontuação que a regra do sigma final ignora, espaços e o apóstrofo.
        static constexpr std::array<char32_t, 12> kIgnoraveis{
            0x27, 0x2019, 0xB7, 0xAD, 0x200D, 0x200C, 0x20, 0x3000, 0xFEFF, 0x2E, 0x301, 0x345};
        for (;;) {
            char32_t c;
            const auto sorteio = gerador_() % 100;
            if (sorteio < 10) {
                c = kIgnoraveis[gerador_() % kIgnoraveis.size()];
            } else if (sorteio < 15) {
                c = static_cast<char32_t>(gerador_() % 0x110000);
            } else {
                const auto [de, ate] = kFaixas[gerador_() % kFaixas.size()];
                c = de + static_cast<char32_t>(gerador_() % (ate - de + 1));
            }
            if ((c >= 0xD800 && c <= 0xDFFF) || c == 0 || !comparavelComNode(c)) continue;
            return c;
        }
    }

    // Texto de até `maximo` pontos de código; com `malformado`, às vezes
    // insere bytes que não formam UTF-8 válido.
    std::string texto(std::size_t maximo, bool malformado = false) {
        std::string s;
        const std::size_t n = gerador_() % (maximo + 1);
        for (std::size_t i = 0; i < n; ++i) {
            if (malformado && gerador_() % 8 == 0) {
                s += bytesRuins();
            } else {
                utf8::codificar(s, pontoDeCodigo());
            }
        }
        return s;
    }

    std::uint64_t operator()() { return gerador_(); }

  private:
    std::string bytesRuins() {
        static constexpr std::array<const char*, 12> kRuins{
            "\x80",     "\xBF",         "\xC0\xAF",         "\xC3",
            "\xE2\x82", "\xED\xA0\x80", "\xF0\x9F\x98",     "\xF5\x80",
            "\xFF",     "\xE0\x80\x80", "\xF4\x90\x80\x80", "\xC2"};
        return kRuins[gerador_() % kRuins.size()];
    }

    std::mt19937_64 gerador_;
};

inline std::string hexDeBytes(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string h;
    h.reserve(s.size() * 2);
    for (unsigned char b : s) {
        h.push_back(kHex[b >> 4]);
        h.push_back(kHex[b & 0xF]);
    }
    return h;
}

// No node: decodifica o hex como UTF-8 do WHATWG (U+FFFD nos erros).
inline constexpr const char* kDecodificarHex =
    "const dec = new TextDecoder('utf-8', {ignoreBOM: true});\n"
    "const txt = (h) => dec.decode(Buffer.from(h, 'hex'));\n"
    "const bem = (s) => s.toWellFormed ? s.toWellFormed() : Buffer.from(s, "
    "'utf8').toString('utf8');\n";

}  // namespace texto_teste
