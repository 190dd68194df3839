/*
 * Pins the guesses made about a data file before it is read: format from the name, fixed width,
 * delimiter, header line and the cut of a raw sample into lines. The helpers are tried alone on
 * tiny samples, then together through detectarConfiguracaoDeAmostra, which receives lines already
 * read. Its answer is a partial configuration, where an empty field means nothing is proposed. For
 * spreadsheets and JSON it must agree with detectarConfiguracao, whatever the sample holds.
 */
#include <gtest/gtest.h>

#include "origem/deteccao.hpp"
#include "origem/formato.hpp"

// The last extension decides, in either case: "a.b.XLSB" gives planilha. A name without a dot
// falls back to txt_delimitado.
TEST(FormatoPorExtensao, TabelaDeNomes) {
    const std::pair<const char*, const char*> casos[] = {
        {"dados.CSV", "csv"},          {"retorno.ret", "txt_delimitado"},
        {"LEIAME.TXT", "txt_delimitado"}, {"semponto", "txt_delimitado"},
        {"x.ndjson", "jsonl"},         {"x.jsonl", "jsonl"},
        {"x.json", "json"},            {"planilha.xlsm", "planilha"},
        {"a.b.XLSB", "planilha"},      {"x.ods", "planilha"},
    };
    for (auto [nome, esperado] : casos) EXPECT_EQ(formatoPorExtensao(nome), esperado) << nome;
}

TEST(FormatoPorExtensao, FiltroDoDialogoTem14Extensoes) {
    std::vector<std::string_view> esperado{"csv", "txt",  "tsv",  "dat",  "ret", "rem",  "xlsx",
                                           "xls", "xlsm", "xlsb", "ods", "json", "jsonl", "ndjson"};
    // Vector equality includes the order, so moving an extension within the list fails here too.
    EXPECT_EQ(extensoesArquivosDados(), esperado);
    EXPECT_EQ(encodingsOferecidos().size(), 7u);
    EXPECT_EQ(encodingsOferecidos()[0].rotulo, "Detectar automaticamente");
}

TEST(LarguraFixa, DelimitadasNaoSaoLarguraFixaMesmoComTamanhosIguais) {
    // These lines have 8 characters each, so length alone would pass them as fixed width; the
    // regular ";" has to win.
    EXPECT_FALSE(pareceLarguraFixa({"aa;bb;cc", "dd;ee;ff", "gg;hh;ii"}));
    EXPECT_FALSE(pareceLarguraFixa({"aa;bb;cc", "dddd;eeeeee;ff", "g;h;i"}));
}

TEST(LarguraFixa, DispersaoDeTamanhosDecide) {
    std::vector<std::string> dez(10, std::string(240, 'x'));
    EXPECT_TRUE(pareceLarguraFixa(dez));
    // Only the middle line differs, so the spread is (a - b) / a: 94 gives 6% and 96 gives 4%. The
    // limit lies between the two.
    auto linhas = [](std::size_t a, std::size_t b) {
        return std::vector<std::string>{std::string(a, 'x'), std::string(b, 'y'), std::string(a, 'z')};
    };
    EXPECT_FALSE(pareceLarguraFixa(linhas(100, 94)));  // 6%
    EXPECT_TRUE(pareceLarguraFixa(linhas(100, 96)));   // 4%
    EXPECT_FALSE(pareceLarguraFixa({std::string(50, 'x'), std::string(50, 'y')}));  // só duas
}

TEST(Delimitador, ContagemIgnoraAspas) {
    EXPECT_EQ(contarDelimitador("\"a;b\",c", ","), 1u);
    EXPECT_EQ(contarDelimitador("\"a;b\",c", ";"), 0u);
    // A doubled quote is an escaped quote and does not close the value, so the first ";" is still
    // inside it and only the last one counts.
    EXPECT_EQ(contarDelimitador("\"a\"\";b\";c", ";"), 1u);
}

TEST(Delimitador, NotasEEmpates) {
    EXPECT_EQ(detectarDelimitador({"a;b,c", "d;e,f"}), ";");  // empate: ";" vem antes
    EXPECT_EQ(detectarDelimitador({"a,b;c", "d,e"}), ",");    // 1 contra 0,5/3
    EXPECT_EQ(detectarDelimitador({"a\tb\tc", "d\te\tf"}), "\t");
    EXPECT_EQ(detectarDelimitador({"abc", "def"}), ";");      // nenhum chega a 0,5
    EXPECT_EQ(detectarDelimitador({}), ";");
}

