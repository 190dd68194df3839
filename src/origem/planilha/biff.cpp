/*
 * Cuts an in-memory BIFF stream into records and reads numbers and text from them.
 * LeitorRegistrosBiff yields views into the stream, and a record's CONTINUE parts must be
 * collected with continuacoes before proximo is called again. CursorBiff reads over that list of
 * parts, with k_ as the current part and i_ as the offset in it. PaginaCodigo supplies the 8-bit
 * decoding that textoBiff5 needs.
 */
#include "origem/planilha/biff.hpp"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "comum/erro.hpp"
#include "comum/codificacao.hpp"

namespace planilha {

void biffCorrompido() { throw FalhaOperacao("Arquivo de planilha inválido ou corrompido."); }

LeitorRegistrosBiff::LeitorRegistrosBiff(std::span<const unsigned char> fluxo, std::size_t inicio)
    : fluxo_(fluxo), pos_(inicio) {
    // proximo and continuacoes subtract pos_ from the stream size, so pos_ must not pass the end
    // or the unsigned result would wrap.
    if (inicio > fluxo.size()) biffCorrompido();
}

bool LeitorRegistrosBiff::proximo(Registro& r) {
    // Menos de um cabeçalho no fim é enchimento do fluxo, não um registro.
    if (fluxo_.size() - pos_ < 4) return false;
    const unsigned char* p = fluxo_.data() + pos_;
    r.tipo = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    const std::size_t n = p[2] | (p[3] << 8);
    // Checked before pos_ moves: a header announcing 10 bytes with 6 left throws instead of giving
    // a view past the end.
    if (fluxo_.size() - pos_ - 4 < n) biffCorrompido();
    r.dados = fluxo_.subspan(pos_ + 4, n);
    pos_ += 4 + n;
    return true;
}

void LeitorRegistrosBiff::continuacoes(std::vector<std::span<const unsigned char>>& partes) {
    for (;;) {
        if (fluxo_.size() - pos_ < 4) return;
        const unsigned char* p = fluxo_.data() + pos_;
        // Only peeks at the type, so a record of another type stays in place for the next proximo.
        if ((p[0] | (p[1] << 8)) != kRegContinue) return;
        Registro r;
        proximo(r);
        partes.push_back(r.dados);
    }
}

PaginaCodigo::~PaginaCodigo() {
    if (conversor_) ucnv_close(conversor_);
}

// 850 gives cp850 and 1251 gives windows-1251; a code outside the ranges, such as 1200, keeps
// windows-1252. A name ICU cannot open also falls back to windows-1252, and if that fails too,
// conversor_ stays null and decodificar reads Latin-1.
void PaginaCodigo::definir(unsigned codigo) {
    std::string nome = "windows-1252";
    if (codigo == 367) nome = "US-ASCII";
    else if (codigo >= 437 && codigo <= 869) nome = "cp" + std::to_string(codigo);
    else if (codigo == 874 || (codigo >= 932 && codigo <= 950) || (codigo >= 1250 && codigo <= 1258))
        nome = "windows-" + std::to_string(codigo);
    else if (codigo == 10000 || codigo == 32768) nome = "macintosh";
    if (conversor_) ucnv_close(conversor_);
    UErrorCode erro = U_ZERO_ERROR;
    conversor_ = ucnv_open(nome.c_str(), &erro);
    if (U_FAILURE(erro)) {
        erro = U_ZERO_ERROR;
        conversor_ = ucnv_open("windows-1252", &erro);
        if (U_FAILURE(erro)) conversor_ = nullptr;
    }
}

std::string PaginaCodigo::decodificar(const unsigned char* p, std::size_t n) const {
    if (!conversor_ || n == 0) return deLatin1(Bytes(p, n));
    std::u16string u(n * 2 + 2, u'\0');
    UErrorCode erro = U_ZERO_ERROR;
    // The converter keeps state between calls even though this method is const; the reset stops
    // one text from affecting the next.
    ucnv_reset(conversor_);
    const int32_t m = ucnv_toUChars(conversor_, u.data(), static_cast<int32_t>(u.size()),
                                    reinterpret_cast<const char*>(p), static_cast<int32_t>(n), &erro);
    if (U_FAILURE(erro)) return deLatin1(Bytes(p, n));
    // Three bytes per UTF-16 unit are enough, since a surrogate pair takes four bytes for its two
    // units.
    std::string r(static_cast<std::size_t>(m) * 3, '\0');
    int32_t tam = 0;
    erro = U_ZERO_ERROR;
    u_strToUTF8WithSub(r.data(), static_cast<int32_t>(r.size()), &tam, u.data(), m, 0xFFFD, nullptr, &erro);
    if (U_FAILURE(erro)) return deLatin1(Bytes(p, n));
    r.resize(static_cast<std::size_t>(tam));
    return r;
}

// Skips used-up and empty parts before answering, which is how u8, and the wider reads built on
// it, cross from one part to the next.
bool CursorBiff::fim() {
    while (k_ + 1 < partes_.size() && i_ >= partes_[k_].size()) ++k_, i_ = 0;
    return partes_.empty() || i_ >= partes_[k_].size();
}

std::uint8_t CursorBiff::u8() {
    if (fim()) biffCorrompido();
    return partes_[k_][i_++];
}

std::uint16_t CursorBiff::u16() {
    const unsigned a = u8();
    return static_cast<std::uint16_t>(a | (u8() << 8));
}

std::uint32_t CursorBiff::u32() {
    const std::uint32_t a = u16();
    return a | (static_cast<std::uint32_t>(u16()) << 16);
}

double CursorBiff::f64() {
    unsigned char b[8];
    for (auto& c : b) c = u8();
    double v;
    std::memcpy(&v, b, 8);
    return v;
}

void CursorBiff::pular(std::size_t n) {
    while (n > 0) {
        if (fim()) biffCorrompido();
        const std::size_t k = std::min(n, partes_[k_].size() - i_);
        i_ += k;
        n -= k;
    }
}

std::string CursorBiff::caracteres(std::size_t n, bool largo) {
    if (n == 0) return {};
    if (k_ < partes_.size() && (partes_[k_].size() - i_) / (largo ? 2 : 1) >= n) {
        const unsigned char* p = partes_[k_].data() + i_;
        i_ += n * (largo ? 2 : 1);
        return largo ? deUtf16le(Bytes(p, 2 * n)) : deLatin1(Bytes(p, n));
    }
    // Os caracteres seguem na parte seguinte, que começa com um byte de opções próprio.
    utf16_.clear();
    while (n > 0) {
        // fim() is not used here because it would enter the next part without taking its option
        // byte, which would then be read as a character.
        if (k_ >= partes_.size() || i_ >= partes_[k_].size()) {
            if (k_ + 1 >= partes_.size() || partes_[k_ + 1].empty()) biffCorrompido();
            ++k_;
            i_ = 0;
            largo = (partes_[k_][i_++] & 1) != 0;
        }
        const std::size_t disponiveis = std::min(n, (partes_[k_].size() - i_) / (largo ? 2 : 1));
        const unsigned char* p = partes_[k_].data() + i_;
        if (largo) {
            utf16_.insert(utf16_.end(), p, p + 2 * disponiveis);
        } else {
            for (std::size_t j = 0; j < disponiveis; ++j) utf16_.push_back(p[j]), utf16_.push_back(0);
        }
        n -= disponiveis;
        // Um byte solto no fim de uma parte em UTF-16 não forma caractere: segue para a próxima.
        i_ = disponiveis == 0 ? partes_[k_].size() : i_ + disponiveis * (largo ? 2 : 1);
    }
    return deUtf16le(Bytes(utf16_.data(), utf16_.size() / 2 * 2));
}

std::string CursorBiff::textoBiff8(bool contagem16, bool estendido) {
    const std::size_t n = contagem16 ? u16() : u8();
    const std::uint8_t opcoes = u8();
    std::size_t trechos = 0, foneticos = 0;
    if (estendido && (opcoes & 0x08)) trechos = u16();
    if (estendido && (opcoes & 0x04)) foneticos = u32();
    std::string s = caracteres(n, (opcoes & 0x01) != 0);
    // The runs and phonetic data follow the characters, so 2 runs and 10 phonetic bytes skip 18.
    // Otherwise the next text would start inside them.
    if (trechos || foneticos) pular(trechos * 4 + foneticos);
    return s;
}

std::string CursorBiff::textoBiff5(bool contagem16, const PaginaCodigo& pagina) {
    const std::size_t n = contagem16 ? u16() : u8();
    if (n == 0) return {};
    // Unlike caracteres, the bytes must all lie in one part; fim() only moves off a part already
    // used up.
    if (fim() || partes_[k_].size() - i_ < n) biffCorrompido();
    const unsigned char* p = partes_[k_].data() + i_;
    i_ += n;
    return pagina.decodificar(p, n);
}

// Bit 1 selects integer or double and bit 0 the division by 100. 49383 has both set: the shift
// gives 12345 and the result is 123.45. 0x3FF00000 has neither and becomes the high half of a
// double, 1.0.
double numeroRk(std::uint32_t v) {
    double d;
    if (v & 2) {
        d = static_cast<double>(static_cast<std::int32_t>(v) >> 2);
    } else {
        const std::uint64_t bits = static_cast<std::uint64_t>(v & 0xFFFFFFFCu) << 32;
        std::memcpy(&d, &bits, 8);
    }
    return (v & 1) ? d / 100 : d;
}

}  // namespace planilha
