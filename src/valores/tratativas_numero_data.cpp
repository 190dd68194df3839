// Regras dos grupos "Número" e "Data".
#include <cmath>

#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"
#include "valores/datas.hpp"
#include "valores/numeros.hpp"
#include "valores/relogio.hpp"
#include "valores/tratativas_parametros.hpp"
#include "valores/tratativas_regras.hpp"

namespace {

// Added to x before scaling in arredondar, so a decimal half stored slightly low still rounds up.
// 1.005 is held a little under 1.005; adding this moves it to the next double, and times 100 it
// passes 100.5 instead of stopping below it.
constexpr double kEpsilon = 2.220446049250313e-16;  // 2^-52
// Bound on the day number that somarDias converts to int64_t. Converting a double outside the
// integer's range is undefined behaviour, so the check has to come before the cast.
constexpr double kMaxDiasDeslocamento = 1e8;

// Cada regra de número recebe a escrita do valor (Adivinhar para texto de pessoa).
std::string numeroBr(std::string_view v, const Json&, SeparadorDecimal e) {
    return e == SeparadorDecimal::Adivinhar ? numeroPadraoBr(v) : interpretarNumero(v, e);
}
std::string numeroUs(std::string_view v, const Json&, SeparadorDecimal e) {
    return e == SeparadorDecimal::Adivinhar ? numeroPadraoUs(v) : interpretarNumero(v, e);
}
std::string removerMoeda(std::string_view v, const Json&) { return limparMoeda(v); }
std::string parenteses(std::string_view v, const Json&) { return parentesesNegativo(v); }
std::string percentual(std::string_view v, const Json&, SeparadorDecimal e) { return percentualParaDecimal(v, e); }

// Aplica `conta` ao número x lido do valor; sem número o valor fica.
template <class Conta>
std::string comNumero(std::string_view v, SeparadorDecimal e, Conta&& conta) {
    const std::optional<double> x = numeroInterpretado(v, e);
    if (!x) return std::string(v);
    // `conta` may also give up by returning nullopt, and then the original text stays, as it does
    // when no number is read. When there is a result, the text is rewritten by textoDeNumero even
    // if the number itself did not change.
    const std::optional<double> r = conta(*x);
    return r ? textoDeNumero(*r) : std::string(v);
}

std::string multiplicar(std::string_view v, const Json& p, SeparadorDecimal e) {
    const double fator = paramNumero(p, "fator", 1);
    return comNumero(v, e, [&](double x) -> std::optional<double> { return x * fator; });
}

std::string dividir(std::string_view v, const Json& p, SeparadorDecimal e) {
    const double divisor = paramNumero(p, "divisor", 1);
    return comNumero(v, e, [&](double x) -> std::optional<double> {
        // An explicit divisor of 0 reaches this point, because the default of 1 covers just a
        // parameter that is absent, empty or not a number. Returning nullopt keeps the original
        // text instead of writing an infinity or NaN.
        if (divisor == 0) return std::nullopt;
        return x / divisor;
    });
}

std::string arredondar(std::string_view v, const Json& p, SeparadorDecimal e) {
    // Power of ten that moves the wanted digit to the units place: 2 gives 100. A negative `casas`
    // rounds to the left of the point: -1 gives 0.1, so 1234 becomes 123.4, then 123, then 1230.
    const double fator = std::pow(10.0, paramNumero(p, "casas", 2));
    return comNumero(v, e, [&](double x) -> std::optional<double> {
        // The epsilon goes in before the multiplication. Added afterwards, to a number near 100,
        // it would be smaller than half the gap between doubles and would vanish. With casas = 2,
        // 1.005 gives 1.01.
        return arredondarMeioParaCima((x + kEpsilon) * fator) / fator;
    });
}

std::string absoluto(std::string_view v, const Json&, SeparadorDecimal e) {
    return comNumero(v, e, [](double x) -> std::optional<double> { return std::fabs(x); });
}

// Finds the multiplier for a "from_to" key, source unit first: "g_kg" is 0.001, so 1500 becomes
// 1.5. An unknown key gives nullopt, which converterUnidade treats like a missing one.
std::optional<double> fatorDeConversao(std::string_view chave) {
    struct Conversao {
        std::string_view chave;
        double fator;
    };
    static constexpr Conversao kConversoes[] = {
        {"g_kg", 0.001}, {"kg_g", 1000}, {"t_kg", 1000},  {"kg_t", 0.001}, {"mm_cm", 0.1},  {"cm_mm", 10},
        {"cm_m", 0.01},  {"m_cm", 100},  {"ml_l", 0.001}, {"l_ml", 1000},  {"mm_m", 0.001}, {"m_mm", 1000},
    };
    for (const Conversao& c : kConversoes)
        if (c.chave == chave) return c.fator;
    return std::nullopt;
}

std::string converterUnidade(std::string_view v, const Json& p, SeparadorDecimal e) {
    const std::optional<std::string> chave = paramTextoOpcional(p, "conversao");
    const std::optional<double> fator = chave ? fatorDeConversao(*chave) : std::nullopt;
    if (!fator) return std::string(v);
    return comNumero(v, e, [&](double x) -> std::optional<double> {
        // Keeping six decimals removes the binary noise of the product. With "mm_cm", 3 * 0.1 is
        // 0.30000000000000004 as a double and comes out as 0.3.
        return arredondarMeioParaCima(x * *fator * 1e6) / 1e6;
    });
}

std::string dataFormatoRegra(std::string_view v, const Json& p) {
    return dataFormato(v, ordemDeChave(paramTexto(p, "ordem", "auto")), saidaDeChave(paramTexto(p, "saida", "iso")));
}

// Adds the offset to the day of the month and lets the trip through a day count carry it into
// other months. 30 January plus 5 is day 35 of January, which comes back as 4 February. The result
// is written as an ISO date, whatever form the input had.
std::string somarDias(std::string_view v, const Json& p) {
    const std::optional<DataLida> d = interpretarData(v);
    if (!d) return std::string(v);
    // Truncation acts on the sum, toward zero: day 10 plus 1.9 gives 11, and day 1 plus -1.5 gives
    // 0, the last day of the previous month.
    const double dia = std::trunc(static_cast<double>(d->dia) + paramNumero(p, "dias", 0));
    // isfinite is needed besides the limit: a NaN makes the `>` comparison false and would go on
    // to the cast.
    if (!std::isfinite(dia) || std::fabs(dia) > kMaxDiasDeslocamento) return std::string(v);
    const DataLida r = civilDeDias(diasDeCivil(d->ano, d->mes, static_cast<int64_t>(dia)));
    return textoIsoData(r.ano, r.mes, r.dia);
}

std::string primeiroDiaMes(std::string_view v, const Json&) {
    const std::optional<DataLida> d = interpretarData(v);
    return d ? textoIsoData(d->ano, d->mes, 1) : std::string(v);
}

std::string ultimoDiaMes(std::string_view v, const Json&) {
    const std::optional<DataLida> d = interpretarData(v);
    if (!d) return std::string(v);
    // O dia 0 do mês seguinte, como no calendário: o mês fora de 1..12 transborda.
    const DataLida r = civilDeDias(diasDeCivil(d->ano, d->mes + 1, 0));
    return textoIsoData(r.ano, r.mes, r.dia);
}

std::string serialExcel(std::string_view v, const Json&) {
    const std::optional<double> n = lerNumeroInicial(v);
    if (!n) return std::string(v);
    const std::optional<DataLida> d = dataDeSerial(*n);
    return d ? textoIsoData(d->ano, d->mes, d->dia) : std::string(v);
}

// Unlike the other date rules here, this one gives an empty text when the date cannot be read or
// the age is outside 0..129, so the output is an age or nothing. It depends on the current day
// given by relogioAtual.
std::string calcularIdade(std::string_view v, const Json&) {
    const std::optional<DataLida> d = interpretarData(v);
    if (!d) return {};
    const DataCalendario hoje = relogioAtual().hoje();
    int64_t idade = hoje.ano - d->ano;
    // Takes one year off while this year's birthday is still ahead: born 20/05/2000, on 19/05/2024
    // the difference of 24 becomes 23. A date later in the current year gives -1 and is dropped
    // below.
    if (hoje.mes < d->mes || (hoje.mes == d->mes && hoje.dia < d->dia)) --idade;
    if (idade < 0 || idade > 129) return {};
    return std::to_string(idade);
}

bool ehDigito(char c) { return c >= '0' && c <= '9'; }

std::string mesComDoisDigitos(std::string_view mes) {
    return mes.size() == 1 ? "0" + std::string(mes) : std::string(mes);
}

std::string competencia(std::string_view v, const Json&) {
    const std::string_view t = aparar(v);
    // Checks the length before touching any character, so the tests below can probe positions past
    // the end of a short text.
    auto digitos = [&](std::size_t de, std::size_t n) {
        if (t.size() < de + n) return false;
        for (std::size_t k = de; k < de + n; ++k)
            if (!ehDigito(t[k])) return false;
        return true;
    };
    auto separador = [&](std::size_t i) { return i < t.size() && (t[i] == '-' || t[i] == '/'); };
    // AAAA-M ou AAAA/MM no começo.
    if (digitos(0, 4) && separador(4) && digitos(5, 1)) {
        const std::size_t n = digitos(6, 1) ? 2 : 1;
        return std::string(t.substr(0, 4)) + "-" + mesComDoisDigitos(t.substr(5, n));
    }
    // M/AAAA ou MM-AAAA como texto inteiro.
    for (std::size_t n = 1; n <= 2; ++n) {
        // The exact size (month digits, one separator, four year digits) leaves longer texts to
        // interpretarData. "3/2024" matches with n = 1 and "03-2024" with n = 2.
        if (t.size() == n + 5 && digitos(0, n) && separador(n) && digitos(n + 1, 4))
            return std::string(t.substr(n + 1, 4)) + "-" + mesComDoisDigitos(t.substr(0, n));
    }
    const std::optional<DataLida> d = interpretarData(t);
    if (!d) return std::string(v);
    return std::to_string(d->ano) + "-" + mesComDoisDigitos(std::to_string(d->mes));
}

// A regra de número lida como texto de pessoa (a forma do catálogo).
template <RegraNumerica R>
std::string comoTexto(std::string_view v, const Json& p) {
    // R is a template argument, so each instance is an ordinary function whose pointer fits
    // RegraTratativa and can sit in kRegras.
    return R(v, p, SeparadorDecimal::Adivinhar);
}

// Each key here is repeated in kRegras, wrapped in comoTexto. A new number rule needs both
// entries: with just the kRegras one, regraNumericaDaTratativa returns nullptr for it.
constexpr RegraNumericaNomeada kRegrasNumericas[] = {
    {"numero_br", numeroBr},
    {"numero_us", numeroUs},
    {"multiplicar", multiplicar},
    {"dividir", dividir},
    {"arredondar", arredondar},
    {"absoluto", absoluto},
    {"percentual_para_decimal", percentual},
    {"converter_unidade", converterUnidade},
};

constexpr RegraNomeada kRegras[] = {
    {"numero_br", comoTexto<numeroBr>},
    {"numero_us", comoTexto<numeroUs>},
    {"remover_moeda", removerMoeda},
    {"multiplicar", comoTexto<multiplicar>},
    {"dividir", comoTexto<dividir>},
    {"arredondar", comoTexto<arredondar>},
    {"absoluto", comoTexto<absoluto>},
    {"parenteses_negativo", parenteses},
    {"percentual_para_decimal", comoTexto<percentual>},
    {"converter_unidade", comoTexto<converterUnidade>},
    {"data_formato", dataFormatoRegra},
    {"data_somar_dias", somarDias},
    {"data_primeiro_dia_mes", primeiroDiaMes},
    {"data_ultimo_dia_mes", ultimoDiaMes},
    {"data_serial_excel", serialExcel},
    {"calcular_idade", calcularIdade},
    {"competencia", competencia},
};

}  // namespace

// The span views a constexpr array with static lifetime, so callers may keep it.
std::span<const RegraNomeada> regrasDeNumeroEData() { return kRegras; }

std::span<const RegraNumericaNomeada> regrasNumericas() { return kRegrasNumericas; }

RegraNumerica regraNumericaDaTratativa(std::string_view tipo) {
    for (const RegraNumericaNomeada& r : kRegrasNumericas)
        if (r.tipo == tipo) return r.regra;
    return nullptr;
}

bool tratativaMantemEscrita(std::string_view tipo) {
    return tipo == "trim" || tipo == "remover_moeda" || tipo == "parenteses_negativo";
}
