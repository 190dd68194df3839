/*
 * Writes a grid row by row, either as CSV or JSON Lines to a file descriptor or as an XLSX file.
 * Callers get a writer from one of the two factories at the end, call linha for each row and
 * finish with concluir. Errors don't surface in linha: the first one is kept in erro_, later rows
 * are ignored, and concluir reports it. The text writer gathers its output in a 1 MiB buffer,
 * while the XLSX writer hands cells to libxlsxwriter, which completes the file on closing.
 */
#include "origem/saida_grade.hpp"

#include <unistd.h>
#include <xlsxwriter.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "comum/json.hpp"
#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"
#include "nativo/io_posix.hpp"

namespace {

constexpr std::size_t kBuffer = 1u << 20;

// "-1.500,00", "+55 11", "-3%": sinal seguido só de algarismos, separadores,
// espaços e %: um valor, não uma fórmula.
bool pareceValorNumerico(std::string_view c) {
    // A lone sign is not a value, hence the minimum of two bytes. "-2+3" fails at the second sign
    // and is therefore treated as a possible formula.
    if (c.size() < 2 || (c.front() != '-' && c.front() != '+')) return false;
    for (char ch : c.substr(1))
        if (!((ch >= '0' && ch <= '9') || ch == '.' || ch == ',' || ch == ' ' || ch == '%')) return false;
    return true;
}

class EscritorTexto final : public EscritorGrade {
public:
    EscritorTexto(int fd, const OpcoesSaida& o) : fd_(fd), opcoes_(o), buffer_(kBuffer) {
        separador_ = o.excel ? ';' : ',';
#if defined(__SSE2__)
        vSeparador_ = _mm_set1_epi8(separador_);
#endif
        especial_.fill(false);
        // This table must list the same four bytes that temEspecial compares in its vector path;
        // otherwise the need for quotes would depend on the cell's length.
        for (unsigned char c : {static_cast<unsigned char>(separador_), static_cast<unsigned char>('"'),
                                static_cast<unsigned char>('\r'), static_cast<unsigned char>('\n')})
            especial_[c] = true;
        // The UTF-8 byte order mark only enters the buffer here, ahead of any row, so it goes out
        // with the first flush even when there are no rows.
        if (o.formato == FormatoSaida::csv && o.excel) acrescentar("\xEF\xBB\xBF");
    }

    void linha(const std::vector<std::string>& celulas) override {
        if (!erro_.empty()) return;
        ++linhas_;
        if (opcoes_.formato == FormatoSaida::jsonl) {
            // The replace handler turns invalid UTF-8 into U+FFFD; the default one would throw in
            // the middle of the output.
            acrescentar(Json(celulas).dump(-1, ' ', false, Json::error_handler_t::replace));
            acrescentar("\n");
            return;
        }
        for (std::size_t i = 0; i < celulas.size(); ++i) {
            if (i) byte(separador_);
            celula(celulas[i]);
        }
        byte('\n');
    }

    Resultado<void> concluir() override {
        // The destructor doesn't flush, so what is still in the buffer reaches the descriptor only
        // through this call.
        descarregar();
        if (!erro_.empty()) return falha(erro_);
        return {};
    }

private:
    void celula(std::string_view c) {
        if (opcoes_.excel) {
            // Runs before the formula test so that "-1.5" becomes "-1,5" with no apostrophe. The
            // result can skip quoting: it holds only digits, signs, a comma and an exponent
            // letter, and the separator in this mode is ";".
            if (opcoes_.numerosComPonto && ehNumeroComPonto(c)) {
                std::string virgula(c);
                for (auto& ch : virgula)
                    if (ch == '.') ch = ',';
                acrescentar(virgula);
                return;
            }
            // A leading apostrophe makes the spreadsheet take the cell as text: "=1+1" becomes
            // "'=1+1", while "-3%" and "+55 11" stay as they are.
            if (!c.empty() && std::strchr("=+-@\t\r", c.front()) && !pareceValorNumerico(c)) {
                std::string comApostrofo = "'" + std::string(c);
                return celulaCsv(comApostrofo);
            }
        }
        celulaCsv(c);
    }

