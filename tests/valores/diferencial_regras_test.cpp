// Regras de valores contra o JavaScript: os leitores de números, as saídas
// de textoDeNumero das regras numéricas, a leitura de datas e a caixa de
// textos acentuados, comparados com as mesmas regras escritas em JS (com
// parseFloat, String, expressões regulares, toUpperCase/toLowerCase e
// normalize do próprio Node) sobre entradas geradas.
#include <gtest/gtest.h>

#include <random>

#include "node_apoio.hpp"
#include "valores/datas.hpp"
#include "valores/numeros.hpp"
#include "valores/tratativas.hpp"

namespace {

// As regras em JS, escritas a partir da descrição de cada uma.
constexpr const char* kRegrasJs = R"JS(
const limparMoeda = (s) => s.replace(/R\$|US\$|€|%|kg|cm|mm|m²|un\.|un/gi, '').replace(/\s/g, '');
function numeroBr(inp) {
  const a = limparMoeda(inp); if (a === '') return '';
  const neg = a.startsWith('-') || (a.startsWith('(') && a.endsWith(')'));
  const k = a.replace(/[^\d,]/g, ''); if (k === '') return inp;
  const partes = k.split(',');
  let inteiro = partes[0], fracao = '';
  if (partes.length > 1) { fracao = partes.pop(); inteiro = partes.join(''); }
  if (inteiro === '' && fracao === '') return inp;
  let v = parseFloat((inteiro || '0') + (fracao ? '.' + fracao : ''));
  return String(neg ? -v : v);
}
function numeroUs(inp) {
  const v = parseFloat(limparMoeda(inp).replace(/,/g, ''));
  return isNaN(v) ? inp : String(v);
}
function interpretar(inp) {
  const a = limparMoeda(inp); if (a === '') return '';
  const c = a.lastIndexOf(','), p = a.lastIndexOf('.');
  if (c >= 0 && p >= 0) return c > p ? numeroBr(a) : numeroUs(a);
  if (c >= 0) return /^\d{3}$/.test(a.slice(c + 1)) ? numeroUs(a.replace(/,/g, '')) : numeroBr(a);
  if (p >= 0) return /^\d{3}$/.test(a.slice(p + 1)) ? String(parseFloat(a.replace(/\./g, '')) || 0) : numeroUs(a);
  const v = parseFloat(a); return isNaN(v) ? inp : String(v);
}
function percentual(inp) {
  const x = parseFloat(interpretar(inp)); if (isNaN(x)) return inp;
  return String(inp.includes('%') ? x / 100 : x);
}
function comNumero(v, f) { const x = parseFloat(interpretar(v)); if (isNaN(x)) return v; const r = f(x); return r === null ? v : String(r); }
const FATORES = {g_kg: 0.001, kg_g: 1000, t_kg: 1000, kg_t: 0.001, mm_cm: 0.1, cm_mm: 10, cm_m: 0.01, m_cm: 100, ml_l: 0.001, l_ml: 1000};
function regraNumero(tipo, v, p) {
  switch (tipo) {
    case 'multiplicar': return comNumero(v, x => x * p.fator);
    case 'dividir': return comNumero(v, x => p.divisor === 0 ? null : x / p.divisor);
    case 'arredondar': { const f = Math.pow(10, p.casas); return comNumero(v, x => Math.round((x + Number.EPSILON) * f) / f); }
    case 'converter_unidade': return comNumero(v, x => Math.round(x * FATORES[p.conversao] * 1e6) / 1e6);
    case 'absoluto': return comNumero(v, x => Math.abs(x));
  }
}

const MESES = new Map(Object.entries({jan: 1, fev: 2, mar: 3, abr: 4, mai: 5, jun: 6, jul: 7, ago: 8, set: 9, out: 10, nov: 11, dez: 12,
  january: 1, february: 2, march: 3, april: 4, may: 5, june: 6, july: 7, august: 8, september: 9, october: 10, november: 11, december: 12}));
const anoCompleto = (y) => y >= 1000 ? y : (y <= 30 ? 2000 + y : 1900 + y);
function serial(v) {
  let dias = Math.floor(v); let s = Math.round((v - dias) * 86400);
  if (s >= 86400) { dias++; s = 0; }
  const d = new Date(Date.UTC(1899, 11, 30) + dias * 86400000);
  const r = {ano: d.getUTCFullYear(), mes: d.getUTCMonth() + 1, dia: d.getUTCDate()};
  if (s) { r.hora = Math.floor(s / 3600); r.minuto = Math.floor((s % 3600) / 60); r.segundo = s % 60; }
  return r;
}
function hora(r, h, mi, s) { if (h !== undefined) { r.hora = +h; r.minuto = +mi; if (s !== undefined) r.segundo = +s; } return r; }
function lerData(texto, ordem) {
  const t = texto.trim(); if (!t) return null;
  let m;
  if (/^\d{5}(\.\d+)?$/.test(t)) { const v = parseFloat(t); if (v > 20000 && v < 80000) return serial(v); }
  if ((m = t.match(/^(\d{4})[-/](\d{1,2})[-/](\d{1,2})(?:[T ](\d{1,2}):(\d{2})(?::(\d{2}))?)?/))) return hora({ano: +m[1], mes: +m[2], dia: +m[3]}, m[4], m[5], m[6]);
  if ((m = t.match(/^(\d{2})(\d{2})(\d{4})$/))) return {ano: +m[3], mes: +m[2], dia: +m[1]};
  if ((m = t.match(/^(\d{1,2})\s*(?:de\s+)?([a-zà-ú]{3,})\.?\s*(?:de\s+)?(\d{2,4})/i))) {
    const tres = m[2].slice(0, 3).toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '');
    const mes = MESES.get(tres) ?? MESES.get(m[2].toLowerCase());
    if (mes) return {ano: anoCompleto(+m[3]), mes, dia: +m[1]};
  }
  if ((m = t.match(/^(\d{1,4})[\/\-.](\d{1,2})[\/\-.](\d{2,4})(?:[T ](\d{1,2}):(\d{2})(?::(\d{2}))?)?/))) {
    const a = +m[1], b = +m[2], c = +m[3]; let r;
    if (ordem === 'ymd' || m[1].length === 4) r = {ano: a, mes: b, dia: c};
    else if (ordem === 'mdy') r = {ano: anoCompleto(c), mes: a, dia: b};
    else if (ordem === 'dmy') r = {ano: anoCompleto(c), mes: b, dia: a};
    else if (b > 12 && a <= 12) r = {ano: anoCompleto(c), mes: a, dia: b};
    else r = {ano: anoCompleto(c), mes: b, dia: a};
    if (r.mes < 1 || r.mes > 12 || r.dia < 1 || r.dia > 31) return null;
    return hora(r, m[4], m[5], m[6]);
  }
  return null;
}
const d2 = (n) => String(n).padStart(2, '0');
const isoCompleto = (d) => d === null ? null : `${d.ano}-${d2(d.mes)}-${d2(d.dia)} ${d2(d.hora ?? 0)}:${d2(d.minuto ?? 0)}:${d2(d.segundo ?? 0)}`;

