// Leitura de datas. Os formatos aceitos são reconhecidos por pequenos
// analisadores ancorados no início do texto, equivalentes a expressões
// regulares simples (nenhum precisa de retrocesso além do que se vê aqui).
#include "valores/datas.hpp"

#include <array>
#include <cmath>

#include "comum/texto.hpp"
#include "comum/texto_utf8.hpp"
#include "valores/numeros.hpp"

namespace {

// Turns date text into DataLida, writes it back in a chosen format and converts between civil
// dates and day counts. interpretarData trims the text and tries its readers in a fixed order, the
// first match winning; they scan with a Cursor, apart from the eight-digit reader, which indexes
// directly. The serial and eight-digit readers demand the whole text, while the others ignore what
// follows the date. A reader can return a day that does not exist, such as 31 February, which
// dataReal tells apart.
bool ehDigito(char c) { return c >= '0' && c <= '9'; }

// Rounds towards minus infinity, where / rounds towards zero: -1 / 12 is 0, but floorDiv(-1, 12)
// is -1. The calendar functions need this for months below 1 and for days before the epoch. b must
// not be zero.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Cursor sobre o texto: cada leitor avança só quando casa.
struct Cursor {
    std::string_view s;
    std::size_t i = 0;

    bool fim() const { return i >= s.size(); }
    char atual() const { return i < s.size() ? s[i] : '\0'; }

    // Entre `minimo` e `maximo` dígitos (guloso); devolve o valor e quantos leu.
    bool digitos(std::size_t minimo, std::size_t maximo, int64_t& valor, std::size_t* lidos = nullptr) {
        std::size_t n = 0;
        int64_t v = 0;
        while (n < maximo && i + n < s.size() && ehDigito(s[i + n])) {
            // Eighteen digits always fit in int64_t, so v cannot overflow, while n goes on
            // counting and longer runs are still consumed.
            if (n < 18) v = v * 10 + (s[i + n] - '0');  // só o valor de campos curtos importa
            ++n;
        }
        // On failure neither i nor valor has changed, so a caller may try another reading from the
        // same place.
        if (n < minimo) return false;
        i += n;
        valor = v;
        if (lidos) *lidos = n;
        return true;
    }

    bool um(std::string_view opcoes) {
        if (fim() || opcoes.find(s[i]) == std::string_view::npos) return false;
        ++i;
        return true;
    }

    // Quantos bytes de espaço em branco começam na posição atual.
    std::size_t espaco() const {
        if (fim()) return 0;
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) return (c == 0x20 || (c >= 0x09 && c <= 0x0D)) ? 1 : 0;
        // Non-ASCII blanks take several bytes. The decoder moves the local pointer p, not the
        // cursor, and the distance covered is the width returned.
        const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
        const auto* inicio = p;
        const char32_t cp = utf8::decodificar(p, reinterpret_cast<const unsigned char*>(s.data()) + s.size());
        return ehEspacoBranco(cp) ? static_cast<std::size_t>(p - inicio) : 0;
    }

    std::size_t espacos() {
        std::size_t total = 0;
        while (std::size_t n = espaco()) i += n, total += n;
        return total;
    }
};

// Hora opcional depois da data: "T" ou espaço, H ou HH, ":", MM e ":SS" opcional.
void lerHoraOpcional(Cursor& c, DataLida& d) {
    // Reads on a copy, so an incomplete time such as "2024-05-01 1" leaves both c and d as they
    // were and the date still counts.
    Cursor t = c;
    if (!t.um("T ")) return;
    int64_t h = 0, m = 0, s = 0;
    if (!t.digitos(1, 2, h) || !t.um(":") || !t.digitos(2, 2, m)) return;
    d.hora = h;
    d.minuto = m;
    // The seconds get a copy of their own: in "10:30:5" the two-digit read fails, seg is dropped,
    // and hour and minute stay.
    Cursor seg = t;
    if (seg.um(":") && seg.digitos(2, 2, s)) {
        d.segundo = s;
        t = seg;
    }
    c = t;
}

