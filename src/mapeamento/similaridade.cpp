// Forma normal de nomes, chave de coluna e semelhança de Jaro–Winkler.
#include <algorithm>
#include <vector>

#include "comum/texto.hpp"
#include "mapeamento/sugestao.hpp"

// A run of characters outside a–z and 0–9 becomes one space, written only when a kept character
// follows, so the result has no edge or double spaces: "a--b_" gives "a b". Text with nothing to
// keep gives an empty string.
std::string normalizarNome(std::string_view texto) {
    const std::string dobrado = dobrar(texto);
    std::string saida;
    saida.reserve(dobrado.size());
    bool separar = false;
    for (const char ch : dobrado) {
        const bool vale = (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
        if (!vale) {
            separar = true;
            continue;
        }
        if (separar && !saida.empty()) saida.push_back(' ');
        separar = false;
        saida.push_back(ch);
    }
    return saida;
}

std::string chaveColuna(std::string_view cabecalho) { return minusculas(aparar(cabecalho)); }

namespace {

template <class Texto>
double jaroWinkler(const Texto& a, const Texto& b) {
    if (a == b) return 1;
    const std::size_t la = a.size(), lb = b.size();
    if (la == 0 || lb == 0) return 0;
    const std::size_t maior = std::max(la, lb);
    // Lengths 5 and 7 give a window of 2. The test keeps the unsigned subtraction from wrapping
    // when both lengths are 1.
    const std::size_t janela = maior / 2 >= 1 ? maior / 2 - 1 : 0;
    // Marcas em pilha para nomes curtos (o caso comum), no heap para os longos.
    unsigned char pilhaA[128], pilhaB[128];
    std::vector<unsigned char> heapA, heapB;
    unsigned char* marcaA = pilhaA;
    unsigned char* marcaB = pilhaB;
    if (la > 128 || lb > 128) {
        heapA.assign(la, 0);
        heapB.assign(lb, 0);
        marcaA = heapA.data();
        marcaB = heapB.data();
    } else {
        std::fill_n(pilhaA, la, 0);
        std::fill_n(pilhaB, lb, 0);
    }
    std::size_t m = 0;
    for (std::size_t i = 0; i < la; ++i) {
        const std::size_t inicio = i > janela ? i - janela : 0;
        // lb is at least 1 here, so lb - 1 cannot wrap; when a is much longer, inicio can pass fim
        // and the loop does not run.
        const std::size_t fim = std::min(i + janela, lb - 1);
        for (std::size_t j = inicio; j <= fim; ++j) {
            if (marcaB[j] || a[i] != b[j]) continue;
            marcaA[i] = marcaB[j] = 1;
            ++m;
            break;
        }
    }
    if (m == 0) return 0;
    std::size_t trocas = 0;
    // Walks the matched symbols of both names in order. Each match marked one position on each
    // side, so the inner search for the next mark stays within b.
    for (std::size_t i = 0, j = 0; i < la; ++i) {
        if (!marcaA[i]) continue;
        while (!marcaB[j]) ++j;
        if (a[i] != b[j]) ++trocas;
        ++j;
    }
    const double md = static_cast<double>(m);
    // "martha" and "marhta" match 6 symbols with 2 out of order, so t is 1 and jaro about 0.944;
    // the shared prefix of 3 lifts it to about 0.961.
    const double t = static_cast<double>(trocas) / 2.0;
    const double jaro = (md / static_cast<double>(la) + md / static_cast<double>(lb) + (md - t) / md) / 3.0;
    std::size_t prefixo = 0;
    while (prefixo < 4 && prefixo < la && prefixo < lb && a[prefixo] == b[prefixo]) ++prefixo;
    return jaro + static_cast<double>(prefixo) * 0.1 * (1.0 - jaro);
}

bool ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

double similaridade(std::string_view a, std::string_view b) {
    // Both sides must use the same unit. UTF-16 makes an accented letter such as "é" one symbol
    // instead of two UTF-8 bytes; pure ASCII needs no conversion.
    if (ascii(a) && ascii(b)) return jaroWinkler(a, b);
    return jaroWinkler(paraUtf16(a), paraUtf16(b));
}
