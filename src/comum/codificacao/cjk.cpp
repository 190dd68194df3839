// Decodificadores multibyte do leste asiático, passo a passo como no WHATWG
// Encoding Standard (incluindo quando um byte ASCII após um líder inválido é
// reprocessado), com os índices de indices_cjk.
#include <initializer_list>
#include <iterator>

#include "comum/codificacao/indices_cjk.hpp"
#include "comum/codificacao/interno.hpp"

namespace codificacao_interno {
namespace {

constexpr char32_t kErro = 0xFFFD;

inline bool ehAscii(unsigned b) { return b < 0x80; }
inline bool entre(unsigned b, unsigned min, unsigned max) { return b >= min && b <= max; }

// Entrada com bytes a reprocessar ("prepend" do padrão) antes do resto.
class Entrada {
public:
    // Reads returned bytes before the rest of the input. At most three are ever pending, because a
    // decoder gives back fewer bytes than it has just consumed, so the eight slots suffice.
    explicit Entrada(Bytes bytes) : bytes_(bytes) {}

    bool proximo(unsigned& b) {
        if (nPilha_ > 0) {
            b = pilha_[--nPilha_];
            return true;
        }
        if (i_ >= bytes_.size()) return false;
        b = bytes_[i_++];
        return true;
    }

    // Devolve bytes para serem lidos de novo, na ordem dada.
    void devolver(std::initializer_list<unsigned> bs) {
        // Pushed in reverse because the stack pops from its end: returning {0x30, 0x81, 0x41}
        // makes 0x30 the next byte read.
        for (auto it = std::rbegin(bs); it != std::rend(bs); ++it) pilha_[nPilha_++] = *it;
    }

private:
    Bytes bytes_;
    std::size_t i_ = 0;
    unsigned pilha_[8];
    int nPilha_ = 0;
};

}  // namespace

void decodificarShiftJis(Bytes bytes, std::string& saida) {
    // In these indexes 0 means no character, which is why the decoders test cp against 0.
    const auto indice = indiceJis0208();
    saida.reserve(saida.size() + bytes.size() * 2);
    unsigned lead = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned b = bytes[i];
        if (lead != 0) {
            unsigned l = lead;
            lead = 0;
            char32_t cp = 0;
            if (entre(b, 0x40, 0x7E) || entre(b, 0x80, 0xFC)) {
                // Each lead covers 188 trails. The trail offset grows by one after 0x7F, which is
                // not a trail, and the lead offset skips 0xA0 to 0xDF. Bytes 0x82 0xA0 give 1 *
                // 188 + 0xA0 - 0x41 = 283, the entry for U+3042.
                unsigned ponteiro = (l - (l < 0xA0 ? 0x81 : 0xC1)) * 188 + b - (b < 0x7F ? 0x40 : 0x41);
                // The user area is computed instead of looked up: 0xF0 0x40 gives pointer 8836 and
                // so U+E000, and the last pointer, 10715, gives U+E757.
                cp = entre(ponteiro, 8836, 10715) ? 0xE000 - 8836 + ponteiro : indice[ponteiro];
            }
            if (cp != 0) {
                anexarUtf8(saida, cp);
                continue;
            }
            // A bad pair gives one U+FFFD, but an ASCII second byte is kept: 0x81 0x0A yields
            // U+FFFD and then the line break. A non-ASCII second byte is consumed with the lead.
            anexarUtf8(saida, kErro);
            if (ehAscii(b)) saida.push_back(static_cast<char>(b));
            continue;
        }
        // 0x80 passes through as U+0080. Half-width katakana take one byte: 0xB1 gives U+FF71.
        if (ehAscii(b) || b == 0x80)
            anexarUtf8(saida, b);
        else if (entre(b, 0xA1, 0xDF))
            anexarUtf8(saida, 0xFF61 - 0xA1 + b);
        else if (entre(b, 0x81, 0x9F) || entre(b, 0xE0, 0xFC))
            lead = b;
        else
            anexarUtf8(saida, kErro);
    }
    // Input that ends after a lead still reports the lost half character.
    if (lead != 0) anexarUtf8(saida, kErro);
}