    // Laço quente da conversão: procura os bytes especiais 8 ou 16 por vez e
    // copia a célula inteira de uma vez para o buffer; só uma célula que precisa
    // de aspas passa byte a byte. Uma célula maior que metade do buffer vai pelo
    // caminho em pedaços.
    void celulaCsv(std::string_view c) {
        const std::size_t n = c.size();
        // The worst case is a cell made only of quotes: each one doubled plus the enclosing pair,
        // 2n + 2 bytes. Once that fits in an empty buffer, the flush below guarantees room and the
        // copies need no further checks.
        if (2 * n + 2 > buffer_.size()) return celulaCsvGrande(c);
        if (usado_ + 2 * n + 2 > buffer_.size()) descarregar();
        char* destino = buffer_.data() + usado_;
        if (!temEspecial(c.data(), n)) {
            std::memcpy(destino, c.data(), n);
            usado_ += n;
            return;
        }
        char* p = destino;
        *p++ = '"';
        for (char ch : c) {
            if (ch == '"') *p++ = '"';
            *p++ = ch;
        }
        *p++ = '"';
        usado_ += static_cast<std::size_t>(p - destino);
    }

    bool temEspecial(const char* p, std::size_t n) const {
#if defined(__SSE2__)
        auto marcados = [this](__m128i b) {
            const __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, vSeparador_), _mm_cmpeq_epi8(b, vAspa_)),
                                           _mm_or_si128(_mm_cmpeq_epi8(b, vCr_), _mm_cmpeq_epi8(b, vLf_)));
            return _mm_movemask_epi8(m) != 0;
        };
        auto de16 = [](const char* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
        auto de8 = [](const char* q) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)); };
        if (n >= 16) {  // blocos de 16 e o último sobreposto ao anterior
            // With n = 20 the loop tests bytes 0 to 15 and the final load tests 4 to 19. The
            // overlap avoids a byte-by-byte tail and never reads past the cell.
            for (std::size_t i = 0; i + 16 <= n; i += 16)
                if (marcados(de16(p + i))) return true;
            return marcados(de16(p + n - 16));
        }
        // From 8 to 15 bytes, two overlapping loads cover everything: with n = 11, bytes 0 to 7
        // and 3 to 10.
        if (n >= 8) return marcados(de8(p)) || marcados(de8(p + n - 8));  // oito bytes zerados no alto: nunca especiais
#endif
        // Handles cells under 8 bytes, or of any length when SSE2 is not available.
        for (std::size_t i = 0; i < n; ++i)
            if (especial_[static_cast<unsigned char>(p[i])]) return true;
        return false;
    }

    void celulaCsvGrande(std::string_view c) {
        bool precisaAspas = false;
        for (unsigned char ch : c)
            if (especial_[ch]) {
                precisaAspas = true;
                break;
            }
        if (!precisaAspas) return acrescentar(c);
        acrescentar("\"");
        // inicio marks the first byte not yet finished with. For a"b, the loop emits a" and moves
        // inicio back onto the quote, then the tail emits "b, giving a""b between the enclosing
        // quotes.
        std::size_t inicio = 0;
        for (std::size_t i = 0; i < c.size(); ++i) {
            if (c[i] != '"') continue;
            acrescentar(c.substr(inicio, i - inicio + 1));  // inclui a aspa…
            inicio = i;                                      // …que sai de novo: dobrada
        }
        acrescentar(c.substr(inicio));
        acrescentar("\"");
    }

    void byte(char ch) {
        if (usado_ == buffer_.size()) descarregar();
        buffer_[usado_++] = ch;
    }

    void acrescentar(std::string_view s) {
        if (usado_ + s.size() > buffer_.size()) {
            // The flush must come before the direct write, or a piece larger than the buffer would
            // overtake bytes queued earlier.
            descarregar();
            if (s.size() > buffer_.size()) return gravar(s.data(), s.size());
        }
        std::memcpy(buffer_.data() + usado_, s.data(), s.size());
        usado_ += s.size();
    }

    void descarregar() {
        // The buffer is emptied even if the write failed, so callers can always count on the space
        // being free.
        gravar(buffer_.data(), usado_);
        usado_ = 0;
    }

    void gravar(const char* p, std::size_t n) {
        // write may accept only part of the data, so the loop advances by what was taken; an
        // interrupted call is simply repeated. Once erro_ is set, nothing more is sent.
        while (n > 0 && erro_.empty()) {
            ssize_t k = ::write(fd_, p, n);
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) {
                erro_ = "Falha ao gravar a saída: " + textoErroSistema(errno);
                return;
            }
            p += k;
            n -= static_cast<std::size_t>(k);
        }
    }

    int fd_;
    OpcoesSaida opcoes_;
    char separador_;
    std::array<bool, 256> especial_{};
