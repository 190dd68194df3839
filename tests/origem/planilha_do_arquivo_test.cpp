// A pasta lida do caminho (um ZIP aos pedaços, direto do disco) dá o mesmo que
// a pasta lida dos bytes do arquivo inteiro: abas, células, tamanho e cada
// mensagem de erro, em todos os formatos e nos arquivos ruins.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "apoio/pasta_temporaria.hpp"
#include "nativo/arquivos.hpp"
#include "origem/planilha.hpp"
#include "origem/planilha_apoio.hpp"

using namespace apoio_planilha;

namespace {

// O que uma leitura dá, como texto comparável: o erro, ou abas, tamanho e matriz.
std::string resumo(const Resultado<PlanilhaLida>& r) {
    if (!r) return "erro: " + r.error().mensagem;
    std::string s = "abas:";
    for (const auto& a : r->abas) s += " [" + a + "]";
    const auto& m = r->matriz;
    s += "\ntamanho: " + std::to_string(r->tamanhoArquivo) + "\n" + std::to_string(m.linhas()) + " × " +
         std::to_string(m.colunas()) + ", " + std::to_string(m.celulasPresentes()) + " células\n";
    // As primeiras linhas e colunas (uma aba esparsa enorme não vira texto inteira).
    for (std::size_t l = 0; l < std::min<std::size_t>(m.linhas(), 200); ++l) {
        for (std::size_t c = 0; c < std::min<std::size_t>(m.colunas(), 50); ++c)
            s += std::string(m.celula(l, c)) + "\t";
        s += "\n";
    }
    return s;
}

std::string pelosBytes(const std::string& caminho, const std::optional<std::string>& aba = {},
                       const std::optional<std::string>& intervalo = {}) {
    auto bytes = arquivoLerBytes(caminho);
    if (!bytes) return "erro: " + bytes.error().mensagem;
    return resumo(lerPlanilha(*bytes, aba, intervalo));
}

}  // namespace

TEST(LerPlanilhaDoArquivo, MesmoQueOsBytesEmTodasAsFixtures) {
    const std::filesystem::path pasta = std::string(DIR_DADOS_TESTE) + "/planilhas";
    int lidas = 0;
    for (const auto& entrada : std::filesystem::directory_iterator(pasta)) {
        const auto ext = entrada.path().extension().string();
        if (ext != ".xlsx" && ext != ".xlsb" && ext != ".ods" && ext != ".xls") continue;
        const std::string caminho = entrada.path().string();
        SCOPED_TRACE(entrada.path().filename().string());
        EXPECT_EQ(resumo(lerPlanilhaDoArquivo(caminho)), pelosBytes(caminho));
        // Outra aba e um intervalo também passam pelo mesmo caminho.
        EXPECT_EQ(resumo(lerPlanilhaDoArquivo(caminho, std::string("Deslocada"), std::string("A1:C5"))),
                  pelosBytes(caminho, std::string("Deslocada"), std::string("A1:C5")));
        ++lidas;
    }
    EXPECT_GE(lidas, 20);
}

TEST(LerPlanilhaDoArquivo, ArquivosRuinsComAsMesmasMensagens) {
    PastaTemporaria pasta("rozidurevo-planilha-arquivo");
    auto escrever = [&](const std::string& nome, const std::string& conteudo) {
        const auto caminho = pasta.caminho() / nome;
        std::ofstream(caminho, std::ios::binary) << conteudo;
        return caminho.string();
    };
    // Um ZIP cortado ao meio: começa como ZIP, então vai pelo disco.
    auto inteiro = fixture("variada.xlsx");
    const std::string cortado(reinterpret_cast<const char*>(inteiro.data()), inteiro.size() / 2);
    struct Caso {
        const char* nome;
        std::string caminho;
    };
    const Caso casos[] = {
        {"ausente", (pasta.caminho() / "nao_existe.xlsx").string()},
        {"vazio", escrever("vazio.xlsx", "")},
        {"texto", escrever("texto.xlsx", "cpf;nome\n1;Ana\n")},
        {"só a assinatura do ZIP", escrever("assinatura.xlsx", "PK\x03\x04")},
        {"ZIP cortado", escrever("cortado.xlsx", cortado)},
        {"pasta", pasta.caminho().string()},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const auto pelo = resumo(lerPlanilhaDoArquivo(caso.caminho));
        EXPECT_EQ(pelo, pelosBytes(caso.caminho));
        EXPECT_EQ(pelo.rfind("erro: ", 0), 0u) << pelo;
    }
}
