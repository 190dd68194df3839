// Detecção do tipo de conteúdo de uma coluna pelas primeiras linhas: cada
// teste é um casamento escrito à mão (sem regex), na ordem da tabela.
#include <algorithm>
#include <array>
#include <string>

#include "comum/texto.hpp"
#include "comum/texto_utf8.hpp"
#include "mapeamento/sugestao.hpp"
#include "valores/numeros.hpp"
#include "valores/validacao.hpp"

namespace {

// Counts non-empty values, not rows: blank cells don't use up the limit, so a sparse column may be
// read far past row 60.
constexpr std::size_t kMaximoValores = 60;

using Texto32 = std::u32string;

// Decodes UTF-8 so the tests below can index by character rather than by byte. decodificar moves p
// forward itself, which is what ends the loop; the byte count is a sufficient reserve because a
// code point takes at least one byte.
Texto32 paraUtf32(std::string_view s) {
    Texto32 saida;
    saida.reserve(s.size());
    auto p = reinterpret_cast<const unsigned char*>(s.data());
    const auto fim = p + s.size();
    while (p < fim) saida.push_back(utf8::decodificar(p, fim));
    return saida;
}

bool digito(char32_t c) { return c >= U'0' && c <= U'9'; }

// Quantos dígitos seguidos a partir de i (sem passar de `maximo`).
std::size_t digitos(const Texto32& s, std::size_t i, std::size_t maximo = SIZE_MAX) {
    // Stopping at maximo means a longer run still satisfies exatos: "20245" has four digits from 0
    // in this sense. Callers must therefore check what follows, or that the text ends there.
    std::size_t n = 0;
    while (i + n < s.size() && n < maximo && digito(s[i + n])) ++n;
    return n;
}

// Exatamente n dígitos a partir de i.
bool exatos(const Texto32& s, std::size_t i, std::size_t n) { return i + n <= s.size() && digitos(s, i, n) == n; }

bool ehEmail(const Texto32& s) {
    // [^\s@]+ @ [^\s@]+ \. [^\s@]{2,}: um só "@", nada de espaço, e no domínio
    // um "." depois do primeiro caractere com ao menos duas unidades depois.
    std::size_t arroba = Texto32::npos;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (ehEspacoBranco(s[i])) return false;
        if (s[i] == U'@') {
            if (arroba != Texto32::npos) return false;
            arroba = i;
        }
    }
    if (arroba == Texto32::npos || arroba == 0) return false;
    for (std::size_t p = arroba + 2; p < s.size(); ++p) {
        if (s[p] != U'.') continue;
        std::size_t unidadesDepois = 0;
        for (std::size_t k = p + 1; k < s.size(); ++k) unidadesDepois += utf8::unidades(s[k]);
        return unidadesDepois >= 2;
    }
    return false;
}

bool separadorData(char32_t c) { return c == U'/' || c == U'-' || c == U'.'; }

// Tests the shape, not whether the day and month exist. The first form tolerates a time after it,
// as in "2024-01-05 10:30"; the second must use up the whole text and lets the two separators
// differ.
bool ehData(const Texto32& s) {
    // \d{4}-\d{2}-\d{2} no início (o resto é livre).
    if (exatos(s, 0, 4) && s.size() >= 10 && s[4] == U'-' && exatos(s, 5, 2) && s[7] == U'-' && exatos(s, 8, 2))
        return true;
    // \d{1,4} sep \d{1,2} sep \d{1,4} inteiro.
    std::size_t i = 0;
    const std::size_t a = digitos(s, i);
    if (a < 1 || a > 4) return false;
    i += a;
    if (i >= s.size() || !separadorData(s[i++])) return false;
    const std::size_t b = digitos(s, i);
    if (b < 1 || b > 2) return false;
    i += b;
    if (i >= s.size() || !separadorData(s[i++])) return false;
    const std::size_t c = digitos(s, i);
    return c >= 1 && c <= 4 && i + c == s.size();
}

// The comma and exactly two decimals are required, so "1234" and "1,5" aren't money. For "R$
// 1.234,50" the prefix takes i to 3, the digits and dots to 8, and 8 + 3 equals the length of 11.
// The minus sign is accepted after the symbol, not before it.
bool ehMoeda(const Texto32& s) {
    // R? \$? \s* -? [\d.]+ , \d{2}
    std::size_t i = 0;
    if (i < s.size() && s[i] == U'R') ++i;
    if (i < s.size() && s[i] == U'$') ++i;
    while (i < s.size() && ehEspacoBranco(s[i])) ++i;
    if (i < s.size() && s[i] == U'-') ++i;
    const std::size_t inicio = i;
    while (i < s.size() && (digito(s[i]) || s[i] == U'.')) ++i;
    if (i == inicio || i >= s.size() || s[i] != U',') return false;
    return i + 3 == s.size() && exatos(s, i + 1, 2);
}

