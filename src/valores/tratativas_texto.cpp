// Regras do grupo "Texto".
#include <algorithm>
#include <array>
#include <cmath>

#include "comum/texto.hpp"
#include "valores/documentos.hpp"
#include "valores/limites.hpp"
#include "valores/pontos_codigo.hpp"
#include "valores/regex_js.hpp"
#include "valores/tratativas_parametros.hpp"
#include "valores/tratativas_regras.hpp"

namespace {

// Acima disto um preenchimento seria só desperdício de memória: o valor fica.
constexpr double kMaxPreenchimento = 1 << 20;

// Entries must be lowercase, since words are compared after being lowercased. The size is
// explicit: with fewer than 12 entries the rest would be empty strings, which would match an empty
// word.
constexpr std::array<std::string_view, 12> kParticulas = {"de", "da", "do",  "das", "dos", "e",
                                                          "di", "du", "del", "van", "von", "y"};
// Compared after dots and commas are removed, so "s.a." matches "sa", while "s/a" needs its own
// entry because the slash stays.
constexpr std::array<std::string_view, 12> kSiglas = {"ltda", "me",     "epp", "sa",  "s/a", "eireli",
                                                      "mei",  "cnpj",   "cpf", "ii",  "iii", "iv"};

template <std::size_t N>
bool contem(const std::array<std::string_view, N>& lista, std::string_view s) {
    return std::find(lista.begin(), lista.end(), s) != lista.end();
}

// The parts are views into s, so s must outlive them. Every space cuts, and two in a row would
// give an empty part, which is why callers collapse spaces first. The result has at least one
// part, even for empty text, so front() and back() are valid.
std::vector<std::string_view> dividirEmEspacos(std::string_view s) {
    std::vector<std::string_view> partes;
    std::size_t inicio = 0;
    for (;;) {
        const std::size_t fim = s.find(' ', inicio);
        partes.push_back(s.substr(inicio, fim == std::string_view::npos ? std::string_view::npos : fim - inicio));
        if (fim == std::string_view::npos) break;
        inicio = fim + 1;
    }
    return partes;
}

// Used only to compare a word with the lists; the output is built from the word with its
// punctuation.
std::string semPontoNemVirgula(std::string_view s) {
    std::string w;
    for (char c : s)
        if (c != '.' && c != ',') w.push_back(c);
    return w;
}

// Primeiro caractere (ponto de código do plano básico) em maiúscula; um
// caractere fora do plano básico fica como está, como charAt(0) no JS.
std::string iniciarMaiuscula(std::string_view parte) {
    if (parte.empty()) return {};
    const auto* p = reinterpret_cast<const unsigned char*>(parte.data());
    const auto* fim = p + parte.size();
    const auto* inicio = p;
    const char32_t c = *p < 0x80 ? static_cast<char32_t>(*p++) : utf8::decodificar(p, fim);
    // Decoding moves p past the character, so the distance from inicio is its length in bytes: 1
    // for "a", 2 for "á".
    const std::size_t n = static_cast<std::size_t>(p - inicio);
    if (c >= 0x10000) return std::string(parte);
    return maiusculas(parte.substr(0, n)) + std::string(parte.substr(n));
}

// The accented range runs from à to ú, so ü, for example, passes through capitalizar in lowercase.
// The range also contains the division sign 0xF7, which maiusculaLatina leaves alone.
bool ehLetraCapitalizavel(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFA);
}

char32_t maiusculaLatina(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    // In Latin-1 a capital sits 0x20 below its lowercase letter: á 0xE1 becomes Á 0xC1. 0xF7 is
    // excluded because 0xD7 is the multiplication sign, not a capital.
    if (c >= 0xE0 && c <= 0xFA && c != 0xF7) return c - 0x20;
    return c;
}

std::string trim(std::string_view v, const Json&) { return std::string(aparar(v)); }
std::string colapsar(std::string_view v, const Json&) { return colapsarEspacos(v); }
std::string maiusculasRegra(std::string_view v, const Json&) { return maiusculas(v); }
std::string minusculasRegra(std::string_view v, const Json&) { return minusculas(v); }