// Letra do nome do mês: ASCII ou U+00E0–U+00FA, nas duas caixas.
std::size_t letraDoMes(std::string_view s, std::size_t i) {
    // The result is the letter's width in bytes, 1 or 2, with 0 meaning no letter; callers add it
    // straight to their position.
    if (i >= s.size()) return 0;
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return 1;
    if ((c == 0xC3) && i + 1 < s.size()) {
        // Rebuilds the code point from the two bytes: "ç" is C3 A7, and 0xC0 | 0x27 gives 0xE7. It
        // only means something if the second byte is a continuation, which the next line checks.
        const unsigned cp = 0xC0 | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
        const bool continuacao = (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80;
        // The gap between the first two ranges leaves out 0xD7, the multiplication sign.
        if (continuacao && ((cp >= 0xC0 && cp <= 0xD6) || (cp >= 0xD8 && cp <= 0xDA) ||
                            (cp >= 0xE0 && cp <= 0xFA)))
            return 2;
    }
    return 0;
}

// "de" (qualquer caixa) seguido de ao menos um espaço.
bool lerDe(Cursor& c) {
    // The cursor advances only if both the word and the space match. In "5 dezembro 2024" the "de"
    // is followed by "z", so the month name stays whole.
    Cursor t = c;
    if (t.s.size() - t.i < 2) return false;
    const char a = t.s[t.i], b = t.s[t.i + 1];
    if ((a != 'd' && a != 'D') || (b != 'e' && b != 'E')) return false;
    t.i += 2;
    if (t.espacos() == 0) return false;
    c = t;
    return true;
}

// Looks the month up in two passes, first by three folded letters and then by the whole name. The
// first decides on the beginning alone, so "março", "mar" and "marzo" all give 3.
std::optional<int64_t> mesPorNome(std::string_view nome) {
    static constexpr std::array<std::string_view, 12> kAbreviados = {
        "jan", "fev", "mar", "abr", "mai", "jun", "jul", "ago", "set", "out", "nov", "dez"};
    static constexpr std::array<std::string_view, 12> kIngles = {
        "january", "february", "march",     "april",   "may",      "june",
        "july",    "august",   "september", "october", "november", "december"};
    // As três primeiras letras (cada uma é uma unidade UTF-16).
    std::size_t corte = 0;
    // corte counts bytes while k counts letters, so a two-byte accented letter is not cut in half.
    for (int k = 0; k < 3 && corte < nome.size(); ++k) corte += letraDoMes(nome, corte);
    // A tabela tem as abreviações e os nomes ingleses inteiros ("may" tem três letras).
    const std::string tres = dobrar(nome.substr(0, corte));
    for (std::size_t k = 0; k < kAbreviados.size(); ++k)
        if (tres == kAbreviados[k] || tres == kIngles[k]) return static_cast<int64_t>(k + 1);
    // Needed for English names whose first three letters differ from the abbreviations: "february"
    // gives "feb", which is not "fev", and matches only here.
    const std::string inteiro = minusculas(nome);
    for (std::size_t k = 0; k < kAbreviados.size(); ++k)
        if (inteiro == kAbreviados[k] || inteiro == kIngles[k]) return static_cast<int64_t>(k + 1);
    return std::nullopt;
}

std::optional<DataLida> lerSerial(std::string_view t) {
    Cursor c{t};
    int64_t ignorado = 0;
    // The cursor only checks the shape, five digits with an optional fraction; the value itself
    // comes from lerNumeroInicial. "45292" becomes 2024-01-01 and "45292.5" noon on the same day.
    if (!c.digitos(5, 5, ignorado)) return std::nullopt;
    if (!c.fim()) {
        if (!c.um(".") || !c.digitos(1, t.size(), ignorado) || !c.fim()) return std::nullopt;
    }
    const std::optional<double> v = lerNumeroInicial(t);
    // Both limits are exclusive. A five-digit number outside them is not taken as a date here.
    if (!v || !(*v > 20000 && *v < 80000)) return std::nullopt;
    return dataDeSerial(*v);
}

std::optional<DataLida> lerAnoPrimeiro(std::string_view t) {
    Cursor c{t};
    DataLida d;
    // Four leading digits settle the year, so the order chosen by the caller plays no part. The
    // two separators may differ from each other.
    if (!c.digitos(4, 4, d.ano) || !c.um("-/") || !c.digitos(1, 2, d.mes) || !c.um("-/") ||
        !c.digitos(1, 2, d.dia))
        return std::nullopt;
    lerHoraOpcional(c, d);
    return d;
}

// Reads the eight digits as day, month and year, whatever order the caller asked for: "25122024"
// is 25 December 2024.
std::optional<DataLida> lerCompacta(std::string_view t) {
    if (t.size() != 8) return std::nullopt;
    for (char ch : t)
        if (!ehDigito(ch)) return std::nullopt;
    DataLida d;
    d.dia = (t[0] - '0') * 10 + (t[1] - '0');
    d.mes = (t[2] - '0') * 10 + (t[3] - '0');
    d.ano = ((t[4] - '0') * 10 + (t[5] - '0')) * 100 + (t[6] - '0') * 10 + (t[7] - '0');
    return d;
}

// Dia, mês por extenso e ano; formato que não casa ou mês desconhecido dá nullopt.
std::optional<DataLida> lerMesPorExtenso(std::string_view t) {
    Cursor c{t};
    DataLida d;
    if (!c.digitos(1, 2, d.dia)) return std::nullopt;
    c.espacos();
    // The result is ignored because "de" is optional on both sides of the month: "5 de março de
    // 2024", "5 mar. 2024" and "05mar24" are all read.
    lerDe(c);
    const std::size_t inicioNome = c.i;
    std::size_t letras = 0;
    while (std::size_t n = letraDoMes(t, c.i)) c.i += n, ++letras;
    // mesPorNome decides by three letters, so shorter names stop here.
    if (letras < 3) return std::nullopt;
    const std::string_view nome = t.substr(inicioNome, c.i - inicioNome);
    c.um(".");
    c.espacos();
    lerDe(c);
    int64_t ano = 0;
    if (!c.digitos(2, 4, ano)) return std::nullopt;
    const std::optional<int64_t> mes = mesPorNome(nome);
    if (!mes) return std::nullopt;
    d.mes = *mes;
    d.ano = anoCompleto(ano);
    return d;
}

std::optional<DataLida> lerNumerica(std::string_view t, OrdemData ordem) {
    Cursor c{t};
    int64_t a = 0, b = 0, cc = 0;
    std::size_t digitosA = 0;
    // The third field takes two to four digits because it may be the year or, when the year comes
    // first, the day. digitosA keeps the written length of the first field, which its value alone
    // would lose.
    if (!c.digitos(1, 4, a, &digitosA) || !c.um("/-.") || !c.digitos(1, 2, b) || !c.um("/-.") ||
        !c.digitos(2, 4, cc))
        return std::nullopt;
    DataLida d;
    lerHoraOpcional(c, d);
    // A four-digit first field is a year under any order. With "-" or "/" lerAnoPrimeiro has
    // normally taken such text already, so this mostly serves dots, as in "2024.05.01".
    if (ordem == OrdemData::ymd || digitosA == 4) {
        d.ano = a;
        d.mes = b;
        d.dia = cc;
    } else if (ordem == OrdemData::mdy) {
        d.mes = a;
        d.dia = b;
        d.ano = anoCompleto(cc);
    } else if (ordem == OrdemData::dmy) {
        d.dia = a;
        d.mes = b;
        d.ano = anoCompleto(cc);
    } else {
        // Automatic order means day first, swapped only when the second field cannot be a month
        // and the first can. "03/25/2024" has b = 25 and a = 3, hence 25 March; "03/04/2024" stays
        // 3 April.
        if (b > 12 && a <= 12) {
            d.mes = a;
            d.dia = b;
        } else {
            d.dia = a;
            d.mes = b;
        }
        d.ano = anoCompleto(cc);
    }
    // Checked after the fields are assigned, since the order decides which one is the month:
    // "25/12/2024" read as mdy gives month 25 and is refused.
    if (d.mes < 1 || d.mes > 12 || d.dia < 1 || d.dia > 31) return std::nullopt;
    return d;
}

// Inteiro em decimal com ao menos `largura` dígitos (zeros à esquerda; o
// sinal de menos não conta), como String(n).padStart(largura, "0") no JS
// para largura 2, e sem preenchimento para largura 1.
void anexarInteiro(std::string& s, int64_t v, int largura) {
    // Digits are written from the end backwards. The largest magnitude has 19 digits, so 24 bytes
    // also hold the sign.
    char buf[24];
    char* fim = buf + sizeof buf;
    char* p = fim;
    const bool negativo = v < 0;
    // Negating in unsigned arithmetic keeps the smallest int64_t defined, as its positive
    // counterpart does not fit in the signed type.
    uint64_t u = negativo ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (negativo) *--p = '-';
    // A negative number already takes at least two characters, so with the widths 1 and 2 used
    // here no zero lands before the sign.
    for (int falta = largura - static_cast<int>(fim - p); falta > 0; --falta) s.push_back('0');
    s.append(p, fim);
}

}  // namespace

