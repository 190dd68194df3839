// Números digitados em planilhas e em JSON, do arquivo ao registro que o servidor
// local de verdade grava: o rozidurevo-cli importa cada formato com o mapeamento
// automático (a cadeia padrão de moeda é "remover_moeda" + "numero_br") e o teste
// lê o banco do servidor. Uma célula de número de planilha é mostrada pelo seu
// formato nas convenções americanas ("12,800.75"), um número JSON sai com ponto
// ("8098.53"); nenhum dos dois pode ser lido como se um brasileiro o tivesse digitado.
// As pastas foram geradas uma vez por dados/numeros/gerar.py (LibreOffice e
// registros escritos à mão) e estão no repositório.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "importacao/apoio_cli_servidor.hpp"
#include "mapeamento/sugestao.hpp"
#include "origem/grade.hpp"

using namespace teste_executor;

namespace {

const std::filesystem::path kDados = std::filesystem::path(DIR_DADOS_TESTE) / "numeros";

// nome -> {faturamento_12_meses, aliquota_iss, faixa_simples} como o servidor gravou.
using Gravados = std::map<std::string, Json>;

struct Importacao {
    int codigo = -1;
    std::string saida;
    Gravados gravados;
};

Importacao importar(const std::filesystem::path& arquivo) {
    CliContraServidor c;
    const auto r = c.rodar({"importar", "regras_fiscais", arquivo.string()});
    Importacao i{r.codigo, r.out + r.err, {}};
    for (auto& [id, dados] : c.gravados("regras_fiscais")) {
        Json v = Json::object();
        for (const char* campo : {"faturamento_12_meses", "aliquota_iss", "faixa_simples"})
            if (dados.contains(campo)) v[campo] = dados[campo];
        i.gravados[dados.value("nome", std::string())] = std::move(v);
    }
    return i;
}

Json valores(double faturamento, double aliquota, double faixa) {
    return Json{{"faturamento_12_meses", faturamento}, {"aliquota_iss", aliquota}, {"faixa_simples", faixa}};
}

}  // namespace

TEST(NumerosDoArquivo, ChegamAoServidorComoOArquivoMostra) {
    // Cada linha de regras.*: o faturamento sob "#,##0.00", General, "0.00", o formato
    // embutido 4 e uma moeda; a alíquota sob "0.00%"; a faixa sob "#,##0".
    const Gravados planilha{
        {"Milhar", valores(12800.75, 0.125, 1234)},     {"Geral", valores(2500.5, 0.05, 7)},
        {"DuasCasas", valores(72.5, 0.0325, 12)},        {"Embutido4", valores(1234567.89, 1, 2)},
        {"Moeda", valores(1234.5, 0.2, 3)},
    };
    // JSON: números (com ponto, até "1.234", que é um vírgula dois três quatro) e textos
    // digitados por brasileiros ("1.234,56", "12,5%"), que continuam adivinhados.
    const Gravados json{
        {"Json1", valores(8098.53, 0.125, 1234)},
        {"Json2", valores(1.234, 0.125, 7)},
        {"Texto", valores(1234.56, 0.05, 1234)},
    };
    // Um CSV de escritório brasileiro e o mesmo CSV aberto no LibreOffice em português
    // do Brasil e salvo como pasta (XLSX e XLS guardam o número; o ODS, "1234,56").
    const Gravados csv{{"Csv1", valores(1234.56, 0.125, 1234)}, {"Csv2", valores(72.5, 0.05, 7)}};
    auto so = [](double faturamento) { return Json{{"faturamento_12_meses", faturamento}}; };
    const Gravados libreoffice{{"Um", so(1234.56)}, {"Dois", so(12800.75)}, {"Tres", so(72.5)}, {"Quatro", so(1500)}};

    const struct {
        const char* arquivo;
        const Gravados* esperados;
    } casos[] = {
        {"regras.xlsx", &planilha},          {"regras.xlsm", &planilha},          {"regras.xlsb", &planilha},
        {"regras.xls", &planilha},           {"regras.ods", &planilha},           {"regras.json", &json},
        {"regras.jsonl", &json},             {"regras.csv", &csv},                {"br_libreoffice.xlsx", &libreoffice},
        {"br_libreoffice.ods", &libreoffice}, {"br_libreoffice.xls", &libreoffice},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo);
        const Importacao i = importar(kDados / c.arquivo);
        EXPECT_EQ(i.codigo, 0) << i.saida;
        EXPECT_EQ(i.gravados, *c.esperados) << i.saida;
    }
}

