// Documentos, contatos, booleanos, estados e espaços.
#include "valores/documentos.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <climits>

#include "comum/texto.hpp"
#include "valores/pontos_codigo.hpp"

// Normalises identifiers, e-mail addresses, booleans, state names and blanks; the only data shared
// between calls are constant tables. The digit-based cleaners build on somenteDigitos, mostly
// followed by completarZeros, and cnpjLimpar first offers the text to cnpjAlfanumerico.
// emailCorrigirDominio needs the output of emailNormalizar, just as ufNormalizar searches the
// states with the folded text from dobrarEColapsar. Cleaning is not validation: a result may still
// have the wrong length or check digits.
const std::array<std::pair<std::string_view, std::string_view>, 18> kCorrecoesDominioEmail = {{
    // Gmail: domínio de topo errado, letra faltando e letras trocadas.
    {"gmail.con", "gmail.com"},
    {"gmail.co", "gmail.com"},
    {"gmail.com.br", "gmail.com"},
    {"gmai.com", "gmail.com"},
    {"gmial.com", "gmail.com"},
    {"gamil.com", "gmail.com"},
    // Hotmail
    {"hotmail.con", "hotmail.com"},
    {"hotmal.com", "hotmail.com"},
    {"hotmial.com", "hotmail.com"},
    {"hotamil.com", "hotmail.com"},
    // Outlook
    {"outlok.com", "outlook.com"},
    {"outllok.com", "outlook.com"},
    // Yahoo
    {"yaho.com", "yahoo.com"},
    {"yahoo.con", "yahoo.com"},
    // iCloud
    {"iclod.com", "icloud.com"},
    // Provedores brasileiros: o domínio é .com.br
    {"bol.com", "bol.com.br"},
    {"uol.com", "uol.com.br"},
    {"terra.com", "terra.com.br"},
}};

namespace {

using Byte = unsigned char;

// Compared with text already trimmed and lower-cased, so an entry containing capitals would never
// match.
constexpr std::array<std::string_view, 13> kVerdadeiros = {
    "sim", "s", "si", "yes", "y", "true", "t", "1", "x", "ativo", "ativa", "verdadeiro", "v"};
constexpr std::array<std::string_view, 11> kFalsos = {
    "n\xC3\xA3o", "nao", "n", "no", "false", "f", "0", "", "inativo", "inativa", "falso"};

// nome has to be lower-case, unaccented and single-spaced, because ufDoEstado compares it exactly.
struct Estado {
    std::string_view nome;
    std::string_view sigla;
};
constexpr std::array<Estado, 27> kEstados = {{
    {"acre", "AC"},           {"alagoas", "AL"},
    {"amapa", "AP"},          {"amazonas", "AM"},
    {"bahia", "BA"},          {"ceara", "CE"},
    {"distrito federal", "DF"}, {"espirito santo", "ES"},
    {"goias", "GO"},          {"maranhao", "MA"},
    {"mato grosso", "MT"},    {"mato grosso do sul", "MS"},
    {"minas gerais", "MG"},   {"para", "PA"},
    {"paraiba", "PB"},        {"parana", "PR"},
    {"pernambuco", "PE"},     {"piaui", "PI"},
    {"rio de janeiro", "RJ"}, {"rio grande do norte", "RN"},
    {"rio grande do sul", "RS"}, {"rondonia", "RO"},
    {"roraima", "RR"},        {"santa catarina", "SC"},
    {"sao paulo", "SP"},      {"sergipe", "SE"},
    {"tocantins", "TO"},
}};

constexpr std::array<std::string_view, 9> kProvedores = {"gmail", "hotmail", "outlook", "yahoo", "icloud",
                                                         "live",  "bol",     "uol",     "terra"};

// Pads only between minimo and alvo. With the minimum of 1 used here, text without digits stays
// empty instead of becoming all zeros, and a number that is too long comes back uncut.
std::string completarZeros(std::string digitos, std::size_t minimo, std::size_t alvo) {
    if (digitos.size() >= minimo && digitos.size() < alvo) digitos.insert(0, alvo - digitos.size(), '0');
    return digitos;
}

std::string semEspacos(std::string_view s) {
    std::string saida;
    saida.reserve(s.size());
    porPontoDeCodigo(s, [&](char32_t c, std::string_view bytes) {
        if (!ehEspacoBranco(c)) saida += bytes;
    });
    return saida;
}

bool ehAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<Byte>(c) < 0x80; });
}

}  // namespace

std::string somenteDigitos(std::string_view s) {
    std::string saida(s.size(), '\0');
    std::size_t n = 0;
    for (char c : s)
        if (c >= '0' && c <= '9') saida[n++] = c;
    saida.resize(n);
    return saida;
}