const PARTICULAS = ['de', 'da', 'do', 'das', 'dos', 'e', 'di', 'du', 'del', 'van', 'von', 'y'];
const SIGLAS = ['ltda', 'me', 'epp', 'sa', 's/a', 'eireli', 'mei', 'cnpj', 'cpf', 'ii', 'iii', 'iv'];
const colapsar = (s) => s.replace(/[\u00A0\u2007\u202F\t]/g, ' ').replace(/\s+/g, ' ').trim();
const semAcento = (s) => s.normalize('NFD').replace(/[\u0300-\u036f]/g, '');
function regraTexto(tipo, v) {
  switch (tipo) {
    case 'maiusculas': return v.toUpperCase();
    case 'minusculas': return v.toLowerCase();
    case 'capitalizar': return v.toLowerCase().replace(/(^|[\s'-])([a-zà-ú])/g, (m, p, c) => p + c.toUpperCase());
    case 'capitalizar_nome': return colapsar(v).toLowerCase().split(' ').map((w, i) => {
        const l = w.replace(/[.,]/g, '');
        if (SIGLAS.includes(l)) return w.toUpperCase();
        if (i > 0 && PARTICULAS.includes(l)) return w;
        return w.split('-').map(p => p.charAt(0).toUpperCase() + p.slice(1)).join('-');
      }).join(' ');
    case 'remover_acentos': return semAcento(v);
    case 'slug': return semAcento(v).toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '');
    case 'email_normalizar': return v.trim().toLowerCase().replace(/\s/g, '');
    case 'colapsar_espacos': return colapsar(v);
    case 'somente_letras': return colapsar(v.replace(/[^A-Za-z\u00C0-\u00FF\s]/g, ' '));
    case 'trim': return v.trim();
  }
}
)JS";

// Draws one element uniformly. The vector must not be empty: with size 0 the upper bound size() -
// 1 wraps to the largest std::size_t and the index falls outside the data. The result refers into
// the caller's vector, so it is valid only while that vector lives.
template <class T>
const T& um(std::mt19937& rng, const std::vector<T>& v) {
    return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
}

// Joins between 0 and maximo pieces, both ends included, and the same piece may come up again. A
// count of 0 yields the empty string, which is how blank cells get into the batches.
std::string juntarAleatorio(std::mt19937& rng, const std::vector<std::string>& pedacos, int maximo) {
    std::string s;
    // The length is drawn before the pieces, and the draws share one generator, so an extra draw
    // here would change each later case of the same seed.
    const int n = std::uniform_int_distribution<int>(0, maximo)(rng);
    for (int i = 0; i < n; ++i) s += um(rng, pedacos);
    return s;
}

// Números escritos das muitas formas das planilhas.
std::string numeroEscrito(std::mt19937& rng) {
    // Comma and point are listed twice so that separators come up more often, since telling a
    // decimal mark from a thousands mark is the hardest choice the readers make. The exponent
    // pieces and "Infinity" are there because parseFloat accepts them.
    static const std::vector<std::string> pedacos = {"0", "1", "2", "5", "9", "12", "345", "1000", ".", ",", ",",
                                                     ".",  "-", "(", ")", "R$ ", " ", "%", "kg", "e", "e-", "E+3",
                                                     "un.", "US$", "\xC2\xA0", "0000", "x", "Infinity", "$"};
    // About one text in four comes from a real double; the others are glued pieces.
    if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
        // Um double qualquer escrito como o JS o escreveria, depois maquiado.
        std::uniform_real_distribution<double> expo(-8, 22);
        // The magnitude stays below 1e22 and can fall under 1e-8. That crosses both points where
        // String in JS changes to exponent notation, below 1e-6 and from 1e21 up.
        const double v = std::pow(10.0, expo(rng)) * std::uniform_real_distribution<double>(-1, 1)(rng);
        char buf[64];
        // Between 1 and 17 significant digits, 17 being enough to restore a double exactly. %g
        // changes to an exponent when the precision is too short for the integer part: 12345 with
        // precision 2 prints as 1.2e+04. The longest result is well under the 64 bytes of buf.
        std::snprintf(buf, sizeof buf, "%.*g", std::uniform_int_distribution<int>(1, 17)(rng), v);
        return buf;
    }
    return juntarAleatorio(rng, pedacos, 7);
}

