// A dica de leitura sobre arquivos que a detecção lê errado (vírgula decimal
// tomada por separador com título, linhas curtas ou aspas com quebra de
// linha; título com mais células que o cabeçalho) e sobre arquivos que ela lê
// certo, que não ganham dica. Aceitar a dica dá uma leitura sem dica.
#include <gtest/gtest.h>

#include <filesystem>

#include "origem/config_resolvida.hpp"
#include "origem/dica_leitura.hpp"
#include "origem/grade.hpp"

namespace {

const std::string kDados = std::string(DIR_DADOS_TESTE) + "/dica/";

// A leitura que a detecção escolhe para o arquivo.
ConfigOrigem lidaComDeteccao(const std::string& caminho) {
    auto r = resolverConfigOrigem(caminho, static_cast<std::int64_t>(std::filesystem::file_size(caminho)),
                                  ConfigOrigem{});
    EXPECT_TRUE(r) << (r ? "" : r.error().mensagem);
    return r ? r->config : ConfigOrigem{};
}

}  // namespace

TEST(DicaLeitura, ArquivosLidosErradoGanhamADicaECertosNao) {
    struct Caso {
        const char* arquivo;
        std::string delimitadorDetectado;  // a detecção fica como está
        std::string mensagem;              // vazia: sem dica
        std::optional<std::string> delimitador;
        std::optional<std::int64_t> linhaCabecalho;
        std::vector<std::string> cabecalhosDepois;
    };
    const std::vector<Caso> casos{
        {"titulo-e-linhas-curtas.csv", ",", "O separador parece ser ; e o cabeçalho parece estar na linha 3", ";", 3,
         {"Aluno", "Mensalidade", "Total", "Turma", "Situação", "Observação"}},
        {"aspas-com-quebra.csv", ",", "O separador parece ser ; e o cabeçalho parece estar na linha 1", ";", 1,
         {"Aluno", "Mensalidade", "Juros", "Total", "Observação"}},
        {"extrato-com-titulo.csv", ",", "O separador parece ser ; e o cabeçalho parece estar na linha 3", ";", 3,
         {"Aluno", "CPF", "Valor", "Data"}},
        {"cabecalho-na-linha-3.csv", ";", "O cabeçalho parece estar na linha 3", std::nullopt, 3,
         {"Aluno", "Curso", "Turma", "Situação"}},
        {"certo-ponto-e-virgula.csv", ";", "", std::nullopt, std::nullopt, {}},
        {"certo-virgula.csv", ",", "", std::nullopt, std::nullopt, {}},
        {"certo-linhas-curtas.csv", ";", "", std::nullopt, std::nullopt, {}},
        {"certo-aspas-com-quebra.csv", ";", "", std::nullopt, std::nullopt, {}},
        {"certo-titulo-e-decimais.csv", ";", "", std::nullopt, std::nullopt, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo);
        const ConfigOrigem lida = lidaComDeteccao(kDados + c.arquivo);
        EXPECT_EQ(lida.delimitador, c.delimitadorDetectado);
        auto dica = dicaLeitura(lida);
        ASSERT_TRUE(dica) << dica.error().mensagem;
        if (c.mensagem.empty()) {
            EXPECT_FALSE(*dica) << (*dica)->mensagem;
            continue;
        }
        ASSERT_TRUE(*dica);
        EXPECT_EQ((*dica)->mensagem, c.mensagem);
        EXPECT_EQ((*dica)->tipo, c.delimitador ? TipoDicaLeitura::separador : TipoDicaLeitura::cabecalho);
        EXPECT_EQ((*dica)->ajuste.delimitador, c.delimitador);
        EXPECT_EQ((*dica)->ajuste.linhaCabecalho, c.linhaCabecalho);

        // Um clique: o ajuste por cima da leitura dá as colunas certas e nenhuma dica nova.
        ConfigOrigem aceita = lida;
        mesclarConfig(aceita, (*dica)->ajuste);
        auto grade = abrirOrigem(aceita);
        ASSERT_TRUE(grade) << grade.error().mensagem;
        EXPECT_EQ((*grade)->cabecalhos(), c.cabecalhosDepois);
        auto depois = dicaLeitura(aceita);
        ASSERT_TRUE(depois);
        EXPECT_FALSE(*depois) << (*depois)->mensagem;
    }
}

TEST(DicaLeitura, SemDicaForaDoTextoDelimitadoOuSemCabecalho) {
    const std::vector<std::string> amostra{"Relatório;Janeiro", "Aluno;Curso;Turma", "Ana;Direito;A", "Bia;Direito;B",
                                           "Caio;Direito;C"};
    EXPECT_TRUE(dicaLeituraDeAmostra(amostra, ";", 1));   // o título foi tomado por cabeçalho
    EXPECT_FALSE(dicaLeituraDeAmostra(amostra, ";", 0));  // sem cabeçalho, nada a propor
    EXPECT_FALSE(dicaLeituraDeAmostra(amostra, ";", 2));
    ConfigOrigem planilha;
    planilha.formato = "planilha";
    planilha.caminho = kDados + "certo-virgula.csv";
    planilha.delimitador = ",";
    auto r = dicaLeitura(planilha);
    ASSERT_TRUE(r);
    EXPECT_FALSE(*r);
}
