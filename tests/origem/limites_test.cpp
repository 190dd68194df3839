// Os limites que já valem contra arquivos hostis continuam valendo, com teto de
// tempo e de memória (cada caso roda num processo filho, tests/apoio/tetos.hpp):
// bomba de zip, DTD, dimensão declarada enorme, JSON aninhado 100.000 vezes e
// um CSV de 1.000.000 de colunas (recusado pelo teto de colunas). Os tetos são folgados (a máquina de CI é
// compartilhada); o que eles pegam é a volta de um caso catastrófico.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/tetos.hpp"
#include "origem/grade.hpp"
#include "origem/json_origem.hpp"
#include "origem/planilha_apoio.hpp"

namespace {

using apoio_teste::rodarComTetos;
using namespace apoio_planilha;

TEST(LimitesOrigem, PlanilhasHostis) {
    const auto bomba = fixture("bomba.xlsx");
    EXPECT_EQ(rodarComTetos([&] { return erro(bomba) == "A planilha descompactada ultrapassa o limite de tamanho suportado."; },
                            5, 1024, 25),
              "ok");
    const auto dtd = fixture("dtd.xlsx");
    EXPECT_EQ(rodarComTetos([&] { return erro(dtd).find("(DTD)") != std::string::npos; }, 5, 1024, 25), "ok");
    const auto enorme = fixture("dimensao_enorme.xlsx");
    EXPECT_EQ(rodarComTetos([&] { return ler(enorme) == Matriz{{"1"}}; }, 5, 1024, 25), "ok");
}

TEST(LimitesOrigem, JsonAninhadoDemais) {
    const std::string fundo(100'000, '[');
    EXPECT_EQ(rodarComTetos([&] {
                  auto r = analisarJson(fundo + std::string(100'000, ']'));
                  return !r && r.error().mensagem.find("aninhamento") != std::string::npos;
              },
                            5, 1024, 25),
              "ok");
}

TEST(LimitesOrigem, UmMilhaoDeColunas) {
    const PastaTemporaria pasta("rozidurevo-colunas");
    const auto caminho = pasta.caminho("colunas.csv");
    {
        std::ofstream f(caminho, std::ios::binary);
        for (int linha = 0; linha < 2; ++linha) {
            std::string s;
            for (int c = 0; c < 1'000'000; ++c) s += c ? ",x" : "x";
            f << s << '\n';
        }
    }
    EXPECT_EQ(rodarComTetos([&] {
                  ConfigOrigem c = configInicial(caminho, 0);
                  c.delimitador = ",";
                  // Mais que o teto de 16.384 colunas: recusado já no cabeçalho.
                  auto g = abrirOrigem(c);
                  return !g && g.error().mensagem == "O arquivo tem colunas demais (mais de 16.384) na linha 1";
              },
                            20, 2048, 768),
              "ok");
}

// Um CSV cuja linha de dados tem 64 MB: o pico de memória fica perto de duas
// vezes o registro (a linha lida e seus campos), não de três ou mais (a linha
// copiada do acumulador para a janela, o campo entre aspas copiado da célula
// montada). Sem aspas, entre aspas e em windows-1252 (a linha decodificada).
TEST(LimitesOrigem, LinhaEnormeNaoMultiplicaAMemoria) {
    constexpr std::size_t kTamanho = 64u << 20;
    struct Caso {
        const char* nome;
        std::string antes, depois;
        char letra;
    } casos[] = {
        {"sem aspas", "nome,obs\nAna,", "\n", 'y'},
        {"entre aspas", "nome,obs\nAna,\"", "\"\n", 'y'},
        {"windows-1252", "nome,obs\nJos\xe9,", "\xe9\n", 'y'},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const PastaTemporaria pasta("rozidurevo-linha");
        const auto caminho = pasta.caminho("linha.csv");
        {
            std::ofstream f(caminho, std::ios::binary);
            f << caso.antes << std::string(kTamanho, caso.letra) << caso.depois;
        }
        EXPECT_EQ(rodarComTetos([&] {
                      ConfigOrigem c = configInicial(caminho, 0);
                      c.delimitador = ",";
                      auto g = abrirOrigem(c);
                      if (!g) return false;
                      auto linhas = (*g)->lerBloco(0, 10);
                      return linhas && linhas->size() == 1 && linhas->front().size() == 2 &&
                             linhas->front()[1].size() >= kTamanho;
                  },
                                30, 2048, 64 * 2 + 32),
                  "ok");
        }
}

}  // namespace
