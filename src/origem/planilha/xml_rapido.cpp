/*
 * Parses UTF-8 XML in chunks and sends start, end and text events to the handler. Each chunk is
 * validated once, joined to any unfinished tail of the previous one, and scanned by processar,
 * which returns how many bytes it consumed; the rest waits in pendente_. Open element names live
 * in one string with a stack of offsets, which marcaDeInicio pushes and marcaDeFim checks and
 * pops. Text and attribute values are copied through decodificar only if they hold something to
 * translate. Pointers given to the handler refer to reused buffers or to the input, so they hold
 * only during the call.
 */
#include "origem/planilha/xml_rapido.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "comum/erro.hpp"
#include "comum/texto_utf8.hpp"

namespace planilha {

namespace {

// Uma marca (com seus atributos) maior que isto não é de planilha legítima.
constexpr std::size_t kMaxPendente = 16u << 20;

enum Modo { kTexto, kAtributo, kCdata };

[[noreturn]] void malformado() { throw FalhaOperacao("Arquivo de planilha inválido ou corrompido (XML malformado)."); }

[[noreturn]] void recusarDtd() {
    throw FalhaOperacao("A planilha contém declarações de tipo de documento (DTD) ou entidades externas e foi recusada.");
}

// Classes de caractere, numa tabela para os laços mais repetidos.
enum : unsigned char { kEspaco = 1, kNome = 2, kNomeInicio = 4, kEspecialTexto = 8, kEspecialAtributo = 16 };

// Bytes from 0x80 up count as name letters, so any non-ASCII character is accepted in a name. ']'
// is special in text because of the forbidden "]]>"; tab and line feed are special only in
// attributes, where they become spaces.
constexpr auto kClasse = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        unsigned char v = 0;
        const bool letra = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') v |= kEspaco;
        if (letra) v |= kNome | kNomeInicio;
        if ((c >= '0' && c <= '9') || c == '.' || c == '-') v |= kNome;
        if (c == '<' || c == '&' || c == '\r' || c == ']') v |= kEspecialTexto;
        if (c == '<' || c == '&' || c == '\t' || c == '\n' || c == '\r') v |= kEspecialAtributo;
        t[static_cast<std::size_t>(c)] = v;
    }
    return t;
}();

inline bool tem(char c, unsigned char classe) { return (kClasse[static_cast<unsigned char>(c)] & classe) != 0; }
bool espaco(char c) { return tem(c, kEspaco); }

// Fim de um nome que começa em p[j] (j se não começa um nome válido).
inline std::size_t fimNome(const char* p, std::size_t j, std::size_t n) {
    if (j >= n || !tem(p[j], kNomeInicio)) return j;
    ++j;
    while (j < n && tem(p[j], kNome)) ++j;
    return j;
}

std::string_view local(std::string_view nome) {
    const auto p = nome.rfind(':');
    return p == std::string_view::npos ? nome : nome.substr(p + 1);
}

const char* buscar(const char* p, std::size_t n, std::string_view alvo) {
    const std::string_view s(p, n);
    const auto k = s.find(alvo);
    return k == std::string_view::npos ? nullptr : p + k;
}