void decodificarEucJp(Bytes bytes, std::string& saida) {
    const auto jis0208 = indiceJis0208();
    const auto jis0212 = indiceJis0212();
    saida.reserve(saida.size() + bytes.size() * 2);
    unsigned lead = 0;
    bool usa0212 = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        unsigned b = bytes[i];
        // 0x8E announces a single half-width katakana byte. If the next byte is out of range, the
        // general pair branch below turns the sequence into an error.
        if (lead == 0x8E && entre(b, 0xA1, 0xDF)) {
            lead = 0;
            anexarUtf8(saida, 0xFF61 - 0xA1 + b);
            continue;
        }
        // 0x8F selects JIS X 0212 for the next pair. The current byte becomes the lead, so the
        // three-byte form finishes in the same branch as ordinary pairs.
        if (lead == 0x8F && entre(b, 0xA1, 0xFE)) {
            usa0212 = true;
            lead = b;
            continue;
        }
        if (lead != 0) {
            unsigned l = lead;
            lead = 0;
            char32_t cp = 0;
            if (entre(l, 0xA1, 0xFE) && entre(b, 0xA1, 0xFE)) {
                // Rows and cells both start at 0xA1, with 94 cells a row. 0xA4 0xA2 gives 3 * 94 +
                // 1 = 283, the same entry Shift_JIS reaches with 0x82 0xA0, so both share one
                // index.
                unsigned ponteiro = (l - 0xA1) * 94 + b - 0xA1;
                cp = usa0212 ? jis0212[ponteiro] : jis0208[ponteiro];
            }
            // Cleared whether or not the pair decoded, so the next pair goes back to JIS X 0208.
            usa0212 = false;
            if (cp != 0) {
                anexarUtf8(saida, cp);
                continue;
            }
            anexarUtf8(saida, kErro);
            if (ehAscii(b)) saida.push_back(static_cast<char>(b));
            continue;
        }
        if (ehAscii(b))
            saida.push_back(static_cast<char>(b));
        else if (b == 0x8E || b == 0x8F || entre(b, 0xA1, 0xFE))
            lead = b;
        else
            anexarUtf8(saida, kErro);
    }
    if (lead != 0) anexarUtf8(saida, kErro);
}

