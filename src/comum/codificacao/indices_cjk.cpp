// Montagem dos índices multibyte: cada par de bytes possível passa uma vez pelo
// conversor ICU cujo mapeamento coincide com o índice WHATWG; sequência
// inválida, sem mapeamento ou que dê mais de um código fica sem código.
#include "comum/codificacao/indices_cjk.hpp"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <array>
#include <memory>
#include <vector>

namespace codificacao_interno {
namespace {

struct FechaConversor {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Conversor = std::unique_ptr<UConverter, FechaConversor>;

// Returns null if ICU lacks the converter. codigoUnico then answers 0 each time, so the index
// comes out without characters instead of failing.
Conversor abrir(const char* nome) {
    UErrorCode erro = U_ZERO_ERROR;
    Conversor c(ucnv_open(nome, &erro));
    if (U_FAILURE(erro)) return nullptr;
    erro = U_ZERO_ERROR;
    // The stop callback makes unmapped bytes an error; otherwise ICU would substitute a character
    // that would look like a real mapping.
    ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &erro);
    return c;
}

// Um único código para a sequência inteira, ou 0.
char32_t codigoUnico(UConverter* c, const unsigned char* bytes, int n) {
    if (!c) return 0;
    // The converter is reused for thousands of sequences, so state left by a failed one must be
    // dropped first.
    ucnv_resetToUnicode(c);
    // Eight units leave room for results longer than one character, so they can be seen and
    // rejected below.
    std::array<UChar, 8> u{};
    UChar* alvo = u.data();
    const char* fonte = reinterpret_cast<const char*>(bytes);
    UErrorCode erro = U_ZERO_ERROR;
    // The true argument marks the end of the input, so an incomplete sequence is an error rather
    // than being held for later.
    ucnv_toUnicode(c, &alvo, u.data() + u.size(), &fonte, fonte + n, nullptr, true, &erro);
    if (U_FAILURE(erro)) return 0;
    long unidades = alvo - u.data();
    // One unit is the code itself unless it is a lone surrogate. Two units count only as a
    // surrogate pair: 0xD840 0xDC0B gives 0x10000 + (0x40 << 10) + 0xB = U+2000B.
    if (unidades == 1) return u[0] >= 0xD800 && u[0] <= 0xDFFF ? 0 : u[0];
    if (unidades == 2 && u[0] >= 0xD800 && u[0] <= 0xDBFF && u[1] >= 0xDC00 && u[1] <= 0xDFFF)
        return 0x10000 + ((char32_t{u[0]} - 0xD800) << 10) + (u[1] - 0xDC00);
    return 0;
}

bool ehAreaPrivada(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

std::vector<char32_t> montarShiftJis() {
    // 60 leads by 188 trails. EUC-JP and ISO-2022-JP use the same table, reaching only its first
    // 94 * 94 entries.
    std::vector<char32_t> t(11280, 0);
    Conversor c = abrir("ibm-943_P15A-2003");
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead >= 0xA0 && lead <= 0xDF) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            // Must stay the same formula as in decodificarShiftJis, otherwise the decoder would
            // read other characters' entries.
            unsigned ponteiro = (lead - (lead < 0xA0 ? 0x81 : 0xC1)) * 188 + trail - (trail < 0x7F ? 0x40 : 0x41);
            const unsigned char par[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            char32_t cp = codigoUnico(c.get(), par, 2);
            // A área do usuário (ponteiros 8836–10715) é algorítmica no decodificador.
            if (!ehAreaPrivada(cp)) t[ponteiro] = cp;
        }
    }
    return t;
}

std::vector<char32_t> montarJis0212() {
    std::vector<char32_t> t(94 * 94, 0);
    Conversor c = abrir("euc-jp-2007");
    for (unsigned lead = 0xA1; lead <= 0xFE; ++lead)
        for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
            // The 0x8F prefix makes the EUC-JP converter read the pair as JIS X 0212.
            const unsigned char seq[3] = {0x8F, static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            char32_t cp = codigoUnico(c.get(), seq, 3);
            if (!ehAreaPrivada(cp)) t[(lead - 0xA1) * 94 + trail - 0xA1] = cp;
        }
    return t;
}

std::vector<char32_t> montarEucKr() {
    std::vector<char32_t> t(126 * 190, 0);
    Conversor c = abrir("windows-949-2000");
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail = 0x41; trail <= 0xFE; ++trail) {
            const unsigned char par[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            char32_t cp = codigoUnico(c.get(), par, 2);
            // Private-area results are left as 0, so the decoder reports them as errors.
            if (!ehAreaPrivada(cp)) t[(lead - 0x81) * 190 + trail - 0x41] = cp;
        }
    return t;
}

std::vector<char32_t> montarBig5() {
    std::vector<char32_t> t(126 * 157, 0);
    Conversor c = abrir("ibm-1375_P100-2008");  // Big5-HKSCS:2008
    for (unsigned lead = 0x87; lead <= 0xFE; ++lead)  // ponteiros abaixo de 942 não existem
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            // Skips the gap between the two trail ranges, which has no place in the 157 positions
            // of a lead.
            if (trail > 0x7E && trail < 0xA1) continue;
            const unsigned char par[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            char32_t cp = codigoUnico(c.get(), par, 2);
            if (!ehAreaPrivada(cp)) t[(lead - 0x81) * 157 + trail - (trail < 0x7F ? 0x40 : 0x62)] = cp;
        }
    return t;
}

// Pares que o GB18030-2022 tirou da área privada (o índice WHATWG os segue);
// versões antigas do ICU ainda dão o código privado.
constexpr std::pair<std::uint16_t, char32_t> kGb18030Atualizados[] = {
    {0xA6D9, 0xFE10}, {0xA6DA, 0xFE12}, {0xA6DB, 0xFE11}, {0xA6DC, 0xFE13}, {0xA6DD, 0xFE14},
    {0xA6DE, 0xFE15}, {0xA6DF, 0xFE16}, {0xA6EC, 0xFE17}, {0xA6ED, 0xFE18}, {0xA6F3, 0xFE19},
    {0xFE59, 0x9FB4}, {0xFE61, 0x9FB5}, {0xFE66, 0x9FB6}, {0xFE67, 0x9FB7}, {0xFE6D, 0x9FB8},
    {0xFE7E, 0x9FB9}, {0xFE90, 0x9FBA}, {0xFEA0, 0x9FBB},
};

std::vector<char32_t> montarGb18030() {
    std::vector<char32_t> t(126 * 190, 0);
    Conversor c = abrir("gb18030");
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            const unsigned char par[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            // No gb18030 a área privada faz parte do mapeamento.
            t[(lead - 0x81) * 190 + trail - (trail < 0x7F ? 0x40 : 0x41)] = codigoUnico(c.get(), par, 2);
        }
    // Runs after the loop so that these values win over the converter's. 0xA6D9 splits into lead
    // 0xA6 and trail 0xD9, giving 37 * 190 + 152 = 7182, which is set to U+FE10.
    for (auto [seq, cp] : kGb18030Atualizados) {
        unsigned lead = seq >> 8, trail = seq & 0xFF;
        t[(lead - 0x81) * 190 + trail - (trail < 0x7F ? 0x40 : 0x41)] = cp;
    }
    return t;
}

}  // namespace