// \d{4} [-\s]? \d{4} até o fim, a partir de i.
bool finalTelefone(const Texto32& s, std::size_t i) {
    if (!exatos(s, i, 4)) return false;
    i += 4;
    if (i < s.size() && (s[i] == U'-' || ehEspacoBranco(s[i]))) ++i;
    return i + 4 == s.size() && exatos(s, i, 4);
}

bool ehTelefone(const Texto32& s) {
    // \(? \d{2} \)? \s? 9? \d{4} [-\s]? \d{4}
    std::size_t i = 0;
    if (i < s.size() && s[i] == U'(') ++i;
    if (!exatos(s, i, 2)) return false;
    i += 2;
    if (i < s.size() && s[i] == U')') ++i;
    if (i < s.size() && ehEspacoBranco(s[i])) ++i;
    // A 9 here may be an extra leading digit or the start of an eight-digit number, so both
    // readings are tried. "11 9123-4567" fails with the 9 skipped, as "123-" isn't four digits,
    // and passes when the 9 is counted in.
    if (i < s.size() && s[i] == U'9' && finalTelefone(s, i + 1)) return true;
    return finalTelefone(s, i);
}

// Eight digits pass with or without the hyphen after the fifth, so a column of plain eight-digit
// codes counts as cep before inteiro gets its turn in detectar.
bool ehCep(const Texto32& s) {
    if (!exatos(s, 0, 5)) return false;
    std::size_t i = 5;
    if (i < s.size() && s[i] == U'-') ++i;
    return i + 3 == s.size() && exatos(s, i, 3);
}

bool ehUf(std::string_view valor) {
    static constexpr std::array<std::string_view, 27> kUfs{"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO",
                                                           "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI",
                                                           "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
    // The codes have two letters, so long text is turned away before paying for an uppercase copy.
    if (valor.size() > 8) return false;
    const std::string alto = maiusculas(valor);
    for (auto uf : kUfs)
        if (alto == uf) return true;
    return false;
}

bool ehInteiro(const Texto32& s) {
    const std::size_t i = !s.empty() && s[0] == U'-' ? 1 : 0;
    const std::size_t n = digitos(s, i);
    return n >= 1 && i + n == s.size();
}

bool ehBooleano(std::string_view valor) {
    // The limit is in bytes and leaves room for "não", which takes four in UTF-8.
    if (valor.size() > 8) return false;
    const std::string baixo = minusculas(valor);
    for (std::string_view b : {"sim", "não", "nao", "s", "n", "true", "false", "1", "0", "x"})
        if (baixo == b) return true;
    return false;
}

}  // namespace

std::string_view chaveTipoConteudo(TipoConteudo tipo) {
    switch (tipo) {
        case TipoConteudo::cpf: return "cpf";
        case TipoConteudo::cnpj: return "cnpj";
        case TipoConteudo::email: return "email";
        case TipoConteudo::data: return "data";
        case TipoConteudo::moeda: return "moeda";
        case TipoConteudo::telefone: return "telefone";
        case TipoConteudo::cep: return "cep";
        case TipoConteudo::uf: return "uf";
        case TipoConteudo::inteiro: return "inteiro";
        case TipoConteudo::booleano: return "booleano";
        case TipoConteudo::texto: return "texto";
    }
    // Reached for a value outside the enum; with no default case, compilers can warn when a new
    // type is left out of the switch.
    return "texto";
}

// Broader fields accept narrower content, such as cpfCnpj for either document and datahora for a
// date, but integer content doesn't match decimal. Plain text matches no field type, so it gives
// no evidence for one.
bool conteudoCombina(TipoConteudo conteudo, TipoCampo tipo) {
    switch (conteudo) {
        case TipoConteudo::cpf: return tipo == TipoCampo::cpf || tipo == TipoCampo::cpfCnpj;
        case TipoConteudo::cnpj: return tipo == TipoCampo::cnpj || tipo == TipoCampo::cpfCnpj;
        case TipoConteudo::email: return tipo == TipoCampo::email;
        case TipoConteudo::data: return tipo == TipoCampo::data || tipo == TipoCampo::datahora;
        case TipoConteudo::moeda: return tipo == TipoCampo::moeda || tipo == TipoCampo::decimal;
        case TipoConteudo::telefone: return tipo == TipoCampo::telefone;
        case TipoConteudo::cep: return tipo == TipoCampo::cep;
        case TipoConteudo::uf: return tipo == TipoCampo::uf;
        case TipoConteudo::inteiro: return tipo == TipoCampo::inteiro;
        case TipoConteudo::booleano: return tipo == TipoCampo::booleano;
        case TipoConteudo::texto: return false;
    }
    return false;
}

