/*
 * Serves a grid from rows already held in memory, and chooses the reader that opens a source by
 * its format. gradeEmMemoria combines rows, headers and metadata into a GradeOrigem whose rows and
 * decimal marks sit in two vectors sharing the same row index. Block reads copy slices out of them
 * until fechar empties both.
 */
#include "origem/grade.hpp"

#include <algorithm>

#include "origem/formato.hpp"

namespace {

class GradeMemoria final : public GradeOrigem {
public:
    GradeMemoria(InfoOrigem info, std::vector<std::string> cabecalhos, LinhasGrade linhas,
                 std::vector<std::vector<SeparadorDecimal>> separadores)
        : linhas_(std::move(linhas)), separadores_(std::move(separadores)) {
        // These two members belong to the base class, so they are assigned in the body instead of
        // the initializer list.
        info_ = std::move(info);
        cabecalhos_ = std::move(cabecalhos);
    }

    Resultado<LinhasGrade> lerBloco(std::size_t inicio, std::size_t quantidade) override {
        if (inicio >= linhas_.size()) return LinhasGrade{};
        // The count is clamped to the remaining rows before the addition, so a huge quantidade
        // cannot overflow: with 10 rows, inicio 8 and quantidade 5 give fim 10.
        std::size_t fim = inicio + std::min(quantidade, linhas_.size() - inicio);
        return LinhasGrade(linhas_.begin() + static_cast<std::ptrdiff_t>(inicio),
                           linhas_.begin() + static_cast<std::ptrdiff_t>(fim));
    }

    Resultado<BlocoGrade> lerBlocoMarcado(std::size_t inicio, std::size_t quantidade) override {
        auto linhas = lerBloco(inicio, quantidade);
        if (!linhas) return std::unexpected(linhas.error());
        BlocoGrade b{std::move(*linhas), {}};
        // Marks may be absent or cover fewer rows; BlocoGrade::separador answers Adivinhar for
        // whatever is not copied here.
        if (inicio < separadores_.size()) {
            const std::size_t fim = inicio + std::min(b.linhas.size(), separadores_.size() - inicio);
            b.separadores.assign(separadores_.begin() + static_cast<std::ptrdiff_t>(inicio),
                                 separadores_.begin() + static_cast<std::ptrdiff_t>(fim));
        }
        return b;
    }

    void fechar() override {
        // Swapping with an empty temporary releases the capacity, which clear() would keep.
        // Headers and info stay readable.
        LinhasGrade().swap(linhas_);
        std::vector<std::vector<SeparadorDecimal>>().swap(separadores_);
    }

private:
    LinhasGrade linhas_;
    std::vector<std::vector<SeparadorDecimal>> separadores_;
};

}  // namespace

std::unique_ptr<GradeOrigem> gradeEmMemoria(const ConfigOrigem& config,
                                            std::vector<std::string> cabecalhos,
                                            LinhasGrade linhas, InfoExtra extra,
                                            std::vector<std::vector<SeparadorDecimal>> separadores) {
    InfoOrigem info;
    info.nome = config.nome.value_or("");
    info.tamanho = extra.tamanho;
    info.encoding = std::move(extra.encoding);
    info.formato = config.formato.value_or("");
    info.abas = std::move(extra.abas);
    info.delimitador = std::move(extra.delimitador);
    info.linhasInvalidas = std::move(extra.linhasInvalidas);
    // Must be taken before linhas is moved into the grid below.
    info.totalLinhas = static_cast<std::int64_t>(linhas.size());
    info.estimado = false;
    return std::make_unique<GradeMemoria>(std::move(info), std::move(cabecalhos), std::move(linhas),
                                          std::move(separadores));
}

Resultado<std::unique_ptr<GradeOrigem>> abrirOrigem(const ConfigOrigem& config) {
    // The default value has an empty callback and a token on which no stop can be requested.
    return abrirOrigem(config, AcompanhamentoAbertura{});
}

Resultado<std::unique_ptr<GradeOrigem>> abrirOrigem(const ConfigOrigem& config,
                                                    const AcompanhamentoAbertura& acompanhamento) {
    const std::string formato = config.formato.value_or("");
    if (formato == kFormatoPlanilha) return lerPlanilhaOrigem(config, acompanhamento);
    if (formato == kFormatoJson || formato == kFormatoJsonl) return lerJsonOrigem(config);
    if (formato == kFormatoTxtPosicional) return lerPosicional(config);
    // An absent or unrecognized format also ends up here.
    return lerDelimitado(config);
}

std::string mensagemColunasDemais(std::uint64_t linha) {
    return "O arquivo tem colunas demais (mais de 16.384) na linha " + std::to_string(linha);
}