#if defined(__SSE2__)
    __m128i vSeparador_, vAspa_ = _mm_set1_epi8('"'), vCr_ = _mm_set1_epi8('\r'), vLf_ = _mm_set1_epi8('\n');
#endif
    std::vector<char> buffer_;
    std::size_t usado_ = 0;
    std::string erro_;
};

constexpr std::size_t kMaxLinhasXlsx = 1048576;
constexpr std::size_t kMaxColunasXlsx = 16384;
constexpr std::size_t kMaxTextoXlsx = 32767;

// Takes ownership of the workbook: concluir closes it, and the destructor does so only if concluir
// was never reached.
class EscritorXlsx final : public EscritorGrade {
public:
    EscritorXlsx(lxw_workbook* wb, lxw_worksheet* ws) : wb_(wb), ws_(ws) {}
    ~EscritorXlsx() override {
        if (wb_) workbook_close(wb_);
    }

    void linha(const std::vector<std::string>& celulas) override {
        if (!erro_.empty()) return;
        // linhas_ is the zero-based index of the row about to be written, so the last one accepted
        // is 1048575.
        if (linhas_ >= kMaxLinhasXlsx) {
            erro_ = "A planilha XLSX comporta no máximo 1.048.576 linhas; use --saida csv.";
            return;
        }
        if (celulas.size() > kMaxColunasXlsx) {
            erro_ = "A planilha XLSX comporta no máximo 16.384 colunas; use --saida csv.";
            return;
        }
        const auto r = static_cast<lxw_row_t>(linhas_++);
        for (std::size_t c = 0; c < celulas.size(); ++c) {
            const std::string& texto = celulas[c];
            if (texto.empty()) continue;
            // An oversized text stops the export instead of being cut. The message can use linhas_
            // directly because it was already incremented and now matches the row number seen in
            // the spreadsheet.
            if (comprimentoUtf16(texto) > kMaxTextoXlsx) {
                erro_ = fmt::format(
                    "Célula da linha {}, coluna {} passa de 32.767 caracteres, o limite do XLSX; use --saida csv.",
                    linhas_, c + 1);
                return;
            }
            lxw_error e = worksheet_write_string(ws_, r, static_cast<lxw_col_t>(c), texto.c_str(), nullptr);
            if (e != LXW_NO_ERROR) {
                erro_ = fmt::format("Não foi possível gravar a planilha: {}.", lxw_strerror(e));
                return;
            }
        }
    }

    Resultado<void> concluir() override {
        // The workbook is closed even after an earlier error, to release it; that earlier error
        // then takes precedence over the one from closing.
        lxw_error e = workbook_close(wb_);
        wb_ = nullptr;
        if (!erro_.empty()) return falha(erro_);
        if (e != LXW_NO_ERROR) return falha(fmt::format("Não foi possível gravar a planilha: {}.", lxw_strerror(e)));
        return {};
    }

private:
    lxw_workbook* wb_;
    lxw_worksheet* ws_;
    std::string erro_;
};

}  // namespace

// Accepts an optional minus, digits, an optional fraction and an optional exponent, each with at
// least one digit. "42", "-12.5" and "1e+3" pass; "", "-", "+1", ".5", "1." and "1,5" don't.
bool ehNumeroComPonto(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    const std::size_t digitos = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i == digitos) return false;
    if (i < t.size() && t[i] == '.') {
        const std::size_t depois = ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        if (i == depois) return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        const std::size_t exp = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        if (i == exp) return false;
    }
    // Anything left over rejects the text: "12a" stops at index 2 of 3.
    return i == t.size();
}

// The writer never closes the descriptor; that remains with the caller.
std::unique_ptr<EscritorGrade> escritorTexto(int fd, const OpcoesSaida& opcoes) {
    return std::make_unique<EscritorTexto>(fd, opcoes);
}

Resultado<std::unique_ptr<EscritorGrade>> escritorXlsx(const std::string& caminho) {
    lxw_workbook_options opcoes{};
    opcoes.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(caminho.c_str(), &opcoes);
    if (!wb) return falha("Não foi possível criar a planilha: " + caminho);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Dados");
    if (!ws) {
        // No writer owns the workbook yet, so it has to be released here.
        workbook_close(wb);
        return falha("Não foi possível criar a planilha: " + caminho);
    }
    return std::unique_ptr<EscritorGrade>(std::make_unique<EscritorXlsx>(wb, ws));
}
