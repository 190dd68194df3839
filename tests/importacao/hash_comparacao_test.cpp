// Hash do arquivo e comparação com registros guardados.
#include <gtest/gtest.h>

#include "catalogo/embutido.hpp"
#include "importacao/comparacao.hpp"
#include "importacao/configuracao_regras.hpp"
#include "importacao/hash_arquivo.hpp"

namespace {

// An unknown key throws here, so a mistyped destination fails the calling test at once instead of
// handing it a null pointer to dereference.
const Destino& destino(std::string_view chave) {
    const Destino* d = acharDestino(catalogoEmbutido(), chave);
    if (!d) throw std::runtime_error("destino ausente");
    return *d;
}

}  // namespace

TEST(HashArquivo, ValorDeReferenciaEUnidadesUtf16) {
    EXPECT_EQ(calcularHashArquivo("abc"), "1a47e90ba33a6c45");
    EXPECT_EQ(calcularHashArquivo(""), "811c9dc501000193");
    // "é" é uma unidade UTF-16 (0xE9), não os dois bytes do UTF-8.
    EXPECT_EQ(calcularHashArquivo("é"), calcularHashArquivo("\xC3\xA9"));
    EXPECT_NE(calcularHashArquivo("é"), calcularHashArquivo("e"));
    // The identity text joins the three arguments with bars in the order they are passed, without
    // reading any content.
    EXPECT_EQ(textoIdentidadeArquivo("lista.csv", 1024, 30), "lista.csv|1024|30");
}

TEST(ValoresIguais, FormasDiferentesDoMesmoValor) {
    struct Caso {
        Json guardado, novo;
        bool iguais;
    };
    // The pairs fix how loose equality may be. Numbers match across decimal comma, point and
    // exponent, and yes/no words match booleans in any case. A date without a time equals only
    // midnight of that day, and seconds are ignored when the other side stops at the minutes. Text
    // is trimmed but stays case sensitive, and blank text equals null.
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
    // A null pointer is a different input from the JSON null in the table: there is no stored
    // value at all, and it must still differ from "x".
    Json x = "x";
    EXPECT_FALSE(valoresIguais(nullptr, &x));
}

TEST(FiltrarCamposAtualizacao, PermitidosEVazios) {
    Json payload = {{"nome", "Ana"}, {"cidade", ""}, {"estado", nullptr}, {"idade", 0}};
    // With no list, every field is allowed, and the default setting drops "" and null. Zero is a
    // real value, so idade stays.
    EXPECT_EQ(filtrarCamposAtualizacao(payload, std::nullopt), (Json{{"nome", "Ana"}, {"idade", 0}}));
    // Passing false lets the empty cidade through, while nome and estado go because the list lacks
    // them.
    EXPECT_EQ(filtrarCamposAtualizacao(payload, std::vector<std::string>{"cidade", "idade"}, false),
              (Json{{"cidade", ""}, {"idade", 0}}));
    // An empty list is not the same as no list: it allows nothing, so the result is an empty
    // object.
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
    // The stored "" is reported as no previous value, not as an empty text.
    EXPECT_EQ(c.mudancas[0], (MudancaCampo{"cidade", "Cidade", std::nullopt, "Santos"}));
    EXPECT_EQ(c.mudancas[1].de, "11999990000");

    // Só os campos permitidos entram na comparação.
    auto so = compararRegistro(7, "55", payload, guardado, formandos,
                               {.camposAtualizaveis = std::vector<std::string>{"cidade"}});
    EXPECT_EQ(so.mudancas.size(), 1u);
    // nome_completo and camisa_personalizada are skipped before comparing, so the equal count
    // falls from 2 to 0.
    EXPECT_EQ(so.iguais, 0);

    auto outro = compararRegistro(9, "56", Json{{"telefone", "1"}}, Json{{"telefone", "2"}}, formandos, {});
    auto resumo = resumirMudancas({c, outro});
    ASSERT_EQ(resumo.size(), 2u);
    // The summary puts the field that changes in more rows first: telefone has 2 and cidade 1,
    // although cidade came first in the first record.
    EXPECT_EQ(resumo[0].campo, "telefone");
    EXPECT_EQ(resumo[0].linhas, 2);
    EXPECT_EQ(resumo[0].exemplos.size(), 2u);
    EXPECT_EQ(resumo[1].campo, "cidade");
}

