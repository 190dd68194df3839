// Formatos de número: tabela dos embutidos, divisão em seções, escolha da seção
// pelo sinal ou pela condição, e compilação de cada seção em tokens.
#include "origem/planilha/formato_numero.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdlib>

#include "origem/planilha/formato_secao.hpp"
#include "origem/planilha/formato_geral.hpp"

namespace planilha {

// Turns a number format code into compiled sections and uses them to show numbers and texts.
// formatoEmbutido supplies the code for a built-in id; the FormatoNumero constructor splits a code
// at its semicolons, has compilarSecao turn each part into tokens and flags, and derives its own
// flags from the first and last sections. numero then picks one section by sign or condition and
// passes it to textoGeral, aplicarData or aplicarNumero, while texto walks the last section. A
// rejected code leaves no sections, so numbers fall back to General and texts come back unchanged.
std::string_view formatoEmbutido(int id) {
    switch (id) {
    case 0: return "General";
    case 1: case 59: return "0";
    case 2: case 60: return "0.00";
    case 3: case 61: return "#,##0";
    case 4: case 62: return "#,##0.00";
    case 5: case 63: return "\"$\"#,##0_);\\(\"$\"#,##0\\)";
    case 6: case 64: return "\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)";
    case 7: case 65: return "\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)";
    case 8: case 66: return "\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)";
    case 9: case 67: return "0%";
    case 10: case 68: return "0.00%";
    case 11: return "0.00E+00";
    case 12: case 69: return "# ?/?";
    case 13: case 70: return "# ?\?/?\?";
    case 14: case 27: case 28: case 29: case 30: case 31: case 36:
    case 50: case 51: case 52: case 53: case 54: case 55: case 56: case 57: case 58:
    case 71: case 72: return "m/d/yy";
    case 15: case 73: return "d-mmm-yy";
    case 16: case 74: return "d-mmm";
    case 17: case 75: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: case 76: return "h:mm";
    case 21: case 32: case 33: case 34: case 35: case 77: return "h:mm:ss";
    case 22: case 78: return "m/d/yy h:mm";
    case 23: case 24: case 25: case 26: return "General";
    case 37: return "#,##0 ;(#,##0)";
    case 38: return "#,##0 ;[Red](#,##0)";
    case 39: return "#,##0.00;(#,##0.00)";
    case 40: return "#,##0.00;[Red](#,##0.00)";
    case 41: return "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)";
    case 42: return "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)";
    case 43: return "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"?\?_);_(@_)";
    case 44: return "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"?\?_);_(@_)";
    case 45: case 79: return "mm:ss";
    case 46: case 80: return "[h]:mm:ss";
    case 47: case 81: return "mmss.0";
    case 48: return "##0.0E+0";
    case 49: return "@";
    default: return {};
    }
}

namespace {

// Compares without regard to case and only looks forward from i, so the size test must come first
// to keep s[i + k] in range.
bool ehGeneral(std::string_view s, std::size_t i) {
    static constexpr std::string_view g = "general";
    if (s.size() < i + g.size()) return false;
    for (std::size_t k = 0; k < g.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(s[i + k])) != g[k]) return false;
    return true;
}

// Splits at the semicolons that are not quoted or escaped. The result has at least one part, and a
// trailing semicolon adds an empty one: "0;" gives "0" and "". The constructor depends on this
// when it reads secoes_[0].
std::vector<std::string_view> dividirSecoes(std::string_view f) {
    std::vector<std::string_view> r;
    bool aspas = false;
    std::size_t j = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const char c = f[i];
        if (c == '"') aspas = !aspas;
        else if (aspas) continue;
        else if (c == '\\' || c == '_' || c == '*') ++i;
        else if (c == ';') {
            r.push_back(f.substr(j, i - j));
            j = i + 1;
        }
    }
    r.push_back(f.substr(j));
    return r;
}

