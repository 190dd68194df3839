// A turma escolhida e a planilha-modelo, do arquivo ao que o servidor local guarda:
// a turma de --turma vai em todo registro mesmo que uma coluna alimente o campo da
// turma, e a linha de exemplo do modelo deixada como veio não vira um formando.
#include <gtest/gtest.h>

#include <fstream>

#include "catalogo/embutido.hpp"
#include "catalogo/planilha_modelo.hpp"
#include "importacao/apoio_cli_servidor.hpp"

using namespace teste_executor;

namespace {

const Destino& formandos() { return *acharDestino(catalogoEmbutido(), "formandos"); }

// id da turma de cada formando gravado, por CPF.
std::map<std::string, Json> turmaPorCpf(const CliContraServidor& c) {
    std::map<std::string, Json> r;
    for (const auto& [id, dados] : c.gravados("formandos"))
        r[dados.value("cpf", std::string())] = dados.value("codigo_turma_id", Json());
    return r;
}

}  // namespace

TEST(TurmaEscolhida, VenceAColunaQueAlimentaOCampoDaTurma) {
    // Pelo mapeamento automático (o cabeçalho é o rótulo do campo da turma) e por uma
    // configuração que liga a coluna ao campo: nos dois a turma 2 escolhida vence o 1.
    const std::string rotuloTurma = acharCampo(formandos(), "codigo_turma_id")->rotulo;
    const Json config{{"mapeamentos",
                       {{{"campo", "cpf"}, {"origem", {{"tipo", "coluna"}, {"indice", 0}}}},
                        {{"campo", "nome_completo"}, {"origem", {{"tipo", "coluna"}, {"indice", 1}}}},
                        {{"campo", "email_pessoal"}, {"origem", {{"tipo", "coluna"}, {"indice", 2}}}},
                        {{"campo", "codigo_turma_id"}, {"origem", {{"tipo", "coluna"}, {"indice", 3}}}}}}};
    for (const bool comConfiguracao : {false, true}) {
        SCOPED_TRACE(comConfiguracao ? "configuração" : "mapeamento automático");
        CliContraServidor c;
        const auto csv = c.arquivo("f.csv", "CPF;Nome completo;Email pessoal;" + rotuloTurma +
                                                "\n529.982.247-25;Ana Souza;ana@x.com;1\n");
        std::vector<std::string> args{"importar", "formandos", csv, "--turma", "2"};
        if (comConfiguracao) args.insert(args.end(), {"--config-importacao", c.arquivo("c.json", config.dump())});
        const auto r = c.rodar(args);
        EXPECT_EQ(r.codigo, 0) << r.out << r.err;
        EXPECT_EQ(turmaPorCpf(c), (std::map<std::string, Json>{{"52998224725", 2}})) << r.out << r.err;
    }
}

TEST(TurmaEscolhida, LinhaDeExemploDoModeloNaoViraRegistro) {
    // O modelo de formandos como é baixado, preenchido com uma linha de verdade
    // abaixo da linha de exemplo (que ficou como veio).
    auto abas = abasDoModelo(formandos());
    auto& dados = abas.front().linhas;
    std::vector<ValorCelula> real = dados[1];
    const auto campos = camposDoModelo(formandos());
    for (std::size_t i = 0; i < campos.size(); ++i) {
        if (campos[i]->campo == "cpf") real[i] = std::string("529.982.247-25");
        if (campos[i]->campo == "nome_completo") real[i] = std::string("Ana Souza");
        if (campos[i]->campo == "email_pessoal") real[i] = std::string("ana@x.com");
    }
    dados.push_back(real);
    const auto bytes = gerarPlanilha(abas);
    ASSERT_TRUE(bytes);

    CliContraServidor c;
    const auto caminho = c.pasta.caminho() / "modelo-formandos.xlsx";
    std::ofstream(caminho, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                                   static_cast<std::streamsize>(bytes->size()));
    const auto r = c.rodar({"importar", "formandos", caminho.string(), "--turma", "1"});
    const std::string saida = r.out + r.err;
    EXPECT_EQ(r.codigo, 0) << saida;
    EXPECT_NE(saida.find("Linha de exemplo do modelo ignorada"), std::string::npos) << saida;
    EXPECT_NE(saida.find("\"ignorado\": 1"), std::string::npos) << saida;
    EXPECT_EQ(turmaPorCpf(c), (std::map<std::string, Json>{{"52998224725", 1}})) << saida;
}