std::size_t contarDigitos(std::string_view s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

std::string cpfLimpar(std::string_view s) { return completarZeros(somenteDigitos(s), 1, 11); }
namespace {
std::optional<std::string> caracteresCnpjAlfanumerico(std::string_view s) {
    std::string r;
    bool letra = false, digito = false;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            r += c;
            digito = true;
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            // Clearing bit 0x20 turns an ASCII lower-case letter into its capital ('a' 0x61 to 'A'
            // 0x41). It is valid only because the range test above admits nothing but letters.
            r += static_cast<char>(c & ~0x20);
            letra = true;
        } else if (c != '.' && c != '/' && c != '-' && c != ' ' && c != '\t') {
            // One foreign character, such as a colon or an accented letter, rejects the whole text
            // rather than being skipped.
            return std::nullopt;
        }
    }
    // Without a letter the text belongs to the digit rules, so cnpjLimpar carries on with
    // somenteDigitos.
    if (!letra || !digito) return std::nullopt;
    return r;
}
}  // namespace

bool cnpjVerificadoresConferem(std::string_view d) {
    if (d.size() != 14) return false;
    static constexpr int kPesos[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    for (std::size_t verificador = 12; verificador <= 13; ++verificador) {
        // One table serves both digits. The first skips the leading 6 and weighs 12 characters
        // from 5 onwards; the second uses all 13 weights and includes the first check digit.
        const int* pesos = kPesos + (13 - verificador);
        int soma = 0;
        // Subtracting '0' also gives letters their value, 'A' being 17. For "12ABC34501DE35" the
        // first sum is 459.
        for (std::size_t i = 0; i < verificador; ++i) soma += (d[i] - '0') * pesos[i];
        const int r = soma % 11;
        // Remainders 0 and 1 give digit 0, others 11 - r. In the same example 459 % 11 is 8, so
        // the digit is 3.
        if ((r < 2 ? 0 : 11 - r) != d[verificador] - '0') return false;
    }
    return true;
}

std::optional<std::string> cnpjAlfanumerico(std::string_view s) {
    auto r = caracteresCnpjAlfanumerico(s);
    // The length is settled first, since the checks below index positions 12 and 13.
    if (!r || r->size() != 14) return std::nullopt;
    auto ehDigito = [](char c) { return c >= '0' && c <= '9'; };
    if (!ehDigito((*r)[12]) || !ehDigito((*r)[13])) return std::nullopt;
    // Eleven digits leave room for exactly three letters, as in a labelled CPF, so only here must
    // the check digits agree. With other digit counts they are not tested, and a result does not
    // prove the number valid.
    if (contarDigitos(*r) == 11 && !cnpjVerificadoresConferem(*r)) return std::nullopt;
    return r;
}

std::string cnpjLimpar(std::string_view s) {
    if (auto a = cnpjAlfanumerico(s)) return std::move(*a);
    return completarZeros(somenteDigitos(s), 1, 14);
}
std::string cepLimpar(std::string_view s) { return completarZeros(somenteDigitos(s), 1, 8); }
std::string telefoneLimpar(std::string_view s) { return somenteDigitos(s); }

// A caixa baixa vem antes de tirar os espaços: o sigma final do grego depende
// do que está em volta da letra. Um e-mail já normalizado (o caso comum, pois
// a regra roda na cadeia e de novo na normalização) volta sem passar pela ICU:
// sem espaço e sem caractere cuja minúscula simples seja outro, a minúscula
// completa também não muda nada.
std::string emailNormalizar(std::string_view s) {
    // A single capital or blank turns this false and sends the text down the full path; after that
    // the remaining characters are not examined.
    bool jaNormal = true;
    porPontoDeCodigo(s, [&](char32_t c, std::string_view) {
        if (!jaNormal) return;
        if (c < 0x80)
            jaNormal = !(c >= 'A' && c <= 'Z') && !(c == ' ' || (c >= 0x09 && c <= 0x0D));
        else
            jaNormal = !ehEspacoBranco(c) && static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))) == c;
    });
    if (jaNormal) return std::string(s);
    return semEspacos(minusculas(aparar(s)));
}

std::string emailCorrigirDominio(std::string_view s) {
    std::string email = emailNormalizar(s);
    // The last "@" marks the domain; text without one returns merely normalised.
    const std::size_t arroba = email.rfind('@');
    if (arroba == std::string::npos) return email;
    const std::string_view dominio = std::string_view(email).substr(arroba + 1);
    for (const auto& [errado, certo] : kCorrecoesDominioEmail) {
        // The whole domain must be equal, so a subdomain of a listed entry is left alone.
        if (dominio == errado) {
            email.resize(arroba + 1);
            email += certo;
            // dominio is a view into email, which has just been modified, so the loop must not
            // compare it again.
            break;
        }
    }
    return email;
}

