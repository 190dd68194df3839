/*
 * Checks how encoding labels are resolved to canonical names. A fixed table covers trimming, case
 * folding, aliases and rejected labels, then the program's own label list is walked to confirm
 * that its names resolve and can build a decoder. The last test sends that same list to Node.js in
 * one batch and compares the answers by position.
 */
#include <gtest/gtest.h>

#include "codificacao_node.hpp"
#include "comum/codificacao.hpp"
#include "comum/codificacao/interno.hpp"

namespace {

TEST(Rotulos, ApararEDobrarComoOPadrao) {
    struct Caso {
        const char* rotulo;
        std::optional<std::string> esperado;
    };
    // A result without a value means the label is unknown. "latin1" is an alias while "latin-1" is
    // not, so punctuation inside a label must match exactly; trimming touches just the ends.
    const Caso casos[] = {
        {" UTF8 ", "UTF-8"},
        {"\t\n\f\r utf-8 \r\n", "UTF-8"},
        {"latin1", "windows-1252"},
        {"ISO-8859-1", "windows-1252"},
        {"US-ASCII", "windows-1252"},
        {"iso_8859-9:1989", "windows-1254"},
        {"SJIS", "Shift_JIS"},
        {"ks_c_5601-1987", "EUC-KR"},
        {"big5-hkscs", "Big5"},
        {"gb2312", "GBK"},
        {"utf-16", "UTF-16LE"},
        {"unicodeFFFE", "UTF-16BE"},
        {"x-mac-ukrainian", "x-mac-cyrillic"},
        {"logical", "ISO-8859-8-I"},
        {"iso-2022-kr", "replacement"},
        {"hz-gb-2312", "replacement"},
        {"x-user-defined", "x-user-defined"},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"utf-7", std::nullopt},
        {"utf\v8", std::nullopt},        // VT não é espaço ASCII para o padrão
        {"\xC2\xA0utf-8", std::nullopt},  // nem NBSP
        {"latin-1", std::nullopt},
        {"windows-1252x", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(resolverRotuloEncoding(c.rotulo), c.esperado) << '"' << c.rotulo << '"';
    // The explicit length of 6 keeps the trailing NUL inside the view. Built from the pointer
    // alone, the view would stop at "utf-8" and resolve.
    EXPECT_EQ(resolverRotuloEncoding(std::string_view("utf-8\0", 6)), std::nullopt);
}

TEST(Rotulos, TodoRotuloResolveParaUmEncodingDecodificavel) {
    const auto rotulos = codificacao_interno::rotulosConhecidos();
    // A lower bound rather than an equality, so labels can be added while a shrunken list still
    // fails.
    EXPECT_GE(rotulos.size(), 228u);
    for (std::string_view r : rotulos) {
        auto nome = resolverRotuloEncoding(r);
        // The next checks dereference the result, so an unresolved label has to end the test here.
        ASSERT_TRUE(nome) << r;
        // O nome canônico também é rótulo dele mesmo (em caixa baixa).
        EXPECT_EQ(resolverRotuloEncoding(*nome), nome) << r;
        // The decoder must report the canonical name unchanged, which ties the label table to the
        // decoder's own set of encodings.
        EXPECT_EQ(Decodificador(*nome).encoding(), *nome) << r;
    }
}

// Cada rótulo dá, no TextDecoder do Node, o mesmo encoding (ele informa o nome
// em caixa baixa). O Node não implementa ISO-8859-16, x-user-defined nem o
// "replacement" e recusa os rótulos deles.
TEST(Rotulos, ConferemComONode) {
    EXIGIR_NODE();
    Json entrada = Json::array();
    for (std::string_view r : codificacao_interno::rotulosConhecidos()) entrada.push_back(std::string(r));
    const char* script = R"(
const rotulos = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));
process.stdout.write(JSON.stringify(rotulos.map(r => {
  try { return new TextDecoder(r).encoding; } catch (e) { return null; }
})));)";
    auto saida = rodarNode(script, entrada);
    // Answers are matched to labels by index, so a missing, non-array or shorter reply must stop
    // the test before the loop.
    ASSERT_TRUE(saida && saida->is_array() && saida->size() == entrada.size());
    std::size_t conferidos = 0;
    for (std::size_t i = 0; i < entrada.size(); ++i) {
        const std::string rotulo = entrada[i];
        // Dereferenced without a check: this relies on listed labels resolving, which the previous
        // test asserts.
        std::string nosso = *resolverRotuloEncoding(rotulo);
        if ((*saida)[i].is_null()) {
            EXPECT_TRUE(nosso == "ISO-8859-16" || nosso == "x-user-defined" || nosso == "replacement") << rotulo;
            continue;
        }
        // Node reports lower-case names, hence the folding. The cast to unsigned char is needed
        // because std::tolower is undefined for negative values.
        for (char& c : nosso) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ((*saida)[i].get<std::string>(), nosso) << rotulo;
        ++conferidos;
    }
    // Null answers skip the comparison, so this floor keeps the test from passing with too few
    // labels compared.
    EXPECT_GE(conferidos, 220u);
}

}  // namespace
