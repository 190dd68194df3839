/*
 * Writes output files for the command line by passing the path and bytes to shared file routines
 * and turning a failed result into FalhaOperacao. Reports go through salvarRelatorioCli into
 * salvarArquivoCli, while conferirDestinoCli runs only the destination check.
 */
#include "cli/relatorio_cli.hpp"

#include "nativo/arquivos.hpp"

void adicionarOpcaoSobrescrever(CLI::App& comando, bool& sobrescrever) {
    comando.add_flag("--sobrescrever", sobrescrever, "Substitui o arquivo se ele já existir");
}

std::string mensagemUseSobrescrever(const std::string& caminho) {
    return "O arquivo " + caminho + " já existe. Use --sobrescrever para substituí-lo.";
}

namespace {
void falharAoSalvar(const std::string& caminho, const Erro& erro) {
    // The error is recognised by its exact text, so this test depends on mensagemArquivoExiste
    // giving the same wording for the same path.
    if (erro.mensagem == mensagemArquivoExiste(caminho)) throw FalhaOperacao(mensagemUseSobrescrever(caminho));
    throw FalhaOperacao(erro.mensagem);
}
}  // namespace

void conferirDestinoCli(const std::string& caminho, bool sobrescrever) {
    if (auto r = conferirDestinoSalvar(caminho, OpcoesSalvar{.substituir = sobrescrever}); !r)
        falharAoSalvar(caminho, r.error());
}

void salvarArquivoCli(const std::string& caminho, std::span<const unsigned char> bytes, bool sobrescrever) {
    if (auto r = arquivoSalvarBytes(caminho, bytes, OpcoesSalvar{.substituir = sobrescrever}); !r)
        falharAoSalvar(caminho, r.error());
}

void salvarRelatorioCli(const std::string& caminho, const Resultado<std::vector<unsigned char>>& bytes,
                        std::ostream& aviso, bool sobrescrever) {
    // Tested first, so a failed generation neither touches the destination nor prints the notice.
    if (!bytes) throw FalhaOperacao(bytes.error().mensagem);
    salvarArquivoCli(caminho, *bytes, sobrescrever);
    aviso << "Relatório salvo em " << caminho << '\n';
}