// The letter a is absent because compilarSecao matches AM/PM and A/P as whole words beforehand;
// any other a becomes literal text.
bool ehLetraData(char c) {
    switch (std::tolower(static_cast<unsigned char>(c))) {
    case 'y': case 'm': case 'd': case 'h': case 's': case 'e': case 'b': case 'g': return true;
    default: return false;
    }
}

// Reads bracket content such as ">=100". It writes to s only once both operator and number have
// been read, so "Red" or ">x" returns false and leaves the section without a condition.
bool lerCondicao(std::string_view dentro, FormatoNumero::Secao& s) {
    std::size_t i = 0;
    Condicao c;
    auto tem = [&](std::string_view p) { return dentro.substr(0, p.size()) == p; };
    // Two-character operators go first: if ">" were tried before ">=", the rest of ">=5" would be
    // "=5", which strtod cannot read, and the condition would be lost.
    if (tem("<>")) { c = Condicao::Diferente; i = 2; }
    else if (tem(">=")) { c = Condicao::MaiorIgual; i = 2; }
    else if (tem("<=")) { c = Condicao::MenorIgual; i = 2; }
    else if (tem("=")) { c = Condicao::Igual; i = 1; }
    else if (tem(">")) { c = Condicao::Maior; i = 1; }
    else if (tem("<")) { c = Condicao::Menor; i = 1; }
    else return false;
    std::string n(dentro.substr(i));
    char* fim = nullptr;
    const double v = std::strtod(n.c_str(), &fim);
    if (fim == n.c_str()) return false;
    s.condicao = c;
    s.limite = v;
    return true;
}

}  // namespace