std::string capitalizar(std::string_view v, const Json&) {
    // Lowercasing first makes the result independent of the input's case: "JOÃO" ends as "João".
    const std::string baixo = minusculas(v);
    std::string saida;
    saida.reserve(baixo.size());
    bool inicioDePalavra = true;
    porPontoDeCodigo(baixo, [&](char32_t c, std::string_view bytes) {
        if (inicioDePalavra && ehLetraCapitalizavel(c))
            utf8::codificar(saida, maiusculaLatina(c));
        else
            saida += bytes;
        // Set after each character for the one that follows, so a letter after a space, apostrophe
        // or hyphen is raised: "d'ávila-sá" becomes "D'Ávila-Sá". In capitalizarNome the
        // apostrophe does not start a word.
        inicioDePalavra = ehEspacoBranco(c) || c == '\'' || c == '-';
    });
    return saida;
}

std::string capitalizarNome(std::string_view v, const Json&) {
    const std::string baixo = minusculas(colapsarEspacos(v));
    std::string saida;
    const std::vector<std::string_view> palavras = dividirEmEspacos(baixo);
    for (std::size_t k = 0; k < palavras.size(); ++k) {
        const std::string_view palavra = palavras[k];
        const std::string w = semPontoNemVirgula(palavra);
        if (k > 0) saida.push_back(' ');
        if (contem(kSiglas, w)) {
            // Raises the word with its punctuation, so "ltda." becomes "LTDA.".
            saida += maiusculas(palavra);
        } else if (k > 0 && contem(kParticulas, w)) {
            // Particles stay lowercase except in first place, hence the k > 0 test: "maria da
            // silva" gives "Maria da Silva", but "da silva" gives "Da Silva".
            saida += palavra;
        } else {
            std::size_t inicio = 0;
            for (;;) {
                const std::size_t hifen = palavra.find('-', inicio);
                // Each side of a hyphen gets its own capital: "ana-maria" becomes "Ana-Maria". For
                // the last piece hifen is npos, which as a length takes the rest of the word.
                saida += iniciarMaiuscula(palavra.substr(inicio, hifen == std::string_view::npos ? hifen : hifen - inicio));
                if (hifen == std::string_view::npos) break;
                saida.push_back('-');
                inicio = hifen + 1;
            }
        }
    }
    return saida;
}

std::string removerAcentosRegra(std::string_view v, const Json&) { return removerAcentos(v); }

std::string removerPontuacao(std::string_view v, const Json&) {
    static constexpr std::string_view kSinais = ".,;:!?'\"()[]{}-_/\\|@#$%^&*+=~`<>";
    std::string s(v);
    // Going byte by byte can't damage accented letters, because the signs are ASCII and bytes of a
    // multi-byte UTF-8 character are all 0x80 or above. A space replaces the sign so that "a.b"
    // becomes "a b" and not "ab".
    for (char& c : s)
        if (kSinais.find(c) != std::string_view::npos) c = ' ';
    return colapsarEspacos(s);
}

std::string somenteDigitosRegra(std::string_view v, const Json&) { return somenteDigitos(v); }

std::string somenteLetras(std::string_view v, const Json&) {
    std::string s;
    s.reserve(v.size());
    porPontoDeCodigo(v, [&](char32_t c, std::string_view bytes) {
        // Anything that is neither a letter in these ranges nor white space becomes a space, and
        // runs are collapsed at the end: "ana123maria" gives "ana maria".
        const bool letra = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xFF);
        if (letra || ehEspacoBranco(c))
            s += bytes;
        else
            s.push_back(' ');
    });
    return colapsarEspacos(s);
}

std::string substituir(std::string_view v, const Json& p) {
    const std::string de = paramTexto(p, "de", "");
    // With nothing to look for, the value stays as it is.
    if (de.empty()) return std::string(v);
    const std::string para = paramTexto(p, "para", "");
    // Case is ignored unless the parameter says otherwise.
    if (paramBooleano(p, "ignorarCaso", true)) return substituirIgnorandoCaso(v, de, para);
    return substituirLiteral(v, de, para);
}

std::string substituirRegexRegra(std::string_view v, const Json& p) {
    const std::string padrao = paramTexto(p, "padrao", "");
    if (padrao.empty()) return std::string(v);
    auto r = substituirRegex(v, padrao, paramTexto(p, "para", ""));
    return r ? std::move(*r) : std::string(v);
}