// Generates the whole batch first, has it answered in a single Node run, then asks the C++ readers
// the same questions and compares by position. A failure message prints the input as JSON, so
// invisible spaces and quotes can be told apart.
TEST(DiferencialNode, LeitoresDeNumero) {
    EXIGIR_NODE();
    // Each test owns a generator with its own constant seed, so adding cases to one test does not
    // shift the inputs of the others, and a divergence comes back on the next run with the same
    // standard library.
    std::mt19937 rng(61);
    Json entradas = Json::array();
    for (int i = 0; i < 6000; ++i) entradas.push_back(numeroEscrito(rng));
    // The rules text is put before a short script that uses its functions. map keeps the order, so
    // answer i belongs to input i.
    const auto js = valores_teste::rodarNode(std::string(kRegrasJs) + R"JS(
        escrever(ler().map(s => [numeroBr(s), numeroUs(s), interpretar(s), percentual(s), limparMoeda(s)]));
    )JS", entradas);
    // ASSERT leaves the test here, because the loop below dereferences js and an empty result has
    // nothing to read.
    ASSERT_TRUE(js) << "node falhou";
    int divergencias = 0;
    for (std::size_t i = 0; i < entradas.size(); ++i) {
        const std::string s = entradas[i];
        // The order of the five results must match the array built in the script. The same text
        // goes to all of them because they disagree on purpose: "1.234,56" is 1234.56 for numeroBr
        // and interpretar but 1.23456 for numeroUs, while "12%" becomes 0.12 only in percentual.
        const Json nosso = {numeroPadraoBr(s), numeroPadraoUs(s), interpretarNumero(s), percentualParaDecimal(s),
                            limparMoeda(s)};
        // The increment sits after the inequality, so it runs only for a mismatch. It counts past
        // ten while the messages stop there: with 25 mismatches, ten are described and the final
        // check reports 25.
        if (nosso != (*js)[i] && ++divergencias <= 10)
            ADD_FAILURE() << Json(s).dump() << "\n  JS:    " << (*js)[i].dump() << "\n  nosso: " << nosso.dump();
    }
    EXPECT_EQ(divergencias, 0);
}

