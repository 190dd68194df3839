// Tamanhos de arquivo para exibição, o relógio e o instante em ISO 8601.
#include "comum/formatacao.hpp"

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <chrono>
#include <ctime>

#include "comum/numero_texto.hpp"

std::string formatarDuracao(std::int64_t ms) {
    // Rounding to whole seconds comes before the unit is chosen, so 59500 ms becomes 60 s and
    // shows as "1min 0s", not "60s".
    const std::int64_t s = ms > 0 ? (ms + 500) / 1000 : 0;
    if (s < 60) return std::to_string(s) + "s";
    const std::int64_t m = s / 60;
    if (m < 60) return std::to_string(m) + "min " + std::to_string(s % 60) + "s";
    // Leftover seconds are dropped here, not rounded: 3659000 ms is 3659 s, then 60 whole minutes,
    // and shows as "1h 0min".
    return std::to_string(m / 60) + "h " + std::to_string(m % 60) + "min";
}

std::string formatarBytes(double bytes) {
    if (!(bytes > 0)) return "-";  // também NaN
    static constexpr std::array<const char*, 5> kUnidades{"B", "KB", "MB", "GB", "TB"};
    std::size_t unidade = 0;
    double valor = bytes;
    while (valor >= 1024 && unidade + 1 < kUnidades.size()) {
        valor /= 1024;
        ++unidade;
    }
    // The number of decimals is chosen from the value before rounding, so 10199 bytes (9.96 KB)
    // still gets one decimal and shows as "10,0 KB".
    const int casas = (unidade == 0 || valor >= 10) ? 0 : 1;
    return formatarDecimalBr(valor, casas) + " " + kUnidades[unidade];
}

std::string instanteIso(std::int64_t msDesdeEpoca) {
    // Divisão com piso, para instantes antes de 1970.
    std::int64_t segundos = msDesdeEpoca / 1000;
    std::int64_t ms = msDesdeEpoca % 1000;
    // C++ division truncates toward zero, so -1 ms gives 0 s and -1 ms; the correction makes it -1
    // s and 999 ms, that is 1969-12-31T23:59:59.999Z.
    if (ms < 0) {
        ms += 1000;
        --segundos;
    }
    const auto tempo = static_cast<std::time_t>(segundos);
    std::tm partes{};
    gmtime_r(&tempo, &partes);
    const long long ano = partes.tm_year + 1900LL;
    // Anos fora de 0000..9999 usam a forma estendida de seis dígitos com sinal.
    const std::string textoAno =
        (ano >= 0 && ano <= 9999)
            ? fmt::format("{:04}", ano)
            : fmt::format("{}{:06}", ano < 0 ? '-' : '+', ano < 0 ? -ano : ano);
    return fmt::format("{}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", textoAno, partes.tm_mon + 1,
                       partes.tm_mday, partes.tm_hour, partes.tm_min, partes.tm_sec, ms);
}

namespace {
// Atomic because any thread may read the clock while another swaps it; nullptr means the system
// clock.
std::atomic<std::int64_t (*)()> relogioAtual{nullptr};
}  // namespace

void definirRelogio(std::int64_t (*relogio)()) {
    relogioAtual.store(relogio);
}

std::int64_t agoraMs() {
    // The pointer is loaded once into a local, so a concurrent definirRelogio(nullptr) cannot turn
    // it null between the test and the call.
    if (const auto relogio = relogioAtual.load()) return relogio();
    const auto desdeEpoca = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(desdeEpoca).count();
}

std::string agora() {
    return instanteIso(agoraMs());
}