// Built on the first call, which therefore pays for the whole conversion. Static initialisation
// makes simultaneous first calls wait for one build, and the returned span refers to storage that
// is not changed afterwards.
std::span<const char32_t> indiceJis0208() {
    static const std::vector<char32_t> t = montarShiftJis();
    return t;
}
std::span<const char32_t> indiceJis0212() {
    static const std::vector<char32_t> t = montarJis0212();
    return t;
}
std::span<const char32_t> indiceEucKr() {
    static const std::vector<char32_t> t = montarEucKr();
    return t;
}
std::span<const char32_t> indiceBig5() {
    static const std::vector<char32_t> t = montarBig5();
    return t;
}
std::span<const char32_t> indiceGb18030() {
    static const std::vector<char32_t> t = montarGb18030();
    return t;
}

char32_t codigoGb18030Quatro(unsigned char b1, unsigned char b2, unsigned char b3, unsigned char b4) {
    // Four-byte sequences are converted one at a time instead of from a table. A converter carries
    // state, so each thread opens its own and keeps it for later calls.
    thread_local Conversor c = abrir("gb18030");
    const unsigned char seq[4] = {b1, b2, b3, b4};
    // Returns 0 when there is no mapping, which the decoder turns into U+FFFD; 0x81 0x30 0x81 0x30
    // gives U+0080.
    return codigoUnico(c.get(), seq, 4);
}

}  // namespace codificacao_interno