// The gaps leave out surrogates, U+FFFE, U+FFFF and control characters, so a numeric reference
// cannot bring them in.
bool caractereXml(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

void AnalisadorXmlRapido::alimentar(const char* dados, std::size_t n, bool final) {
    // Sees only the new bytes, as those in pendente_ were checked when they arrived.
    validar(dados, n, final);
    if (inicio_ && pendente_.size() + n >= 3) {
        inicio_ = false;
        // The byte order mark is dropped when it arrives whole in the first chunk. LeitorXml
        // ensures this by holding back anything shorter than five bytes until the end.
        if (pendente_.empty() && n >= 3 && std::memcmp(dados, "\xEF\xBB\xBF", 3) == 0) dados += 3, n -= 3;
    }
    // With nothing pending, parsing runs directly on the caller's buffer and only the unfinished
    // tail is copied.
    if (pendente_.empty()) {
        const std::size_t k = processar(dados, n, final);
        pendente_.assign(dados + k, n - k);
    } else {
        pendente_.append(dados, n);
        const std::size_t k = processar(pendente_.data(), pendente_.size(), final);
        pendente_.erase(0, k);
    }
    // The limit covers whatever is left unfinished between chunks, including comments, CDATA and
    // instructions, not only tags.
    if (pendente_.size() > kMaxPendente) malformado();
    // A document must end with nothing pending, every element closed and a root seen.
    if (final && (!pendente_.empty() || !inicios_.empty() || !raizVista_)) malformado();
}

// UTF-8 bem formado e sem caracteres de controle (fora tabulação e quebras de linha),
// com uma sequência partida entre dois pedaços continuando no seguinte.
void AnalisadorXmlRapido::validar(const char* dados, std::size_t n, bool final) {
    const auto* p = reinterpret_cast<const unsigned char*>(dados);
    std::size_t i = 0;
    while (i < n) {
        if (faltam_ > 0) {
            const unsigned char b = p[i++];
            if (b < minimo_ || b > maximo_) malformado();
            // Only the first byte after the lead has a narrowed range; the ones after it accept 80
            // to BF again.
            minimo_ = 0x80, maximo_ = 0xBF;
            --faltam_;
            continue;
        }
        // Oito bytes ASCII imprimíveis de uma vez (um byte fora disso vai ao caminho lento).
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            // A byte below 0x20 borrows in the subtraction and sets its high bit, and a non-ASCII
            // byte already has it set. A zero result therefore proves all eight bytes lie in 0x20
            // to 0x7F.
            if (((w | (w - 0x2020202020202020ull)) & 0x8080808080808080ull) != 0) break;
            i += 8;
        }
        if (i >= n) break;
        const unsigned char b = p[i++];
        if (b < 0x80) {
            if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') malformado();
        } else if (b >= 0xC2 && b <= 0xDF) {
            faltam_ = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            faltam_ = 2;
            // The narrowed second byte excludes bad sequences early: E0 and F0 would allow
            // overlong forms, ED surrogates, and F4 values above U+10FFFF.
            if (b == 0xE0) minimo_ = 0xA0;
            if (b == 0xED) maximo_ = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            faltam_ = 3;
            if (b == 0xF0) minimo_ = 0x90;
            if (b == 0xF4) maximo_ = 0x8F;
        } else {
            malformado();
        }
    }
    // The document ended in the middle of a multibyte character.
    if (final && faltam_) malformado();
}

// Returns the number of bytes consumed. Breaking out of the loop leaves an incomplete construct
// unconsumed, to be scanned again from its '<' once more data arrives.
std::size_t AnalisadorXmlRapido::processar(const char* p, std::size_t n, bool final) {
    std::size_t i = 0;
    while (i < n) {
        if (p[i] != '<') {
            // Texto até o próximo "<"; os textos curtos das células sem chamar memchr.
            std::size_t fim = i;
            while (fim < n && !tem(p[fim], kEspecialTexto)) ++fim;
            bool especial = false;
            if (fim < n && p[fim] != '<') {
                especial = true;
                const auto* lt = static_cast<const char*>(std::memchr(p + fim, '<', n - fim));
                fim = lt ? static_cast<std::size_t>(lt - p) : n;
            }
            const bool achou = fim < n;
            if (!achou && !final) {
                // Não parte uma referência (&...;) nem um CR seguido de LF entre dois pedaços.
                const std::string_view resto(p + i, fim - i);
                const auto amp = resto.rfind('&');
                // "a &am" at the end of a chunk emits "a " and keeps "&am". One run of text can
                // thus reach the handler in several calls.
                if (amp != std::string_view::npos && resto.find(';', amp) == std::string_view::npos) fim = i + amp;
                // idem um CR (pode vir LF) e "]" (não pode vir "]]>")
                while (fim > i && (p[fim - 1] == '\r' || p[fim - 1] == ']')) --fim;
            }
            texto(p + i, fim - i, especial ? kTexto : -1);
            if (!achou) return fim;
            i = fim;
            continue;
        }
        const std::size_t resto = n - i;
        if (resto < 2) break;
        const char c = p[i + 1];
        if (c == '/') {
            std::size_t gt = i + 2;
            while (gt < n && p[gt] != '>') ++gt;
            if (gt >= n) break;
            marcaDeFim(p + i + 2, gt - (i + 2));
            i = gt + 1;
        } else if (c == '?') {
            const char* f = buscar(p + i + 2, resto - 2, "?>");
            if (!f) break;
            // Processing instructions, the XML declaration among them, are skipped without an
            // event.
            i = static_cast<std::size_t>(f - p) + 2;
        } else if (c == '!') {
            const std::string_view s(p + i, resto);
            if (s.starts_with("<!--")) {
                // The search starts after "<!--", so the opening dashes cannot also serve as the
                // closing ones.
                const char* f = buscar(p + i + 4, resto - 4, "--");
                if (!f) break;
                // The character after "--" has not arrived yet, and it decides between the end of
                // the comment and an error.
                if (static_cast<std::size_t>(f - p) + 2 >= n) break;
                if (f[2] != '>') malformado();  // "--" só fecha o comentário
                i = static_cast<std::size_t>(f - p) + 3;
            } else if (s.starts_with("<![CDATA[")) {
                const char* f = buscar(p + i + 9, resto - 9, "]]>");
                if (!f) break;
                if (inicios_.empty()) malformado();
                texto(p + i + 9, static_cast<std::size_t>(f - (p + i + 9)), kCdata);
                i = static_cast<std::size_t>(f - p) + 3;
            } else if (s.starts_with("<!DOCTYPE") || s.starts_with("<!ENTITY")) {
                recusarDtd();
            } else if (resto >= 9 || final) {
                malformado();
            } else {
                break;  // ainda não dá para saber o que é
            }
        } else {
            const std::size_t k = marcaDeInicio(p + i, resto);
            if (k == 0) break;
            i += k;
        }
    }
    if (i < n && final) malformado();
    return i;
}

