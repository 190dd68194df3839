/*
 * Builds the correction sheet from the rows with errors and reads the edited sheet back into cells
 * aligned with the original columns. Both directions share one layout: instruction, header, then
 * data, with the line number in the first column and the original columns shifted one to the
 * right. Reading checks the format, the tab and the header before any row, and the first problem
 * ends it with an error and no partial result.
 */
#include "importacao/planilha_corrigir.hpp"

#include <algorithm>
#include <charconv>
#include <set>

#include <fmt/format.h>

#include "comum/texto.hpp"
#include "origem/formato.hpp"
#include "origem/grade.hpp"

namespace {

// Linha da planilha (1-based) da i-ésima linha de dados: instrução e cabeçalho vêm antes.
constexpr std::int64_t kPrimeiraLinhaDados = 3;

// The whole text must be a positive integer after trimming: "12" and "12.0" give 12, while "12.5",
// "0", an empty text or a number too large for 64 bits give nothing.
std::optional<std::int64_t> numeroLinha(std::string_view texto) {
    texto = aparar(texto);
    // Um número que o Excel mostra como "12.0" também vale.
    if (texto.ends_with(".0")) texto.remove_suffix(2);
    std::int64_t n = 0;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), n);
    if (erro != std::errc() || fim != texto.data() + texto.size() || n < 1) return std::nullopt;
    return n;
}

}  // namespace

AbaPlanilha abaCorrigir(const std::vector<std::string>& cabecalhos, const std::vector<LinhaParaCorrigir>& linhas) {
    // Widths grow along with the header, one per column: two original columns give 10, 20, 20, 80.
    AbaPlanilha aba{kAbaCorrigir, {}, std::vector<double>{10}, ProtecaoAba{{0}}};
    aba.linhas.push_back({std::string(kInstrucaoCorrigir)});
    std::vector<ValorCelula> cabecalho{std::string(kColunaLinhaCorrigir)};
    for (const auto& c : cabecalhos) {
        cabecalho.emplace_back(c);
        aba.larguras->push_back(20);
    }
    cabecalho.emplace_back(std::string(kColunaProblemasCorrigir));
    aba.larguras->push_back(80);
    aba.linhas.push_back(std::move(cabecalho));
    for (const auto& l : linhas) {
        std::vector<ValorCelula> linha{static_cast<double>(l.linha)};
        // Short rows are padded with empty text so that the problems always land in the last
        // column; cells beyond the headers are left out.
        for (std::size_t c = 0; c < cabecalhos.size(); ++c)
            linha.emplace_back(c < l.celulas.size() ? l.celulas[c] : std::string());
        linha.emplace_back(l.problemas);
        aba.linhas.push_back(std::move(linha));
    }
    return aba;
}

Resultado<std::vector<LinhaCorrecao>> lerPlanilhaCorrigir(const std::string& caminho,
                                                          const std::vector<std::string>& cabecalhos) {
    ConfigOrigem config = configInicial(caminho, 0);
    if (config.formato != std::string(kFormatoPlanilha))
        return falha(fmt::format("\"{}\" não é uma planilha: envie o arquivo .xlsx do relatório de erros, com a aba "
                                 "\"{}\".",
                                 config.nome.value_or(caminho), kAbaCorrigir));
    config.aba = kAbaCorrigir;
    config.linhaCabecalho = kPrimeiraLinhaDados - 1;
    // Dropping blank rows at the source would make the row number in error messages drift from the
    // one the user sees.
    config.ignorarVazias = false;  // conta as linhas da planilha; as vazias são puladas abaixo
    auto aberta = abrirOrigem(config);
    if (!aberta) return std::unexpected(aberta.error());
    GradeOrigem& grade = **aberta;
    if (std::find(grade.info().abas.begin(), grade.info().abas.end(), kAbaCorrigir) == grade.info().abas.end())
        return falha(fmt::format("A planilha não tem a aba \"{}\" do relatório de erros.", kAbaCorrigir));

    const auto& lidos = grade.cabecalhos();
    if (lidos.empty() || aparar(lidos[0]) != kColunaLinhaCorrigir)
        return falha(fmt::format("A primeira coluna da aba \"{}\" deve ser \"{}\", como no relatório de erros.",
                                 kAbaCorrigir, kColunaLinhaCorrigir));
    // Original column c sits at c + 1 in the sheet, and the message counts from 1, hence c + 2:
    // the first original column is reported as column 2. Surrounding spaces are ignored, and
    // columns after the original ones are not compared.
    for (std::size_t c = 0; c < cabecalhos.size(); ++c) {
        const std::string lido = c + 1 < lidos.size() ? lidos[c + 1] : std::string();
        if (aparar(lido) != aparar(cabecalhos[c]))
            return falha(fmt::format("A coluna {} da aba \"{}\" deveria ser \"{}\" e é \"{}\": não mude as colunas "
                                     "da planilha de correção.",
                                     c + 2, kAbaCorrigir, cabecalhos[c], lido));
    }

    // One read takes the whole sheet. The total is held at zero or above because a negative one
    // would become a huge unsigned size.
    auto todas =
        grade.lerBlocoMarcado(0, static_cast<std::size_t>(std::max<std::int64_t>(grade.info().totalLinhas, 0)) + 1);
    if (!todas) return std::unexpected(todas.error());
    std::vector<LinhaCorrecao> r;
    std::set<std::int64_t> vistas;
    // Starts on the header row and advances before any skip, so the first data row is reported as
    // 3 and blank rows still count.
    std::int64_t linhaPlanilha = kPrimeiraLinhaDados - 1;
    for (std::size_t i = 0; i < todas->linhas.size(); ++i) {
        const auto& celulas = todas->linhas[i];
        ++linhaPlanilha;
        // Cells with only spaces count as blank. A row that keeps its line number is not blank,
        // even with all other cells cleared, and comes back as a correction with empty values.
        if (std::all_of(celulas.begin(), celulas.end(), [](const std::string& c) { return aparar(c).empty(); }))
            continue;
        const std::string textoLinha = celulas.empty() ? std::string() : celulas[0];
        const auto n = numeroLinha(textoLinha);
        if (!n)
            return falha(fmt::format("A linha {} da planilha não tem um número válido em \"{}\" (\"{}\").",
                                     linhaPlanilha, kColunaLinhaCorrigir, textoLinha));
        // Two rows for the same original line would leave it unclear which correction applies, so
        // the whole sheet is refused.
        if (!vistas.insert(*n).second)
            return falha(fmt::format("A linha {} do arquivo aparece mais de uma vez na planilha corrigida.", *n));
        LinhaCorrecao l{*n, {}, {}};
        // Cells and marks are filled together, so both end up with one entry per original column
        // even when the row read is shorter.
        for (std::size_t c = 0; c < cabecalhos.size(); ++c) {
            l.celulas.push_back(c + 1 < celulas.size() ? celulas[c + 1] : std::string());
            l.marcas.push_back(todas->separador(i, c + 1));
        }
        r.push_back(std::move(l));
    }
    return r;
}
