// Abertura de pasta de trabalho com prévia: as primeiras linhas saem enquanto
// a aba ainda é lida, pelas mesmas opções da grade completa, e a parada
// interrompe a leitura no meio.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stop_token>

#include "apoio/pasta_temporaria.hpp"
#include "origem/grade.hpp"
#include "origem/planilha.hpp"
#include "origem/planilha_escrita.hpp"

namespace {

namespace fs = std::filesystem;
using Linha = std::vector<std::string>;

// Uma aba "Dados" com título, linha em branco, cabeçalho na linha 3 e `n` linhas
// de dados (número, texto, data como texto), com uma linha em branco a cada 97
// e um rodapé de totais.
std::vector<unsigned char> pastaGrande(std::size_t n) {
    AbaPlanilha aba{"Dados", {}, std::nullopt, std::nullopt};
    aba.linhas.push_back({std::string("Relatório de formandos")});
    aba.linhas.push_back({});
    aba.linhas.push_back({std::string("id"), std::string("nome"), std::monostate{}, std::string("valor")});
    for (std::size_t i = 1; i <= n; ++i) {
        if (i % 97 == 0) aba.linhas.push_back({});
        aba.linhas.push_back({static_cast<double>(i), "Formando " + std::to_string(i),
                              std::string(i % 2 ? "a" : "b"), static_cast<double>(i) / 4.0});
    }
    aba.linhas.push_back({std::string("TOTAL"), std::monostate{}, std::monostate{}, 1234.5});
    auto bytes = gerarPlanilha({AbaPlanilha{"Capa", {{std::string("x")}}, std::nullopt, std::nullopt}, aba});
    EXPECT_TRUE(bytes);
    return bytes ? *bytes : std::vector<unsigned char>{};
}

class PreviaPlanilha : public ::testing::Test {
protected:
    ConfigOrigem gravar(const std::string& nome, const std::vector<unsigned char>& bytes) {
        const auto caminho = (pasta_ / nome).string();
        std::ofstream(caminho, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
        return configInicial(caminho, static_cast<std::int64_t>(bytes.size()));
    }

    struct Aberta {
        std::unique_ptr<GradeOrigem> grade;
        std::vector<PreviaOrigem> previas;
        std::string erro;
    };

    static Aberta abrir(const ConfigOrigem& c, std::size_t linhasPrevia, std::stop_source* parar = nullptr,
                        bool pararNaPrevia = false) {
        Aberta a;
        AcompanhamentoAbertura acompanhamento;
        acompanhamento.linhasPrevia = linhasPrevia;
        acompanhamento.aoTerPrevia = [&](PreviaOrigem p) {
            a.previas.push_back(std::move(p));
            if (pararNaPrevia && parar) parar->request_stop();
        };
        if (parar) acompanhamento.parar = parar->get_token();
        auto g = abrirOrigem(c, acompanhamento);
        if (g) a.grade = std::move(*g);
        else a.erro = g.error().mensagem;
        return a;
    }

    PastaTemporaria temporaria_{"previa"};
    const fs::path pasta_ = temporaria_.caminho();
};

// A prévia mostra o que a grade completa mostrará nas primeiras linhas: mesmas
// colunas, mesmas células, mesmas marcas de número, e a contagem fica para depois.
TEST_F(PreviaPlanilha, PreviaIgualAoComecoDaGradeCompletaEmCadaJeitoDeLer) {
    const auto bytes = pastaGrande(3000);
    struct Caso {
        const char* nome;
        std::optional<std::int64_t> linhaCabecalho, pularApos, pularFim;
        std::optional<bool> ignorarVazias;
        std::optional<std::string> intervalo;
        std::int64_t total;  // linhas de dados da grade completa
    };
    const Caso casos[] = {
        // Intervalo usado desde A1: o título é o cabeçalho; a linha em branco some.
        {"padrão", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 3000 + 2},
        {"cabeçalho na linha 3", 3, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 3000 + 1},
        {"pula 2 após o cabeçalho e o rodapé", 3, 2, 1, std::nullopt, std::nullopt, 3000 - 2},
        {"mantém as vazias", 3, std::nullopt, std::nullopt, false, std::nullopt, 3000 + 3000 / 97 + 1},
        {"sem cabeçalho", 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 3000 + 3},
        // Linhas 4 a 2000 da aba, menos as 20 em branco entre elas.
        {"intervalo B3:D2000", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "B3:D2000", 1997 - 20},
    };
    auto c = gravar("grande.xlsx", bytes);
    c.aba = "Dados";
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ConfigOrigem k = c;
        k.linhaCabecalho = caso.linhaCabecalho;
        k.pularApos = caso.pularApos;
        k.pularFim = caso.pularFim;
        k.ignorarVazias = caso.ignorarVazias;
        k.intervalo = caso.intervalo;
        auto a = abrir(k, 200);
        ASSERT_TRUE(a.grade) << a.erro;
        ASSERT_EQ(a.previas.size(), 1u);
        const PreviaOrigem& p = a.previas.front();
        EXPECT_EQ(p.info.totalLinhas, 0);
        EXPECT_EQ(p.info.abas, (Linha{"Capa", "Dados"}));
        EXPECT_EQ(p.info.nome, "grande.xlsx");
        EXPECT_EQ(a.grade->info().totalLinhas, caso.total);
        EXPECT_EQ(p.cabecalhos, a.grade->cabecalhos());
        auto completa = a.grade->lerBlocoMarcado(0, 200);
        ASSERT_TRUE(completa);
        ASSERT_EQ(p.amostra.linhas.size(), 200u);
        EXPECT_EQ(p.amostra.linhas, completa->linhas);
        EXPECT_EQ(p.amostra.separadores, completa->separadores);
    }
}

TEST_F(PreviaPlanilha, AbaMenorQueAPreviaSoDaAGradeCompleta) {
    auto c = gravar("pequena.xlsx", pastaGrande(50));
    c.aba = "Dados";
    c.linhaCabecalho = 3;
    auto a = abrir(c, 200);
    ASSERT_TRUE(a.grade) << a.erro;
    EXPECT_TRUE(a.previas.empty());
    EXPECT_EQ(a.grade->info().totalLinhas, 51);
    // Sem quem receba, nada de prévia, mesmo numa aba grande.
    auto grande = gravar("grande.xlsx", pastaGrande(1000));
    grande.aba = "Dados";
    auto g = abrirOrigem(grande, AcompanhamentoAbertura{300, {}, {}});
    ASSERT_TRUE(g) << g.error().mensagem;
    EXPECT_EQ((*g)->info().totalLinhas, 1000 + 2);
}

// Os outros formatos de pasta passam pela mesma folha: a prévia de poucas
// linhas sai igual ao começo da grade completa.
TEST_F(PreviaPlanilha, XlsbOdsEXlsTambemDaoPrevia) {
    for (const char* nome : {"sheetjs.xlsb", "sheetjs.ods", "sheetjs.xls", "variada.xlsx"}) {
        SCOPED_TRACE(nome);
        std::ifstream in(std::string(DIR_DADOS_TESTE) + "/planilhas/" + nome, std::ios::binary);
        std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_FALSE(bytes.empty());
        auto a = abrir(gravar(fs::path(nome).filename().string(), bytes), 1);
        ASSERT_TRUE(a.grade) << a.erro;
        ASSERT_EQ(a.previas.size(), 1u);
        EXPECT_EQ(a.previas[0].cabecalhos, a.grade->cabecalhos());
        auto completa = a.grade->lerBlocoMarcado(0, 1);
        ASSERT_TRUE(completa);
        EXPECT_EQ(a.previas[0].amostra.linhas, completa->linhas);
    }
}

TEST_F(PreviaPlanilha, PararInterrompeALeituraNoMeio) {
    auto c = gravar("grande.xlsx", pastaGrande(20000));
    c.aba = "Dados";
    {
        SCOPED_TRACE("parada pedida ao chegar a prévia: a aba não é lida até o fim");
        std::stop_source parar;
        auto a = abrir(c, 200, &parar, true);
        EXPECT_FALSE(a.grade);
        EXPECT_EQ(a.erro, kMsgLeituraInterrompida);
        EXPECT_EQ(a.previas.size(), 1u);
    }
    {
        SCOPED_TRACE("parada pedida antes de começar");
        std::stop_source parar;
        parar.request_stop();
        auto a = abrir(c, 200, &parar);
        EXPECT_FALSE(a.grade);
        EXPECT_EQ(a.erro, kMsgLeituraInterrompida);
        EXPECT_TRUE(a.previas.empty());
    }
    {
        SCOPED_TRACE("sem parada, a mesma pasta abre inteira");
        std::stop_source parar;
        auto a = abrir(c, 200, &parar);
        ASSERT_TRUE(a.grade) << a.erro;
        EXPECT_EQ(a.grade->info().totalLinhas, 20000 + 2);
    }
}

// A leitura direta da matriz também para no meio, e a prévia é a matriz das
// primeiras linhas lidas.
TEST(PreviaMatriz, MatrizDasPrimeirasLinhasEParada) {
    const auto bytes = pastaGrande(5000);
    std::vector<std::vector<std::string>> primeiras;
    std::size_t linhasNaPrevia = 0;
    AcompanhamentoPlanilha a;
    a.linhasPrevia = 10;
    a.aoTerPrevia = [&](const PlanilhaLida& p) {
        EXPECT_EQ(p.abas, (std::vector<std::string>{"Capa", "Dados"}));
        linhasNaPrevia = p.matriz.linhas();
        for (std::size_t i = 0; i < p.matriz.linhas(); ++i) primeiras.push_back(p.matriz.linha(i));
    };
    auto r = lerPlanilha(bytes, std::string("Dados"), std::nullopt, a);
    ASSERT_TRUE(r) << r.error().mensagem;
    ASSERT_GE(linhasNaPrevia, 10u);
    EXPECT_LT(linhasNaPrevia, 20u);
    for (std::size_t i = 0; i < primeiras.size(); ++i) EXPECT_EQ(primeiras[i], r->matriz.linha(i)) << i;

    std::stop_source parar;
    a.aoTerPrevia = [&](const PlanilhaLida&) { parar.request_stop(); };
    a.parar = parar.get_token();
    auto interrompida = lerPlanilha(bytes, std::string("Dados"), std::nullopt, a);
    ASSERT_FALSE(interrompida);
    EXPECT_EQ(interrompida.error().mensagem, kMsgLeituraInterrompida);
}

}  // namespace