// Takes a tag starting at '<' and returns its length, or 0 if it is incomplete. The handler and
// the element stack are touched only after the whole tag has been read, so a repeated scan has no
// side effects.
std::size_t AnalisadorXmlRapido::marcaDeInicio(const char* p, std::size_t n) {
    std::size_t j = fimNome(p, 1, n);
    if (j >= n) return 0;
    if (j == 1 || !(espaco(p[j]) || p[j] == '>' || p[j] == '/')) malformado();
    const std::string_view nome(p + 1, j - 1);
    atributos_.clear();
    posicoes_.clear();
    bool vazia = false;
    for (;;) {
        const std::size_t antes = j;
        while (j < n && espaco(p[j])) ++j;
        if (j >= n) return 0;
        if (p[j] == '>') {
            ++j;
            break;
        }
        if (p[j] == '/') {
            if (j + 1 >= n) return 0;
            if (p[j + 1] != '>') malformado();
            j += 2;
            vazia = true;
            break;
        }
        if (j == antes) malformado();  // atributos precisam de espaço entre si
        const std::size_t a0 = j;
        j = fimNome(p, j, n);
        const std::size_t a1 = j;
        while (j < n && espaco(p[j])) ++j;
        if (j >= n) return 0;
        if (a1 == a0 || p[j] != '=') malformado();
        ++j;
        while (j < n && espaco(p[j])) ++j;
        if (j >= n) return 0;
        const char aspas = p[j];
        if (aspas != '"' && aspas != '\'') malformado();
        const std::size_t v0 = j + 1;
        std::size_t v1 = v0;
        bool especial = false;
        // '>' is allowed inside a value, which is why the end of the tag cannot be found by a
        // plain search for it.
        for (; v1 < n && p[v1] != aspas; ++v1) {
            if (!tem(p[v1], kEspecialAtributo)) continue;
            if (p[v1] == '<') malformado();
            especial = true;
        }
        if (v1 >= n) return 0;
        // Offsets are stored instead of pointers because atributos_ may reallocate while it grows.
        // r="A1" t="s" is laid out as r, A1, t, s, each ending in a zero byte, at offsets 0, 2, 5
        // and 7.
        posicoes_.push_back(atributos_.size());
        atributos_.append(p + a0, a1 - a0);
        atributos_ += '\0';
        posicoes_.push_back(atributos_.size());
        if (especial) decodificar(p + v0, v1 - v0, kAtributo, atributos_);
        else atributos_.append(p + v0, v1 - v0);
        atributos_ += '\0';
        j = v1 + 1;
    }
    // Um só elemento raiz.
    if (raizFechada_) malformado();
    raizVista_ = true;
    ponteiros_.clear();
    for (std::size_t pos : posicoes_) ponteiros_.push_back(atributos_.data() + pos);
    // atributo() relies on this null to find the end of the list.
    ponteiros_.push_back(nullptr);
    // For <a><bc> open, nomes_ is "abc" and inicios_ is {0, 1}; the current name runs from the
    // last offset to the end.
    inicios_.push_back(static_cast<std::uint32_t>(nomes_.size()));
    nomes_.append(nome);
    m_.inicio(local(nome), ponteiros_.data());
    // <c/> yields its end event right after the start, so the handler sees the same pair as for
    // <c></c>.
    if (vazia) marcaDeFim(nome.data(), nome.size());
    return j;
}