// Scans the code once from left to right, then settles which m means minutes, then derives flags
// from the finished tokens. It returns false only for a quote or bracket that is never closed; s
// may be partly filled by then, and the constructor throws it away.
bool compilarSecao(std::string_view f, FormatoNumero::Secao& s) {
    auto& out = s.tokens;
    // Joins neighbouring literal pieces into one token, so \R\$ ends up as the single literal
    // "R$".
    auto literal = [&](std::string t) {
        if (!out.empty() && out.back().tipo == Tok::Literal) out.back().texto += t;
        else out.push_back({Tok::Literal, 0, std::move(t)});
    };
    bool noNumero = false;  // dentro de uma sequência de dígitos (vírgula e E contam)
    // 't' is a neutral start value: it equals none of the letters compared below, so a leading m
    // is first taken as a month.
    char ultimaData = 't';
    // The loop header does not advance i. Each branch has to move it forward and continue, or the
    // scan would never end; only the default case of the switch drops through to the letter
    // handling below.
    for (std::size_t i = 0; i < f.size();) {
        const char c = f[i];
        const char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if ((c == 'G' || c == 'g') && ehGeneral(f, i)) {
            out.push_back({Tok::Geral, 0, {}});
            i += 7;
            noNumero = false;
            continue;
        }
        switch (c) {
        case '"': {
            // A backslash does not escape a quote here: the literal ends at the very next quote
            // character.
            const auto fim = f.find('"', i + 1);
            if (fim == std::string_view::npos) return false;
            literal(std::string(f.substr(i + 1, fim - i - 1)));
            i = fim + 1;
            noNumero = false;
            continue;
        }
        case '\\':
            if (i + 1 < f.size()) literal(std::string(1, f[i + 1]));
            i += 2;
            noNumero = false;
            continue;
        case '_':
            literal(" ");
            i += 2;
            noNumero = false;
            continue;
        case '*':
            i += 2;  // preenchimento: sem largura de coluna, não aparece
            continue;
        case '@':
            out.push_back({Tok::Arroba, 0, {}});
            s.temArroba = true;
            ++i;
            noNumero = false;
            continue;
        case '[': {
            const auto fim = f.find(']', i);
            if (fim == std::string_view::npos) return false;
            const std::string_view dentro = f.substr(i + 1, fim - i - 1);
            i = fim + 1;
            bool decorrido = !dentro.empty();
            for (char d : dentro)
                if (!std::strchr("hHmMsS", d)) decorrido = false;
            // Elapsed time needs brackets holding nothing but h, m or s. Remembering the first
            // letter matters for what follows: in "[h]:mm" the mm is read as minutes because
            // ultimaData is 'h'.
            if (decorrido) {
                std::string t;
                for (char d : dentro) t += static_cast<char>(std::tolower(static_cast<unsigned char>(d)));
                out.push_back({Tok::Decorrido, 0, t});
                s.temData = true;
                ultimaData = t[0];
            } else if (!dentro.empty() && dentro[0] == '$') {
                const auto hifen = dentro.find('-');
                // Takes what lies between $ and the first hyphen: "[$R$-416]" gives "R$", while
                // "[$-409]" gives an empty symbol and adds no token. The '$' stored in c sets a
                // currency literal apart from ordinary ones.
                std::string simbolo(dentro.substr(1, hifen == std::string_view::npos ? std::string_view::npos : hifen - 1));
                if (!simbolo.empty()) out.push_back({Tok::Literal, '$', simbolo});  // moeda (some nas datas)
            } else {
                // The result is ignored on purpose of form: content that is not a condition simply
                // leaves s as it was.
                lerCondicao(dentro, s);  // cores e demais marcações não aparecem
            }
            continue;
        }
        case '0': case '#': case '?':
            out.push_back({Tok::Digito, c, {}});
            noNumero = true;
            ++i;
            continue;
        case '.':
            // A point opens fractional seconds only after a date or time part and outside a digit
            // run. "mmss.0" gives the token ".0" and casasSegundo 1, while in "0.0" the point is a
            // decimal separator.
            if (s.temData && !noNumero && i + 1 < f.size() && f[i + 1] == '0') {
                std::string t = ".";
                ++i;
                while (i < f.size() && f[i] == '0') t += f[i++];
                out.push_back({Tok::SubSegundo, 0, t});
                s.casasSegundo = std::max(s.casasSegundo, static_cast<int>(t.size()) - 1);
                continue;
            }
            out.push_back({Tok::Ponto, 0, {}});
            noNumero = true;
            ++i;
            continue;
        case ',':
            // Within a digit run the comma is a number token, as in "#,##0"; elsewhere, as in "d,
            // yyyy", it is plain text.
            if (noNumero) out.push_back({Tok::Virgula, 0, {}});
            else literal(",");
            ++i;
            continue;
        case '%':
            out.push_back({Tok::Porcento, 0, {}});
            ++i;
            continue;
        case '/':
            out.push_back({Tok::Barra, 0, {}});
            ++i;
            noNumero = false;
            continue;
        default:
            break;
        }
        // Must precede the date letters, since e is also one of them. "0.00E+00" yields an
        // exponent token with '+', and noNumero stays true so that the following zeros continue
        // the same number.
        if ((c == 'E' || c == 'e') && noNumero && i + 1 < f.size() && (f[i + 1] == '+' || f[i + 1] == '-')) {
            out.push_back({Tok::Expoente, f[i + 1], {}});
            i += 2;
            continue;
        }
        if (lc == 'a') {
            auto igual = [&](std::string_view p) {
                if (f.size() < i + p.size()) return false;
                for (std::size_t k = 0; k < p.size(); ++k)
                    if (std::toupper(static_cast<unsigned char>(f[i + k])) != p[k]) return false;
                return true;
            };
            if (igual("AM/PM") || igual("A/P")) {
                // The comparison ignores case, but the token stores the upper-case spelling, so
                // "am/pm" also becomes "AM/PM".
                const bool longo = igual("AM/PM");
                out.push_back({Tok::AmPm, 0, longo ? "AM/PM" : "A/P"});
                s.relogio12 = true;
                s.temData = true;
                i += longo ? 5 : 3;
                // Replaces a preceding 'h', so an m right after the AM/PM mark is no longer taken
                // as minutes by the forward scan.
                ultimaData = 'a';
                noNumero = false;
                continue;
            }
        }
        if ((lc == 'b') && i + 1 < f.size() && (f[i + 1] == '1' || f[i + 1] == '2')) {
            i += 2;  // calendário (gregoriano/hijri): sem efeito no texto
            continue;
        }
        // An e inside a digit run without a sign after it is not a date part; it falls through to
        // the literal at the end.
        if (ehLetraData(c) && !(lc == 'e' && noNumero)) {
            std::string t(1, lc);
            ++i;
            while (i < f.size() && std::tolower(static_cast<unsigned char>(f[i])) == lc) t += lc, ++i;
            char tipo = lc == 'b' ? 'y' : lc;
            // After an hour, m means minutes and is marked 'M': in "m/d/yy h:mm" the first m stays
            // a month and the last becomes 'M'.
            if (tipo == 'm' && ultimaData == 'h') tipo = 'M';
            out.push_back({Tok::Data, tipo, t});
            s.temData = true;
            ultimaData = tipo;
            noNumero = false;
            continue;
        }
        literal(std::string(1, c));
        noNumero = false;
        ++i;
    }
    // Minutos: um "m" seguido (mais adiante) por segundos também é minuto.
    char depois = 't';
    // Walks backwards so that each m knows the date part after it. In "mm:ss" the ss is met first,
    // so mm becomes 'N'. In "m/d/yy" the d comes in between and m remains a month.
    for (auto it = out.rbegin(); it != out.rend(); ++it) {
        if (it->tipo == Tok::Decorrido) continue;
        if (it->tipo != Tok::Data) continue;
        if (it->c == 'h' || it->c == 's' || it->c == 'd' || it->c == 'y' || it->c == 'M' || it->c == 'e') depois = it->c;
        else if (it->c == 'm' && depois == 's') it->c = 'N';  // minuto que pede arredondamento de segundos
    }
    // Has to follow the minute pass: before it, the mm of "mm:ss" would still be 'm' and would
    // wrongly mark the section as showing a calendar date.
    for (const auto& t : out) {
        if (t.tipo == Tok::Geral) s.geral = true;
        if (t.tipo == Tok::Data && (t.c == 'y' || t.c == 'm' || t.c == 'd' || t.c == 'e')) s.temDiaMesAno = true;
    }
    detectarSimples(s);
    return true;
}