namespace {

// Each value goes through all ten tests, and the first type in kOrdem whose share is above its
// threshold wins, not the one with the highest share. Fewer than three values give texto, which
// also keeps the division below away from zero.
TipoConteudo detectar(const std::vector<std::string_view>& valores) {
    if (valores.size() < 3) return TipoConteudo::texto;
    // Positions must match kOrdem below: reordering one without the other would report the wrong
    // type.
    std::array<std::size_t, 10> passam{};
    for (const auto v : valores) {
        const Texto32 s = paraUtf32(v);
        passam[0] += cpfValido(v);
        passam[1] += cnpjValido(v);
        passam[2] += ehEmail(s);
        passam[3] += ehData(s);
        passam[4] += ehMoeda(s);
        passam[5] += ehTelefone(s);
        passam[6] += ehCep(s);
        passam[7] += ehUf(v);
        passam[8] += ehInteiro(s);
        passam[9] += ehBooleano(v);
    }
    static constexpr std::array<TipoConteudo, 10> kOrdem{
        TipoConteudo::cpf, TipoConteudo::cnpj, TipoConteudo::email, TipoConteudo::data, TipoConteudo::moeda,
        TipoConteudo::telefone, TipoConteudo::cep, TipoConteudo::uf, TipoConteudo::inteiro, TipoConteudo::booleano};
    const double total = static_cast<double>(valores.size());
    for (std::size_t t = 0; t < kOrdem.size(); ++t) {
        // The comparison is strict: 7 e-mails in 10 aren't enough, 8 are. Integers and booleans
        // have looser patterns and need more than 85%. A column of "1" and "0" passes both and
        // comes out as inteiro, which is listed first.
        const double limiar = t < 8 ? 0.7 : 0.85;
        if (static_cast<double>(passam[t]) / total > limiar) return kOrdem[t];
    }
    return TipoConteudo::texto;
}

// Uma célula de número de escrita conhecida como um brasileiro a digitaria: com
// separador decimal à mostra, vírgula decimal e ponto de milhar ("12,800.75" sob
// Ponto -> "12.800,75"); sem ele, só o número inteiro ("1,234" -> "1234").
std::string comoDigitado(std::string_view v, SeparadorDecimal escrita) {
    const std::optional<double> x = numeroInterpretado(v, escrita);
    // Text that doesn't parse as a number under this mark goes back unchanged, so the content
    // tests still see it.
    if (!x) return std::string(v);
    const char decimal = escrita == SeparadorDecimal::Ponto ? '.' : ',';
    if (v.find(decimal) == std::string_view::npos) return textoDeNumero(*x);
    if (escrita == SeparadorDecimal::Virgula) return std::string(v);
    std::string r(v);
    // Both characters are swapped in one pass; two successive replacements would turn the new
    // commas back into dots. ehMoeda demands a decimal comma, so without the swap "12,800.75"
    // would not count as money.
    for (char& c : r) c = c == '.' ? ',' : c == ',' ? '.' : c;
    return r;
}

}  // namespace

TipoConteudo detectarTipoConteudo(const std::vector<std::string>& valores) {
    std::vector<std::string_view> mantidos;
    for (const auto& v : valores) {
        if (mantidos.size() == kMaximoValores) break;
        const auto a = aparar(v);
        if (!a.empty()) mantidos.push_back(a);
    }
    return detectar(mantidos);
}

