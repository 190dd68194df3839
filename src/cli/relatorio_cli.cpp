/*
 * Writes an already generated report to disk, raising FalhaOperacao if either generation or
 * writing failed, and confirms the path only after success.
 */
#include "cli/relatorio_cli.hpp"

#include "nativo/arquivos.hpp"

void salvarRelatorioCli(const std::string& caminho, const Resultado<std::vector<unsigned char>>& bytes,
                        std::ostream& aviso) {
    if (!bytes) throw FalhaOperacao(bytes.error().mensagem);
    if (auto r = arquivoSalvarBytes(caminho, *bytes); !r) throw FalhaOperacao(r.error().mensagem);
    aviso << "Relatório salvo em " << caminho << '\n';
}
