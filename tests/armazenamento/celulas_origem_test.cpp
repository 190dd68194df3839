// As células guardadas das linhas com erro levam a escrita de número de cada célula,
// e as gravadas antes das marcas (só textos) continuam legíveis, sem marcas.
#include <gtest/gtest.h>

#include "apoio.hpp"
#include "armazenamento/celulas_origem.hpp"
#include "armazenamento/jobs.hpp"

namespace {

class CelulasOrigem : public BancoTeste {
protected:
    void SetUp() override {
        BancoTeste::SetUp();
        job_ = criarJob(banco_, {{"destino", "regras_fiscais"}, {"tenant_id", 3}}).value();
    }
    std::int64_t job_ = 0;
};

constexpr auto A = SeparadorDecimal::Adivinhar, P = SeparadorDecimal::Ponto, V = SeparadorDecimal::Virgula;

}  // namespace

TEST_F(CelulasOrigem, GuardaELeAsMarcas) {
    const std::vector<CelulasLinha> gravar{
        {2, {"Milhar", "12,800.75", "12.50%"}, {A, P, P}},
        {3, {"Ods", "1234,56"}, {A, V}},
        {4, {"Csv", "1.234,56"}, {}},
    };
    ASSERT_TRUE(gravarCelulasOrigem(banco_, job_, gravar));
    // Uma linha gravada antes das marcas: um array de textos.
    ASSERT_TRUE(banco_.executarSql("INSERT INTO job_linhas_origem (job_id, linha, celulas_json) VALUES (?, 5, ?)",
                                   {job_, std::string(R"(["Antiga","1,234"])")}));
    auto lidas = lerCelulasOrigem(banco_, job_, {2, 3, 4, 5, 6});
    ASSERT_TRUE(lidas) << lidas.error().mensagem;
    ASSERT_EQ(lidas->size(), 4u);
    const struct {
        std::int64_t linha;
        std::vector<std::string> celulas;
        std::vector<SeparadorDecimal> marcas;
    } casos[] = {
        {2, {"Milhar", "12,800.75", "12.50%"}, {A, P, P}},
        {3, {"Ods", "1234,56"}, {A, V}},
        {4, {"Csv", "1.234,56"}, {}},
        {5, {"Antiga", "1,234"}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linha);
        const auto& l = lidas->at(c.linha);
        EXPECT_EQ(l.linha, c.linha);
        EXPECT_EQ(l.celulas, c.celulas);
        EXPECT_EQ(l.marcas, c.marcas);
    }
    EXPECT_EQ(lidas->at(2).marca(1), P);
    EXPECT_EQ(lidas->at(4).marca(1), A);
}