struct Escolha {
    const FormatoNumero::Secao* secao;
    int quantas;
};

// The member defaults describe General, so both early returns leave a usable object with no
// sections. One bad section discards those already compiled, and the flags are set only after all
// of them succeed.
FormatoNumero::FormatoNumero(std::string_view codigo) {
    auto partes = dividirSecoes(codigo);
    if (partes.size() > 4) return;  // inválido: General
    for (auto p : partes) {
        auto s = std::make_unique<Secao>();
        if (!compilarSecao(p, *s)) {
            secoes_.clear();
            return;
        }
        secoes_.push_back(std::move(s));
    }
    const Secao& primeira = *secoes_[0];
    // Literals beside General, as in "General\" kg\"", add tokens and make this false, so that
    // such a format still goes through its section.
    ehGeral_ = secoes_.size() == 1 && primeira.geral && primeira.tokens.size() == 1;
    // Data quando a seção dos positivos tem partes de data (como o Excel decide o tipo).
    ehData_ = primeira.temData;
    mostraDia_ = primeira.temDiaMesAno;
    // Four sections make the last one the text section even without @, so ";;;" hides texts; with
    // fewer, the last one must contain @.
    textoTemSecao_ = secoes_.size() == 4 || secoes_.back()->temArroba;
}

// Defined here, where Secao is a complete type; unique_ptr<Secao> could not delete it from the
// public header, which only declares it.
FormatoNumero::~FormatoNumero() = default;
FormatoNumero::FormatoNumero(FormatoNumero&&) noexcept = default;
FormatoNumero& FormatoNumero::operator=(FormatoNumero&&) noexcept = default;