OrdemData ordemDeChave(std::string_view chave) {
    if (chave == "dmy") return OrdemData::dmy;
    if (chave == "mdy") return OrdemData::mdy;
    if (chave == "ymd") return OrdemData::ymd;
    return OrdemData::automatica;
}

SaidaData saidaDeChave(std::string_view chave) {
    if (chave == "iso_completo") return SaidaData::isoCompleto;
    if (chave == "br") return SaidaData::br;
    return SaidaData::iso;
}

std::optional<DataLida> interpretarData(std::string_view texto, OrdemData ordem) {
    const std::string_view t = aparar(texto);
    if (t.empty()) return std::nullopt;
    // The order of attempts matters. The first four readers do not look at ordem, so "2024-05-01"
    // means the same under every setting; only lerNumerica, the last resort, has to choose between
    // day and month.
    if (auto d = lerSerial(t)) return d;
    if (auto d = lerAnoPrimeiro(t)) return d;
    if (auto d = lerCompacta(t)) return d;
    if (auto d = lerMesPorExtenso(t)) return d;
    return lerNumerica(t, ordem);
}

// The pivot is fixed: 30 gives 2030 and 31 gives 1931.
int64_t anoCompleto(int64_t ano) {
    if (ano >= 1000) return ano;
    if (ano <= 30) return 2000 + ano;
    return 1900 + ano;
}

