// Escrita de XLSX sobre a libxlsxwriter. A biblioteca só grava em arquivo:
// escrevemos num arquivo temporário exclusivo, lemos os bytes e o apagamos.
#include "origem/planilha_escrita.hpp"

#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <unistd.h>

#include <fmt/format.h>

#include "comum/texto.hpp"

namespace {

// Prefixo de até `limite` unidades UTF-16 em UTF-8 válido, com U+FFFE e U+FFFF
// (que o XML não aceita) trocados por U+FFFD.
std::string textoParaXml(std::string_view s, std::size_t limite) {
    std::string r = prefixoUtf16(s, limite);
    // In UTF-8, U+FFFE is EF BF BE and U+FFFF is EF BF BF. Changing the last byte to BD gives
    // U+FFFD in place, with the length unchanged.
    for (std::size_t i = 0; i + 2 < r.size(); ++i)
        if (r[i] == '\xEF' && r[i + 1] == '\xBF' && (r[i + 2] == '\xBE' || r[i + 2] == '\xBF')) r[i + 2] = '\xBD';
    return r;
}

constexpr std::size_t kMaxLinhas = 1048576;
constexpr std::size_t kMaxColunas = 16384;
constexpr std::size_t kMaxTextoCelula = 32767;  // limite do formato, em unidades UTF-16

// Owns a file on disk from construction to destruction, which is why it cannot be copied: two
// owners would remove the same path.
class ArquivoTemporario {
public:
    ArquivoTemporario() {
        auto modelo = (std::filesystem::temp_directory_path() / "rozidurevo-XXXXXX.xlsx").string();
        // mkstemps replaces the XXXXXX and creates the file at once, so the name cannot clash with
        // another; 5 is the length of ".xlsx". The descriptor is closed because the library opens
        // the file by path. On failure caminho_ stays empty, and gerarPlanilha() tests for that.
        int fd = mkstemps(modelo.data(), 5);
        if (fd >= 0) {
            close(fd);
            caminho_ = modelo;
        }
    }
    ~ArquivoTemporario() {
        if (!caminho_.empty()) std::remove(caminho_.c_str());
    }
    ArquivoTemporario(const ArquivoTemporario&) = delete;
    ArquivoTemporario& operator=(const ArquivoTemporario&) = delete;
    const std::string& caminho() const { return caminho_; }

private:
    std::string caminho_;
};

// O workbook é fechado (e liberado) uma única vez, mesmo em caminhos de erro.
struct Pasta {
    lxw_workbook* wb = nullptr;
    ~Pasta() {
        if (wb) workbook_close(wb);
    }
    lxw_error fechar() {
        // workbook_close writes the file and frees the workbook even when it returns an error, so
        // the pointer is cleared to keep the destructor from closing it again.
        lxw_error e = workbook_close(wb);
        wb = nullptr;
        return e;
    }
};

std::string textoDeNaoFinito(double v) {
    if (std::isnan(v)) return "NaN";
    return v < 0 ? "-Infinity" : "Infinity";
}

// O XLSX lê "_xHHHH_" como escape de caractere; um texto que já contém essa forma
// tem o "_" inicial escrito como "_x005F_" para voltar igual (a biblioteca não faz isso).
bool ehEscapeXlsx(std::string_view s, std::size_t i) {
    // The form takes seven characters, so the length is tested before s[i + 6] is touched.
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return false;
    for (std::size_t k = i + 2; k < i + 6; ++k)
        if (!std::isxdigit(static_cast<unsigned char>(s[k]))) return false;
    return true;
}

std::string protegerEscapes(std::string s) {
    if (s.find("_x") == std::string::npos) return s;
    std::string r;
    r.reserve(s.size() + 14);
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only "_x005F" is added, because the original "_" copied next closes the escape:
        // "_x000D_" becomes "_x005F_x000D_", which a reader turns back into "_x000D_".
        if (ehEscapeXlsx(s, i)) r += "_x005F";
        r += s[i];
    }
    return r;
}

