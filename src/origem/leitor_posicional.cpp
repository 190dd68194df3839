// Leitor em fluxo de arquivos de largura fixa (txt_posicional).
#include <algorithm>

#include "comum/texto.hpp"
#include "nativo/arquivos.hpp"
#include "origem/grade.hpp"
#include "origem/leitor_texto.hpp"
#include "origem/texto_posicional.hpp"

namespace {

// Serves fixed-width text as blocks of rows, cutting each physical line by the layout only when a
// block asks for it. The factory checks the configuration, works out the range of data lines and
// gives the grid its own cursor. Cursor and proximaLinha_ advance together, so consecutive blocks
// continue where the last one stopped, and asking for an earlier row starts again from the first
// data line.
class GradePosicional final : public GradeOrigem {
public:
    GradePosicional(InfoOrigem info, std::vector<ColunaPosicional> layout,
                    std::optional<FiltroRegistro> filtro, CursorLinhas cursor, bool ignorarVazias)
        : layout_(std::move(layout)),
          filtro_(std::move(filtro)),
          cursor_(std::move(cursor)),
          ignorarVazias_(ignorarVazias) {
        info_ = std::move(info);
        // Reads the member, since the layout parameter has already been moved from.
        for (const auto& c : layout_) cabecalhos_.push_back(c.nome);
    }

    Resultado<LinhasGrade> lerBloco(std::size_t inicio, std::size_t quantidade) override {
        LinhasGrade linhas;
        if (quantidade == 0) return linhas;
        if (inicio < proximaLinha_) {
            cursor_.reiniciar();
            proximaLinha_ = 0;
        }
        // A filter rejects some lines, so more are requested at once: 100 rows ask for 220 lines.
        // This sets only the fetch size; the loop decides when the block is full.
        const std::size_t lote = filtro_ ? 2 * quantidade + 20 : quantidade;
        while (proximaLinha_ < inicio + quantidade) {
            auto linha = cursor_.proxima(lote);
            if (!linha) return std::unexpected(linha.error());
            if (!*linha) break;
            // Filtered and blank lines leave before the count, so inicio indexes accepted rows,
            // not file lines.
            if (!registroPassaFiltro(**linha, filtro_)) continue;
            if (ignorarVazias_ && ehVazioOuBranco(**linha)) continue;
            // Rows before inicio are counted but not cut. With inicio 2 and quantidade 1, rows 0
            // and 1 pass by, row 2 is stored and the counter stops at 3.
            if (proximaLinha_++ < inicio) continue;
            linhas.push_back(cortarCamposPosicionais(**linha, layout_));
        }
        return linhas;
    }

private:
    std::vector<ColunaPosicional> layout_;
    std::optional<FiltroRegistro> filtro_;
    CursorLinhas cursor_;
    bool ignorarVazias_;
    std::size_t proximaLinha_ = 0;
};

}  // namespace

Resultado<std::unique_ptr<GradeOrigem>> lerPosicional(const ConfigOrigem& config) {
    if (!config.caminho) return falha(kMsgSemArquivo);
    if (!config.colunasPosicionais || config.colunasPosicionais->empty()) return falha(kMsgSemLayout);
    if (auto problema = problemaLayoutPosicional(*config.colunasPosicionais, config.filtroRegistro))
        return falha(*problema);
    const auto encoding = opcoesLeituraDe(config);
    auto fatos = arquivoInfo(*config.caminho, encoding);
    if (!fatos) return std::unexpected(fatos.error());
    // The default of 0 makes data start at the first line when no header line is configured, as
    // column names come from the layout.
    const FaixaDados faixa = faixaDados(config, 0, fatos->linhas.value_or(0));
    InfoOrigem info = infoEmFluxo(config, *fatos, faixa, "txt_posicional");
    return std::unique_ptr<GradeOrigem>(std::make_unique<GradePosicional>(
        std::move(info), *config.colunasPosicionais, config.filtroRegistro,
        CursorLinhas(*config.caminho, encoding, faixa.primeira, faixa.fim), config.ignorarVazias.value_or(true)));
}
