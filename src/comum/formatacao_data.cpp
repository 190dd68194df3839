// Data curta em português: lê a data ISO 8601 como o Date do JavaScript
// (só data = UTC; data e hora sem fuso = hora local) e mostra o dia no fuso
// local da máquina, no formato "15 de dez. de 2026".
#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>

#include "comum/formatacao.hpp"
#include "comum/texto.hpp"

namespace {

constexpr std::int64_t kMsPorDia = 86'400'000;
constexpr std::int64_t kLimiteMs = 8'640'000'000'000'000;  // alcance do Date

struct DataLida {
    std::int64_t ano = 0;
    int mes = 1, dia = 1, hora = 0, minuto = 0, segundo = 0, ms = 0;
    bool temHora = false;
    std::optional<int> fusoMinutos;  // deslocamento explícito em relação a UTC
};

class Leitor {
  public:
    explicit Leitor(std::string_view s) : s_(s) {}
    bool fim() const { return i_ == s_.size(); }
    bool ve(char c) const { return i_ < s_.size() && s_[i_] == c; }
    bool aceita(char c) {
        if (!ve(c)) return false;
        ++i_;
        return true;
    }
    std::optional<char> proximoDe(std::string_view opcoes) {
        if (i_ < s_.size() && opcoes.find(s_[i_]) != std::string_view::npos) return s_[i_++];
        return std::nullopt;
    }
    // Exatamente n dígitos.
    std::optional<std::int64_t> digitos(std::size_t n) {
        if (s_.size() - i_ < n) return std::nullopt;
        std::int64_t v = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const char c = s_[i_ + k];
            if (c < '0' || c > '9') return std::nullopt;
            v = v * 10 + (c - '0');
        }
        i_ += n;
        return v;
    }
    // Um ou mais dígitos; devolve os três primeiros como milissegundos.
    std::optional<int> fracao() {
        int ms = 0, lidos = 0;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
            if (lidos < 3) ms = ms * 10 + (s_[i_] - '0');
            ++lidos;
            ++i_;
        }
        if (lidos == 0) return std::nullopt;
        for (int k = lidos; k < 3; ++k) ms *= 10;
        return ms;
    }

  private:
    std::string_view s_;
    std::size_t i_ = 0;
};

bool bissexto(std::int64_t a) {
    return (a % 4 == 0 && a % 100 != 0) || a % 400 == 0;
}