// Runs numeric rules through aplicarTratativas, so the reading of the text, the arithmetic and the
// writing of the result are compared together. Texts that are not numbers stay in the batch, since
// the JS rules hand those back unchanged.
TEST(DiferencialNode, SaidasNumericasDasRegras) {
    EXIGIR_NODE();
    std::mt19937 rng(62);
    // These names must also be keys of FATORES in the script; a name absent there would multiply
    // by undefined and turn the expected text into NaN.
    const std::vector<std::string> conversoes = {"g_kg", "kg_g", "t_kg", "kg_t", "mm_cm", "cm_mm", "cm_m", "m_cm", "ml_l", "l_ml"};
    // Values such as 0.1 and 1.1 have no exact binary form, so results carry long tails, as in 3 *
    // 0.1 = 0.30000000000000004. The very large and very small factors push results into exponent
    // notation.
    const std::vector<double> fatores = {0.01, 0.1, 3, 1e-7, 1.1, 100, -2.5, 1e21, 0.3, 7};
    Json casos = Json::array();
    for (int i = 0; i < 5000; ++i) {
        Json p = Json::object();
        std::string tipo;
        // The remainder gives 1000 cases to each of the five rules. The parameter keys must be the
        // ones the JS switch reads, such as p.fator and p.casas.
        switch (i % 5) {
            case 0: tipo = "multiplicar"; p["fator"] = um(rng, fatores); break;
            case 1: tipo = "dividir"; p["divisor"] = um(rng, fatores); break;
            // The range includes -1, which rounds to tens: the scale is 0.1, so 127 becomes 12.7,
            // rounds to 13 and returns as 130.
            case 2: tipo = "arredondar"; p["casas"] = std::uniform_int_distribution<int>(-1, 6)(rng); break;
            case 3: tipo = "converter_unidade"; p["conversao"] = um(rng, conversoes); break;
            default: tipo = "absoluto"; break;
        }
        // Type, text and parameters go in this order, which both the script's destructuring and
        // the indexes in the loop below rely on. A braced list is evaluated from left to right, so
        // the draws keep their order.
        casos.push_back({tipo, numeroEscrito(rng), p});
    }
    const auto js = valores_teste::rodarNode(std::string(kRegrasJs) + R"JS(
        escrever(ler().map(([t, v, p]) => regraNumero(t, v, p)));
    )JS", casos);
    ASSERT_TRUE(js) << "node falhou";
    int divergencias = 0;
    for (std::size_t i = 0; i < casos.size(); ++i) {
        // A chain of a single step, so a mismatch can be blamed on one rule.
        const auto nosso = aplicarTratativas(casos[i][1].get<std::string>(), {{casos[i][0], casos[i][2]}});
        if (Json(nosso) != (*js)[i] && ++divergencias <= 10)
            ADD_FAILURE() << casos[i].dump() << "\n  JS:    " << (*js)[i].dump() << "\n  nosso: " << Json(nosso).dump();
    }
    EXPECT_EQ(divergencias, 0);
}