std::string mensagemNomeInvalido(const std::string& nome, lxw_error erro) {
    switch (erro) {
    case LXW_ERROR_SHEETNAME_ALREADY_USED:
        return fmt::format("Nome de aba repetido: \"{}\".", nome);
    case LXW_ERROR_SHEETNAME_START_END_APOSTROPHE:
        return fmt::format("Nome de aba inválido: \"{}\" (não pode começar nem terminar com apóstrofo).", nome);
    default:
        return fmt::format("Nome de aba inválido: \"{}\" (não pode ser vazio nem conter : \\ / ? * [ ]).",
                           nome);
    }
}

}  // namespace

// Builds the whole file on disk and returns its bytes. Any invalid name, exceeded limit or write
// error ends the work with a message, and the destructors then close the workbook and remove the
// file.
Resultado<std::vector<unsigned char>> gerarPlanilha(const std::vector<AbaPlanilha>& abas) {
    // Declared before pasta so that it is destroyed after it: on an early return the workbook is
    // closed first, and only then is its file removed.
    ArquivoTemporario tmp;
    if (tmp.caminho().empty()) return falha("Não foi possível criar o arquivo temporário da planilha.");

    lxw_workbook_options opcoes{};
    opcoes.constant_memory = LXW_TRUE;  // linhas gravadas em ordem: memória constante
    opcoes.use_zip64 = LXW_FALSE;
    Pasta pasta;
    pasta.wb = workbook_new_opt(tmp.caminho().c_str(), &opcoes);
    if (!pasta.wb) return falha("Não foi possível criar a planilha.");

    // Formatos das abas protegidas: livre (editável, texto) e travado.
    lxw_format* livre = workbook_add_format(pasta.wb);
    format_set_unlocked(livre);
    // "@" is the text format, so what is typed into an editable cell stays as typed, leading zeros
    // included.
    format_set_num_format(livre, "@");
    lxw_format* travado = workbook_add_format(pasta.wb);
    format_set_num_format(travado, "0");

    std::set<std::string> usados;  // o Excel compara nomes sem distinguir caixa
    for (const auto& aba : abas) {
        // Names are cut to 31 units before they are compared, so two long names that differ only
        // after that point are reported as repeated.
        std::string nome = textoParaXml(aba.nome, 31);
        if (nome.empty()) return falha(mensagemNomeInvalido(nome, LXW_ERROR_INVALID_SHEETNAME_CHARACTER));
        lxw_error e = workbook_validate_sheet_name(pasta.wb, nome.c_str());
        // The folded name enters the set only after the library accepts it; "Dados" and "DADOS"
        // both give "dados" and collide.
        if (e == LXW_NO_ERROR && !usados.insert(minusculasAscii(nome)).second)
            e = LXW_ERROR_SHEETNAME_ALREADY_USED;
        if (e != LXW_NO_ERROR) return falha(mensagemNomeInvalido(nome, e));
        lxw_worksheet* ws = workbook_add_worksheet(pasta.wb, nome.c_str());
        if (!ws) return falha(mensagemNomeInvalido(nome, LXW_ERROR_SHEETNAME_ALREADY_USED));

        // Na aba protegida, cada coluna usada leva o formato livre ou travado.
        std::size_t colunasUsadas = 0;
        for (const auto& linha : aba.linhas) colunasUsadas = std::max(colunasUsadas, linha.size());
        // A null format means the sheet is unprotected and the cell keeps the default look.
        // colunasTravadas holds zero-based column indexes.
        auto formatoDe = [&](std::size_t c) -> lxw_format* {
            if (!aba.protecao) return nullptr;
            const auto& t = aba.protecao->colunasTravadas;
            return std::find(t.begin(), t.end(), c) != t.end() ? travado : livre;
        };
        const std::size_t colunasComLargura = aba.larguras ? aba.larguras->size() : 0;
        // Widths alone decide the count on an unprotected sheet. With 3 widths and rows of 5
        // cells, an unprotected sheet sets 3 columns and a protected one 5, since there each used
        // column also needs its format.
        const std::size_t colunasDefinidas =
            std::min(kMaxColunas, std::max(colunasComLargura, aba.protecao ? colunasUsadas : 0));
        for (std::size_t c = 0; c < colunasDefinidas; ++c) {
            double largura = LXW_DEF_COL_WIDTH;
            // A width that is negative or not finite is ignored: a protected column falls back to
            // the default width, an unprotected one is left alone.
            if (c < colunasComLargura && std::isfinite((*aba.larguras)[c]) && (*aba.larguras)[c] >= 0)
                largura = (*aba.larguras)[c];
            else if (!aba.protecao)
                continue;
            worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), largura, formatoDe(c));
        }
        if (aba.protecao) {
            // Protection without a password; users may still resize columns and rows.
            lxw_protection protecao{};
            protecao.format_columns = LXW_TRUE;
            protecao.format_rows = LXW_TRUE;
            worksheet_protect(ws, nullptr, &protecao);
        }
        if (aba.linhas.size() > kMaxLinhas)
            return falha(fmt::format("A aba \"{}\" tem mais linhas do que o XLSX aceita ({}).", nome, kMaxLinhas));
        // With constant_memory the library discards a row once a later one begins, so the cells
        // must be written in ascending row order.
        for (std::size_t r = 0; r < aba.linhas.size(); ++r) {
            const auto& linha = aba.linhas[r];
            if (linha.size() > kMaxColunas)
                return falha(fmt::format("A aba \"{}\" tem mais colunas do que o XLSX aceita ({}).", nome,
                                         kMaxColunas));
            for (std::size_t c = 0; c < linha.size(); ++c) {
                // The casts lose nothing, as both sizes were checked against the limits of the
                // format.
                const auto lr = static_cast<lxw_row_t>(r);
                const auto lc = static_cast<lxw_col_t>(c);
                lxw_error ec = LXW_NO_ERROR;
                lxw_format* formato = formatoDe(c);
                // A number cell cannot hold NaN or infinity, so those values are written as text.
                if (const double* n = std::get_if<double>(&linha[c])) {
                    if (std::isfinite(*n))
                        ec = worksheet_write_number(ws, lr, lc, *n, formato);
                    else
                        ec = worksheet_write_string(ws, lr, lc, textoDeNaoFinito(*n).c_str(), formato);
                } else if (const std::string* t = std::get_if<std::string>(&linha[c])) {
                    // Empty content is written only when there is a format to carry: on a
                    // protected sheet the blank cell holds its locked or editable state, elsewhere
                    // it is left out.
                    if (t->empty()) {
                        if (formato) ec = worksheet_write_blank(ws, lr, lc, formato);
                    } else {
                        // Sempre célula de texto: nunca vira fórmula, comece com "=" ou não.
                        std::string s = protegerEscapes(textoParaXml(*t, kMaxTextoCelula));
                        ec = worksheet_write_string(ws, lr, lc, s.c_str(), formato);
                    }
                } else if (formato) {
                    ec = worksheet_write_blank(ws, lr, lc, formato);
                }
                if (ec != LXW_NO_ERROR)
                    return falha(fmt::format("Não foi possível escrever a célula da aba \"{}\": {}.", nome,
                                             lxw_strerror(ec)));
            }
        }
    }
    // The file is complete only after closing, so this must come before reading it back.
    if (lxw_error e = pasta.fechar(); e != LXW_NO_ERROR)
        return falha(fmt::format("Não foi possível gravar a planilha: {}.", lxw_strerror(e)));

    std::ifstream in(tmp.caminho(), std::ios::binary);
    if (!in) return falha("Não foi possível ler a planilha gerada.");
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes;
}