TEST(Cabecalho, TituloAcimaEDadosNumericosAbaixo) {
    std::vector<std::string> amostra{"Relatório de formandos", "Nome;CPF;Valor",
                                     "Ana;123.456.789-09;1.234,56", "Bia;98765432100;10,00"};
    EXPECT_EQ(detectarLinhaCabecalho(amostra, ";"), 2u);
    // Blank lines cannot be the header but are still counted, since the result is a 1-based line
    // number.
    EXPECT_EQ(detectarLinhaCabecalho({"", "  ", "nome;email", "a;b@c"}, ";"), 3u);
    EXPECT_EQ(detectarLinhaCabecalho({"só uma"}, ";"), 1u);
}

TEST(DetectarConfiguracao, PorFormato) {
    ConfigOrigem c;
    c.formato = "txt_delimitado";
    std::vector<std::string> fixas(5, "0001JOAO      SP20260101");
    auto r = detectarConfiguracaoDeAmostra(c, fixas);
    EXPECT_EQ(r.formato, "txt_posicional");
    EXPECT_EQ(r.linhaCabecalho, 0);
    ASSERT_TRUE(r.colunasPosicionais);
    EXPECT_EQ(r.colunasPosicionais->size(), 2u);

    c.formato = "csv";  // csv nunca é largura fixa
    r = detectarConfiguracaoDeAmostra(c, fixas);
    EXPECT_FALSE(r.formato);
    EXPECT_EQ(r.delimitador, ";");

    // Blank lines are no evidence, so both fields stay empty instead of taking the ";" that
    // detectarDelimitador gives for an empty list.
    r = detectarConfiguracaoDeAmostra(c, {"", "   "});
    EXPECT_FALSE(r.delimitador);
    EXPECT_FALSE(r.linhaCabecalho);

    c.formato = "planilha";
    EXPECT_EQ(detectarConfiguracao(c)->linhaCabecalho, 1);
    c.formato = "jsonl";
    EXPECT_EQ(detectarConfiguracao(c)->linhaCabecalho, 0);
    // A amostra bruta de uma pasta de trabalho são bytes do ZIP: a escolha do
    // arquivo, que detecta sobre ela, fica com o cabeçalho na linha 1, sem
    // separador, como detectarConfiguracao.
    const std::vector<std::string> zip{"PK\x03\x04\x14", "x;y", "5;Formando 5;5", "k\x01;\x02;\x03;\x04;z"};
    for (const char* f : {"planilha", "json", "jsonl"}) {
        SCOPED_TRACE(f);
        c.formato = f;
        r = detectarConfiguracaoDeAmostra(c, zip);
        EXPECT_EQ(r.linhaCabecalho, detectarConfiguracao(c)->linhaCabecalho);
        EXPECT_FALSE(r.delimitador);
        EXPECT_FALSE(r.formato);
    }
}

// O assistente detecta sobre a amostra já lida, que numa pasta de trabalho são
// os bytes do ZIP: a linha do cabeçalho e o separador não vêm dela (antes, uma
// pasta grande abria com o cabeçalho na linha 5 ou 9, conforme os bytes).
TEST(DetectarConfiguracao, AmostraDePlanilhaOuJsonNaoDecideNada) {
    // The last three lines alone form a neat ";" table, so a delimiter in the answer would show
    // that the sample was used.
    const std::vector<std::string> bytesDeZip{"PK\x03\x04\x14;\x08\x08", "\x9c;\x01;z", "xl/worksheets;1",
                                              "a;b;c", "d;e;f", "g;h;i"};
    for (const auto& [formato, cabecalho] :
         std::vector<std::pair<std::string, std::int64_t>>{{"planilha", 1}, {"json", 0}, {"jsonl", 0}}) {
        SCOPED_TRACE(formato);
        ConfigOrigem c;
        c.formato = formato;
        const ConfigOrigem r = detectarConfiguracaoDeAmostra(c, bytesDeZip);
        EXPECT_EQ(r.linhaCabecalho, cabecalho);
        EXPECT_FALSE(r.delimitador);
        EXPECT_FALSE(r.formato);
        EXPECT_EQ(detectarConfiguracao(c)->linhaCabecalho, cabecalho);
    }
}

TEST(AmostraDeteccao, QuebraEmLfComCrOpcional) {
    // The CR goes only when an LF follows it; the one after c ends the text without an LF and
    // stays as data.
    auto l = quebrarLinhas("a\r\nb\nc\r", 50);
    EXPECT_EQ(l, (std::vector<std::string>{"a", "b", "c\r"}));
    EXPECT_EQ(quebrarLinhas("a\nb\nc", 2).size(), 2u);
    ConfigOrigem semCaminho;
    // Without a path the result is a success holding an empty sample, not an error.
    EXPECT_TRUE(lerAmostraDeteccao(semCaminho)->empty());
}
