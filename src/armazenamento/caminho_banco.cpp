/*
 * Works out where the local database file lives, reading variables only through the LeitorAmbiente
 * it receives. Nothing here touches the disk: the result is a path, built from ROZIDUREVO_DADOS or
 * from the system's per-user settings folder.
 */
#include <cstdlib>

#include "armazenamento/banco.hpp"
#include "comum/versao.hpp"

namespace fs = std::filesystem;

// The value is copied at once because a later change to the environment can invalidate the pointer
// that getenv returns.
std::optional<std::string> ambienteDoProcesso(const char* nome) {
    if (const char* valor = std::getenv(nome)) return std::string(valor);
    return std::nullopt;
}

namespace {

// An empty variable counts as absent; otherwise an empty HOME would give the relative path
// ".config".
std::optional<std::string> definida(const LeitorAmbiente& ambiente, const char* nome) {
    auto valor = ambiente(nome);
    if (!valor || valor->empty()) return std::nullopt;
    return valor;
}

// Pasta base das configurações por usuário do sistema operacional.
std::optional<fs::path> pastaConfiguracaoUsuario(const LeitorAmbiente& ambiente) {
#if defined(_WIN32)
    if (auto appData = definida(ambiente, "APPDATA")) return fs::path(*appData);
    return std::nullopt;
#elif defined(__APPLE__)
    if (auto home = definida(ambiente, "HOME")) return fs::path(*home) / "Library" / "Application Support";
    return std::nullopt;
#else
    // Pelo padrão XDG Base Directory, um XDG_CONFIG_HOME relativo é ignorado.
    if (auto xdg = definida(ambiente, "XDG_CONFIG_HOME"); xdg && fs::path(*xdg).is_absolute())
        return fs::path(*xdg);
    if (auto home = definida(ambiente, "HOME")) return fs::path(*home) / ".config";
    return std::nullopt;
#endif
}

}  // namespace

Resultado<fs::path> caminhoBancoPadrao(const LeitorAmbiente& ambiente) {
    // The override is the folder itself: "/tmp/x" gives "/tmp/x/rozidurevo.db", without the
    // application identifier added below.
    if (auto dados = definida(ambiente, "ROZIDUREVO_DADOS")) return fs::path(*dados) / "rozidurevo.db";
    auto base = pastaConfiguracaoUsuario(ambiente);
    if (!base)
        return falha("Não foi possível localizar a pasta de configurações do usuário para o banco local "
                     "(defina ROZIDUREVO_DADOS).");
    return *base / std::string(identificadorAplicacao()) / "rozidurevo.db";
}
