/*
 * Works out which physical lines of a text file hold data, and walks them in batches. faixaDados
 * turns the configuration into a half-open range, infoEmFluxo derives the row estimate from it,
 * and CursorLinhas delivers its lines one at a time. The cursor takes returned lines first, then
 * its current window, and asks the host for another window only when both are used up.
 */
#include "origem/leitor_texto.hpp"

#include <algorithm>

OpcoesLeitura opcoesLeituraDe(const ConfigOrigem& config) {
    OpcoesLeitura o;
    if (config.encoding && !config.encoding->empty()) o.encoding = config.encoding;
    return o;
}

FaixaDados faixaDados(const ConfigOrigem& config, std::int64_t linhaCabecalhoPadrao,
                      std::uint64_t linhasArquivo) {
    auto naoNegativo = [](std::optional<std::int64_t> v, std::int64_t padrao) {
        return static_cast<std::uint64_t>(std::max<std::int64_t>(0, v.value_or(padrao)));
    };
    FaixaDados f;
    f.primeira = naoNegativo(config.linhaCabecalho, linhaCabecalhoPadrao) + naoNegativo(config.pularApos, 0);
    const std::uint64_t pularFim = naoNegativo(config.pularFim, 0);
    f.fim = linhasArquivo > pularFim ? linhasArquivo - pularFim : 0;
    return f;
}

InfoOrigem infoEmFluxo(const ConfigOrigem& config, const InfoArquivo& fatos, const FaixaDados& faixa,
                       std::string_view formatoPadrao) {
    InfoOrigem info;
    info.nome = fatos.nome;
    info.tamanho = static_cast<std::int64_t>(fatos.tamanho);
    info.encoding = fatos.encoding;
    info.formato = config.formato.value_or(std::string(formatoPadrao));
    info.totalLinhas = faixa.fim > faixa.primeira ? static_cast<std::int64_t>(faixa.fim - faixa.primeira) : 0;
    // Blank or filtered lines are still in the total, so readers that drop them deliver fewer
    // rows.
    info.estimado = true;
    return info;
}

// Raising fim_ to at least primeira turns an inverted range into an empty one and keeps fim_ -
// buscada_ from wrapping.
CursorLinhas::CursorLinhas(std::string caminho, OpcoesLeitura opcoes, std::uint64_t primeira,
                           std::uint64_t fim)
    : caminho_(std::move(caminho)),
      opcoes_(std::move(opcoes)),
      primeira_(primeira),
      fim_(std::max(primeira, fim)),
      buscada_(primeira) {}

void CursorLinhas::reiniciar() {
    buscada_ = primeira_;
    janela_ = LinhasTexto();
    indice_ = 0;
    // Lines still waiting here would otherwise come out ahead of the first line.
    devolvidas_.clear();
    entregue_ = 0;
}

Resultado<std::optional<std::string_view>> CursorLinhas::proxima(std::size_t lote) {
    if (!devolvidas_.empty()) {
        // Moved into atual_ because the returned view must outlive the pop_back.
        atual_ = std::move(devolvidas_.back());
        devolvidas_.pop_back();
        ++entregue_;  // as devolvidas seguem a última entregue, na ordem do arquivo
        return std::optional<std::string_view>(atual_);
    }
    if (indice_ >= janela_.size()) {
        if (buscada_ >= fim_) return std::optional<std::string_view>();
        // At least one line is requested even when lote is 0, and never beyond fim_.
        std::uint64_t quantidade = std::min<std::uint64_t>(std::max<std::size_t>(lote, 1), fim_ - buscada_);
        auto janela = arquivoLerLinhas(caminho_, buscada_, quantidade, opcoes_, std::move(janela_));
        if (!janela) return std::unexpected(janela.error());
        janela_ = std::move(janela->linhas);
        indice_ = 0;
        inicioJanela_ = buscada_;
        buscada_ += quantidade;
        // Later calls then end at the range check without asking the host again.
        if (janela_.size() < quantidade) buscada_ = fim_;  // o arquivo acabou antes
        if (janela_.empty()) return std::optional<std::string_view>();
    }
    entregue_ = inicioJanela_ + indice_ + 1;
    return std::optional<std::string_view>(janela_[indice_++]);
}
