// Tradutor ECMAScript -> PCRE2. O que muda entre os dois dialetos:
// - "." do JS não casa \n, \r, U+2028 e U+2029; \s e \S seguem o espaço em
//   branco do JS (com NBSP, U+FEFF etc.), e \v é o caractere VT;
// - escapes de identidade do Anexo B (\a, \e, \z... são as próprias letras),
//   octais legados, \8 e \9, \x e \u com quantidade fixa de dígitos, \c;
// - \N é referência a grupo só quando existe o grupo N; senão é octal;
// - "{", "}" e "]" soltos são literais; quantificador duplo, sobre asserção ou
//   sobre lookbehind e "(?" desconhecido são erros de sintaxe;
// - "[]" não casa nada e "[^]" casa tudo; "\d-z" numa classe é união.
// Os caracteres são emitidos como \x{...}, que o PCRE2 sempre lê como literal.
#include "valores/regex_tradutor.hpp"

namespace regex_traducao {

// Each passo consumes at least one unit or reports a syntax error, which ends the translation. The
// result is moved out at the end, so a Tradutor serves for a single call.
std::optional<PadraoTraduzido> Tradutor::traduzir() {
    contarGrupos();
    while (i_ < p_.size()) {
        if (!passo()) return std::nullopt;
    }
    // A group still on the stack was never closed.
    if (!pilha_.empty()) return std::nullopt;
    resultado_.pcre = std::move(out_);
    return std::move(resultado_);
}

// Runs before the translation because a reference may come before its group: in "\1(a)" the count
// must already be 1 for \1 to be read as a reference and not as an octal.
void Tradutor::contarGrupos() {
    bool emClasse = false;
    for (std::size_t k = 0; k < p_.size(); ++k) {
        const char16_t c = p_[k];
        // Skipping the escaped unit keeps "\(" from counting as a group and "\]" from closing a
        // class.
        if (c == u'\\') {
            ++k;
            continue;
        }
        if (emClasse) {
            // The first "]" closes the class, even right after "[", as in JS. Parentheses inside a
            // class are not groups: "[(](a)" has one.
            if (c == u']') emClasse = false;
            continue;
        }
        if (c == u'[') {
            emClasse = true;
        } else if (c == u'(') {
            if (em(k + 1) != u'?') {
                ++resultado_.grupos;
            } else if (em(k + 2) == u'<' && em(k + 3) != u'=' && em(k + 3) != u'!') {
                ++resultado_.grupos;
                const std::size_t fim = p_.find(u'>', k + 3);
                // A name with no ">" is only left out here; abrirGrupo is what rejects the
                // pattern.
                if (fim != std::u16string_view::npos)
                    resultado_.nomes.emplace_back(std::u16string(p_.substr(k + 3, fim - k - 3)),
                                                  resultado_.grupos);
            }
        }
    }
}

// Dispatches on the current unit. Each branch must advance the position and record in ultimo_ what
// was emitted, since quantificador decides from it whether a repetition is allowed.
bool Tradutor::passo() {
    const char16_t c = p_[i_];
    switch (c) {
        case u'\\': return escapeFora();
        case u'[': return classe();
        case u'(': return abrirGrupo();
        case u')': return fecharGrupo();
        case u'|':
            out_.push_back(c);
            ++i_;
            ultimo_ = Ultimo::nada;
            return true;
        case u'^':
        case u'$':
            out_.push_back(c);
            ++i_;
            ultimo_ = Ultimo::assercao;
            return true;
        case u'*':
        case u'+':
        case u'?': return quantificador(1);
        case u'{': {
            std::size_t tamanho = 0;
            // A brace counts as a quantifier only in the forms {n}, {n,} and {n,m}. Others, such
            // as "{,5}", are escaped so that PCRE2 cannot read them differently.
            if (chaveQuantificadora(tamanho)) return quantificador(tamanho);
            out_ += u"\\{";
            ++i_;
            ultimo_ = Ultimo::atomo;
            return true;
        }
        case u'}':
        case u']':
            out_.push_back(u'\\');
            out_.push_back(c);
            ++i_;
            ultimo_ = Ultimo::atomo;
            return true;
        case u'.':
            out_ += kPonto;
            ++i_;
            ultimo_ = Ultimo::atomo;
            return true;
        default:
            emitirUnidade(out_, c);
            ++i_;
            ultimo_ = Ultimo::atomo;
            return true;
    }
}

// Only looks ahead, without moving the position. The size includes both braces: "{2,10}" gives 6.
bool Tradutor::chaveQuantificadora(std::size_t& tamanho) const {
    std::size_t k = i_ + 1;
    const std::size_t inicio = k;
    while (ehDigito(em(k))) ++k;
    if (k == inicio) return false;
    if (em(k) == u',') {
        ++k;
        while (ehDigito(em(k))) ++k;
    }
    if (em(k) != u'}') return false;
    tamanho = k + 1 - i_;
    return true;
}

long long Tradutor::lerNumero(std::u16string_view s) {
    long long v = 0;
    // Saturates at one billion, so a long run of digits cannot overflow and still compares as
    // larger than the limits in use.
    for (char16_t c : s) v = std::min<long long>(v * 10 + (c - u'0'), 1'000'000'000LL);
    return v;
}

bool Tradutor::quantificador(std::size_t tamanho) {
    // Lookahead is absent from this list, so "(?=a)*" is accepted. Rejecting a second quantifier
    // matters beyond syntax: PCRE2 would take "a++" as a possessive repetition.
    if (ultimo_ == Ultimo::nada || ultimo_ == Ultimo::assercao || ultimo_ == Ultimo::lookbehind ||
        ultimo_ == Ultimo::quantificado)
        return false;
    if (p_[i_] == u'{') {
        const std::u16string_view corpo = p_.substr(i_ + 1, tamanho - 2);
        const std::size_t virgula = corpo.find(u',');
        const long long n = lerNumero(corpo.substr(0, virgula));
        // A minimum beyond the limit cannot be relaxed without changing what matches, so the whole
        // pattern is refused.
        if (n > kMaxRepeticao) return false;
        out_ += u"{";
        out_ += corpo.substr(0, virgula);
        if (virgula != std::u16string_view::npos) {
            out_ += u",";
            const std::u16string_view resto = corpo.substr(virgula + 1);
            if (!resto.empty()) {
                const long long m = lerNumero(resto);
                // "{3,2}" is an error. A maximum above kMaxRepeticao is left out below, turning
                // "{2,m}" into the open "{2,}".
                if (m < n) return false;
                // Acima do limite do PCRE2 o máximo não faz diferença prática.
                if (m <= kMaxRepeticao) out_ += resto;
            }
        }
        out_ += u"}";
    } else {
        out_.push_back(p_[i_]);
    }
    i_ += tamanho;
    // The lazy "?" is taken here as part of the quantifier; left for the next step, it would be
    // refused as a second one.
    if (em(i_) == u'?') {
        out_.push_back(u'?');
        ++i_;
    }
    ultimo_ = Ultimo::quantificado;
    return true;
}

bool Tradutor::abrirGrupo() {
    if (em(i_ + 1) != u'?') {
        pilha_.push_back(TipoGrupo::captura);
        out_.push_back(u'(');
        ++i_;
        ultimo_ = Ultimo::nada;
        return true;
    }
    const char16_t c2 = em(i_ + 2);
    // Only the forms known to JS pass. "(?i)", "(?>" and "(?P<", which PCRE2 would accept, end in
    // the final branch as errors.
    if (c2 == u':' || c2 == u'=' || c2 == u'!') {
        pilha_.push_back(c2 == u':' ? TipoGrupo::semCaptura : TipoGrupo::lookahead);
        out_ += p_.substr(i_, 3);
        i_ += 3;
    } else if (c2 == u'<' && (em(i_ + 3) == u'=' || em(i_ + 3) == u'!')) {
        pilha_.push_back(TipoGrupo::lookbehind);
        out_ += p_.substr(i_, 4);
        i_ += 4;
    } else if (c2 == u'<') {
        const std::size_t fim = p_.find(u'>', i_ + 3);
        if (fim == std::u16string_view::npos) return false;
        const std::u16string_view nome = p_.substr(i_ + 3, fim - i_ - 3);
        if (!nomeValido(nome)) return false;
        pilha_.push_back(TipoGrupo::captura);
        out_ += u"(?<";
        out_ += nome;
        out_ += u">";
        i_ = fim + 1;
    } else {
        return false;
    }
    ultimo_ = Ultimo::nada;
    return true;
}

bool Tradutor::nomeValido(std::u16string_view nome) {
    // Accepts 1 to 32 ASCII letters, digits or "_", not starting with a digit, so the name can be
    // copied unchanged into the PCRE2 pattern.
    if (nome.empty() || nome.size() > 32 || ehDigito(nome[0])) return false;
    for (char16_t c : nome)
        if (!ehAlnumAscii(c) && c != u'_') return false;
    return true;
}

bool Tradutor::fecharGrupo() {
    if (pilha_.empty()) return false;
    const TipoGrupo tipo = pilha_.back();
    pilha_.pop_back();
    out_.push_back(u')');
    ++i_;
    // The kind of group decides whether a quantifier may follow: a capturing or plain group acts
    // as an atom, while lookbehind refuses repetition.
    ultimo_ = tipo == TipoGrupo::lookahead    ? Ultimo::lookahead
              : tipo == TipoGrupo::lookbehind ? Ultimo::lookbehind
                                              : Ultimo::atomo;
    return true;
}

char16_t Tradutor::octalLegado() {
    const char16_t primeiro = p_[i_];
    // Three digits only when the first is at most 3, which keeps the value up to 255. "\101" is
    // 1*64 + 0*8 + 1 = 65, "A"; "\400" reads "\40", a space, and leaves "0" as text.
    const std::size_t maximo = primeiro <= u'3' ? 3 : 2;
    unsigned v = 0;
    std::size_t n = 0;
    while (n < maximo && ehOctal(em(i_))) {
        v = v * 8 + (p_[i_] - u'0');
        ++i_;
        ++n;
    }
    return static_cast<char16_t>(v);
}

// Expects the position on the "x" or "u". If a digit is missing, it consumes just the letter and
// returns it: "\x4" is "x" followed by "4", while "\x41" is "A".
char16_t Tradutor::hexFixo(std::size_t digitos) {
    for (std::size_t k = 0; k < digitos; ++k)
        if (!ehHex(em(i_ + 1 + k))) {
            const char16_t letra = p_[i_];
            ++i_;
            return letra;
        }
    unsigned v = 0;
    for (std::size_t k = 0; k < digitos; ++k) v = v * 16 + static_cast<unsigned>(valorHex(p_[i_ + 1 + k]));
    i_ += 1 + digitos;
    return static_cast<char16_t>(v);
}

char16_t Tradutor::escapeDeCaractere(char16_t c) {
    switch (c) {
        case u't': ++i_; return u'\t';
        case u'n': ++i_; return u'\n';
        case u'r': ++i_; return u'\r';
        case u'f': ++i_; return u'\f';
        case u'v': ++i_; return u'\v';
        case u'x': return hexFixo(2);
        case u'u': return hexFixo(4);
        default: ++i_; return c;  // escape de identidade
    }
}

bool Tradutor::escapeFora() {
    // A backslash at the end of the pattern escapes nothing and is an error.
    if (i_ + 1 >= p_.size()) return false;
    const char16_t c = p_[i_ + 1];
    switch (c) {
        case u'b':
        case u'B':
            out_.push_back(u'\\');
            out_.push_back(c);
            i_ += 2;
            // Returns early so that the assignment at the end does not mark \b and \B as atoms,
            // which would let them be repeated.
            ultimo_ = Ultimo::assercao;
            return true;
        case u'd':
        case u'D':
        case u'w':
        case u'W':
            out_.push_back(u'\\');
            out_.push_back(c);
            i_ += 2;
            break;
        case u's':
        case u'S':
            out_ += c == u's' ? u"[" : u"[^";
            out_ += kEspacosClasse;
            out_ += u"]";
            i_ += 2;
            break;
        case u'c':
            if (ehLetraAscii(em(i_ + 2))) {
                // The remainder by 32 gives the control character for either case: "J" (74) and
                // "j" (106) both give 10, a line feed.
                emitirUnidade(out_, em(i_ + 2) % 32);
                i_ += 3;
            } else {
                emitirUnidade(out_, u'\\');  // "\c" sem letra é a própria barra
                ++i_;
            }
            break;
        case u'k':
            // Without named groups "\k" is just the letter "k"; with them, a malformed or unknown
            // reference is an error.
            if (!temNomes()) {
                emitirUnidade(out_, u'k');
                i_ += 2;
                break;
            }
            return referenciaNomeada();
        default:
            if (ehDigito(c)) return escapeNumerico();
            ++i_;
            emitirUnidade(out_, escapeDeCaractere(c));
            break;
    }
    ultimo_ = Ultimo::atomo;
    return true;
}

bool Tradutor::referenciaNomeada() {
    if (em(i_ + 2) != u'<') return false;
    const std::size_t fim = p_.find(u'>', i_ + 3);
    if (fim == std::u16string_view::npos) return false;
    const std::u16string_view nome = p_.substr(i_ + 3, fim - i_ - 3);
    for (const auto& [n, numero] : resultado_.nomes) {
        if (n == nome) {
            // References go out by number, in braces, so a digit that follows stays separate:
            // group 1 and then "0" is "\g{1}0", not group 10.
            out_ += u"\\g{" + numeroU16(numero) + u"}";
            i_ = fim + 1;
            ultimo_ = Ultimo::atomo;
            return true;
        }
    }
    return false;
}

std::u16string Tradutor::numeroU16(long long n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

bool Tradutor::escapeNumerico() {
    ++i_;  // a barra
    // "\0" with no digit after it is the NUL character.
    if (p_[i_] == u'0' && !ehDigito(em(i_ + 1))) {
        emitirUnidade(out_, 0);
        ++i_;
    } else {
        std::size_t k = i_;
        while (ehDigito(em(k))) ++k;
        const long long n = lerNumero(p_.substr(i_, k - i_));
        // With one group, "\1" is a reference but "\10" becomes octal 8. A leading zero never
        // makes a reference: "\08" is NUL followed by "8".
        if (p_[i_] != u'0' && n <= resultado_.grupos) {
            out_ += u"\\g{" + numeroU16(n) + u"}";
            i_ = k;
        } else if (p_[i_] == u'8' || p_[i_] == u'9') {
            emitirUnidade(out_, p_[i_]);
            ++i_;
        } else {
            emitirUnidade(out_, octalLegado());
        }
    }
    ultimo_ = Ultimo::atomo;
    return true;
}

}  // namespace regex_traducao

std::optional<PadraoTraduzido> traduzirPadraoJs(std::u16string_view padrao) {
    return regex_traducao::Tradutor(padrao).traduzir();
}