void decodificarIso2022Jp(Bytes bytes, std::string& saida) {
    enum class Estado { Ascii, Romano, Katakana, Lider, Segundo, InicioEscape, Escape };
    const auto jis0208 = indiceJis0208();
    saida.reserve(saida.size() + bytes.size() * 2);
    // estado is the current step, while estadoSaida remembers the character set last selected, to
    // return to when an escape turns out invalid.
    Estado estado = Estado::Ascii, estadoSaida = Estado::Ascii;
    unsigned lead = 0;
    bool saiuAlgo = false;  // "output flag": algo foi emitido desde o último escape

    Entrada entrada(bytes);
    auto erro = [&] { anexarUtf8(saida, kErro); };

    while (true) {
        unsigned b = 0;
        // The end of input passes through the state machine like a byte, since what it means
        // depends on the state.
        bool fim = !entrada.proximo(b);
        switch (estado) {
        case Estado::Ascii:
        case Estado::Romano:
        case Estado::Katakana:
            if (fim) return;
            if (b == 0x1B) {
                estado = Estado::InicioEscape;
                continue;
            }
            saiuAlgo = false;
            if (estado == Estado::Katakana) {
                // Seven-bit katakana: 0x21 gives U+FF61 and 0x5F gives U+FF9F.
                if (entre(b, 0x21, 0x5F))
                    anexarUtf8(saida, 0xFF61 - 0x21 + b);
                else
                    erro();
            } else if (b <= 0x7F && b != 0x0E && b != 0x0F) {
                // The Roman set differs from ASCII in two places: 0x5C is the yen sign and 0x7E
                // the overline.
                if (estado == Estado::Romano && b == 0x5C)
                    anexarUtf8(saida, 0xA5);
                else if (estado == Estado::Romano && b == 0x7E)
                    anexarUtf8(saida, 0x203E);
                else
                    saida.push_back(static_cast<char>(b));
            } else {
                erro();
            }
            continue;
        case Estado::Lider:
            if (fim) return;
            if (b == 0x1B) {
                estado = Estado::InicioEscape;
                continue;
            }
            saiuAlgo = false;
            if (entre(b, 0x21, 0x7E)) {
                lead = b;
                estado = Estado::Segundo;
            } else {
                erro();
            }
            continue;
        case Estado::Segundo:
            if (fim) {
                estado = Estado::Lider;
                erro();
                return;
            }
            // An escape in the middle of a pair costs one U+FFFD for the orphaned lead, and the
            // escape is still honoured.
            if (b == 0x1B) {
                estado = Estado::InicioEscape;
                erro();
                continue;
            }
            // Set before the pair is checked, so decoding goes on with a new lead whether or not
            // this pair is valid.
            estado = Estado::Lider;
            if (entre(b, 0x21, 0x7E)) {
                // The same 94-cell layout, based at 0x21: 0x24 0x22 gives pointer 283 again.
                char32_t cp = jis0208[(lead - 0x21) * 94 + b - 0x21];
                if (cp != 0) {
                    anexarUtf8(saida, cp);
                    continue;
                }
            }
            erro();
            continue;
        case Estado::InicioEscape:
            if (!fim && (b == 0x24 || b == 0x28)) {
                // lead is borrowed to hold the first byte after ESC. No pair is pending here,
                // since the state for second bytes has already reported its orphan.
                lead = b;
                estado = Estado::Escape;
                continue;
            }
            // Only ESC is replaced by U+FFFD; the byte after it is read again as ordinary text in
            // the restored character set.
            if (!fim) entrada.devolver({b});
            saiuAlgo = false;
            estado = estadoSaida;
            erro();
            if (fim) return;
            continue;
        case Estado::Escape: {
            // The accepted endings are "(B" for ASCII, "(J" for Roman, "(I" for katakana, and "$@"
            // or "$B" for two-byte characters.
            unsigned l = lead;
            lead = 0;
            bool achou = true;
            Estado novo = Estado::Ascii;
            if (!fim && l == 0x28 && b == 0x42)
                novo = Estado::Ascii;
            else if (!fim && l == 0x28 && b == 0x4A)
                novo = Estado::Romano;
            else if (!fim && l == 0x28 && b == 0x49)
                novo = Estado::Katakana;
            else if (!fim && l == 0x24 && (b == 0x40 || b == 0x42))
                novo = Estado::Lider;
            else
                achou = false;
            if (achou) {
                estado = estadoSaida = novo;
                // The flag is still true only if no byte was handled since the previous accepted
                // escape, so two escapes in a row produce a U+FFFD.
                bool jaSaia = saiuAlgo;
                saiuAlgo = true;
                if (jaSaia) erro();
                continue;
            }
            // At the end there is no second byte to return. The loop then reads l as text and
            // stops when it meets the end again.
            if (fim)
                entrada.devolver({l});
            else
                entrada.devolver({l, b});
            saiuAlgo = false;
            estado = estadoSaida;
            erro();
            continue;
        }
        }
    }
}

void decodificarEucKr(Bytes bytes, std::string& saida) {
    const auto indice = indiceEucKr();
    saida.reserve(saida.size() + bytes.size() * 2);
    unsigned lead = 0;
    for (unsigned char x : bytes) {
        unsigned b = x;
        if (lead != 0) {
            unsigned l = lead;
            lead = 0;
            // Trails run from 0x41 to 0xFE without a gap, 190 for each lead: 0xB0 0xA1 gives 47 *
            // 190 + 96 = 9026. Unassigned trails in that range hold 0 and become errors.
            char32_t cp = entre(b, 0x41, 0xFE) ? indice[(l - 0x81) * 190 + b - 0x41] : 0;
            if (cp != 0) {
                anexarUtf8(saida, cp);
                continue;
            }
            anexarUtf8(saida, kErro);
            if (ehAscii(b)) saida.push_back(static_cast<char>(b));
            continue;
        }
        if (ehAscii(b))
            saida.push_back(static_cast<char>(b));
        else if (entre(b, 0x81, 0xFE))
            lead = b;
        else
            anexarUtf8(saida, kErro);
    }
    if (lead != 0) anexarUtf8(saida, kErro);
}

