#pragma once
// Roda um caso num processo filho com teto de tempo (SIGALRM) e de memória
// (RLIMIT_AS): um limite que deixou de valer aparece como falha do teste, não
// como uma máquina travada ou sem memória. O caso devolve true quando deu o
// resultado esperado. `crescimentoMb` limita quanto o pico de memória residente
// do filho pode subir durante o caso. Sob AddressSanitizer o teto de memória não se aplica (a
// sombra do ASan reserva terabytes de endereços); o de tempo continua.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <functional>
#include <string>

namespace apoio_teste {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kComAsan = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kComAsan = true;
#else
inline constexpr bool kComAsan = false;
#endif
#else
inline constexpr bool kComAsan = false;
#endif

inline long picoRssKb() {
    rusage uso{};
    ::getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss;
}

// "ok", ou o que deu errado: "caso falhou", "memória subiu demais",
// "passou de N s", "sinal N".
inline std::string rodarComTetos(const std::function<bool()>& caso, unsigned segundos, std::size_t megabytes,
                                 std::size_t crescimentoMb = 0) {
    const pid_t pid = ::fork();
    if (pid < 0) return "fork falhou";
    if (pid == 0) {
        if (!kComAsan) {
            const rlim_t bytes = static_cast<rlim_t>(megabytes) << 20;
            const rlimit teto{bytes, bytes};
            ::setrlimit(RLIMIT_AS, &teto);
        }
        ::alarm(segundos);
        const long antes = picoRssKb();
        bool ok = false;
        try {
            ok = caso();
        } catch (...) {
            ok = false;
        }
        if (ok && crescimentoMb > 0 && !kComAsan &&
            static_cast<std::size_t>(picoRssKb() - antes) > crescimentoMb * 1024)
            ::_exit(2);
        ::_exit(ok ? 0 : 1);
    }
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    if (WIFEXITED(estado))
        return WEXITSTATUS(estado) == 0 ? "ok" : WEXITSTATUS(estado) == 2 ? "memória subiu demais" : "caso falhou";
    if (WIFSIGNALED(estado) && WTERMSIG(estado) == SIGALRM) return "passou de " + std::to_string(segundos) + " s";
    return WIFSIGNALED(estado) ? "sinal " + std::to_string(WTERMSIG(estado)) : "estado " + std::to_string(estado);
}

}  // namespace apoio_teste
