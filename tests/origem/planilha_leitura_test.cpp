#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "origem/planilha.hpp"
#include "origem/planilha_apoio.hpp"
#include "origem/planilha_escrita.hpp"

using namespace apoio_planilha;

TEST(LerPlanilha, TiposDeCelulaFormatosEMesclagens) {
    const auto b = fixture("variada.xlsx");
    const Matriz esperada = {
        {"Nome", "Valor", "Data", "Hora", "", ""},
        // texto rico sem a fonética; moeda com seção de negativos; data 14 em ISO; [h]; lógico; erro
        {"Ana Maria", "-R$ 1,234.50", "2026-12-31", "36:00:00", "TRUE", "#N/A"},
        {"", "", "", "", "", ""},  // linha em branco no meio fica
        // aparado; 0.00%; data e hora própria; fórmula pelo valor guardado; texto de fórmula
        {"com espaços", "12.35%", "2026-12-31 18:00:00", "0.333333333", "FALSE", "xy"},
        // General em 11 caracteres; formato "@" num número; escape _x000D_
        {"1.23457E+11", "0.001", "42", "linha\rquebra", "", ""},
        // A6:C6 mesclado; E6:F7 com canto vazio continua vazio
        {"mesclado", "mesclado", "mesclado", "", "", ""},
        {"", "", "", "fim", "", ""},
    };
    EXPECT_EQ(ler(b, "Dados"), esperada);
    auto abas = listarAbas(b);
    ASSERT_TRUE(abas.has_value());
    EXPECT_EQ(*abas, (std::vector<std::string>{"Dados", "Deslocada", "Vazia"}));
}

TEST(LerPlanilha, EscolhaDaAbaIntervaloUsadoEIntervaloPedido) {
    const auto b = fixture("variada.xlsx");
    // Dados a partir de B3 (a dimensão declarada A1:D4 não vale): primeira linha é a 3, coluna B.
    EXPECT_EQ(ler(b, "Deslocada"), (Matriz{{"x", "y"}, {"1", "2"}}));
    // Aba que não existe mais cai na primeira.
    EXPECT_EQ(ler(b, "Sumiu").at(0).at(0), "Nome");
    EXPECT_EQ(ler(b, "Vazia"), Matriz{});
    // Intervalo pedido: começa onde pedido, não passa da última linha usada.
    EXPECT_EQ(ler(b, "Deslocada", "A1:AZ9999"),
              (Matriz{{"", "", ""}, {"", "", ""}, {"", "x", "y"}, {"", "1", "2"}}));
    EXPECT_EQ(ler(b, "Dados", "B2:C2"), (Matriz{{"-R$ 1,234.50", "2026-12-31"}}));
    auto r = lerPlanilha(b, std::nullopt, std::string("A1:ZZZZ3"));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem, "Intervalo inválido: \"A1:ZZZZ3\". Use o formato A1:D100.");
}

TEST(LerPlanilha, SistemaDeDatas1904) {
    EXPECT_EQ(ler(fixture("datas1904.xlsx")), (Matriz{{"1904-01-01", "2026-12-30", "1904-01-02 06:00:00"}}));
}

TEST(LerPlanilha, ArquivosHostisOuInvalidos) {
    EXPECT_EQ(erro(fixture("dtd.xlsx")),
              "A planilha contém declarações de tipo de documento (DTD) ou entidades externas e foi recusada.");
    const std::string foraDoLimite = "A planilha tem uma referência de célula fora dos limites (máximo XFD1048576).";
    EXPECT_EQ(erro(fixture("coluna_demais.xlsx")), foraDoLimite);
    EXPECT_EQ(erro(fixture("linha_demais.xlsx")), foraDoLimite);
    EXPECT_EQ(erro(fixture("bomba.xlsx")), "A planilha descompactada ultrapassa o limite de tamanho suportado.");
    EXPECT_EQ(erro(fixture("na_verdade_csv.xlsx")),
              "O arquivo não é uma planilha (XLSX, XLS ou ODS): parece ser texto, como um CSV. "
              "Escolha o formato de texto delimitado.");
    // Uma dimensão declarada enorme não aloca nada: vale o que há de fato.
    EXPECT_EQ(ler(fixture("dimensao_enorme.xlsx")), (Matriz{{"1"}}));

    auto truncada = fixture("variada.xlsx");
    truncada.resize(truncada.size() / 2);
    EXPECT_EQ(erro(truncada), "Arquivo de planilha inválido ou corrompido.");
    EXPECT_EQ(erro({}), "O arquivo da planilha está vazio.");
    std::vector<unsigned char> binario(64, 0x01);
    EXPECT_EQ(erro(binario), "Arquivo de planilha inválido ou corrompido.");

    std::vector<unsigned char> grande(kLimiteBytesPlanilha + 1);
    grande[0] = 'P', grande[1] = 'K', grande[2] = 3, grande[3] = 4;
    EXPECT_EQ(erro(grande), "Planilha com 256.0 MB excede o limite suportado.");
}