int diasNoMes(std::int64_t ano, int mes) {
    static constexpr std::array<int, 12> kDias{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return mes == 2 && bissexto(ano) ? 29 : kDias[static_cast<std::size_t>(mes - 1)];
}

// Dias desde 1970-01-01 no calendário gregoriano proléptico.
std::int64_t diasDesdeEpoca(std::int64_t a, int m, int d) {
    a -= m <= 2;
    const std::int64_t era = (a >= 0 ? a : a - 399) / 400;
    const std::int64_t anoDaEra = a - era * 400;
    const std::int64_t diaDoAno = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t diaDaEra = anoDaEra * 365 + anoDaEra / 4 - anoDaEra / 100 + diaDoAno;
    return era * 146097 + diaDaEra - 719468;
}

// Formato de data e hora do ECMAScript (com as folgas que o V8 aceita:
// separador " " ou "t", "z" minúsculo, fuso sem dois-pontos e fuso após a data).
std::optional<DataLida> lerIso(std::string_view s) {
    Leitor l(s);
    DataLida d;
    if (auto sinal = l.proximoDe("+-")) {
        auto ano = l.digitos(6);
        if (!ano || (*sinal == '-' && *ano == 0)) return std::nullopt;
        d.ano = *sinal == '-' ? -*ano : *ano;
    } else {
        auto ano = l.digitos(4);
        if (!ano) return std::nullopt;
        d.ano = *ano;
    }
    if (l.aceita('-')) {
        auto mes = l.digitos(2);
        if (!mes || *mes < 1 || *mes > 12) return std::nullopt;
        d.mes = static_cast<int>(*mes);
        if (l.aceita('-')) {
            auto dia = l.digitos(2);
            if (!dia || *dia < 1 || *dia > diasNoMes(d.ano, d.mes)) return std::nullopt;
            d.dia = static_cast<int>(*dia);
        }
    }
    if (l.proximoDe("Tt ")) {
        auto hora = l.digitos(2);
        if (!hora || !l.aceita(':')) return std::nullopt;
        auto minuto = l.digitos(2);
        if (!minuto) return std::nullopt;
        d.temHora = true;
        d.hora = static_cast<int>(*hora);
        d.minuto = static_cast<int>(*minuto);
        if (l.aceita(':')) {
            auto segundo = l.digitos(2);
            if (!segundo) return std::nullopt;
            d.segundo = static_cast<int>(*segundo);
            if (l.aceita('.')) {
                auto ms = l.fracao();
                if (!ms) return std::nullopt;
                d.ms = *ms;
            }
        }
        const bool meiaNoiteFinal = d.hora == 24 && d.minuto == 0 && d.segundo == 0 && d.ms == 0;
        if ((d.hora > 23 && !meiaNoiteFinal) || d.minuto > 59 || d.segundo > 59)
            return std::nullopt;
    }
    if (l.proximoDe("Zz")) {
        d.fusoMinutos = 0;
    } else if (auto sinal = l.proximoDe("+-")) {
        auto h = l.digitos(2);
        if (!h) return std::nullopt;
        l.aceita(':');
        auto m = l.digitos(2);
        if (!m || *h > 23 || *m > 59) return std::nullopt;
        const int minutos = static_cast<int>(*h * 60 + *m);
        d.fusoMinutos = *sinal == '-' ? -minutos : minutos;
    }
    if (!l.fim()) return std::nullopt;
    return d;
}

std::optional<std::tm> partesLocais(std::int64_t ms) {
    std::int64_t segundos = ms / 1000;
    if (ms % 1000 < 0) --segundos;
    const auto tempo = static_cast<std::time_t>(segundos);
    std::tm partes{};
    if (!localtime_r(&tempo, &partes)) return std::nullopt;
    return partes;
}

// Deslocamento do fuso local (ms) no instante UTC dado.
std::int64_t deslocamentoLocal(std::int64_t msUtc) {
    const auto partes = partesLocais(msUtc);
    return partes ? partes->tm_gmtoff * 1000LL : 0;
}

// Hora local -> UTC como o ECMAScript: numa hora repetida vale a primeira
// ocorrência; numa hora que não existe vale o deslocamento de antes da
// mudança (a hora "anda para frente").
std::int64_t localParaUtc(std::int64_t msLocal) {
    const std::int64_t antes = deslocamentoLocal(msLocal - kMsPorDia);
    const std::int64_t depois = deslocamentoLocal(msLocal + kMsPorDia);
    if (antes == depois) return msLocal - antes;
    if (deslocamentoLocal(msLocal - antes) == antes) return msLocal - antes;
    if (deslocamentoLocal(msLocal - depois) == depois) return msLocal - depois;
    return msLocal - antes;
}

}  // namespace

std::string formatarDataCurta(std::string_view dataIso) {
    const auto lida = lerIso(aparar(dataIso));
    if (!lida) return "-";
    if (lida->ano < -271821 || lida->ano > 275760) return "-";
    std::int64_t ms = diasDesdeEpoca(lida->ano, lida->mes, lida->dia) * kMsPorDia +
                      ((lida->hora * 60LL + lida->minuto) * 60 + lida->segundo) * 1000 + lida->ms;
    if (lida->fusoMinutos)
        ms -= *lida->fusoMinutos * 60'000LL;
    else if (lida->temHora)
        ms = localParaUtc(ms);
    if (ms < -kLimiteMs || ms > kLimiteMs) return "-";
    const auto local = partesLocais(ms);
    if (!local) return "-";
    static constexpr std::array<const char*, 12> kMeses{"jan.", "fev.", "mar.", "abr.",
                                                        "mai.", "jun.", "jul.", "ago.",
                                                        "set.", "out.", "nov.", "dez."};
    const long long ano = local->tm_year + 1900LL;
    // Anos antes da era comum aparecem sem era, contados como no calendário civil.
    return fmt::format("{:02} de {} de {}", local->tm_mday,
                       kMeses[static_cast<std::size_t>(local->tm_mon)], ano <= 0 ? 1 - ano : ano);
}