namespace {

// Os valores olhados de uma coluna: os 60 primeiros não vazios, aparados, e as
// células de número marcadas como um brasileiro as digitaria.
struct ValoresColuna {
    // Views into the cells of linhas or into digitados. Both must outlive them, and copying this
    // struct would leave the copy pointing at the original's strings.
    std::vector<std::string_view> mantidos;
    std::vector<std::string> digitados;  // donos dos textos das células marcadas
};

void coletarValores(ValoresColuna& v, const std::vector<std::vector<std::string>>& linhas, std::size_t indice,
                    const MarcasAmostra* marcas);

bool ehAno(std::string_view v) {
    if (v.size() != 4 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    const int ano = (v[0] - '0') * 1000 + (v[1] - '0') * 100 + (v[2] - '0') * 10 + (v[3] - '0');
    return ano >= 1900 && ano <= 2100;
}

bool ehMedida(std::string_view v) {
    // A currency sign rules the value out, so small prices written with one don't pass as
    // measurements. Zero is excluded and 500 is included.
    if (v.find('$') != std::string_view::npos) return false;
    const auto x = numeroInterpretado(v);
    return x && *x > 0 && *x <= 500;
}

bool ehLetra(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool ehSite(std::string_view v) {
    const std::string baixo = minusculas(v);
    std::string_view s(baixo);
    for (std::string_view inicio : {"https://", "http://"})
        if (s.starts_with(inicio)) return s.size() > inicio.size();
    if (s.find_first_of(" \t@") != std::string_view::npos) return false;
    // O domínio, até a primeira "/": ao menos um ponto, e letras depois do último.
    const std::string_view dominio = s.substr(0, s.find('/'));
    const auto ponto = dominio.rfind('.');
    // At least two characters must follow the last dot, and they must be letters: "v1.2" is too
    // short after the dot, while "12.50" is long enough but fails on its digits.
    if (ponto == std::string_view::npos || ponto == 0 || dominio.size() - ponto < 3) return false;
    return std::all_of(dominio.begin() + static_cast<std::ptrdiff_t>(ponto) + 1, dominio.end(), ehLetra);
}

}  // namespace

PerfilConteudo perfilConteudoColuna(const std::vector<std::vector<std::string>>& linhas, std::size_t indice,
                                    const MarcasAmostra* marcas) {
    ValoresColuna v;
    coletarValores(v, linhas, indice, marcas);
    PerfilConteudo p;
    p.tipo = detectar(v.mantidos);
    p.valores = v.mantidos.size();
    // An empty column leaves before the shares are divided by zero; they keep their default
    // values.
    if (p.valores == 0) return p;
    std::size_t anos = 0, medidas = 0, sites = 0;
    for (const auto x : v.mantidos) {
        anos += ehAno(x);
        medidas += ehMedida(x);
        sites += ehSite(x);
    }
    // The shares are computed even when fewer than three values made tipo fall back to texto.
    const double total = static_cast<double>(p.valores);
    p.anos = static_cast<double>(anos) / total;
    p.medidas = static_cast<double>(medidas) / total;
    p.sites = static_cast<double>(sites) / total;
    return p;
}

TipoConteudo detectarTipoConteudoColuna(const std::vector<std::vector<std::string>>& linhas, std::size_t indice,
                                        const MarcasAmostra* marcas) {
    ValoresColuna v;
    coletarValores(v, linhas, indice, marcas);
    return detectar(v.mantidos);
}

namespace {

void coletarValores(ValoresColuna& v, const std::vector<std::vector<std::string>>& linhas, std::size_t indice,
                    const MarcasAmostra* marcas) {
    auto& mantidos = v.mantidos;
    auto& digitados = v.digitados;
    // This reserve keeps the views in mantidos valid: growth would move the strings, and short
    // ones usually hold their characters inside the object. A row adds at most one string and the
    // loop stops at 60 values, so the capacity is enough.
    digitados.reserve(std::min(linhas.size(), kMaximoValores));
    for (std::size_t l = 0; l < linhas.size(); ++l) {
        if (mantidos.size() == kMaximoValores) break;
        const auto& linha = linhas[l];
        // Rows too short to have this column are skipped, like blank cells, and don't lower the
        // shares.
        if (indice >= linha.size()) continue;
        const auto a = aparar(linha[indice]);
        if (a.empty()) continue;
        // Marks are looked up by the row number in linhas, so skipped rows don't shift them. A
        // null pointer, or marks with fewer rows or cells than the data, falls back to Adivinhar
        // and the cell is kept as written.
        const SeparadorDecimal escrita = marcas && l < marcas->size() && indice < (*marcas)[l].size()
                                             ? (*marcas)[l][indice]
                                             : SeparadorDecimal::Adivinhar;
        if (escrita == SeparadorDecimal::Adivinhar) {
            mantidos.push_back(a);
            continue;
        }
        digitados.push_back(comoDigitado(a, escrita));
        // Must view the stored string, not the temporary returned by comoDigitado.
        mantidos.push_back(digitados.back());
    }
}

}  // namespace
