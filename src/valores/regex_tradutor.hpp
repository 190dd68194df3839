#pragma once
// O tradutor de padrões ECMAScript para PCRE2, repartido entre
// regex_traducao.cpp (sequência, grupos, quantificadores e escapes) e
// regex_traducao_classe.cpp (classes de caracteres). Uso interno.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "valores/regex_traducao.hpp"

namespace regex_traducao {

inline constexpr std::u16string_view kEspacosClasse =
    u"\\x{9}-\\x{d}\\x{20}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}"
    u"\\x{3000}\\x{feff}";
inline constexpr std::u16string_view kPonto = u"[^\\x{a}\\x{d}\\x{2028}\\x{2029}]";
inline constexpr int kMaxRepeticao = 65535;  // limite do PCRE2 para {n,m}

inline bool ehDigito(char16_t c) { return c >= u'0' && c <= u'9'; }
inline bool ehOctal(char16_t c) { return c >= u'0' && c <= u'7'; }
inline bool ehHex(char16_t c) {
    return ehDigito(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
inline int valorHex(char16_t c) {
    if (ehDigito(c)) return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return c - u'A' + 10;
}
inline bool ehLetraAscii(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
inline bool ehAlnumAscii(char16_t c) { return ehLetraAscii(c) || ehDigito(c); }

inline void emitirUnidade(std::u16string& out, char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\x{%x}", static_cast<unsigned>(c));
    for (const char* p = buf; *p; ++p) out.push_back(static_cast<char16_t>(*p));
}

enum class TipoGrupo { captura, semCaptura, lookahead, lookbehind };
enum class Ultimo { nada, atomo, assercao, lookahead, lookbehind, quantificado };

// Um item de classe: unidade, faixa ou escape de classe (\d, \s, ...).
struct ItemClasse {
    enum class Tipo { unidade, faixa, escape } tipo;
    char16_t de = 0;
    char16_t ate = 0;
    char16_t escape = 0;  // 'd', 'D', 'w', 'W', 's' ou 'S'
};

class Tradutor {
public:
    explicit Tradutor(std::u16string_view p) : p_(p) {}

    std::optional<PadraoTraduzido> traduzir();

private:
    std::u16string_view p_;
    std::size_t i_ = 0;
    std::u16string out_;
    PadraoTraduzido resultado_;
    std::vector<TipoGrupo> pilha_;
    Ultimo ultimo_ = Ultimo::nada;

    char16_t em(std::size_t k) const { return k < p_.size() ? p_[k] : 0; }
    bool temNomes() const { return !resultado_.nomes.empty(); }

    // Primeira passada: quantos grupos de captura e quais nomes existem (a
    // referência \N depende do total, inclusive de grupos mais adiante).
    void contarGrupos();

    bool passo();

    // "{n}", "{n,}" ou "{n,m}" começando em i_; devolve o comprimento.
    bool chaveQuantificadora(std::size_t& tamanho) const;

    static long long lerNumero(std::u16string_view s);

    bool quantificador(std::size_t tamanho);

    bool abrirGrupo();

    // Nomes que o JS e o PCRE2 aceitam do mesmo jeito.
    static bool nomeValido(std::u16string_view nome);

    bool fecharGrupo();

    // Octal legado a partir de i_ (que aponta um dígito de 0 a 7).
    char16_t octalLegado();

    // \xHH e \uHHHH; sem os dígitos exatos é a própria letra.
    char16_t hexFixo(std::size_t digitos);

    // Escape que vira um único caractere (i_ aponta a letra depois da barra).
    char16_t escapeDeCaractere(char16_t c);

    bool escapeFora();

    bool referenciaNomeada();

    static std::u16string numeroU16(long long n);

    bool escapeNumerico();

    // Um átomo de classe em i_; false quando o padrão é inválido.
    bool atomoDeClasse(ItemClasse& item);

    void emitirItem(const ItemClasse& item);

    void emitirItens(const std::vector<ItemClasse>& itens, bool negada);

    bool classe();
};

}  // namespace regex_traducao
