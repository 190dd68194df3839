// Hash do arquivo e comparação com registros guardados.
#include <gtest/gtest.h>

#include "catalogo/embutido.hpp"
#include "importacao/comparacao.hpp"
#include "importacao/hash_arquivo.hpp"

namespace {

// The returned reference points into the embedded catalogue and is valid only as long as it. A
// missing key throws, so the test fails with a message instead of using a null pointer.
const Destino& destino(std::string_view chave) {
    const Destino* d = acharDestino(catalogoEmbutido(), chave);
    if (!d) throw std::runtime_error("destino ausente");
    return *d;
}

}  // namespace

TEST(HashArquivo, ValorDeReferenciaEUnidadesUtf16) {
    // Literal values pin the algorithm. Jobs store the file hash, so a changed result would stop
    // the same file from matching its earlier jobs.
    EXPECT_EQ(calcularHashArquivo("abc"), "1a47e90ba33a6c45");
    EXPECT_EQ(calcularHashArquivo(""), "811c9dc501000193");
    // "é" é uma unidade UTF-16 (0xE9), não os dois bytes do UTF-8.
    EXPECT_EQ(calcularHashArquivo("é"), calcularHashArquivo("\xC3\xA9"));
    EXPECT_NE(calcularHashArquivo("é"), calcularHashArquivo("e"));
    EXPECT_EQ(textoIdentidadeArquivo("lista.csv", 1024, 30), "lista.csv|1024|30");
}

TEST(ValoresIguais, FormasDiferentesDoMesmoValor) {
    struct Caso {
        Json guardado, novo;
        bool iguais;
    };
    // Each pair is compared by meaning. Midnight equals a date without time and seconds are
    // dropped, but 10:30 differs from the bare date. Yes/no words ignore case, ordinary text does
    // not, and blank text equals null.
    const Caso casos[] = {
        {"1,50", 1.5, true},
        {"1,50", "1.5", true},
        {"Sim", true, true},
        {"NÃO", "false", true},
        {"s", "0", false},
        {"2024-01-05T00:00", "2024-01-05", true},
        {"2024-01-05 10:30:59", "2024-01-05T10:30", true},
        {"2024-01-05 10:30", "2024-01-05", false},
        {nullptr, "x", false},
        {"  ", nullptr, true},
        {" Ana ", "Ana", true},
        {"Ana", "ana", false},
        {12, "12.0", true},
        {"1e3", 1000, true},
        {"abc", "abd", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(valoresIguais(&c.guardado, &c.novo), c.iguais) << c.guardado.dump() << " x " << c.novo.dump();
    Json x = "x";
    // A null pointer stands for a field that is absent, as opposed to one holding JSON null.
    EXPECT_FALSE(valoresIguais(nullptr, &x));
}

TEST(FiltrarCamposAtualizacao, PermitidosEVazios) {
    Json payload = {{"nome", "Ana"}, {"cidade", ""}, {"estado", nullptr}, {"idade", 0}};
    // By default null and empty text are dropped so they cannot erase stored data, while 0 counts
    // as a value and stays.
    EXPECT_EQ(filtrarCamposAtualizacao(payload, std::nullopt), (Json{{"nome", "Ana"}, {"idade", 0}}));
    EXPECT_EQ(filtrarCamposAtualizacao(payload, std::vector<std::string>{"cidade", "idade"}, false),
              (Json{{"cidade", ""}, {"idade", 0}}));
    // An empty list allows no field at all, unlike nullopt, which allows all of them.
    EXPECT_EQ(filtrarCamposAtualizacao(payload, std::vector<std::string>{}), Json::object());
}

TEST(CompararRegistro, MudancasIguaisEResumo) {
    const Destino& formandos = destino("formandos");
    Json guardado = {{"nome_completo", "Ana Souza"}, {"cidade", ""}, {"telefone", "11999990000"},
                     {"camisa_personalizada", "sim"}};
    Json payload = {{"nome_completo", "Ana Souza"}, {"cidade", "Santos"}, {"telefone", "11888880000"},
                    {"camisa_personalizada", true}, {"curso", "Direito"}};
    auto c = compararRegistro(7, "55", payload, guardado, formandos, {});
    EXPECT_EQ(c.linha, 7);
    EXPECT_EQ(c.id, "55");
    EXPECT_EQ(c.iguais, 2);  // nome e camisa; curso não está no guardado
    ASSERT_EQ(c.mudancas.size(), 2u);
    // The stored empty text is reported as no previous value.
    EXPECT_EQ(c.mudancas[0], (MudancaCampo{"cidade", "Cidade", std::nullopt, "Santos"}));
    EXPECT_EQ(c.mudancas[1].de, "11999990000");

    // Só os campos permitidos entram na comparação.
    auto so = compararRegistro(7, "55", payload, guardado, formandos,
                               {.camposAtualizaveis = std::vector<std::string>{"cidade"}});
    EXPECT_EQ(so.mudancas.size(), 1u);
    // Equal fields outside the allowed list are not counted either.
    EXPECT_EQ(so.iguais, 0);

    auto outro = compararRegistro(9, "56", Json{{"telefone", "1"}}, Json{{"telefone", "2"}}, formandos, {});
    auto resumo = resumirMudancas({c, outro});
    ASSERT_EQ(resumo.size(), 2u);
    // telefone changed in 2 rows and cidade in 1, so it comes first although cidade was found
    // first.
    EXPECT_EQ(resumo[0].campo, "telefone");
    EXPECT_EQ(resumo[0].linhas, 2);
    EXPECT_EQ(resumo[0].exemplos.size(), 2u);
    EXPECT_EQ(resumo[1].campo, "cidade");
}

TEST(CamposAtualizaveis, MarcarDeNovoVoltaATodos) {
    const std::vector<std::string> alterados{"cidade", "telefone", "curso"};
    // nullopt means every field, so unticking one has to spell out the remaining ones.
    auto sem = alternarCampoAtualizavel(std::nullopt, alterados, "telefone");
    ASSERT_TRUE(sem);
    EXPECT_EQ(*sem, (std::vector<std::string>{"cidade", "curso"}));
    // Once the list covers every changed field again it collapses back to nullopt.
    EXPECT_EQ(alternarCampoAtualizavel(sem, alterados, "telefone"), std::nullopt);
    auto so = alternarCampoAtualizavel(std::vector<std::string>{"cidade"}, alterados, "curso");
    EXPECT_EQ(so, (std::vector<std::string>{"cidade", "curso"}));
}