std::string extrairRegex(std::string_view v, const Json& p) {
    const std::string padrao = paramTexto(p, "padrao", "");
    if (padrao.empty()) return std::string(v);
    const auto r = buscarRegex(v, padrao);
    // An empty outer result keeps the value; the next test, with no match found, gives empty text.
    if (!r) return std::string(v);
    if (!*r) return {};
    const double grupo = paramNumero(p, "grupo", 0);
    const auto& grupos = (*r)->grupos;
    // Written as !(grupo >= 0) to reject NaN too. Negative, fractional and out-of-range groups are
    // turned away before the cast to an index.
    if (!(grupo >= 0) || grupo != std::floor(grupo) || grupo >= static_cast<double>(grupos.size())) return {};
    // A group that took no part in the match has no value and gives empty text.
    return grupos[static_cast<std::size_t>(grupo)].value_or("");
}

std::string prefixo(std::string_view v, const Json& p) {
    // An empty value stays empty, so the prefix never stands alone.
    if (v.empty()) return {};
    return paramTexto(p, "texto", "") + std::string(v);
}

std::string sufixo(std::string_view v, const Json& p) {
    if (v.empty()) return {};
    return std::string(v) + paramTexto(p, "texto", "");
}

std::string cortar(std::string_view v, const Json& p) {
    const double tamanho = std::trunc(paramNumero(p, "tamanho", 255));
    // Length counts UTF-16 units as in JavaScript, so an emoji outside the basic plane counts as
    // two. A size of zero or less leaves the value whole.
    if (!(tamanho > 0) || static_cast<double>(comprimentoUtf16(v)) <= tamanho) return std::string(v);
    return fatiarUtf16(v, 0, static_cast<std::size_t>(tamanho));
}

// padStart/padEnd do JS: o enchimento repetido e cortado para caber.
std::string preencher(std::string_view v, const Json& p, bool esquerda) {
    const double tamanho = std::trunc(paramNumero(p, "tamanho", 0));
    std::string carac = paramTexto(p, "caractere", esquerda ? "0" : " ");
    // The parameter can be present but empty. Its length would then be 0 and the filling loop
    // below would never advance.
    if (carac.empty()) carac = esquerda ? "0" : " ";
    const double atual = static_cast<double>(comprimentoUtf16(v));
    // Rejects a size already reached, NaN and an oversized gap before the cast to size_t.
    if (!(tamanho > atual) || tamanho - atual > kMaxPreenchimento) return std::string(v);
    const auto falta = static_cast<std::size_t>(tamanho - atual);
    const std::size_t unidadesCarac = comprimentoUtf16(carac);
    std::string enchimento;
    // Fills in whole copies and then cuts the excess: a gap of 5 with "ab" gives "ababab", cut to
    // "ababa".
    for (std::size_t n = 0; n < falta; n += unidadesCarac) enchimento += carac;
    enchimento = fatiarUtf16(enchimento, 0, falta);
    return esquerda ? enchimento + std::string(v) : std::string(v) + enchimento;
}

std::string preencherEsquerda(std::string_view v, const Json& p) { return preencher(v, p, true); }
std::string preencherDireita(std::string_view v, const Json& p) { return preencher(v, p, false); }

std::string padraoSeVazio(std::string_view v, const Json& p) {
    // A value made only of white space counts as empty, but any other value returns with its outer
    // spaces.
    return aparar(v).empty() ? paramTexto(p, "valor", "") : std::string(v);
}

std::string nomeParte(std::string_view v, const Json& p) {
    // The words below are views into this string, so it must stay alive and unchanged until the
    // end.
    const std::string nome = colapsarEspacos(v);
    if (nome.empty()) return {};
    const std::vector<std::string_view> palavras = dividirEmEspacos(nome);
    const std::string parte = paramTexto(p, "parte", "primeiro");
    if (parte == "primeiro") return std::string(palavras.front());
    if (parte == "ultimo") return std::string(palavras.back());
    if (parte == "sobrenome") {
        const std::size_t espaco = nome.find(' ');
        // Everything after the first word, particles included: "Maria da Silva" gives "da Silva",
        // and a single name gives empty text.
        return espaco == std::string::npos ? std::string() : nome.substr(espaco + 1);
    }
    if (parte == "iniciais") {
        std::string iniciais;
        // Particles add no initial, wherever they stand: "Maria da Silva" gives "MS".
        for (std::string_view palavra : palavras)
            if (!ehParticulaDeNome(minusculas(palavra))) iniciais += maiusculas(fatiarUtf16(palavra, 0, 1));
        return iniciais;
    }
    // An unknown "parte" returns the original value, without the collapsed spaces.
    return std::string(v);
}

