/*
 * Each operation checks the constant availability flag before locking, so an unavailable store
 * fails without touching the map.
 */
#include "api/cofre_segredos.hpp"

Resultado<std::optional<std::string>> CofreEmMemoria::ler(std::string_view chave) {
    if (!disponivel_) return falha(std::string(mensagemCofreIndisponivel));
    std::lock_guard trava(mutex_);
    auto it = valores_.find(chave);
    if (it == valores_.end()) return std::optional<std::string>{};
    // The value is copied while the lock is held, so the caller keeps no reference into the map
    // that a later write could disturb.
    return std::optional<std::string>{it->second};
}

Resultado<void> CofreEmMemoria::gravar(std::string_view chave, std::string_view valor) {
    if (!disponivel_) return falha(std::string(mensagemCofreIndisponivel));
    std::lock_guard trava(mutex_);
    valores_.insert_or_assign(std::string(chave), std::string(valor));
    return {};
}

Resultado<void> CofreEmMemoria::remover(std::string_view chave) {
    if (!disponivel_) return falha(std::string(mensagemCofreIndisponivel));
    std::lock_guard trava(mutex_);
    if (auto it = valores_.find(chave); it != valores_.end()) valores_.erase(it);
    return {};
}