TEST(CamposAtualizaveis, DesmarcarTiraSoOCampoEOsOutrosContinuamGravados) {
    const Destino& formandos = destino("formandos");
    const Json payload{{"email_pessoal", "novo@x.com"}, {"telefone", "11988887777"}, {"endereco", "Rua Nova, 10"}};
    // Runs the payload through the update filter with the given rules and returns the surviving
    // field names. The expected lists depend on Json keeping insertion order: sorted keys would
    // put endereco before telefone.
    const auto enviado = [&](const RegrasImportacao& r) {
        Json j = filtrarCamposAtualizacao(payload, r.camposAtualizaveis, r.naoSobrescreverComVazio,
                                          r.camposNaoAtualizaveis);
        std::vector<std::string> campos;
        for (const auto& [campo, v] : j.items()) campos.push_back(campo);
        return campos;
    };
    RegrasImportacao r;
    EXPECT_TRUE(gravaNaAtualizacao(r, "email_pessoal"));
    EXPECT_EQ(textoCamposGravados(r, formandos), "todos os campos preenchidos sobrescrevem");

    // Desmarcar o e-mail: telefone e endereço (mesmo fora de qualquer amostra) seguem gravados.
    alternarGrava(r, formandos, "email_pessoal");
    EXPECT_FALSE(gravaNaAtualizacao(r, "email_pessoal"));
    EXPECT_TRUE(gravaNaAtualizacao(r, "endereco"));
    EXPECT_EQ(enviado(r), (std::vector<std::string>{"telefone", "endereco"}));
    EXPECT_EQ(textoCamposGravados(r, formandos),
              "todos os campos preenchidos sobrescrevem, menos " + acharCampo(formandos, "email_pessoal")->rotulo);
    // The exclusion must survive the round trip through JSON, or a reloaded configuration would
    // write the e-mail again.
    EXPECT_EQ(regrasDeJson(paraJson(r)).camposNaoAtualizaveis, std::vector<std::string>{"email_pessoal"});

    // Marcar de novo volta a gravar tudo.
    alternarGrava(r, formandos, "email_pessoal");
    EXPECT_TRUE(r.camposNaoAtualizaveis.empty());
    EXPECT_EQ(enviado(r).size(), 3u);

    // Um job antigo com a lista de permitidos continua gravando só ela; o
    // primeiro clique a troca pela lista do que ficava de fora.
    RegrasImportacao antigo;
    antigo.camposAtualizaveis = std::vector<std::string>{"telefone", "endereco"};
    EXPECT_EQ(enviado(antigo), (std::vector<std::string>{"telefone", "endereco"}));
    // The first 39 characters hold the count and the fixed wording, so the labels that follow are
    // not checked.
    EXPECT_EQ(textoCamposGravados(antigo, formandos).substr(0, 39), "2 campo(s) autorizados a sobrescrever: ");
    // The e-mail was outside the allowed list, so this click turns it on. The allowed list is then
    // dropped, and fields that were outside it, such as cidade, must stay unwritten through the
    // exclusions.
    alternarGrava(antigo, formandos, "email_pessoal");
    EXPECT_FALSE(antigo.camposAtualizaveis);
    EXPECT_TRUE(gravaNaAtualizacao(antigo, "email_pessoal"));
    EXPECT_TRUE(gravaNaAtualizacao(antigo, "telefone"));
    EXPECT_FALSE(gravaNaAtualizacao(antigo, "cidade"));
    EXPECT_EQ(enviado(antigo).size(), 3u);
}
