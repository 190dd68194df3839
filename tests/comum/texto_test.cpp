// Comprimento, fatias e unidades UTF-16, conversão UTF-8 <-> UTF-16 e aparas:
// casos que mostram as regras e comparação com as strings do JavaScript.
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

const std::string kFffd = "\xEF\xBF\xBD";

TEST(TextoUtf16, ComprimentoContaUnidadesUtf16) {
    EXPECT_EQ(comprimentoUtf16(""), 0u);
    EXPECT_EQ(comprimentoUtf16("abc"), 3u);
    EXPECT_EQ(comprimentoUtf16("São Paulo"), 9u);
    EXPECT_EQ(comprimentoUtf16("€"), 1u);
    EXPECT_EQ(comprimentoUtf16("😀"), 2u);          // par de surrogates
    EXPECT_EQ(comprimentoUtf16("e\xCC\x81"), 2u);  // e + acento combinante
    EXPECT_EQ(comprimentoUtf16(std::string("a\0b", 3)), 3u);
    // Malformado: cada subparte máxima é um U+FFFD.
    EXPECT_EQ(comprimentoUtf16("\xF0\x9F\x98"), 1u);
    EXPECT_EQ(comprimentoUtf16("\xC0\xAF"), 2u);
    EXPECT_EQ(comprimentoUtf16("\xED\xA0\x80"), 3u);  // surrogate codificado
    EXPECT_EQ(comprimentoUtf16("a\xFF"
                               "b"),
              3u);
    // O caminho rápido de ASCII em blocos de 8 não pode perder a cauda.
    EXPECT_EQ(comprimentoUtf16("abcdefghijklmnopq😀rs"), 21u);
}

