// Leitor de planilhas: a pasta inteira pelo host, a aba escolhida em memória.
#include "origem/grade.hpp"

Resultado<std::unique_ptr<GradeOrigem>> lerPlanilhaOrigem(const ConfigOrigem& config) {
    if (!config.caminho) return falha(kMsgSemArquivo);
    return falha("Leitura de planilhas indisponível nesta versão.");
}
