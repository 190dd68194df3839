/*
 * Splits delimited text in two stages that can be tested apart: physical lines are joined into one
 * record while a quote stays open, then a record is cut into trimmed cells. Both stages read the
 * same options, whose defaults here are a semicolon, a double quote and doubled quotes as an
 * escape. Short rows are then padded to a width, and the cut stops just past the column limit.
 */
#include <gtest/gtest.h>

#include "origem/texto_delimitado.hpp"

using Celulas = std::vector<std::string>;

TEST(DividirCampos, RegrasDeAspas) {
    OpcoesDelimitado o;
    // Trimming also reaches inside quotes and takes in U+00A0 and U+3000. An empty record is one
    // empty cell, not zero cells, and a quote left open takes the rest of the record, delimiters
    // included.
    const std::pair<const char*, Celulas> casos[] = {
        {"\"a;b\";c", {"a;b", "c"}},
        {"\"diz \"\"oi\"\"\";x", {"diz \"oi\"", "x"}},
        {"\"  com espaço  \";  y ", {"com espaço", "y"}},
        {"ab\"c;d\"e;f", {"abc;de", "f"}},   // aspa no meio abre modo entre aspas
        {"", {""}},
        {";", {"", ""}},
        {"\"sem fim;a", {"sem fim;a"}},
        {"\"linha1\nlinha2\";z", {"linha1\nlinha2", "z"}},
        {"\u00a0nbsp\u3000;\ttab\t", {"nbsp", "tab"}},
    };
    for (const auto& [registro, esperado] : casos) EXPECT_EQ(dividirCampos(registro, o), esperado) << registro;
}

TEST(DividirCampos, OpcoesAlternativas) {
    OpcoesDelimitado o;
    o.delimitador = "|";
    o.aspas = "'";
    EXPECT_EQ(dividirCampos("'a|b'|'it''s'", o), (Celulas{"a|b", "it's"}));
    // Without doubling, each quote just toggles the mode: 'it''s' opens, closes, reopens and
    // closes, so both inner quotes vanish and "its" remains.
    o.aspasDobradas = false;
    EXPECT_EQ(dividirCampos("'it''s'|x", o), (Celulas{"its", "x"}));
    o.delimitador = "¦";  // delimitador fora do ASCII
    o.aspas = "\"";
    EXPECT_EQ(dividirCampos("ã¦\"b¦c\"¦d", o), (Celulas{"ã", "b¦c", "d"}));
}

TEST(DividirCampos, ReaproveitaCelulasSemSobras) {
    OpcoesDelimitado o;
    Celulas c{"x", "y", "z", "w"};
    // The vector arrives with four cells and must leave with two, or cells of a previous row would
    // leak into this one.
    dividirCamposEm("a;b", o, c);
    EXPECT_EQ(c, (Celulas{"a", "b"}));
}

TEST(JuntarRegistros, AspasAtravessamLinhas) {
    OpcoesDelimitado o;
    auto r = juntarRegistros({"1;\"abre", "meio", "fecha\";x", "2;y"}, o);
    ASSERT_EQ(r.registros.size(), 2u);
    EXPECT_EQ(r.registros[0], "1;\"abre\nmeio\nfecha\";x");
    // Counts input lines, not records: three for the quoted record plus one for "2;y".
    EXPECT_EQ(r.consumidas, 4u);
    r = juntarRegistros({"a;b", "\"nunca fecha", "c"}, o);
    EXPECT_EQ(r.registros, (Celulas{"a;b", "\"nunca fecha\nc"}));
    // With doubling, the last two quotes are an escaped one and the field is still open. Without
    // it, three toggles also end open.
    EXPECT_TRUE(aspasAbertas("\"a\"\"", "\"", true));
    EXPECT_TRUE(aspasAbertas("\"a\"\"", "\"", false));
    EXPECT_FALSE(aspasAbertas("\"a\"\"\"", "\"", true));
}

TEST(CompletarLinhas, SoCompletaAsCurtas) {
    std::vector<Celulas> l{{"a"}, {"a", "b", "c"}};
    completarLinhas(l, 2);
    EXPECT_EQ(l[0], (Celulas{"a", ""}));
    // The width is a minimum: a row of three cells is not cut to two.
    EXPECT_EQ(l[1].size(), 3u);
    EXPECT_EQ(nomesColunasPadrao(3), (Celulas{"Coluna 1", "Coluna 2", "Coluna 3"}));
}

// A divisão de uma linha enorme para uma célula depois do teto: a memória não
// cresce com o número de delimitadores.
TEST(DividirCampos, ParaDepoisDoTetoDeColunas) {
    const std::string semAspas(1'000'000, ';');
    std::string comAspas;
    for (int i = 0; i < 100'000; ++i) comAspas += "\"a\";";
    for (const std::string* registro : {&semAspas, static_cast<const std::string*>(&comAspas)}) {
        auto celulas = dividirCampos(*registro, OpcoesDelimitado{});
        // One cell beyond the limit is kept, so a row that is too wide can be told from one that
        // fits exactly.
        EXPECT_EQ(celulas.size(), kMaxColunasGrade + 1);
    }
    EXPECT_EQ(dividirCampos(std::string(kMaxColunasGrade - 1, ';'), OpcoesDelimitado{}).size(), kMaxColunasGrade);
}
