// importar --template pelo rozidurevo-cli de verdade, contra o servidor local:
// o template salvo de um arquivo, aplicado ao arquivo do mês seguinte com as
// colunas reordenadas, uma renomeada e outras novas, avisa o que mudou antes
// de simular e enviar: é por isso que o e-mail, obrigatório, fica vazio.
#include <gtest/gtest.h>

#include <fstream>

#include "apoio/servidor_local.hpp"
#include "importacao/apoio_executor.hpp"

using namespace teste_executor;

TEST(CliTemplate, ImportarComTemplateAvisaQueOArquivoMudou) {
    teste::ServidorLocal servidor;
    Pasta pasta;
    const auto dados = pasta.caminho() / "dados";
    auto cli = [&](std::vector<std::string> args) {
        args.insert(args.begin(), ROZIDUREVO_CLI);
        return teste::rodar(args, std::string(teste::senhaDemo) + "\n",
                            {"ROZIDUREVO_API_URL=" + servidor.url(), "ROZIDUREVO_DADOS=" + dados.string(),
                             "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR="});
    };
    auto arquivo = [&](const std::string& nome, const std::string& conteudo) {
        const auto caminho = (pasta.caminho() / nome).string();
        std::ofstream(caminho, std::ios::binary) << conteudo;
        return caminho;
    };
    const auto janeiro = arquivo("janeiro.csv", "CPF;Nome completo;E-mail\n" + cpfValido(1) + ";Ana Souza;ana@x.com\n");
    const auto fevereiro = arquivo("fevereiro.csv", "Nome completo;Celular;CPF;Email;Cidade\nBia Lima;(81) 3333-4444;" +
                                                        cpfValido(2) + ";bia@x.com;Recife\n");
    auto [codigoT, saidaT] = cli({"mapear", "formandos", janeiro, "--salvar-template", "Mensal"});
    ASSERT_EQ(codigoT, 0) << saidaT;

    auto [codigo, saida] = cli({"importar", "formandos", fevereiro, "--template", "Mensal", "--turma", "1", "--email",
                                teste::emailDemo});
    EXPECT_EQ(codigo, 3) << saida;  // a linha fica com erro: a coluna do e-mail mudou de nome
    EXPECT_NE(saida.find("Aviso: O arquivo mudou desde o template: 2 colunas novas (Celular, Cidade), 1 parecida "
                         "(E-mail → Email)\n"),
              std::string::npos)
        << saida;
    // O aviso vem antes da simulação e do envio.
    EXPECT_LT(saida.find("O arquivo mudou"), saida.find("Simulação:"));
    EXPECT_NE(saida.find("Email pessoal é obrigatório e está vazio"), std::string::npos) << saida;
}
