// Apresentação das seções de data e hora: serial do Excel em partes e cada
// parte (ano, mês, dia, hora, minuto, segundo, AM/PM, tempo decorrido) em texto.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "origem/planilha/formato_secao.hpp"

namespace planilha {

namespace {

// Rows are indexed by month minus one. The column is picked in aplicarData by the length of the
// month code: five letters take column 0, three take column 1, and four or more than five take
// column 2.
constexpr const char* kMeses[12][3] = {
    {"J", "Jan", "January"}, {"F", "Feb", "February"}, {"M", "Mar", "March"},   {"A", "Apr", "April"},
    {"M", "May", "May"},     {"J", "Jun", "June"},     {"J", "Jul", "July"},    {"A", "Aug", "August"},
    {"S", "Sep", "September"}, {"O", "Oct", "October"}, {"N", "Nov", "November"}, {"D", "Dec", "December"}};
// Indexed by diaSemana, where 0 is Sunday. Column 0 serves "ddd" and column 1 any longer day code.
constexpr const char* kDias[7][2] = {{"Sun", "Sunday"},   {"Mon", "Monday"}, {"Tue", "Tuesday"},
                                     {"Wed", "Wednesday"}, {"Thu", "Thursday"}, {"Fri", "Friday"},
                                     {"Sat", "Saturday"}};

// Dias desde 01/01/1900 (dia 1) para ano, mês e dia no calendário gregoriano.
void civil(long diasDesde1900, int& a, int& m, int& d) {
    // Counting from a 1 March puts the leap day at the end of the year, so the month arithmetic
    // below needs no leap test.
    long z = diasDesde1900 - 1 + 693901;  // 1900-01-01 = 693901 dias desde 0000-03-01
    // An era is 400 years, or 146097 days. The adjustment for negative z turns truncating division
    // into a floor, so doe stays between 0 and 146096.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // The leap days are taken out before dividing by 365. On the last day of an era, doe = 146096
    // gives 146096 - 100 + 4 - 1 = 145999, hence year 399 and not 400.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March = 0, using the 153 days of each five-month run. For 01/01/1900
    // doy is 306, so mp = 10, month 1 and day 306 - 306 + 1 = 1.
    const long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the year that began the previous March, so they need one added.
    a = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// v com ao menos `largura` dígitos (zeros à esquerda), acrescentado a r sem alocar.
void anexarZeros(std::string& r, long v, int largura) {
    char buf[24];
    const auto fim = std::to_chars(buf, buf + sizeof buf, v < 0 ? -v : v).ptr;
    const auto n = static_cast<int>(fim - buf);
    // The sign stays outside the width: -5 with width 2 becomes "-05".
    if (v < 0) r += '-';
    if (n < largura) r.append(static_cast<std::size_t>(largura - n), '0');
    r.append(buf, fim);
}

std::string zeros(long v, int largura) {
    std::string s;
    anexarZeros(s, v, largura);
    return s;
}

}  // namespace

namespace {

// Dias desde 0000-03-01 do calendário gregoriano proléptico.
long diasCivis(long a, long m, long d) {
    // Uses the same March-based year as civil. 01/01/1900 becomes year 1899 with doy 306, which
    // yields the 693901 used there.
    a -= m <= 2;
    const long era = (a >= 0 ? a : a - 399) / 400;
    const long yoe = a - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
}

// Reads exactly n digits starting at i. The bounds test comes before any access, so callers may
// pass an i beyond the end; after a failure v may hold a partial value and must not be used.
bool numeroFixo(std::string_view s, std::size_t i, std::size_t n, long& v) {
    if (i + n > s.size()) return false;
    v = 0;
    for (std::size_t k = i; k < i + n; ++k) {
        if (s[k] < '0' || s[k] > '9') return false;
        v = v * 10 + (s[k] - '0');
    }
    return true;
}

}  // namespace

// Accepts a date alone or followed by 'T' or a space and HH:MM, with optional seconds, fraction
// and 'Z'. Any leftover character gives nullopt, so a partly understood text is never turned into
// a serial.
std::optional<double> serialDeIso(std::string_view s, bool data1904) {
    long a = 0, m = 0, d = 0, h = 0, mi = 0, se = 0;
    // The order matters: the length is checked before s[4] and s[7] are read.
    if (!numeroFixo(s, 0, 4, a) || s.size() < 10 || s[4] != '-' || !numeroFixo(s, 5, 2, m) || s[7] != '-' ||
        !numeroFixo(s, 8, 2, d) || m < 1 || m > 12 || d < 1 || d > 31)
        return std::nullopt;
    double fracao = 0;
    std::size_t i = 10;
    if (i < s.size() && (s[i] == 'T' || s[i] == ' ')) {
        if (!numeroFixo(s, i + 1, 2, h) || i + 3 >= s.size() || s[i + 3] != ':' || !numeroFixo(s, i + 4, 2, mi))
            return std::nullopt;
        i += 6;
        if (i < s.size() && s[i] == ':') {
            if (!numeroFixo(s, i + 1, 2, se)) return std::nullopt;
            i += 3;
            if (i < s.size() && s[i] == '.') {
                double peso = 0.1;
                // Each digit weighs a tenth of the one before it, so ".25" adds 0.2 + 0.05
                // seconds.
                for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, peso /= 10) fracao += (s[i] - '0') * peso;
            }
        }
    }
    // The 'Z' is only skipped; no time zone conversion takes place.
    if (i < s.size() && s[i] == 'Z') ++i;
    if (i != s.size() || h > 23 || mi > 59 || se > 59) return std::nullopt;
    const long dias = diasCivis(a, m, d);
    double serial;
    // In the 1900 system two bases are needed around the fictitious day 60: 28/02/1900 gives 59
    // and 01/03/1900 gives 61. In the 1904 system 01/01/1904 is serial 0.
    if (data1904) serial = static_cast<double>(dias - diasCivis(1904, 1, 1));
    else if (dias >= diasCivis(1900, 3, 1)) serial = static_cast<double>(dias - diasCivis(1899, 12, 30));
    else serial = static_cast<double>(dias - diasCivis(1899, 12, 31));  // antes do falso 29/02/1900
    return serial + (static_cast<double>(h * 3600 + mi * 60 + se) + fracao) / 86400.0;
}

std::string textoDataIso(double v, bool data1904) {
    PartesData p;
    // The negated comparison refuses NaN as well as negatives. Rounding to the whole second comes
    // first, so a time a hair below the next second isn't cut down. Day 0, a 1900-system serial
    // below 1, has no ISO date and gives an empty text.
    if (!(v >= 0) || !partesDeSerial(std::round(v * 86400.0) / 86400.0, data1904, p) || p.dia == 0) return {};
    std::string r;
    r.reserve(19);
    anexarZeros(r, p.ano, 4);
    r += '-';
    anexarZeros(r, p.mes, 2);
    r += '-';
    anexarZeros(r, p.dia, 2);
    // A value at midnight is written as a date only.
    if (p.hora || p.minuto || p.segundo) {
        r += ' ';
        anexarZeros(r, p.hora, 2);
        r += ':';
        anexarZeros(r, p.minuto, 2);
        r += ':';
        anexarZeros(r, p.segundo, 2);
    }
    return r;
}

bool partesDeSerial(double v, bool data1904, PartesData& p) {
    // Written in the negative so that NaN fails too; p is left untouched on refusal.
    if (!(v >= 0 && v <= 2958465)) return false;
    long data = static_cast<long>(v);
    long tempo = static_cast<long>(std::floor(86400 * (v - static_cast<double>(data))));
    double u = 86400 * (v - static_cast<double>(data)) - static_cast<double>(tempo);
    // Clears floating-point noise, because aplicarData tests resto == 0 to recognise whole
    // seconds.
    if (std::fabs(u) < 1e-6) u = 0;
    // p.dias keeps the count of the file's own date system, for elapsed time. Only data moves to
    // the 1900 system, where 01/01/1904 is serial 1462.
    p.dias = data;
    if (data1904) data += 1462;
    // A second that is almost complete is carried. From 23:59:59.99995 the carry reaches midnight,
    // so both the calendar day and the elapsed days must advance.
    if (u > 0.9999) {
        u = 0;
        if (++tempo == 86400) {
            tempo = 0;
            ++data;
            ++p.dias;
        }
    }
    if (data == 60) {
        p.ano = 1900, p.mes = 2, p.dia = 29, p.diaSemana = 3;
    } else if (data == 0) {
        p.ano = 1900, p.mes = 1, p.dia = 0, p.diaSemana = 6;
    } else {
        // Removing the fictitious day lines the serial up with civil: 61 becomes 60, which is
        // 01/03/1900.
        if (data > 60) --data;
        civil(data, p.ano, p.mes, p.dia);
        p.diaSemana = static_cast<int>(data % 7);  // 01/01/1900 (dia 1) foi segunda
        // Before the fictitious day the weekday moves back by one, so the sequence has no gap: 59
        // is Tuesday, 60 Wednesday and 61 Thursday.
        if (data < 60) p.diaSemana = (p.diaSemana + 6) % 7;
    }
    p.segundo = static_cast<int>(tempo % 60);
    tempo /= 60;
    p.minuto = static_cast<int>(tempo % 60);
    p.hora = static_cast<int>(tempo / 60);
    p.resto = u;
    return true;
}

std::string aplicarData(const FormatoNumero::Secao& s, double v, bool data1904) {
    PartesData p;
    if (v < 0 || !partesDeSerial(v, data1904, p)) return {};
    // Arredondamento conforme as partes presentes (horas, minutos, segundos).
    int nivel = 0;
    // nivel ends as the finest time unit found: 1 hours, 2 minutes, 3 seconds. A Data token 'm' is
    // the month and doesn't count, whereas 'm' in a Decorrido token means minutes.
    for (const auto& t : s.tokens) {
        if (t.tipo == Tok::Data && t.c == 'h') nivel = std::max(nivel, 1);
        if (t.tipo == Tok::Data && t.c == 'N') nivel = std::max(nivel, 2);
        if (t.tipo == Tok::Data && t.c == 's') nivel = std::max(nivel, 3);
        if (t.tipo == Tok::Decorrido) {
            if (t.texto[0] == 'h') nivel = std::max(nivel, 1);
            if (t.texto[0] == 'm') nivel = std::max(nivel, 2);
            if (t.texto[0] == 's') nivel = std::max(nivel, 3);
        }
    }
    // Without seconds in the format, the fraction is rounded into them here: 10:29:59.6 in hours
    // and minutes shows 10:30. At level 3 the seconds branch rounds by itself.
    if (nivel == 1 || nivel == 2) {
        if (p.resto >= 0.5) {
            p.resto = 0;
            ++p.segundo;
        }
        if (p.segundo >= 60) {
            p.segundo = 0;
            ++p.minuto;
        }
        if (nivel == 1 && p.minuto >= 60) {
            p.minuto = 0;
            ++p.hora;
        }
    }
    const int casas = s.casasSegundo;
    std::string r;
    r.reserve(24);
    for (const auto& t : s.tokens) {
        const int n = static_cast<int>(t.texto.size());
        switch (t.tipo) {
        case Tok::Literal:
            if (t.c != '$') r += t.texto;  // símbolo de moeda não aparece em datas
            break;
        case Tok::Barra: r += '/'; break;
        case Tok::Ponto: r += '.'; break;
        case Tok::Virgula: r += ','; break;
        case Tok::Porcento: r += '%'; break;
        case Tok::Digito: r += t.c; break;
        case Tok::Expoente: r += 'E'; r += t.c; break;
        case Tok::AmPm:
            if (t.texto == "A/P") r += p.hora >= 12 ? "P" : "A";
            else r += p.hora >= 12 ? "PM" : "AM";
            break;
        case Tok::Decorrido: {
            // Elapsed time starts from serial 0 and not from the calendar day: 1.5 gives 36 hours,
            // 2160 minutes or 129600 seconds.
            long total = p.dias * 24 + p.hora;
            if (t.texto[0] == 'm') total = total * 60 + p.minuto;
            if (t.texto[0] == 's') total = (total * 60 + p.minuto) * 60 + std::lround(p.segundo + p.resto);
            anexarZeros(r, total, n == 1 ? 1 : 2);
            break;
        }
        case Tok::SubSegundo:
        case Tok::Data: {
            const char c = t.tipo == Tok::SubSegundo ? 's' : t.c;
            switch (c) {
            case 'y':
                if (n <= 2) anexarZeros(r, p.ano % 100, 2);
                else anexarZeros(r, p.ano % 10000, 4);
                break;
            case 'e':
                r += std::to_string(p.ano);
                break;
            case 'm':
                if (n <= 2) anexarZeros(r, p.mes, n);
                else if (n == 3) r += kMeses[p.mes - 1][1];
                else if (n == 5) r += kMeses[p.mes - 1][0];
                else r += kMeses[p.mes - 1][2];
                break;
            case 'd':
                if (n <= 2) anexarZeros(r, p.dia, n);
                else r += kDias[p.diaSemana][n == 3 ? 0 : 1];
                break;
            case 'h':
                // Maps hours 0 and 12 to 12, and 13 to 1.
                anexarZeros(r, s.relogio12 ? 1 + (p.hora + 11) % 12 : p.hora, std::min(n, 2));
                break;
            case 'M': case 'N':
                anexarZeros(r, p.minuto, std::min(n, 2));
                break;
            case 's': {
                const std::string& f = t.texto;
                if (p.resto == 0 && (f == "s" || f == "ss")) {
                    anexarZeros(r, p.segundo, n);
                    break;
                }
                // tt scales seconds to an integer with the wanted decimals: 5.25 with two decimals
                // becomes ss = 525.
                const long tt = casas >= 2 ? (casas == 3 ? 1000 : 100) : (casas == 1 ? 10 : 1);
                long ss = std::lround(static_cast<double>(tt) * (p.segundo + p.resto));
                if (ss >= 60 * tt) ss = 0;
                if (f == "s") {
                    if (ss == 0) r += "0";
                    else if (tt == 1) r += std::to_string(ss);
                    else {
                        // A lone "s" takes no padding and loses trailing zeros: "5.250000" ends as
                        // "5.25".
                        std::string q = std::to_string(static_cast<double>(ss) / static_cast<double>(tt));
                        while (!q.empty() && q.back() == '0') q.pop_back();
                        if (!q.empty() && q.back() == '.') q.pop_back();
                        r += q;
                    }
                    break;
                }
                // Whole and fractional tokens cut the same rounded text, so they agree: 525 with
                // two decimals becomes "0525", giving "05" to "ss" and ".25" to ".00".
                const std::string o = zeros(ss, 2 + casas);
                if (f[0] != '.') r += o.substr(0, 2);
                else r += "." + o.substr(2, f.size() - 1);
                break;
            }
            default:
                break;  // "g" e afins: sem texto
            }
            break;
        }
        default:
            break;
        }
    }
    return r;
}

}  // namespace planilha
