// Relógio do sistema: a data civil no fuso local da máquina.
#include "valores/relogio.hpp"

#include <atomic>
#include <ctime>

namespace {

// Gives today's local date through whichever Relogio is installed. A null gInstalado means none
// is, and relogioAtual() falls back to kSistema.
class RelogioSistema final : public Relogio {
public:
    DataCalendario hoje() const override {
        const std::time_t agora = std::time(nullptr);
        std::tm local{};
        localtime_r(&agora, &local);
        // tm_year counts from 1900 and tm_mon from zero: 126 and 7 become 2026 and 8.
        return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    }
};

const RelogioSistema kSistema;
std::atomic<const Relogio*> gInstalado{nullptr};

}  // namespace

const Relogio& relogioAtual() {
    const Relogio* r = gInstalado.load(std::memory_order_acquire);
    return r ? *r : kSistema;
}

const Relogio* instalarRelogio(const Relogio* relogio) {
    return gInstalado.exchange(relogio, std::memory_order_acq_rel);
}
