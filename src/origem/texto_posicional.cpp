/*
 * Cuts fixed-width lines into cells by a layout, and can also check a layout, filter lines by a
 * field, or work out a layout from sample lines. Cutting and filtering share one slicing helper
 * that counts in UTF-16 units and slices bytes directly when the line is pure ASCII. A slice may
 * be a view into a scratch string owned by the caller, so it has to be used before the next slice
 * overwrites it. Each cell is trimmed first and only then given its implied decimal comma.
 */
#include "origem/texto_posicional.hpp"

#include <algorithm>
#include <limits>

#include "comum/texto.hpp"
#include "origem/texto_delimitado.hpp"

namespace {

// In an ASCII line one byte is one UTF-16 unit, so layout positions can be used as byte offsets.
bool soAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Pedaço [inicio, inicio+tamanho) em unidades UTF-16, cortado no fim da linha.
std::string_view pedaco(std::string_view linha, bool ascii, std::int64_t inicio1,
                        std::int64_t tamanho, std::string& guarda) {
    // Sem estouro em nenhum extremo: inicio1 - 1 só quando inicio1 > 1, e o fim satura.
    const std::int64_t ini = inicio1 > 1 ? inicio1 - 1 : 0;
    // A negative size gives an empty piece. A start of zero or less means the first column and
    // does not shorten the piece: start -3 with size 5 yields the first five units.
    const std::int64_t tam = std::max<std::int64_t>(0, tamanho);
    const std::int64_t fim = tam > std::numeric_limits<std::int64_t>::max() - ini
                                 ? std::numeric_limits<std::int64_t>::max()
                                 : ini + tam;
    if (ascii) {
        auto i = static_cast<std::size_t>(ini);
        // substr throws when its start is past the end, so a field beyond a short line returns
        // empty here; substr itself clips a size that runs over.
        if (i >= linha.size()) return {};
        return linha.substr(i, static_cast<std::size_t>(tam));
    }
    // The returned view points into `guarda`, which must outlive it and stay unchanged while it is
    // in use.
    guarda = fatiarUtf16(linha, static_cast<std::size_t>(ini), static_cast<std::size_t>(fim));
    return guarda;
}

}  // namespace

std::string aplicarDecimaisImplicitas(std::string_view valor, std::int64_t decimais) {
    // Além do limite do layout o valor passa como está (o leitor recusa tal layout antes).
    if (decimais <= 0 || decimais > kMaxDecimaisLayout) return std::string(valor);
    bool negativo = !valor.empty() && valor[0] == '-';
    std::string_view digitos = negativo ? valor.substr(1) : valor;
    // Empty text and a lone "-" come back unchanged, as does anything with a non-digit, such as
    // "12,50".
    if (digitos.empty()) return std::string(valor);
    for (char c : digitos)
        if (c < '0' || c > '9') return std::string(valor);
    auto d = static_cast<std::size_t>(decimais);
    std::string todos(digitos);
    if (todos.size() < d + 1) todos.insert(0, d + 1 - todos.size(), '0');
    std::string_view inteira(todos.data(), todos.size() - d);
    std::string_view fracao(todos.data() + todos.size() - d, d);
    // Leading zeros are dropped, but an integer part made only of zeros keeps its last one.
    auto primeiro = inteira.find_first_not_of('0');
    inteira = primeiro == std::string_view::npos ? inteira.substr(inteira.size() - 1)
                                                 : inteira.substr(primeiro);
    std::string r;
    if (negativo) r.push_back('-');
    r.append(inteira);
    r.push_back(',');
    r.append(fracao);
    return r;
}

void cortarCamposPosicionaisEm(std::string_view linha, const std::vector<ColunaPosicional>& layout,
                               std::vector<std::string>& celulas) {
    const bool ascii = soAscii(linha);
    celulas.resize(layout.size());
    // Shared by all the columns, so each cell is stored before the next pedaco call can overwrite
    // it.
    std::string guarda;
    for (std::size_t k = 0; k < layout.size(); ++k) {
        const auto& campo = layout[k];
        std::string_view v = pedaco(linha, ascii, campo.inicio, campo.tamanho, guarda);
        // An absent trim means trimming. With trim off, a padding space counts as a non-digit, and
        // the implied decimals are then not applied.
        if (campo.trim.value_or(true)) v = aparar(v);
        std::int64_t d = campo.decimaisImplicitas.value_or(0);
        if (d > 0)
            celulas[k] = aplicarDecimaisImplicitas(v, d);
        else
            celulas[k].assign(v);
    }
}