namespace {

// A section without a condition returns false, which leaves it to numero to use it as the
// fallback.
bool satisfaz(const FormatoNumero::Secao& s, double v) {
    switch (s.condicao) {
    case Condicao::Igual: return v == s.limite;
    case Condicao::Maior: return v > s.limite;
    case Condicao::Menor: return v < s.limite;
    case Condicao::Diferente: return v != s.limite;
    case Condicao::MaiorIgual: return v >= s.limite;
    case Condicao::MenorIgual: return v <= s.limite;
    case Condicao::Nenhuma: return false;
    }
    return false;
}

}  // namespace

std::string FormatoNumero::numero(double v, bool data1904) const {
    // Comes before any access to secoes_, which is empty after a rejected code.
    if (secoes_.empty() || ehGeral_ || !std::isfinite(v)) return textoGeral(v);
    const std::size_t n = secoes_.size();
    const bool ultimaTexto = secoes_.back()->temArroba;
    int quantas = static_cast<int>(n);
    // A trailing @ section does not count for numbers: "0;@" has one numeric section, so negatives
    // keep their minus sign.
    if (n < 4 && ultimaTexto) --quantas;
    const Secao* pos = secoes_[0].get();
    const Secao* neg = pos;
    const Secao* zero = pos;
    static const Secao geral = [] {
        Secao g;
        g.tokens.push_back({Tok::Geral, 0, {}});
        g.geral = true;
        return g;
    }();
    // Defaults are narrowed by section count. A lone text section such as "@" shows numbers as
    // General; "0;@" uses "0" for every sign; with three sections ending in @, zero uses the
    // first.
    switch (n) {
    case 1: if (ultimaTexto) pos = neg = zero = &geral; break;
    case 2: if (!ultimaTexto) neg = secoes_[1].get(); break;
    case 3: neg = secoes_[1].get(); if (!ultimaTexto) zero = secoes_[2].get(); break;
    default: neg = secoes_[1].get(); zero = secoes_[2].get(); break;
    }
    const Secao* escolhida = v > 0 ? pos : v < 0 ? neg : zero;
    const Secao* s0 = secoes_[0].get();
    const Secao* s1 = n > 1 ? secoes_[1].get() : s0;
    // Conditions override the choice by sign and are tried in order. With "[>100]0;0.0", 50 fails
    // the first and lands in the second; the third is the fallback only when both leading sections
    // have conditions.
    if (s0->condicao != Condicao::Nenhuma || s1->condicao != Condicao::Nenhuma) {
        const bool c0 = s0->condicao != Condicao::Nenhuma, c1 = s1->condicao != Condicao::Nenhuma;
        if (satisfaz(*s0, v)) escolhida = s0;
        else if (satisfaz(*s1, v)) escolhida = s1;
        else escolhida = (c0 && c1 && n > 2) ? secoes_[2].get() : s1;
    }
    if (escolhida->geral && escolhida->tokens.size() == 1) return textoGeral(v);
    // With a separate negative section the sign is left to its literals: -5 under "0;(0)" is
    // passed on as 5 with no sign requested. Date sections receive v unchanged.
    const bool semSinal = quantas > 1 && v < 0;
    if (escolhida->temData) return aplicarData(*escolhida, v, data1904);
    return aplicarNumero(*escolhida, semSinal ? -v : v, !semSinal);
}

std::string FormatoNumero::texto(std::string_view t) const {
    if (secoes_.empty() || !textoTemSecao_) return std::string(t);
    std::string r;
    // Copies literals and replaces each @ with the text; other tokens add nothing. For "0;0;0;\"n:
    // \"@" the text abc gives "n: abc".
    for (const auto& tok : secoes_.back()->tokens) {
        if (tok.tipo == Tok::Arroba) r += t;
        else if (tok.tipo == Tok::Literal) r += tok.texto;
    }
    return r;
}

}  // namespace planilha