std::string mascarar(std::string_view v, const Json& p) {
    const double manter = std::max(0.0, std::trunc(paramNumero(p, "manter", 4)));
    std::string carac = paramTexto(p, "caractere", "*");
    if (carac.empty()) carac = "*";
    const std::size_t n = comprimentoUtf16(v);
    conferirSaida(n * carac.size(), v.size());  // antes de montar: n × máscara pode ser enorme
    // Comparing before the cast keeps a huge "manter" from being converted to size_t.
    const std::size_t visiveis = manter >= static_cast<double>(n) ? n : static_cast<std::size_t>(manter);
    // A value no longer than the part to keep is masked completely, otherwise it would show in
    // full: with 4 kept, "1234" gives "****" and "123456" gives "**3456".
    if (static_cast<double>(n) <= manter) {
        std::string saida;
        for (std::size_t k = 0; k < n; ++k) saida += carac;
        return saida;
    }
    std::string saida;
    for (std::size_t k = 0; k < n - visiveis; ++k) saida += carac;
    if (visiveis > 0) saida += fatiarUtf16(v, n - visiveis, n);
    return saida;
}

// Includes 0xFE0F, the variation selector that may follow a symbol and would otherwise remain as
// an invisible character.
bool ehEmoji(char32_t c) {
    return (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || c == 0xFE0F ||
           (c >= 0x1F000 && c <= 0x1F0FF);
}

std::string removerEmoji(std::string_view v, const Json&) {
    std::string s;
    s.reserve(v.size());
    porPontoDeCodigo(v, [&](char32_t c, std::string_view bytes) {
        if (!ehEmoji(c)) s += bytes;
    });
    // Closes the gap left by a removed emoji, which would otherwise leave two spaces between
    // words.
    return colapsarEspacos(s);
}

std::string slug(std::string_view v, const Json&) {
    // Accents go first, because the loop accepts only ASCII: "ã" must already be "a" or it would
    // turn into a separator.
    const std::string base = minusculas(removerAcentos(v));
    std::string saida;
    bool hifenPendente = false;
    for (char c : base) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            // The hyphen is written only when another valid character arrives and something
            // precedes it. Runs of other characters thus give one hyphen, and none stands at
            // either end: " São Paulo -- SP!" becomes "sao-paulo-sp".
            if (hifenPendente && !saida.empty()) saida.push_back('-');
            hifenPendente = false;
            saida.push_back(c);
        } else {
            hifenPendente = true;
        }
    }
    return saida;
}

constexpr RegraNomeada kRegras[] = {
    {"trim", trim},
    {"colapsar_espacos", colapsar},
    {"maiusculas", maiusculasRegra},
    {"minusculas", minusculasRegra},
    {"capitalizar", capitalizar},
    {"capitalizar_nome", capitalizarNome},
    {"remover_acentos", removerAcentosRegra},
    {"remover_pontuacao", removerPontuacao},
    {"somente_digitos", somenteDigitosRegra},
    {"somente_letras", somenteLetras},
    {"substituir", substituir},
    {"substituir_regex", substituirRegexRegra},
    {"extrair_regex", extrairRegex},
    {"prefixo", prefixo},
    {"sufixo", sufixo},
    {"cortar", cortar},
    {"preencher_esquerda", preencherEsquerda},
    {"preencher_direita", preencherDireita},
    {"padrao_se_vazio", padraoSeVazio},
    {"nome_parte", nomeParte},
    {"mascarar", mascarar},
    {"remover_emoji", removerEmoji},
    {"slug", slug},
};

}  // namespace

// Compares the word exactly as given, so the caller must lowercase it and remove any punctuation.
bool ehParticulaDeNome(std::string_view palavra) { return contem(kParticulas, palavra); }

std::span<const RegraNomeada> regrasDeTexto() { return kRegras; }