std::vector<std::string> cortarCamposPosicionais(std::string_view linha,
                                                 const std::vector<ColunaPosicional>& layout) {
    std::vector<std::string> celulas;
    cortarCamposPosicionaisEm(linha, layout, celulas);
    return celulas;
}

std::optional<std::string> problemaLayoutPosicional(const std::vector<ColunaPosicional>& layout,
                                                    const std::optional<FiltroRegistro>& filtro) {
    if (layout.size() > kMaxColunasGrade) return std::string("O layout tem colunas demais (mais de 16.384).");
    // Zero and negative values pass, since pedaco gives them a meaning; the limit is on magnitude.
    auto cabe = [](std::int64_t v) { return v >= -kMaxPosicaoLayout && v <= kMaxPosicaoLayout; };
    for (const auto& c : layout) {
        const std::int64_t d = c.decimaisImplicitas.value_or(0);
        if (!cabe(c.inicio) || !cabe(c.tamanho) || d > kMaxDecimaisLayout)
            return "A coluna \"" + c.nome + "\" do layout está fora dos limites: início e tamanho vão até "
                   "1.000.000.000 e as decimais implícitas até 30.";
    }
    if (filtro && (!cabe(filtro->inicio) || !cabe(filtro->tamanho)))
        return std::string("O filtro de registro está fora dos limites: início e tamanho vão até 1.000.000.000.");
    return std::nullopt;
}

// Without a filter every line passes. Both sides are trimmed, so "1" matches " 1 "; a line too
// short to reach the field yields an empty piece, which matches only a blank value.
bool registroPassaFiltro(std::string_view linha, const std::optional<FiltroRegistro>& filtro) {
    if (!filtro) return true;
    std::string guarda;
    std::string_view v = pedaco(linha, soAscii(linha), filtro->inicio, filtro->tamanho, guarda);
    return aparar(v) == aparar(filtro->valor);
}

std::vector<ColunaPosicional> detectarLayoutPosicional(const std::vector<std::string>& linhas,
                                                       std::size_t maxCampos) {
    std::vector<std::u16string> uteis;
    // Blank lines are skipped, and at most the first 200 others are sampled.
    for (const auto& l : linhas) {
        if (ehVazioOuBranco(l)) continue;
        // Converted so that the detected positions count the same units pedaco uses.
        uteis.push_back(paraUtf16(l));
        if (uteis.size() == 200) break;
    }
    std::vector<ColunaPosicional> layout;
    if (uteis.empty()) return layout;
    std::size_t w = 0;
    for (const auto& l : uteis) w = std::max(w, l.size());
    // A position is occupied if any sampled line has something other than a space there; lines
    // shorter than `w` count as blank beyond their end.
    std::vector<bool> ocupada(w, false);
    for (const auto& l : uteis)
        for (std::size_t p = 0; p < l.size(); ++p)
            if (l[p] != u' ') ocupada[p] = true;

    // Turns the zero-based half-open range [ini, fim) into a 1-based start and a size. "AB  12"
    // and "C   3" occupy positions 0-1 and 4-5, giving start 1 size 2 and start 5 size 2.
    auto fechar = [&](std::size_t ini, std::size_t fim) {
        ColunaPosicional c;
        c.nome = "Campo " + std::to_string(layout.size() + 1);
        c.inicio = static_cast<std::int64_t>(ini) + 1;
        c.tamanho = static_cast<std::int64_t>(fim - ini);
        c.trim = true;
        layout.push_back(std::move(c));
    };
    bool aberto = false;
    std::size_t ini = 0;
    // Scanning stops once maxCampos fields are closed, so later columns are left out of the
    // layout.
    for (std::size_t p = 0; p < w && layout.size() < maxCampos; ++p) {
        if (ocupada[p] && !aberto) {
            aberto = true;
            ini = p;
        } else if (!ocupada[p] && aberto) {
            fechar(ini, p);
            aberto = false;
        }
    }
    // A field reaching the end of the longest line has no blank position after it to close it in
    // the loop.
    if (aberto && layout.size() < maxCampos) fechar(ini, w);
    return layout;
}
