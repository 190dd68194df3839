// Leitor de planilhas: a pasta inteira pelo host, a aba escolhida em memória.
#include <algorithm>

#include "comum/texto.hpp"
#include "nativo/arquivos.hpp"
#include "origem/grade.hpp"
#include "origem/planilha.hpp"
#include "origem/texto_delimitado.hpp"

Resultado<std::unique_ptr<GradeOrigem>> lerPlanilhaOrigem(const ConfigOrigem& config) {
    if (!config.caminho) return falha(kMsgSemArquivo);
    auto bytes = arquivoLerBytes(*config.caminho);
    if (!bytes) return std::unexpected(bytes.error());
    auto lida = lerPlanilha(*bytes, config.aba, config.intervalo);
    if (!lida) return std::unexpected(lida.error());
    const MatrizPlanilha& m = lida->matriz;

    const auto linhaCabecalho =
        static_cast<std::size_t>(std::max<std::int64_t>(0, config.linhaCabecalho.value_or(1)));
    std::vector<std::string> cabecalhos;
    bool temCabecalho = false;
    std::size_t primeira = 0;
    if (linhaCabecalho > 0) {
        primeira = linhaCabecalho;
        if (linhaCabecalho - 1 < m.linhas()) {
            temCabecalho = true;
            for (std::size_t c = 0; c < m.colunas(); ++c) {
                std::string nome(aparar(m.celula(linhaCabecalho - 1, c)));
                cabecalhos.push_back(nome.empty() ? "Coluna " + std::to_string(c + 1) : nome);
            }
        }
    }
    const auto pularApos = static_cast<std::size_t>(std::max<std::int64_t>(0, config.pularApos.value_or(0)));
    const auto pularFim = static_cast<std::size_t>(std::max<std::int64_t>(0, config.pularFim.value_or(0)));
    std::size_t inicio = std::min(m.linhas(), primeira + pularApos);
    std::size_t fim = m.linhas() - std::min(m.linhas() - inicio, pularFim);
    const bool ignorarVazias = config.ignorarVazias.value_or(true);

    LinhasGrade linhas;
    linhas.reserve(fim - inicio);
    for (std::size_t i = inicio; i < fim; ++i) {
        auto linha = m.linha(i);
        if (ignorarVazias &&
            std::all_of(linha.begin(), linha.end(), [](const std::string& c) { return c.empty(); }))
            continue;
        linhas.push_back(std::move(linha));
    }
    if (!temCabecalho) cabecalhos = nomesColunasPadrao(linhas.empty() ? 0 : linhas.front().size());
    completarLinhas(linhas, cabecalhos.size());

    InfoExtra extra;
    extra.encoding = "n/a";
    extra.tamanho = static_cast<std::int64_t>(bytes->size());
    extra.abas = std::move(lida->abas);
    return gradeEmMemoria(config, std::move(cabecalhos), std::move(linhas), std::move(extra));
}
