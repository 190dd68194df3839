/*
 * Exercises the readers behind abrirOrigem with real files: delimited text, fixed positions, JSON,
 * JSON Lines and spreadsheets. A test writes its content to a temporary folder, adjusts the
 * initial configuration it gets back, opens a GradeOrigem and compares headers, info and rows.
 * Rows are asked for in blocks by 0-based index, counted after the header and the skipped lines.
 * Most mistakes in the configuration surface on opening, while a bad data row surfaces only when
 * its block is read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "apoio/pasta_temporaria.hpp"
#include "origem/grade.hpp"
#include "origem/json_origem.hpp"
#include "origem/planilha_escrita.hpp"

namespace {

namespace fs = std::filesystem;
using Linha = std::vector<std::string>;

// Gives each test its own temporary folder and the write, open and read steps shared by the tests.
// The configuration returned by arquivo is a plain value, so a test can change fields and open the
// same file again.
class Leitores : public ::testing::Test {
protected:

    ConfigOrigem arquivo(const std::string& nome, const std::string& conteudo) {
        auto caminho = (pasta_ / nome).string();
        // Binary mode keeps CR, LF and NUL bytes as given. The unnamed stream is destroyed at the
        // end of this statement, so the content is on disk before configInicial runs. Reusing a
        // name replaces the earlier file.
        std::ofstream(caminho, std::ios::binary) << conteudo;
        return configInicial(caminho, static_cast<std::int64_t>(conteudo.size()));
    }

    static std::unique_ptr<GradeOrigem> abrir(const ConfigOrigem& c) {
        auto g = abrirOrigem(c);
        // A function that returns a value cannot use ASSERT, so a failed open is recorded here and
        // null is returned; tests that must stop assert on the pointer themselves.
        EXPECT_TRUE(g) << (g ? "" : g.error().mensagem);
        return g ? std::move(*g) : nullptr;
    }

    // Lê tudo em blocos de `bloco` linhas, como a simulação faz.
    static LinhasGrade lerTudo(GradeOrigem& g, std::size_t bloco) {
        LinhasGrade todas;
        // The index advances by the block size, not by the rows received, and the first empty
        // block ends the loop. With 3 rows and blocks of 2 the calls start at 0, 2 and 4, the last
        // one empty.
        for (std::size_t i = 0;; i += bloco) {
            auto b = g.lerBloco(i, bloco);
            EXPECT_TRUE(b);
            if (!b || b->empty()) break;
            todas.insert(todas.end(), b->begin(), b->end());
        }
        return todas;
    }

    // Must stay declared before pasta_: members are initialized in declaration order, and pasta_
    // takes its value from this object.
    PastaTemporaria temporaria_{"origem"};
    const fs::path pasta_ = temporaria_.caminho();
};

TEST_F(Leitores, DelimitadoComCabecalhoCompletaLinhasCurtas) {
    auto c = arquivo("a.csv", "nome;cpf;valor\nAna;1;2\nBia\nCai;3;4;extra\n");
    c.delimitador = ";";
    auto g = abrir(c);
    EXPECT_EQ(g->cabecalhos(), (Linha{"nome", "cpf", "valor"}));
    EXPECT_EQ(g->info().totalLinhas, 3);
    EXPECT_TRUE(g->info().estimado);
    EXPECT_EQ(g->info().delimitador, ";");
    EXPECT_EQ(g->info().encoding, "UTF-8");
    auto linhas = lerTudo(*g, 1000);
    // A short row is filled with empty cells up to the header width, while a long one keeps its
    // surplus: "extra" has no header but is not lost.
    EXPECT_EQ(linhas, (LinhasGrade{{"Ana", "1", "2"}, {"Bia", "", ""}, {"Cai", "3", "4", "extra"}}));
}

TEST_F(Leitores, DelimitadoSemCabecalhoDetectaDelimitador) {
    auto c = arquivo("b.txt", "a,b,c\nd,e,f\n");
    // 0 means there is no header line, so the first line is data as well and the columns are named
    // by position.
    c.linhaCabecalho = 0;
    auto g = abrir(c);
    EXPECT_EQ(g->info().delimitador, ",");
    EXPECT_EQ(g->cabecalhos(), (Linha{"Coluna 1", "Coluna 2", "Coluna 3"}));
    EXPECT_EQ(lerTudo(*g, 10).size(), 2u);
}

TEST_F(Leitores, PularAposEPularFim) {
    auto c = arquivo("c.csv", "h1;h2\nx;x\ny;y\nprimeira;1\nsegunda;2\nTOTAL;3\n");
    // Skipping starts after the header: of 5 data rows, the first 2 and the last 1 are dropped.
    // The total of 2 already discounts them.
    c.pularApos = 2;
    c.pularFim = 1;
    auto g = abrir(c);
    EXPECT_EQ(g->info().totalLinhas, 2);
    EXPECT_EQ(lerTudo(*g, 5), (LinhasGrade{{"primeira", "1"}, {"segunda", "2"}}));
}

TEST_F(Leitores, LinhasEmBrancoEAspasNasFronteirasDosBlocos) {
    std::string t = "id;obs\n";
    for (int i = 1; i <= 40; ++i) {
        // Puts an empty line and a line of spaces before every third record: 13 records from 3 to
        // 39, hence 26 blank lines.
        if (i % 3 == 0) t += "\n  \n";
        if (i % 7 == 0)
            t += std::to_string(i) + ";\"várias\nlinhas; com ; e \"\"aspas\"\"\"\n";
        else
            t += std::to_string(i) + ";simples\n";
    }
    auto c = arquivo("d.csv", t);
    // Different sizes make the block edges fall on blank lines and inside quoted values at
    // different points. The reader is opened again for each size so that no position carries over.
    for (std::size_t bloco : {1u, 2u, 3u, 7u, 1000u}) {
        auto g = abrir(c);
        auto linhas = lerTudo(*g, bloco);
        ASSERT_EQ(linhas.size(), 40u) << bloco;
        for (int i = 1; i <= 40; ++i) {
            EXPECT_EQ(linhas[i - 1][0], std::to_string(i));
            if (i % 7 == 0) {
                EXPECT_EQ(linhas[i - 1][1], "várias\nlinhas; com ; e \"aspas\"");
            }
        }
    }
    c.ignorarVazias = false;
    auto g = abrir(c);
    // With blanks kept, the 40 records are joined by 2 lines for each of the 13 multiples of
    // three, 66 rows in all.
    EXPECT_EQ(lerTudo(*g, 4).size(), 40u + 2 * 13);
}

TEST_F(Leitores, BlocosForaDeOrdemRecomecam) {
    auto c = arquivo("e.csv", "h\n1\n2\n3\n4\n5\n");
    auto g = abrir(c);
    // Starting at row 3 and then going back to 0 must give the same rows as reading in order. A
    // start past the end is an empty block, not an error.
    EXPECT_EQ(*g->lerBloco(3, 2), (LinhasGrade{{"4"}, {"5"}}));
    EXPECT_EQ(*g->lerBloco(0, 2), (LinhasGrade{{"1"}, {"2"}}));
    EXPECT_EQ(*g->amostra(1), (LinhasGrade{{"1"}}));
    EXPECT_TRUE(g->lerBloco(10, 2)->empty());
}

TEST_F(Leitores, AspaSemFimNaoPrendeOArquivoInteiro) {
    std::string t = "a;b\n\"aberta;1\n";
    for (int i = 0; i < 10050; ++i) t += "x;" + std::to_string(i) + "\n";
    auto c = arquivo("f.csv", t);
    auto g = abrir(c);
    auto linhas = lerTudo(*g, 2000);
    // The quoted value is abandoned as a multi-line one: its line becomes one row and the 10050
    // lines after it are read normally, 10051 in all.
    ASSERT_EQ(linhas.size(), 10051u);
    // The opening quote is dropped, but the ";" after it stays in the value because it was read as
    // quoted.
    EXPECT_EQ(linhas[0][0], "aberta;1");
    EXPECT_EQ(linhas[1], (Linha{"x", "0"}));
    // Perto do fim a aspa aberta vai até o fim dos dados, como registro único.
    auto curto = arquivo("g.csv", "a;b\n1;2\n\"aberta\nx;y\n");
    auto g2 = abrir(curto);
    EXPECT_EQ(lerTudo(*g2, 10), (LinhasGrade{{"1", "2"}, {"aberta\nx;y", ""}}));
}

TEST_F(Leitores, ArquivosVaziosEForaDoFim) {
    auto vazio = arquivo("v.csv", "");
    auto g = abrir(vazio);
    EXPECT_TRUE(g->cabecalhos().empty());
    EXPECT_EQ(g->info().totalLinhas, 0);
    EXPECT_TRUE(lerTudo(*g, 10).empty());

    auto brancos = arquivo("b.csv", "  \n\t\n");
    g = abrir(brancos);
    EXPECT_TRUE(lerTudo(*g, 10).empty());

    auto c = arquivo("h.csv", "a;b\n1;2\n");
    c.linhaCabecalho = 9;  // além do fim: sem cabeçalho, sem dados
    g = abrir(c);
    EXPECT_TRUE(g->cabecalhos().empty());
    c.linhaCabecalho = 1;
    // Skipping more rows than exist leaves a total of 0, never a negative number.
    c.pularFim = 50;
    g = abrir(c);
    EXPECT_EQ(g->info().totalLinhas, 0);
    EXPECT_TRUE(lerTudo(*g, 10).empty());
}

TEST_F(Leitores, PosicionalComFiltroDeTipo) {
    std::string t;
    t += "0CABECALHO\n";
    // Builds lines such as "10700150" with two blanks after the id: type in position 1, id in 2
    // and 3, value in 6 to 10.
    for (int i = 0; i < 25; ++i) t += "1" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "  00150\n";
    t += "9TRAILER\n";
    auto c = arquivo("p.txt", t);
    c.formato = "txt_posicional";
    c.linhaCabecalho = 0;
    EXPECT_EQ(abrirOrigem(c).error().mensagem, "Defina o layout de colunas do arquivo posicional.");
    ColunaPosicional id{"id", 2, 2, {}, {}};
    // Positions are 1-based. The last 2 is the number of implied decimals, so "00150" is read as
    // "1,50".
    ColunaPosicional valor{"valor", 6, 5, {}, 2};
    c.colunasPosicionais = std::vector<ColunaPosicional>{id, valor};
    c.filtroRegistro = FiltroRegistro{1, 1, "1"};
    auto g = abrir(c);
    EXPECT_EQ(g->cabecalhos(), (Linha{"id", "valor"}));
    // The total counts lines before the record filter, so the 25 details, the "0" line and the "9"
    // line make 27, although 25 rows are delivered.
    EXPECT_EQ(g->info().totalLinhas, 27);
    auto linhas = lerTudo(*g, 4);
    ASSERT_EQ(linhas.size(), 25u);
    EXPECT_EQ(linhas[0], (Linha{"00", "1,50"}));
    EXPECT_EQ(linhas[24][0], "24");

    // Um layout com posições perto do limite do inteiro é recusado antes de ler.
    c.colunasPosicionais = std::vector<ColunaPosicional>{
        id, ColunaPosicional{"valor", std::numeric_limits<std::int64_t>::max(), 5, {}, 2}};
    // Adding the size 5 to the largest 64-bit start would overflow, so the limits have to be
    // tested before any end position is computed.
    ASSERT_FALSE(abrirOrigem(c));
    EXPECT_EQ(abrirOrigem(c).error().mensagem,
              "A coluna \"valor\" do layout está fora dos limites: início e tamanho vão até 1.000.000.000 e as "
              "decimais implícitas até 30.");
}

TEST_F(Leitores, JsonEJsonLinhas) {
    auto c = arquivo("r.json", R"({"dados":{"registros":[{"a":1},{"a":2,"b":{"c":true}},{"a":3}]}})");
    EXPECT_EQ(abrirOrigem(c).error().mensagem,
              "Nenhum array de registros encontrado. Informe o caminho do array (ex.: dados.registros).");
    // The array sits two levels down and is not found without help; the path names the keys to
    // follow, separated by dots.
    c.caminhoArray = "dados.registros";
    c.pularFim = 1;
    auto g = abrir(c);
    // Columns are the union of the keys of the records, with nested objects flattened to "b.c".
    // The first record lacks that key and gets an empty cell; true is shown as "Sim".
    EXPECT_EQ(g->cabecalhos(), (Linha{"a", "b.c"}));
    EXPECT_FALSE(g->info().estimado);
    EXPECT_EQ(g->info().encoding, "utf-8");
    EXPECT_EQ(*g->amostra(5), (LinhasGrade{{"1", ""}, {"2", "Sim"}}));
    g->fechar();
    // A closed reader answers with an empty sample rather than an error.
    EXPECT_TRUE(g->amostra(5)->empty());

    auto l = arquivo("r.jsonl", "{\"x\":1}\n{quebrada\n{\"x\":2}\n");
    g = abrir(l);
    EXPECT_EQ(*g->amostra(5), (LinhasGrade{{"1"}, {"2"}}));
    // The number is the 1-based line in the file, not the position among the valid records.
    EXPECT_EQ(g->info().linhasInvalidas, (std::vector<std::int64_t>{2}));
    EXPECT_EQ(paraJson(g->info())["linhasInvalidas"], Json::array({2}));
    auto ruim = arquivo("ruim.json", "{\"a\":");
    // Only the start is compared, since the rest of the message comes from the JSON parser.
    EXPECT_EQ(abrirOrigem(ruim).error().mensagem.rfind("JSON inválido: ", 0), 0u);
    // Nenhuma linha aproveitável (um CSV lido como JSON Lines): falha que diz por quê.
    auto soRuins = arquivo("ruins.jsonl", "x\ny\n");
    EXPECT_EQ(abrirOrigem(soRuins).error().mensagem,
              "Nenhuma linha de JSON Lines válida. 2 linhas inválidas de JSON Lines foram ignoradas: 1, 2.");
    // Número além do double: a linha é inválida, o documento JSON é recusado, nada aborta.
    g = abrir(arquivo("grande.jsonl", "{\"x\":1e400}\n{\"x\":5}\n"));
    EXPECT_EQ(*g->amostra(5), (LinhasGrade{{"5"}}));
    EXPECT_EQ(g->info().linhasInvalidas, (std::vector<std::int64_t>{1}));
    auto grande = arquivo("grande.json", "[{\"x\":-1e400}]");
    EXPECT_EQ(abrirOrigem(grande).error().mensagem.rfind("JSON inválido: number overflow", 0), 0u)
        << abrirOrigem(grande).error().mensagem;
}

TEST(AvisoLinhasInvalidas, ContaEListaAteVinte) {
    EXPECT_EQ(avisoLinhasInvalidas({}), "");
    EXPECT_EQ(avisoLinhasInvalidas({7}), "1 linha inválida de JSON Lines foi ignorada: 7.");
    std::vector<std::int64_t> muitas;
    for (std::int64_t i = 1; i <= 1500; ++i) muitas.push_back(i);
    const auto aviso = avisoLinhasInvalidas(muitas);
    // The count is the real total, written with a dot for thousands, while the list stops at 20
    // numbers and ends in an ellipsis.
    EXPECT_EQ(aviso.rfind("1.500 linhas inválidas de JSON Lines foram ignoradas: 1, 2, ", 0), 0u) << aviso;
    EXPECT_TRUE(aviso.ends_with(", 19, 20, …")) << aviso;
}

TEST_F(Leitores, PlanilhaComCabecalhoEmBrancoEAbaSumida) {
    AbaPlanilha outra{"Resumo", {{std::string("x")}}, std::nullopt};
    AbaPlanilha dados{"Dados",
                      {{std::string("nome"), std::string("valor"), std::monostate{}},
                       {std::string("  Ana  "), 10.5, std::string("a")},
                       {std::monostate{}, std::monostate{}, std::monostate{}},
                       {std::string("Bia"), 2.0, std::string("b")},
                       {std::string("TOTAL"), 12.5, std::monostate{}}},
                      std::nullopt};
    auto bytes = gerarPlanilha({outra, dados});
    ASSERT_TRUE(bytes);
    auto c = arquivo("p.xlsx", std::string(bytes->begin(), bytes->end()));
    // The data is on the second sheet, so falling back to the first one would show up at once in
    // the headers.
    c.aba = "Dados";
    c.pularFim = 1;
    auto g = abrir(c);
    EXPECT_EQ(g->cabecalhos(), (Linha{"nome", "valor", "Coluna 3"}));
    EXPECT_EQ(g->info().abas, (Linha{"Resumo", "Dados"}));
    EXPECT_EQ(g->info().encoding, "n/a");
    EXPECT_FALSE(g->info().estimado);
    // Text is trimmed, 2.0 loses its decimals, the blank row disappears and pularFim removes the
    // TOTAL row.
    EXPECT_EQ(*g->amostra(10), (LinhasGrade{{"Ana", "10.5", "a"}, {"Bia", "2", "b"}}));
    c.aba = "Sumiu";  // cai na primeira aba
    c.pularFim = 0;
    c.linhaCabecalho = 0;
    g = abrir(c);
    EXPECT_EQ(g->cabecalhos(), (Linha{"Coluna 1"}));
    EXPECT_EQ(*g->amostra(10), (LinhasGrade{{"x"}}));
}

TEST_F(Leitores, BytesBinariosENulosNaoDerrubamALeitura) {
    std::string binario;
    // 131 is odd, so i * 131 + 7 runs through all 256 byte values before repeating: 4096 bytes
    // hold each value 16 times, quotes, line breaks and NUL included.
    for (int i = 0; i < 4096; ++i) binario.push_back(static_cast<char>((i * 131 + 7) % 256));
    auto c = arquivo("lixo.csv", binario);
    auto g = abrir(c);
    ASSERT_TRUE(g);
    EXPECT_FALSE(lerTudo(*g, 7).empty());

    // The explicit length is needed because a C string would end at the NUL: 4 bytes for the
    // header line and 6 for the data line.
    auto nulos = arquivo("nulos.csv", std::string("a;b\n1\0x;2\n", 10));
    g = abrir(nulos);
    auto linhas = lerTudo(*g, 10);
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0][0], std::string("1\0x", 3));
}

TEST_F(Leitores, ErrosDoHostChegamSemMudanca) {
    ConfigOrigem semCaminho;
    EXPECT_EQ(abrirOrigem(semCaminho).error().mensagem, "Nenhum arquivo informado.");
    // Building the configuration for a missing file does not fail; the error belongs to
    // abrirOrigem.
    auto c = configInicial((pasta_ / "nao-existe.csv").string(), 0);
    auto r = abrirOrigem(c);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem.rfind("Arquivo inacessível: ", 0), 0u);
}

TEST_F(Leitores, Windows1252Detectado) {
    // Each of these bytes is followed by something that is not a UTF-8 continuation, so the text
    // is not valid UTF-8. Cells are still delivered in UTF-8.
    std::string t = "nome;cidade\nJo\xe3o;S\xe3o Paulo\nConcei\xe7\xe3o;Bras\xedlia\n";
    auto c = arquivo("w.csv", t);
    auto g = abrir(c);
    EXPECT_EQ(g->info().encoding, "windows-1252");
    EXPECT_EQ(*g->amostra(2), (LinhasGrade{{"João", "São Paulo"}, {"Conceição", "Brasília"}}));
}

}  // namespace

// Uma célula do cabeçalho em branco recebe o nome da sua posição, como nas
// planilhas; o mapeamento e as mensagens têm como falar dela.
TEST_F(Leitores, CabecalhoEmBrancoViraColunaN) {
    const std::pair<const char*, Linha> casos[] = {
        {"nome;;email\nAna;1;a@b.c\n", Linha{"nome", "Coluna 2", "email"}},
        {";cpf; \nAna;1;x\n", Linha{"Coluna 1", "cpf", "Coluna 3"}},  // só espaços também
        {"\"\";cpf\nAna;1\n", Linha{"Coluna 1", "cpf"}},               // aspas vazias
    };
    for (const auto& [texto, esperado] : casos) {
        SCOPED_TRACE(texto);
        auto c = arquivo("branco.csv", texto);
        // Fixed here so that the naming of blank headers does not depend on the delimiter
        // detection.
        c.delimitador = ";";
        auto g = abrir(c);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->cabecalhos(), esperado);
    }
}

// Linha do cabeçalho além da última linha da aba: sem cabeçalho nem colunas,
// como num arquivo de texto; nenhuma linha de dados.
TEST_F(Leitores, PlanilhaComCabecalhoAlemDaAba) {
    AbaPlanilha dados{"Dados", {{std::string("nome"), std::string("valor")}, {std::string("Ana"), 1.0}}, std::nullopt};
    auto bytes = gerarPlanilha({dados});
    ASSERT_TRUE(bytes);
    auto c = arquivo("curta.xlsx", std::string(bytes->begin(), bytes->end()));
    c.linhaCabecalho = 2;  // a última linha ainda é o cabeçalho
    ASSERT_TRUE(abrir(c));
    EXPECT_EQ(abrir(c)->cabecalhos().front(), "Ana");
    for (std::int64_t linha : {3, 50}) {
        SCOPED_TRACE(linha);
        c.linhaCabecalho = linha;
        auto g = abrir(c);
        ASSERT_TRUE(g);
        EXPECT_TRUE(g->cabecalhos().empty());
        EXPECT_EQ(g->info().totalLinhas, 0);
        EXPECT_TRUE(g->amostra(5)->empty());
    }
}

// Uma linha com mais colunas que o teto do Excel é recusada, dizendo qual
// linha do arquivo; exatamente 16.384 colunas ainda cabem.
TEST_F(Leitores, DelimitadoComColunasDemais) {
    // Joins the cells with ";", optionally quoting each one so that the quoted path of the
    // splitter meets the limit too.
    auto larga = [](std::size_t colunas, bool aspas = false) {
        std::string l;
        for (std::size_t i = 0; i < colunas; ++i) l += (i ? ";" : "") + std::string(aspas ? "\"x\"" : "x");
        return l;
    };
    const std::string msg = "O arquivo tem colunas demais (mais de 16.384) na linha ";
    const struct {
        const char* nome;
        std::string conteudo;
        std::int64_t linhaCabecalho;
        std::optional<std::string> erroAoAbrir, erroAoLer;
    } casos[] = {
        {"no teto", "a;b\n" + larga(16384) + "\n", 1, std::nullopt, std::nullopt},
        {"cabecalho", larga(16385) + "\n1;2\n", 1, msg + "1", std::nullopt},
        {"sem cabecalho", larga(20000) + "\n", 0, msg + "1", std::nullopt},
        {"dados", "a;b\n1;2\n" + larga(16385) + "\n", 1, std::nullopt, msg + "3"},
        {"com aspas", "a;b\n1;2\n3;4\n" + larga(16385, true) + "\n", 1, std::nullopt, msg + "4"},
        {"depois de valor em duas linhas", "a;b\n\"um\ndois\";2\n" + larga(30000) + "\n", 1, std::nullopt, msg + "4"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto config = arquivo("largo.csv", c.conteudo);
        config.linhaCabecalho = c.linhaCabecalho;
        config.delimitador = ";";
        auto g = abrirOrigem(config);
        if (c.erroAoAbrir) {
            ASSERT_FALSE(g);
            EXPECT_EQ(g.error().mensagem, *c.erroAoAbrir);
            continue;
        }
        ASSERT_TRUE(g) << g.error().mensagem;
        // Starts as an empty success so that the loop condition holds the first time; afterwards a
        // failed block ends the loop and keeps its error for the comparison below.
        Resultado<LinhasGrade> lido = LinhasGrade{};
        for (std::size_t i = 0; lido; i += 1) {
            lido = (*g)->lerBloco(i, 1);
            if (lido && lido->empty()) break;
            // nome is a char pointer, so one side becomes a std::string to compare text instead of
            // addresses.
            if (lido && c.nome == std::string("no teto")) {
                EXPECT_EQ(lido->front().size(), 16384u);
            }
        }
        if (c.erroAoLer) {
            ASSERT_FALSE(lido);
            EXPECT_EQ(lido.error().mensagem, *c.erroAoLer);
        } else {
            EXPECT_TRUE(lido) << lido.error().mensagem;
        }
    }
}

// JSON e JSON Lines: o registro que leva as colunas além do teto é recusado
// pela linha do arquivo (JSON Lines) ou pelo número do registro (JSON).
TEST_F(Leitores, JsonComColunasDemais) {
    // Produces one object with the distinct keys k0, k1 and so on. Since "a" from the first record
    // also takes a column, 16383 keys reach exactly 16384.
    auto largo = [](std::size_t chaves) {
        std::string s = "{";
        for (std::size_t i = 0; i < chaves; ++i) s += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":1";
        return s + "}";
    };
    const std::string msg = "O arquivo tem colunas demais (mais de 16.384) na linha ";
    const struct {
        const char* nome;
        std::string conteudo;
        std::optional<std::string> erro;
    } casos[] = {
        {"r.jsonl", "{\"a\":1}\n\n" + largo(16385) + "\n", msg + "3"},
        {"r.jsonl", "{\"a\":1}\n" + largo(16383) + "\n", std::nullopt},
        {"r.json", "[{\"a\":1}," + largo(16385) + "]", msg + "2"},
    };
    for (const auto& c : casos) {
        // The content has thousands of keys, so the trace shows only its beginning.
        SCOPED_TRACE(c.conteudo.substr(0, 20));
        auto g = abrirOrigem(arquivo(c.nome, c.conteudo));
        if (c.erro) {
            ASSERT_FALSE(g);
            EXPECT_EQ(g.error().mensagem, *c.erro);
        } else {
            ASSERT_TRUE(g) << g.error().mensagem;
            EXPECT_EQ((*g)->cabecalhos().size(), 16384u);
        }
    }
}
