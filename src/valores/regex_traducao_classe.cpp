// Classes de caracteres: "[^...]" com faixas, escapes de classe e as regras
// do Anexo B ("\d-z" é união), "[]" e "[^]", e \S dentro de classe, que o
// PCRE2 não tem com o espaço em branco do JS.
#include "valores/regex_tradutor.hpp"

namespace regex_traducao {

// Reads one bracketed class from p_ and appends its PCRE2 equivalent to out_. classe() starts with
// i_ on the opening bracket, gathers members through atomoDeClasse, and emits only once the
// closing bracket is found; false means an invalid pattern, with i_ already moved. Members are
// held as code values and written back as hex escapes. Named groups must be counted beforehand,
// since temNomes() decides whether \k is accepted.
bool Tradutor::atomoDeClasse(ItemClasse& item) {
    if (i_ >= p_.size()) return false;
    const char16_t c = p_[i_];
    item = {ItemClasse::Tipo::unidade, c, c, 0};
    if (c != u'\\') {
        ++i_;
        return true;
    }
    if (i_ + 1 >= p_.size()) return false;
    const char16_t e = p_[i_ + 1];
    switch (e) {
        case u'd':
        case u'D':
        case u'w':
        case u'W':
        case u's':
        case u'S':
            item = {ItemClasse::Tipo::escape, 0, 0, e};
            i_ += 2;
            return true;
        case u'b':
            item.de = item.ate = u'\b';
            i_ += 2;
            return true;
        case u'c': {
            const char16_t l = em(i_ + 2);
            // The control code is the character modulo 32: \cJ gives 74 % 32 = 10. Otherwise only
            // the backslash is consumed, as a literal, and the c is read as the next member.
            if (ehLetraAscii(l) || ehDigito(l) || l == u'_') {
                item.de = item.ate = static_cast<char16_t>(l % 32);
                i_ += 3;
            } else {
                item.de = item.ate = u'\\';
                ++i_;
            }
            return true;
        }
        case u'k':
            if (temNomes()) return false;
            break;
        default: break;
    }
    ++i_;  // a barra
    if (ehOctal(e)) {
        item.de = item.ate = octalLegado();
    } else {
        item.de = item.ate = escapeDeCaractere(e);
    }
    return true;
}

void Tradutor::emitirItem(const ItemClasse& item) {
    switch (item.tipo) {
        // The hex form keeps characters such as ], ^ and - from acting as class syntax: ] becomes
        // \x{5d}.
        case ItemClasse::Tipo::unidade: emitirUnidade(out_, item.de); break;
        case ItemClasse::Tipo::faixa:
            emitirUnidade(out_, item.de);
            out_.push_back(u'-');
            emitirUnidade(out_, item.ate);
            break;
        case ItemClasse::Tipo::escape:
            // \S does not reach this branch, because classe() takes it out of the list first.
            if (item.escape == u's') {
                out_ += kEspacosClasse;
            } else {
                out_.push_back(u'\\');
                out_.push_back(item.escape);
            }
            break;
    }
}

void Tradutor::emitirItens(const std::vector<ItemClasse>& itens, bool negada) {
    out_.push_back(u'[');
    if (negada) out_.push_back(u'^');
    for (const ItemClasse& item : itens) emitirItem(item);
    out_.push_back(u']');
}

bool Tradutor::classe() {
    ++i_;
    const bool negada = em(i_) == u'^';
    if (negada) ++i_;
    std::vector<ItemClasse> itens;
    bool temNaoEspaco = false;
    for (;;) {
        if (i_ >= p_.size()) return false;
        if (p_[i_] == u']') {
            ++i_;
            break;
        }
        ItemClasse a;
        if (!atomoDeClasse(a)) return false;
        // A hyphen just before the closing bracket makes no range: in [a-] it is read as a plain
        // unit on the next turn.
        if (em(i_) == u'-' && i_ + 1 < p_.size() && p_[i_ + 1] != u']') {
            ++i_;
            ItemClasse b;
            if (!atomoDeClasse(b)) return false;
            if (a.tipo == ItemClasse::Tipo::unidade && b.tipo == ItemClasse::Tipo::unidade) {
                // [z-a] is rejected, while equal ends such as [a-a] pass.
                if (a.de > b.de) return false;
                itens.push_back({ItemClasse::Tipo::faixa, a.de, b.de, 0});
            } else {
                // Anexo B: com um escape de classe numa ponta, "-" é literal.
                itens.push_back(a);
                itens.push_back({ItemClasse::Tipo::unidade, u'-', u'-', 0});
                itens.push_back(b);
            }
        } else {
            itens.push_back(a);
        }
    }
    std::vector<ItemClasse> resto;
    for (const ItemClasse& item : itens) {
        if (item.tipo == ItemClasse::Tipo::escape && item.escape == u'S')
            temNaoEspaco = true;
        else
            resto.push_back(item);
    }
    if (!temNaoEspaco) {
        if (itens.empty()) {
            // PCRE2 by default takes a ] right after [ or [^ as a literal member, so the empty
            // classes need other forms: [] never matches and [^] matches one unit of any value.
            out_ += negada ? u"[\\x{0}-\\x{ffff}]" : u"(?!)";
        } else {
            emitirItens(itens, negada);
        }
    } else {
        // \S dentro de classe: união (ou, negada, interseção) com o
        // complemento do espaço em branco do JS.
        std::u16string espacos = u"[";
        if (!negada) espacos += u"^";
        espacos += kEspacosClasse;
        espacos += u"]";
        if (resto.empty()) {
            out_ += espacos;
        } else if (!negada) {
            out_ += u"(?:";
            emitirItens(resto, false);
            out_ += u"|" + espacos + u")";
        } else {
            // For [^\S\n] the lookahead rejects the newline, then the whitespace class consumes
            // one unit, leaving whitespace other than newline.
            out_ += u"(?:(?!";
            emitirItens(resto, false);
            out_ += u")" + espacos + u")";
        }
    }
    ultimo_ = Ultimo::atomo;
    return true;
}

}  // namespace regex_traducao