// O tipo de conteúdo do mapeamento automático lê as mesmas marcas: o faturamento
// sob "#,##0.00" é dinheiro e a faixa sob "#,##0" é inteiro, em qualquer formato de
// pasta (antes "12,800.75" não parecia moeda nem "1,234" um inteiro).
TEST(NumerosDoArquivo, ConteudoDaColunaLeAsMarcas) {
    for (const char* arquivo : {"regras.xlsx", "regras.xlsb", "regras.xls", "regras.ods"}) {
        SCOPED_TRACE(arquivo);
        ConfigOrigem config;
        config.caminho = (kDados / arquivo).string();
        config.formato = "planilha";
        auto grade = abrirOrigem(config);
        ASSERT_TRUE(grade) << grade.error().mensagem;
        auto amostra = (*grade)->lerBlocoMarcado(0, 200);
        ASSERT_TRUE(amostra);
        EXPECT_EQ(detectarTipoConteudoColuna(amostra->linhas, 4, &amostra->separadores), TipoConteudo::inteiro);
        // Só as linhas cujo faturamento mostra duas casas (a de General mostra uma).
        LinhasGrade linhas;
        MarcasAmostra marcas;
        for (std::size_t i = 0; i < amostra->linhas.size(); ++i)
            if (amostra->linhas[i][0] != "Geral") {
                linhas.push_back(amostra->linhas[i]);
                marcas.push_back(amostra->separadores[i]);
            }
        EXPECT_EQ(detectarTipoConteudoColuna(linhas, 2, &marcas), TipoConteudo::moeda);
        // Sem as marcas, a adivinhação feita para texto digitado não reconhece nenhum dos dois.
        EXPECT_EQ(detectarTipoConteudoColuna(linhas, 2), TipoConteudo::texto);
    }
}

// Uma fórmula sobre uma célula de número de pasta vê o número que a célula mostra,
// não o texto do formato ("12,800.75", "1,234", "12.50%"), e o número que ela dá
// chega ao servidor como número: nem a cadeia "numero_br" nem a forma normal o
// leem de novo como se um brasileiro o tivesse digitado.
TEST(NumerosDoArquivo, FormulaVeONumeroDaCelula) {
    auto formula = [](const char* campo, const char* expressao, Json cadeia = Json::array()) {
        return Json{{"campo", campo}, {"origem", {{"tipo", "expressao"}, {"expressao", expressao}}},
                    {"transformacoes", std::move(cadeia)}, {"ativo", true}};
    };
    auto coluna = [](const char* campo, int indice) {
        return Json{{"campo", campo}, {"origem", {{"tipo", "coluna"}, {"indice", indice}}},
                    {"transformacoes", Json::array()}, {"ativo", true}};
    };
    const Json config{
        {"mapeamentos",
         {coluna("nome", 0), coluna("regime_tributario", 1),
          formula("faturamento_12_meses", "{Faturamento 12 meses} * 2",
                  Json::array({{{"tipo", "remover_moeda"}}, {{"tipo", "numero_br"}}})),
          formula("aliquota_iss", "{Aliquota iss}"), formula("faixa_simples", "{5} + 1")}}};
    const Gravados esperados{
        {"Milhar", valores(25601.5, 0.125, 1235)},    {"Geral", valores(5001, 0.05, 8)},
        {"DuasCasas", valores(145, 0.0325, 13)},       {"Embutido4", valores(2469135.78, 1, 3)},
        {"Moeda", valores(2469, 0.2, 4)},
    };
    for (const char* arquivo : {"regras.xlsx", "regras.xls", "regras.ods"}) {
        SCOPED_TRACE(arquivo);
        CliContraServidor c;
        const auto r = c.rodar({"importar", "regras_fiscais", (kDados / arquivo).string(), "--config-importacao",
                                c.arquivo("config.json", config.dump())});
        EXPECT_EQ(r.codigo, 0) << r.out + r.err;
        Gravados gravados;
        for (auto& [id, dados] : c.gravados("regras_fiscais")) {
            Json v = Json::object();
            for (const char* campo : {"faturamento_12_meses", "aliquota_iss", "faixa_simples"})
                if (dados.contains(campo)) v[campo] = dados[campo];
            gravados[dados.value("nome", std::string())] = std::move(v);
        }
        EXPECT_EQ(gravados, esperados) << r.out + r.err;
    }
}