bool ehProvedorWebmail(std::string_view rotulo) {
    return std::find(kProvedores.begin(), kProvedores.end(), rotulo) != kProvedores.end();
}

SaidaBooleano saidaBooleanoDeChave(std::string_view chave) {
    if (chave == "numero") return SaidaBooleano::numero;
    if (chave == "texto") return SaidaBooleano::texto;
    return SaidaBooleano::booleano;
}

bool lerBooleano(std::string_view texto) {
    const std::string t = minusculas(aparar(texto));
    if (std::find(kVerdadeiros.begin(), kVerdadeiros.end(), t) != kVerdadeiros.end()) return true;
    // Only this list yields false; a word in neither list, such as "talvez", counts as true.
    if (std::find(kFalsos.begin(), kFalsos.end(), t) != kFalsos.end()) return false;
    return true;
}

std::string booleano(std::string_view texto, SaidaBooleano saida) {
    const bool v = lerBooleano(texto);
    switch (saida) {
        case SaidaBooleano::numero: return v ? "1" : "0";
        case SaidaBooleano::texto: return v ? "Sim" : "N\xC3\xA3o";
        case SaidaBooleano::booleano: break;
    }
    return v ? "true" : "false";
}

std::optional<std::string_view> ufDoEstado(std::string_view nome) {
    // The match is exact, so the caller folds the name first. The view returned points to constant
    // literals and stays valid.
    for (const Estado& e : kEstados)
        if (e.nome == nome) return e.sigla;
    return std::nullopt;
}

bool ehSiglaUf(std::string_view texto) {
    // Case matters here: "SP" is found, "sp" is not.
    return std::any_of(kEstados.begin(), kEstados.end(), [&](const Estado& e) { return e.sigla == texto; });
}

std::string dobrarEColapsar(std::string_view texto) { return colapsarEspacos(dobrar(texto)); }

std::string ufNormalizar(std::string_view texto) {
    const std::string_view t = aparar(texto);
    // Any two UTF-16 units are taken as an abbreviation without consulting the table, so "xx"
    // becomes "XX"; ehSiglaUf tells whether it exists.
    if (comprimentoUtf16(t) == 2) return maiusculas(t);
    if (const auto sigla = ufDoEstado(dobrarEColapsar(t))) return std::string(*sigla);
    // An unknown name is reduced to its first two units: "Lisboa" gives "LI".
    return maiusculas(fatiarUtf16(t, 0, 2));
}

std::string colapsarEspacos(std::string_view s) {
    std::string saida;
    saida.reserve(s.size());
    // A blank is only remembered, then written before the next visible character if there is
    // already output. This drops blanks at both ends: "  a \t b " becomes "a b".
    bool espacoPendente = false;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<Byte>(s[i]);
        if (b < 0x80) {
            if (b == ' ' || (b >= 0x09 && b <= 0x0D)) {
                espacoPendente = true;
            } else {
                if (espacoPendente && !saida.empty()) saida.push_back(' ');
                espacoPendente = false;
                saida.push_back(s[i]);
            }
            ++i;
            continue;
        }
        const auto* p = reinterpret_cast<const Byte*>(s.data()) + i;
        const auto* inicio = p;
        const char32_t c = utf8::decodificar(p, reinterpret_cast<const Byte*>(s.data()) + s.size());
        const auto n = static_cast<std::size_t>(p - inicio);
        if (ehEspacoBranco(c)) {
            espacoPendente = true;
        } else {
            if (espacoPendente && !saida.empty()) saida.push_back(' ');
            espacoPendente = false;
            // Copies the original bytes instead of encoding c again, so the text between blanks is
            // preserved exactly.
            saida.append(s, i, n);
        }
        // The loop ends only because decoding consumes at least one byte each time.
        i += n;
    }
    return saida;
}

std::string removerAcentos(std::string_view s) {
    // A ICU mede textos em int32; nenhuma célula chega perto disso.
    if (ehAscii(s) || s.size() > static_cast<std::size_t>(INT32_MAX / 2)) return std::string(s);
    UErrorCode estado = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(estado);
    // If ICU fails, the text returns with its accents instead of being lost.
    if (U_FAILURE(estado)) return std::string(s);
    const icu::UnicodeString decomposto =
        nfd->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size()))), estado);
    if (U_FAILURE(estado)) return std::string(s);
    icu::UnicodeString semMarcas;
    const int32_t n = decomposto.length();
    for (int32_t i = 0; i < n; ++i) {
        // Walking by UTF-16 unit is enough: the marks removed fit in one unit, and surrogates lie
        // outside their range, so pairs are copied intact. "ã" decomposes into "a" and U+0303,
        // leaving "a".
        const char16_t c = decomposto.charAt(i);
        if (c < 0x0300 || c > 0x036F) semMarcas.append(c);
    }
    std::string saida;
    semMarcas.toUTF8String(saida);
    return saida;
}