void decodificarBig5(Bytes bytes, std::string& saida) {
    const auto indice = indiceBig5();
    saida.reserve(saida.size() + bytes.size() * 2);
    unsigned lead = 0;
    for (unsigned char x : bytes) {
        unsigned b = x;
        if (lead != 0) {
            unsigned l = lead;
            lead = 0;
            if (entre(b, 0x40, 0x7E) || entre(b, 0xA1, 0xFE)) {
                // Each lead has 157 trails, 63 low ones and 94 high ones. Subtracting 0x62 makes
                // 0xA1 follow 0x7E directly, at position 63.
                unsigned ponteiro = (l - 0x81) * 157 + b - (b < 0x7F ? 0x40 : 0x62);
                // Quatro ponteiros do HKSCS dão dois códigos cada.
                switch (ponteiro) {
                // Must come before the lookup, because an index entry holds a single code. For
                // example, 0x88 0x62 gives 7 * 157 + 34 = 1133. The continue moves on to the next
                // input byte, not just out of the switch.
                case 1133: saida.append("\u00CA\u0304"); continue;
                case 1135: saida.append("\u00CA\u030C"); continue;
                case 1164: saida.append("\u00EA\u0304"); continue;
                case 1166: saida.append("\u00EA\u030C"); continue;
                default: break;
                }
                if (char32_t cp = indice[ponteiro]; cp != 0) {
                    anexarUtf8(saida, cp);
                    continue;
                }
            }
            anexarUtf8(saida, kErro);
            if (ehAscii(b)) saida.push_back(static_cast<char>(b));
            continue;
        }
        if (ehAscii(b))
            saida.push_back(static_cast<char>(b));
        else if (entre(b, 0x81, 0xFE))
            lead = b;
        else
            anexarUtf8(saida, kErro);
    }
    if (lead != 0) anexarUtf8(saida, kErro);
}

void decodificarGb18030(Bytes bytes, std::string& saida) {
    const auto indice = indiceGb18030();
    saida.reserve(saida.size() + bytes.size() * 2);
    // Zero means not yet read, which is unambiguous because no accepted byte in these positions is
    // zero.
    unsigned primeiro = 0, segundo = 0, terceiro = 0;
    Entrada entrada(bytes);
    unsigned b;
    while (entrada.proximo(b)) {
        // The longest prefix is tested first, since the earlier bytes stay set while a four-byte
        // sequence grows.
        if (terceiro != 0) {
            if (!entre(b, 0x30, 0x39)) {
                // Only the first byte is given up. 0x81 0x30 0x81 0x41 yields U+FFFD, then the
                // digit 0, and then 0x81 0x41 is read as a new pair.
                entrada.devolver({segundo, terceiro, b});
                primeiro = segundo = terceiro = 0;
                anexarUtf8(saida, kErro);
                continue;
            }
            char32_t cp = codigoGb18030Quatro(static_cast<unsigned char>(primeiro), static_cast<unsigned char>(segundo),
                                              static_cast<unsigned char>(terceiro), static_cast<unsigned char>(b));
            primeiro = segundo = terceiro = 0;
            anexarUtf8(saida, cp != 0 ? cp : kErro);
            continue;
        }
        if (segundo != 0) {
            if (entre(b, 0x81, 0xFE)) {
                terceiro = b;
                continue;
            }
            // The same recovery one step earlier: the digit and the current byte are read again.
            entrada.devolver({segundo, b});
            primeiro = segundo = 0;
            anexarUtf8(saida, kErro);
            continue;
        }
        if (primeiro != 0) {
            // Digits lie below 0x40, the lowest two-byte trail, so this byte alone separates
            // four-byte sequences from pairs.
            if (entre(b, 0x30, 0x39)) {
                segundo = b;
                continue;
            }
            unsigned l = primeiro;
            primeiro = 0;
            if (entre(b, 0x40, 0x7E) || entre(b, 0x80, 0xFE)) {
                char32_t cp = indice[(l - 0x81) * 190 + b - (b < 0x7F ? 0x40 : 0x41)];
                if (cp != 0) {
                    anexarUtf8(saida, cp);
                    continue;
                }
            }
            anexarUtf8(saida, kErro);
            if (ehAscii(b)) saida.push_back(static_cast<char>(b));
            continue;
        }
        if (ehAscii(b))
            saida.push_back(static_cast<char>(b));
        else if (b == 0x80)
            anexarUtf8(saida, 0x20AC);
        else if (entre(b, 0x81, 0xFE))
            primeiro = b;
        else
            anexarUtf8(saida, kErro);
    }
    // A truncated sequence gives one U+FFFD, however many of its bytes were present.
    if (primeiro != 0 || segundo != 0 || terceiro != 0) anexarUtf8(saida, kErro);
}

}  // namespace codificacao_interno