std::optional<DataLida> dataDeSerial(double serial) {
    // Must come before the casts, because converting a non-finite or oversized double to int64_t
    // is undefined behaviour.
    if (!std::isfinite(serial) || std::fabs(serial) > 1e8) return std::nullopt;
    // floor, not truncation, keeps the fraction positive for negative serials: -0.25 is day -1
    // plus 0.75, or 18:00 on 1899-12-29.
    auto dias = static_cast<int64_t>(std::floor(serial));
    auto segundos = static_cast<int64_t>(arredondarMeioParaCima((serial - std::floor(serial)) * 86400));
    if (segundos >= 86400) {  // 23:59:59.5 em diante arredonda para o dia seguinte
        ++dias;
        segundos = 0;
    }
    // 1899-12-30 é o dia -25569 contado de 1970-01-01.
    DataLida d = civilDeDias(dias - 25569);
    // A whole day leaves the time fields unset, so exact midnight looks the same as a date without
    // a time.
    if (segundos != 0) {
        d.hora = segundos / 3600;
        d.minuto = (segundos % 3600) / 60;
        d.segundo = segundos % 60;
    }
    return d;
}

std::string formatarData(const DataLida& d, SaidaData saida) {
    std::string s;
    s.reserve(20);
    if (saida == SaidaData::br) {
        anexarInteiro(s, d.dia, 2);
        s.push_back('/');
        anexarInteiro(s, d.mes, 2);
        s.push_back('/');
        anexarInteiro(s, d.ano, 1);
        return s;
    }
    anexarInteiro(s, d.ano, 1);
    s.push_back('-');
    anexarInteiro(s, d.mes, 2);
    s.push_back('-');
    anexarInteiro(s, d.dia, 2);
    if (saida == SaidaData::isoCompleto) {
        s.push_back(' ');
        // Unset time fields are written as zero, so a date alone ends in " 00:00:00".
        anexarInteiro(s, d.hora.value_or(0), 2);
        s.push_back(':');
        anexarInteiro(s, d.minuto.value_or(0), 2);
        s.push_back(':');
        anexarInteiro(s, d.segundo.value_or(0), 2);
    }
    return s;
}

