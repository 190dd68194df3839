// Acerto do mapeamento automático sobre cabeçalhos de planilhas reais de
// formandos e de turmas, com o catálogo embutido. Cada arquivo de dados traz
// na 1ª linha os cabeçalhos, na 2ª o campo certo de cada coluna ("a|b" quando
// dois servem, "-" quando nenhum serve) e depois as linhas de amostra.
// Errar o campo é pior do que deixar a coluna para o usuário: uma proposta
// errada precisa ser notada e desfeita; uma coluna sem campo, só escolhida.
// Por isso o teste falha em cada coluna ligada ao campo errado e só conta as
// que ficaram sem campo.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "catalogo/embutido.hpp"
#include "mapeamento/sugestao.hpp"

namespace {

std::vector<std::string> celulas(const std::string& linha) {
    std::vector<std::string> c;
    std::size_t i = 0;
    while (true) {
        const auto fim = linha.find(';', i);
        c.push_back(linha.substr(i, fim == std::string::npos ? std::string::npos : fim - i));
        if (fim == std::string::npos) break;
        i = fim + 1;
    }
    return c;
}

// O campo está entre os que servem ("a|b"; "-" é nenhum).
bool serve(const std::string& esperado, const std::string& campo) {
    return ("|" + esperado + "|").find("|" + campo + "|") != std::string::npos;
}

}  // namespace

TEST(AcertoDoMapeamento, CabecalhosReaisNaoVaoParaCampoErrado) {
    for (const char* destino : {"formandos", "turmas"}) {
        SCOPED_TRACE(destino);
        std::ifstream arquivo(std::string(DIR_DADOS_TESTE) + "/cabecalhos_" + destino + ".csv");
        ASSERT_TRUE(arquivo) << "fixture ausente";
        std::string linha;
        std::getline(arquivo, linha);
        const auto cabecalhos = celulas(linha);
        std::getline(arquivo, linha);
        const auto esperados = celulas(linha);
        ASSERT_EQ(esperados.size(), cabecalhos.size());
        std::vector<std::vector<std::string>> amostra;
        while (std::getline(arquivo, linha))
            if (!linha.empty()) amostra.push_back(celulas(linha));
        const Destino* d = acharDestino(catalogoEmbutido(), destino);
        ASSERT_NE(d, nullptr);

        OpcoesSugestao opcoes;
        opcoes.amostra = &amostra;
        std::vector<std::string> proposto(cabecalhos.size(), "-");
        for (const auto& s : sugerirMapeamento(cabecalhos, *d, opcoes)) proposto[s.indiceColuna] = s.campo;

        int certos = 0, errados = 0, semCampo = 0;
        for (std::size_t c = 0; c < cabecalhos.size(); ++c) {
            SCOPED_TRACE(cabecalhos[c]);
            const bool nenhumServe = esperados[c] == "-";
            if (proposto[c] == "-" && !nenhumServe && !serve(esperados[c], "-")) {
                ++semCampo;
                continue;
            }
            const bool certo = serve(esperados[c], proposto[c]);
            certos += certo;
            errados += !certo;
            EXPECT_TRUE(certo) << "proposto " << proposto[c] << ", esperado " << esperados[c];
        }
        std::cout << destino << ": " << cabecalhos.size() << " colunas, " << certos << " certas, " << errados
                  << " erradas, " << semCampo << " sem campo\n";
    }
}