void AnalisadorXmlRapido::marcaDeFim(const char* p, std::size_t n) {
    while (n > 0 && espaco(p[n - 1])) --n;
    if (inicios_.empty()) malformado();
    const std::string_view aberta = std::string_view(nomes_).substr(inicios_.back());
    // Compares the full name with its prefix, although the handler receives only the local part.
    if (aberta != std::string_view(p, n)) malformado();
    m_.fim(local(aberta));
    // Must follow the call above, since the name given to the handler is a view into nomes_.
    nomes_.resize(inicios_.back());
    inicios_.pop_back();
    if (inicios_.empty()) raizFechada_ = true;
}

// `modo`: kTexto ou kCdata, ou -1 para texto já sabido sem "&", CR nem "]".
void AnalisadorXmlRapido::texto(const char* p, std::size_t n, int modo) {
    if (n == 0) return;
    if (inicios_.empty()) {
        // Fora do elemento raiz só cabe espaço em branco.
        for (std::size_t k = 0; k < n; ++k)
            if (!espaco(p[k])) malformado();
        return;
    }
    if (modo >= 0) {
        const std::string_view s(p, n);
        // In CDATA the closing "]]>" has already been cut off by processar, so only ordinary text
        // needs this test.
        if (modo == kTexto && s.find("]]>") != std::string_view::npos) malformado();
        if (s.find_first_of(modo == kTexto ? "&\r" : "\r") != std::string_view::npos) {
            decodificado_.clear();
            decodificar(p, n, modo, decodificado_);
            m_.texto(decodificado_.data(), decodificado_.size());
            return;
        }
    }
    m_.texto(p, n);
}

// Referências (&lt; &#233; ...), CR e CRLF como LF, e em atributos tabulação e
// quebras de linha como espaço, como o XML manda.
void AnalisadorXmlRapido::decodificar(const char* p, std::size_t n, int modo, std::string& saida) {
    for (std::size_t i = 0; i < n;) {
        const char c = p[i];
        if (c == '&' && modo != kCdata) {
            // The reference must close within 12 bytes, '&' and ';' included; "&#x10FFFF;" takes
            // 10.
            const auto* f = static_cast<const char*>(std::memchr(p + i, ';', std::min<std::size_t>(n - i, 12)));
            if (!f) malformado();
            const std::string_view ent(p + i + 1, static_cast<std::size_t>(f - (p + i + 1)));
            if (ent == "lt") saida += '<';
            else if (ent == "gt") saida += '>';
            else if (ent == "amp") saida += '&';
            else if (ent == "quot") saida += '"';
            else if (ent == "apos") saida += '\'';
            else if (ent.size() >= 2 && ent[0] == '#') {
                const bool hexa = ent[1] == 'x';
                const std::string_view dig = ent.substr(hexa ? 2 : 1);
                std::uint32_t v = 0;
                auto r = std::from_chars(dig.data(), dig.data() + dig.size(), v, hexa ? 16 : 10);
                // Rejects "&#x;", trailing junk as in "&#12a;", numbers that overflow and
                // characters such as "&#0;".
                if (dig.empty() || r.ec != std::errc() || r.ptr != dig.data() + dig.size() || !caractereXml(v))
                    malformado();
                // Appended as it is, so "&#10;" in an attribute stays a line feed, while a literal
                // line break there becomes a space.
                utf8::codificar(saida, v);
            } else {
                malformado();  // entidade não declarada
            }
            i = static_cast<std::size_t>(f - p) + 1;
        } else if (c == '\r') {
            saida += modo == kAtributo ? ' ' : '\n';
            // CR and LF together produce a single character. processar never ends a chunk of text
            // on a CR before the end of the document, so the pair is not split.
            i += (i + 1 < n && p[i + 1] == '\n') ? 2 : 1;
        } else {
            saida += (modo == kAtributo && (c == '\t' || c == '\n')) ? ' ' : c;
            ++i;
        }
    }
}

}  // namespace planilha