std::string dataFormato(std::string_view texto, OrdemData ordem, SaidaData saida) {
    const std::optional<DataLida> d = interpretarData(texto, ordem);
    // The fallback is the text as received, not the trimmed one, so unread input keeps its outer
    // blanks.
    return d ? formatarData(*d, saida) : std::string(texto);
}

std::string textoIsoData(int64_t ano, int64_t mes, int64_t dia) { return formatarData({ano, mes, dia}, SaidaData::iso); }

bool anoBissexto(int64_t ano) { return (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0; }

int diasNoMes(int64_t ano, int64_t mes) {
    static constexpr int kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Guards the array index. The 0 returned also makes dataReal refuse every day of such a month.
    if (mes < 1 || mes > 12) return 0;
    return (mes == 2 && anoBissexto(ano)) ? 29 : kDias[mes - 1];
}

bool dataReal(int64_t ano, int64_t mes, int64_t dia) {
    return mes >= 1 && mes <= 12 && dia >= 1 && dia <= diasNoMes(ano, mes);
}

// Algoritmos days_from_civil / civil_from_days de Howard Hinnant.
int64_t diasDeCivil(int64_t ano, int64_t mes, int64_t dia) {
    // The year must be adjusted before mes is overwritten, as both use the original month. Month
    // 13 adds one year and becomes 1; month 0 takes one away and becomes 12.
    ano += floorDiv(mes - 1, 12);
    mes = (mes - 1) - floorDiv(mes - 1, 12) * 12 + 1;
    // Counts years from March, which puts 29 February at the very end and keeps leap days from
    // shifting the other months.
    const int64_t y = mes <= 2 ? ano - 1 : ano;
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t mp = (mes + 9) % 12;
    // Days before the month in a year starting in March: April has mp = 1 and gives 155 / 5 = 31.
    const int64_t doy = (153 * mp + 2) / 5;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 moves the origin from 0000-03-01 to
    // 1970-01-01. The day is added last and unchecked, which is what lets day 0 fall on the
    // previous month's last day.
    return era * 146097 + doe - 719468 + (dia - 1);
}

DataLida civilDeDias(int64_t z) {
    z += 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    // The corrections discount leap days so that the last day of a leap year does not spill into
    // the next. On the final day of an era, doe = 146096, they give 145999 / 365 = 399; without
    // the last term it would be 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    DataLida d;
    d.dia = doy - (153 * mp + 2) / 5 + 1;
    d.mes = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the following civil year.
    d.ano = yoe + era * 400 + (d.mes <= 2 ? 1 : 0);
    return d;
}