TEST(TextoUtf16, FatiaComoSliceDoJavaScript) {
    struct Caso {
        const char* texto;
        std::size_t inicio, fim;
        std::string esperado;
    };
    const std::vector<Caso> casos{
        {"Formatura 2026", 0, 9, "Formatura"},
        {"Formatura 2026", 10, 100, "2026"},  // fim além do texto
        {"Formatura 2026", 20, 30, ""},       // início além do texto
        {"Formatura 2026", 5, 2, ""},         // fim antes do início
        {"Formatura 2026", 3, 3, ""},
        {"ação", 1, 3, "çã"},
        {"a😀b", 1, 3, "😀"},
        {"a😀b", 0, 2, "a" + kFffd},  // corta o par: metade alta isolada
        {"a😀b", 2, 4, kFffd + "b"},  // metade baixa isolada
        {"😀", 1, 1, ""},
        {"😀😀", 1, 3, kFffd + kFffd},
        {"x\xFFy", 0, 3, "x" + kFffd + "y"},  // malformado sai como U+FFFD
        {"x\xFFy", 2, 3, "y"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(fatiarUtf16(c.texto, c.inicio, c.fim), c.esperado)
            << c.texto << " [" << c.inicio << ", " << c.fim << ")";
}

TEST(TextoUtf16, UnidadeNaPosicao) {
    EXPECT_EQ(unidadeUtf16Em("aé😀", 0), u'a');
    EXPECT_EQ(unidadeUtf16Em("aé😀", 1), u'é');
    EXPECT_EQ(unidadeUtf16Em("aé😀", 2), char16_t{0xD83D});
    EXPECT_EQ(unidadeUtf16Em("aé😀", 3), char16_t{0xDE00});
    EXPECT_EQ(unidadeUtf16Em("aé😀", 4), char16_t{0});
    EXPECT_EQ(unidadeUtf16Em("\xC3", 0), char16_t{0xFFFD});
}

TEST(TextoUtf16, IdaEVoltaEntreUtf8EUtf16) {
    EXPECT_EQ(paraUtf16("aé😀"), (std::u16string{u'a', u'é', 0xD83D, 0xDE00}));
    EXPECT_EQ(paraUtf16("\xE2\x82"), std::u16string(1, 0xFFFD));
    EXPECT_EQ(deUtf16(u"Ação 😀"), "Ação 😀");
    EXPECT_EQ(deUtf16(std::u16string{u'a', 0xD83D}), "a" + kFffd);                  // alta sem par
    EXPECT_EQ(deUtf16(std::u16string{0xDE00, 0xD83D, u'b'}), kFffd + kFffd + "b");  // fora de ordem
    GeradorTexto gerador(5);
    for (int i = 0; i < 2000; ++i) {
        const std::string s = gerador.texto(30);
        ASSERT_EQ(deUtf16(paraUtf16(s)), s);
        ASSERT_EQ(paraUtf16(s).size(), comprimentoUtf16(s));
    }
}

TEST(EspacoBranco, ConjuntoExato) {
    const std::vector<char32_t> brancos{0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,
                                        0xA0,   0x1680, 0x2000, 0x2005, 0x200A, 0x2028,
                                        0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF};
    for (char32_t c : brancos)
        EXPECT_TRUE(ehEspacoBranco(c)) << std::hex << static_cast<unsigned>(c);
    const std::vector<char32_t> naoBrancos{0x00,   0x08,   0x0E,   0x1F,   0x21,   0x85,
                                           0x9F,   0x180E, 0x200B, 0x200C, 0x2027, 0x202A,
                                           0x2060, 0x3001, 0xFEFE, 0xFFFD};
    for (char32_t c : naoBrancos)
        EXPECT_FALSE(ehEspacoBranco(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(EspacoBranco, AparaAsDuasPontas) {
    struct Caso {
        std::string texto, esperado;
    };
    const std::vector<Caso> casos{
        {"", ""},
        {"   ", ""},
        {"  Maria  ", "Maria"},
        {"\t\r\n\v\fJosé\n", "José"},
        {"\xC2\xA0R$ 10,00\xC2\xA0", "R$ 10,00"},  // NBSP das planilhas
        {"\xEF\xBB\xBFnome", "nome"},              // BOM
        {"\xE3\x80\x80\xE2\x80\xAF"
         "a b\xE2\x80\xA8\xE2\x81\x9F\xE1\x9A\x80",
         "a b"},
        {"a\xE2\x80\x8B", "a\xE2\x80\x8B"},          // espaço de largura zero não é branco
        {"\xC2\x85x\xC2\x85", "\xC2\x85x\xC2\x85"},  // NEL também não
        {"\xE2\x80 x", "\xE2\x80 x"},                // sequência truncada não é espaço
        {"x\xE2\x80", "x\xE2\x80"},
        {"\xF0\x9F\x98\xC2\xA0", "\xF0\x9F\x98"},  // malformado antes do NBSP final
    };
    for (const auto& c : casos) EXPECT_EQ(aparar(c.texto), c.esperado) << hexDeBytes(c.texto);
    EXPECT_TRUE(ehVazioOuBranco(""));
    EXPECT_TRUE(ehVazioOuBranco("\xE2\x80\x80\t"));
    EXPECT_FALSE(ehVazioOuBranco(" . "));
    // O resultado aponta para dentro da entrada (sem cópia).
    const std::string_view entrada = "  abc ";
    EXPECT_EQ(aparar(entrada).data(), entrada.data() + 2);
}

// Compara com o node, num lote só: comprimento, trim, charCodeAt, slice e a
// decodificação UTF-8 (inclusive malformada) do TextDecoder.
TEST(TextoUtf16, IgualAoJavaScript) {
    EXIGIR_NODE();
    GeradorTexto gerador(2026);
    struct Caso {
        std::string texto;
        std::size_t inicio, fim, indice;
    };
    std::vector<Caso> casos;
    Json lote = Json::array();
    for (int i = 0; i < 6000; ++i) {
        Caso c{gerador.texto(24, i % 3 == 0), gerador() % 30, gerador() % 30, gerador() % 30};
        if (i % 5 == 0) {  // espaço nas pontas para o trim
            c.texto = gerador.texto(3) + "\xE2\x80\x80\xC2\xA0 " + c.texto + "\t\xE3\x80\x80";
        }
        lote.push_back(Json::array({hexDeBytes(c.texto), c.inicio, c.fim, c.indice}));
        casos.push_back(std::move(c));
    }
    const auto resposta = rodarNode(std::string(kDecodificarHex) +
                                        "escrever(ler().map(([h, a, b, i]) => { const s = txt(h);"
                                        " const u = s.charCodeAt(i);"
                                        " return [bem(s), s.length, bem(s.slice(a, b)),"
                                        " Number.isNaN(u) ? 0 : u, bem(s.trim())]; }));",
                                    lote);
    ASSERT_TRUE(resposta);
    ASSERT_EQ(resposta->size(), casos.size());
    int diferencas = 0;
    for (std::size_t i = 0; i < casos.size() && diferencas < 10; ++i) {
        const auto& c = casos[i];
        const Json& r = (*resposta)[i];
        const std::string decodificado = deUtf16(paraUtf16(c.texto));
        const bool igual = decodificado == r[0].get<std::string>() &&
                           comprimentoUtf16(c.texto) == r[1].get<std::size_t>() &&
                           fatiarUtf16(c.texto, c.inicio, c.fim) == r[2].get<std::string>() &&
                           unidadeUtf16Em(c.texto, c.indice) == r[3].get<unsigned>() &&
                           std::string(aparar(decodificado)) == r[4].get<std::string>() &&
                           deUtf16(paraUtf16(aparar(c.texto))) == r[4].get<std::string>();
        if (!igual) {
            ++diferencas;
            ADD_FAILURE() << "texto " << hexDeBytes(c.texto) << " [" << c.inicio << ", " << c.fim
                          << ") @" << c.indice << ": node " << r.dump();
        }
    }
}

}  // namespace
