// Caixa alta/baixa e dobra: casos que mostram as regras do Unicode e
// comparação com toUpperCase/toLowerCase/normalize do JavaScript.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comum/texto.hpp"
#include "texto_gerador.hpp"
#include "texto_node.hpp"

namespace {

using texto_teste::GeradorTexto;
using texto_teste::hexDeBytes;
using texto_teste::kDecodificarHex;
using texto_teste::rodarNode;
using texto_teste::temNode;

struct Caso {
    std::string entrada, esperado;
};

TEST(Caixa, MaiusculasCompletas) {
    const std::vector<Caso> casos{
        {"", ""},
        {"formatura 2026!", "FORMATURA 2026!"},
        {"conceição", "CONCEIÇÃO"},
        {"straße", "STRASSE"},  // um caractere vira dois
        {"ﬁnal", "FINAL"},      // ligadura
        {"ŉ", "ʼN"},
        {"ǰ", "J̌"},
        {"ı i", "I I"},  // sem regra turca
        {"ᾳ", "ΑΙ"},     // iota subscrito
        {"ÿ", "Ÿ"},
        {"𐐨", "𐐀"},  // Deseret, fora do plano básico
        {"a\xFF"
         "b",
         "A\xEF\xBF\xBD"
         "B"},
    };
    for (const auto& c : casos) EXPECT_EQ(maiusculas(c.entrada), c.esperado) << c.entrada;
}

TEST(Caixa, MinusculasComSigmaFinal) {
    const std::vector<Caso> casos{
        {"JOÃO DA SILVA", "joão da silva"},
        {"İstanbul", "i̇stanbul"},  // i + ponto combinante, em qualquer localidade
        {"ẞ", "ß"},
        {"KELVIN K", "kelvin k"},  // sinal de kelvin
        {"ΟΔΟΣ", "οδος"},          // sigma no fim da palavra
        {"ΟΔΟΣ ΚΑΙ", "οδος και"},
        {"ΣΑΣ", "σας"},
        {"Σ", "σ"},                    // sozinho não é final
        {"ΑΣ'", "ας'"},                // pontuação ignorável depois
        {"ΑΣ'Α", "ασ'α"},              // ... mas seguida de letra não é final
        {"A\xCC\x81Σ", "a\xCC\x81ς"},  // marca combinante antes
        {"ΑΣ1", "ας1"},
        {"Ⅻ Ⓐ Ａ", "ⅻ ⓐ ａ"},
        {"ɀ ɿ Ɂ", "ɀ ɿ ɂ"},  // U+0240–U+027F: byte inicial 0xC9, em parte além da tabela latina
    };
    for (const auto& c : casos) EXPECT_EQ(minusculas(c.entrada), c.esperado) << c.entrada;
}

TEST(Dobra, SemAcentoNemCaixa) {
    const std::vector<Caso> casos{
        {"", ""},
        {"Nome do Formando", "nome do formando"},
        {"JOÃO CONCEIÇÃO", "joao conceicao"},
        {"Ação, Âncora, Índio, Útil, Über", "acao, ancora, indio, util, uber"},
        {"e\xCC\x81", "e"},          // já decomposto
        {"İ", "i"},                  // o ponto sai antes da caixa baixa
        {"ß Æ Ø Ð Þ", "ß æ ø ð þ"},  // sem decomposição canônica: só a caixa
        {"Ǆ ǅ", "ǆ ǆ"},              // sem decomposição canônica
        {"Ǭ", "o"},                  // duas marcas na decomposição
        {"ﬁ ²", "ﬁ ²"},              // compatibilidade não é NFD
        {"Ελληνικά ΟΔΟΣ", "ελληνικα οδος"},
        {"Việt Nam", "viet nam"},
        {"한", "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB"},  // hangul decompõe em jamo
        {"x\xCC\xA8\xD6\x91", "x\xD6\x91"},              // só U+0300–U+036F saem
        {"a\xC3"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
    };
    for (const auto& c : casos) EXPECT_EQ(dobrar(c.entrada), c.esperado) << c.entrada;
}

// Um lote de textos gerados (com UTF-8 malformado em parte deles), no node
// decodificado pelo TextDecoder e passado por toUpperCase, toLowerCase e a
// dobra escrita em JavaScript.
TEST(Caixa, IgualAoJavaScript) {
    EXIGIR_NODE();
    GeradorTexto gerador(1215);
    std::vector<std::string> textos;
    Json lote = Json::array();
    for (int i = 0; i < 12000; ++i) {
        std::string s = gerador.texto(i % 4 == 0 ? 40 : 12, i % 7 == 0);
        // Latim puro e ASCII puro exercitam os caminhos rápidos.
        if (i % 5 == 1) {
            s.clear();
            for (int k = 0; k < 12; ++k) {
                const auto c = static_cast<char32_t>(0x20 + gerador() % 0x230);
                if (texto_teste::comparavelComNode(c)) utf8::codificar(s, c);
            }
        } else if (i % 5 == 2) {
            s.clear();
            for (int k = 0; k < 20; ++k) s.push_back(static_cast<char>(1 + gerador() % 127));
        }
        lote.push_back(hexDeBytes(s));
        textos.push_back(std::move(s));
    }
    const auto resposta =
        rodarNode(std::string(kDecodificarHex) +
                      "escrever(ler().map(h => { const s = txt(h);"
                      " return [s.toUpperCase(), s.toLowerCase(),"
                      " s.normalize('NFD').replace(/[\\u0300-\\u036f]/g, '').toLowerCase()]; }));",
                  lote);
    ASSERT_TRUE(resposta);
    ASSERT_EQ(resposta->size(), textos.size());
    int diferencas = 0;
    for (std::size_t i = 0; i < textos.size() && diferencas < 10; ++i) {
        const Json& r = (*resposta)[i];
        const std::string nossa[3] = {maiusculas(textos[i]), minusculas(textos[i]),
                                      dobrar(textos[i])};
        for (int k = 0; k < 3; ++k) {
            if (nossa[k] != r[k].get<std::string>()) {
                ++diferencas;
                ADD_FAILURE() << (k == 0   ? "maiusculas"
                                  : k == 1 ? "minusculas"
                                           : "dobrar")
                              << "(" << hexDeBytes(textos[i]) << "): obtido "
                              << hexDeBytes(nossa[k]) << ", node "
                              << hexDeBytes(r[k].get<std::string>());
            }
        }
    }
}

}  // namespace