// Compares the parsed date and the chosen order of day and month. "1/2/2026" is 1 February for dmy
// and 2 January for mdy, and ymd rejects it because 2026 cannot be a day. With auto the day comes
// first unless the second number is above 12 and the first is not.
TEST(DiferencialNode, LeituraDeDatas) {
    EXIGIR_NODE();
    std::mt19937 rng(63);
    // The pieces can form spreadsheet serials as well as written dates. 46249 followed by .75 is
    // 15 August 2026 at 18:00, counting days from 30 December 1899 and taking 0.75 of 86400
    // seconds.
    const std::vector<std::string> pedacos = {"1", "2", "5", "9", "0", "12", "31", "08", "2026", "1999", "46249", "/",
                                              "-", ".", " ", "T", ":", "de ", "ago", "AGO", "março", "Fev", "dez",
                                              "may", "February", "set.", "xyz", "\xC2\xA0", ".75", "13", "2"};
    const std::vector<std::string> ordens = {"auto", "dmy", "mdy", "ymd"};
    Json casos = Json::array();
    for (int i = 0; i < 8000; ++i) casos.push_back({juntarAleatorio(rng, pedacos, 8), um(rng, ordens)});
    // Fixed cases guarantee paths that random joining may miss. "20260815" is taken as day 20,
    // month 26, year 815, since the eight-digit form has no range check, "00/00/0000" gives null,
    // and "31/02/2026" passes because the day is only compared with 31.
    for (const char* t : {"15/08/2026", "46249.75", "15 de agosto de 2026", "15 ago. 26", "15082026", "20260815",
                          "2026-08-15T07:05", "00/00/0000", "31/02/2026", "15-ago-26", "1 MARÇO 99", "3 may 2026"})
        casos.push_back({t, "auto"});
    const auto js = valores_teste::rodarNode(std::string(kRegrasJs) + R"JS(
        escrever(ler().map(([t, o]) => isoCompleto(lerData(t, o))));
    )JS", casos);
    ASSERT_TRUE(js) << "node falhou";
    int divergencias = 0;
    for (std::size_t i = 0; i < casos.size(); ++i) {
        const auto d = interpretarData(casos[i][0].get<std::string>(), ordemDeChave(casos[i][1].get<std::string>()));
        // A text that is not a date must become JSON null, as isoCompleto returns in the script. A
        // date without a time is written with 00:00:00 on both sides, so the two forms can be
        // compared as plain text.
        const Json nosso = d ? Json(formatarData(*d, SaidaData::isoCompleto)) : Json(nullptr);
        if (nosso != (*js)[i] && ++divergencias <= 10)
            ADD_FAILURE() << casos[i].dump() << "\n  JS:    " << (*js)[i].dump() << "\n  nosso: " << nosso.dump();
    }
    EXPECT_EQ(divergencias, 0);
}

// Checks text rules against Node's own Unicode tables, where a change of case may alter the length
// of the text and accents may be stored apart from their letter.
TEST(DiferencialNode, CaixaDeTextoAcentuado) {
    EXIGIR_NODE();
    std::mt19937 rng(64);
    // Every escaped piece holds whole UTF-8 sequences, so any joining is still valid text for
    // JSON; half a sequence would not be. Plain words serve the name rule: "s.a." loses its points
    // for the lookup, matches "sa" and becomes "S.A.", while "DOS" is lowered unless it opens the
    // name.
    const std::vector<std::string> pedacos = {
        "a", "E", "jos\xC3\xA9", "MARIA", "da", "DOS", "e", "ltda", "s.a.", "-", "'", " ", "  ", "\t", "\xC2\xA0",
        "\xC3\xA7", "\xC3\x87", "\xC3\xA3", "\xC3\x95", "\xC3\xA9", "\xC3\x89", "\xC3\xBC", "\xC3\xB1", "\xC3\x9F",
        "\xC5\x89", "\xC4\xB0", "\xC4\xB1", "\xC7\x85", "\xCE\xA3", "\xCF\x83", "\xEF\xAC\x81", "\xC3\xB7", "\xC3\x97",
        "\xC3\xBF", "\xE1\xBE\x80", "\xF0\x90\x90\xA8", "\xF0\x9F\x98\x80", "2026", "_", "/", "e\xCC\x81", "\xE2\x80\xAF",
        "\xC3\xA0gua", "\xC3\x81GUA", "d'\xC3\xA1vila", "\xE1\xBA\x9E"};
    const std::vector<std::string> tipos = {"maiusculas", "minusculas", "capitalizar", "capitalizar_nome",
                                            "remover_acentos", "slug", "email_normalizar", "colapsar_espacos",
                                            "somente_letras", "trim"};
    Json casos = Json::array();
    // Cycling through the ten types gives each 600 cases. A type added to the list needs a
    // matching case in regraTexto, or the script has no result to compare.
    for (int i = 0; i < 6000; ++i) casos.push_back({tipos[static_cast<std::size_t>(i) % tipos.size()], juntarAleatorio(rng, pedacos, 9)});
    const auto js = valores_teste::rodarNode(std::string(kRegrasJs) + R"JS(
        escrever(ler().map(([t, v]) => bem(regraTexto(t, v))));
    )JS", casos);
    ASSERT_TRUE(js) << "node falhou";
    int divergencias = 0;
    for (std::size_t i = 0; i < casos.size(); ++i) {
        // The step carries a type and no parameters, as the JS side also decides from the type and
        // the text alone.
        const auto nosso = aplicarTratativas(casos[i][1].get<std::string>(), {{casos[i][0]}});
        if (Json(nosso) != (*js)[i] && ++divergencias <= 10)
            ADD_FAILURE() << casos[i].dump() << "\n  JS:    " << (*js)[i].dump() << "\n  nosso: " << Json(nosso).dump();
    }
    EXPECT_EQ(divergencias, 0);
}

}  // namespace
