#include "cli/relatorio_cli.hpp"

#include "nativo/arquivos.hpp"

void adicionarOpcaoSobrescrever(CLI::App& comando, bool& sobrescrever) {
    comando.add_flag("--sobrescrever", sobrescrever, "Substitui o arquivo se ele já existir");
}

void salvarArquivoCli(const std::string& caminho, std::span<const unsigned char> bytes, bool sobrescrever) {
    auto r = arquivoSalvarBytes(caminho, bytes, OpcoesSalvar{.substituir = sobrescrever});
    if (r) return;
    if (r.error().mensagem == mensagemArquivoExiste(caminho))
        throw FalhaOperacao("O arquivo " + caminho + " já existe. Use --sobrescrever para substituí-lo.");
    throw FalhaOperacao(r.error().mensagem);
}

void salvarRelatorioCli(const std::string& caminho, const Resultado<std::vector<unsigned char>>& bytes,
                        std::ostream& aviso, bool sobrescrever) {
    if (!bytes) throw FalhaOperacao(bytes.error().mensagem);
    salvarArquivoCli(caminho, *bytes, sobrescrever);
    aviso << "Relatório salvo em " << caminho << '\n';
}