TEST(LerPlanilha, LeOQueOEscritorGera) {
    AbaPlanilha dados{"Dados",
                      {{std::string("id"), std::string("fórmula?"), std::string("valor")},
                       {1.0, std::string("=SOMA(A1:A2)"), 0.1 + 0.2},
                       {},
                       {2.0, std::string("  dois  "), std::monostate{}},
                       {123456789012.0, std::string("@x"), -1.5}},
                      std::vector<double>{8, 30}};
    AbaPlanilha outra{std::string(40, 'x'), {{std::string("só")}}, {}};
    auto bytes = gerarPlanilha({outra, dados});
    ASSERT_TRUE(bytes.has_value()) << bytes.error().mensagem;
    auto abas = listarAbas(*bytes);
    ASSERT_TRUE(abas.has_value());
    EXPECT_EQ(*abas, (std::vector<std::string>{std::string(31, 'x'), "Dados"}));
    EXPECT_EQ(ler(*bytes, "Dados"), (Matriz{{"id", "fórmula?", "valor"},
                                            {"1", "=SOMA(A1:A2)", "0.3"},
                                            {"", "", ""},
                                            {"2", "dois", ""},
                                            {"1.23457E+11", "@x", "-1.5"}}));
}

TEST(TextoCelula, AusenteVazioETextoAparado) {
    EXPECT_EQ(textoCelula(std::nullopt), "");
    EXPECT_EQ(textoCelula("  palavra  "), "palavra");
    EXPECT_EQ(textoCelula("\xC2\xA0\xE3\x80\x80x y\t\n"), "x y");  // NBSP e espaço ideográfico
}

// Pastas ODS, XLSB e XLS geradas pelo SheetJS (a mesma aba: formato #,##0.00,
// data 14, linha em branco, lógico mesclado em B4:C4).
TEST(LerPlanilha, OdsXlsbEXls) {
    const Matriz esperadaXlsb = {{"Nome", "Valor", "Data"}, {"Ana", "1,234.50", "2026-12-31"}, {"", "", ""}, {"Bia", "TRUE", "TRUE"}};
    EXPECT_EQ(ler(fixture("sheetjs.xlsb")), esperadaXlsb);
    EXPECT_EQ(ler(fixture("sheetjs.xls")), esperadaXlsb);  // BIFF8 pequeno: fluxo nas miniseções
    // ODS usa o texto que o arquivo guarda para exibição.
    Matriz esperadaOds = esperadaXlsb;
    esperadaOds[1][1] = "1234.5";
    EXPECT_EQ(ler(fixture("sheetjs.ods")), esperadaOds);
    for (const char* f : {"sheetjs.xlsb", "sheetjs.ods", "sheetjs.xls"}) {
        auto abas = listarAbas(fixture(f));
        ASSERT_TRUE(abas.has_value()) << f;
        EXPECT_EQ(*abas, (std::vector<std::string>{"Dados", "Outra"})) << f;
    }
    EXPECT_EQ(ler(fixture("sheetjs.ods"), "Outra"), (Matriz{{"a"}}));
    EXPECT_EQ(ler(fixture("sheetjs.xls"), "Outra"), (Matriz{{"a"}}));
}

TEST(LerPlanilha, ProtegidaPorSenha) {
    // XLSX cifrado (contêiner OLE com EncryptionInfo) e XLS com registro FILEPASS.
    const std::string msg = "A planilha está protegida por senha e não pode ser lida.";
    for (const char* f : {"protegida_ooxml.xlsx", "protegida.xls"}) {
        EXPECT_EQ(erro(fixture(f)), msg) << f;
        auto abas = listarAbas(fixture(f));
        ASSERT_FALSE(abas.has_value()) << f;
        EXPECT_EQ(abas.error().mensagem, msg) << f;
    }
}
