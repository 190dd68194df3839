/*
 * Supplies the secret store that criarCofreSistema hands out, chosen at build time: the system
 * keychain through QtKeychain, or CofreEmMemoria when ROZIDUREVO_COM_KEYCHAIN is not defined. In
 * the keychain version, reading, writing and removing follow one path: check that a store can be
 * reached, configure a job, run it to the end in a local event loop, and translate its error.
 * QtKeychain is asynchronous, so that loop makes each call blocking for the caller. Failures come
 * back as Resultado values with a message for the user.
 */
#include <string>

#include "cli/cofre_sistema.hpp"
#include "comum/versao.hpp"

#ifdef ROZIDUREVO_COM_KEYCHAIN

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

namespace {

// No Linux os cofres (Secret Service, KWallet) respondem pelo barramento de
// sessão do D-Bus; sem ele (máquina sem ambiente gráfico) não há cofre, e o
// QtKeychain só diria "Unknown error".
bool semCofreNoSistema() {
#if defined(__linux__)
    const char* endereco = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // An address in the environment is enough, without trying to connect. Otherwise the usual
    // socket is sought, such as /run/user/1000/bus. Empty variables count as unset.
    if (endereco && *endereco) return false;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code erro;
    // The error_code overload keeps exists from throwing; a path that cannot be examined gives
    // false and so counts as no store.
    return !(runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", erro));
#else
    return false;
#endif
}

// Os trabalhos do QtKeychain precisam de um QCoreApplication e de um laço de
// eventos; a linha de comando não tem um, então criamos o seu no primeiro uso.
void garantirAplicacaoQt() {
    // Qt allows one application object per process, so an existing one is reused.
    if (QCoreApplication::instance()) return;
    // QCoreApplication keeps references to argc and argv, which must therefore live as long as it
    // does; hence everything here is static.
    static int argc = 1;
    static char nome[] = "rozidurevo-cli";
    static char* argv[] = {nome, nullptr};
    static QCoreApplication aplicacao(argc, argv);
}

constexpr int msLimite = 30000;

// Roda o trabalho e espera o fim num laço local, com prazo.
bool rodar(QKeychain::Job& job) {
    bool terminou = false;
    QEventLoop laco;
    // Connected before start() so that a job finishing immediately is not missed.
    QObject::connect(&job, &QKeychain::Job::finished, &laco, [&] {
        terminou = true;
        laco.quit();
    });
    QTimer prazo;
    prazo.setSingleShot(true);
    QObject::connect(&prazo, &QTimer::timeout, &laco, &QEventLoop::quit);
    prazo.start(msLimite);
    job.start();
    // quit() has no effect on a loop that is not running yet. Without this test, a job that
    // finished inside start() would leave the loop waiting until the deadline.
    if (!terminou) laco.exec();
    return terminou;
}

std::string motivo(const QKeychain::Job& job) {
    switch (job.error()) {
        case QKeychain::NoBackendAvailable:
            return std::string(mensagemCofreIndisponivel);
        case QKeychain::AccessDeniedByUser:
        case QKeychain::AccessDenied:
            return "o acesso ao cofre de senhas do sistema foi negado";
        default:
            return "o cofre de senhas do sistema falhou (" + job.errorString().toStdString() + ")";
    }
}

class CofreKeychain : public CofreSegredos {
public:
    CofreKeychain() : servico_(QString::fromUtf8(identificadorAplicacao().data(),
                                                 static_cast<qsizetype>(identificadorAplicacao().size()))) {
        garantirAplicacaoQt();
    }

    Resultado<std::optional<std::string>> ler(std::string_view chave) override {
        if (semCofreNoSistema()) return falha(std::string(mensagemCofreIndisponivel));
        QKeychain::ReadPasswordJob job(servico_);
        preparar(job, chave);
        if (!rodar(job)) return falha(semResposta());
        // A missing entry is a success with an empty optional, so callers can tell "nothing
        // stored" from a store that failed.
        if (job.error() == QKeychain::EntryNotFound) return std::optional<std::string>{};
        if (job.error() != QKeychain::NoError) return falha(motivo(job));
        return std::optional<std::string>{job.textData().toStdString()};
    }

    Resultado<void> gravar(std::string_view chave, std::string_view valor) override {
        if (semCofreNoSistema()) return falha(std::string(mensagemCofreIndisponivel));
        QKeychain::WritePasswordJob job(servico_);
        preparar(job, chave);
        job.setTextData(QString::fromUtf8(valor.data(), static_cast<qsizetype>(valor.size())));
        if (!rodar(job)) return falha(semResposta());
        if (job.error() != QKeychain::NoError) return falha(motivo(job));
        return {};
    }

    Resultado<void> remover(std::string_view chave) override {
        if (semCofreNoSistema()) return falha(std::string(mensagemCofreIndisponivel));
        QKeychain::DeletePasswordJob job(servico_);
        preparar(job, chave);
        if (!rodar(job)) return falha(semResposta());
        // Removing an entry that does not exist counts as done, so the operation can be repeated.
        if (job.error() == QKeychain::EntryNotFound) return {};
        if (job.error() != QKeychain::NoError) return falha(motivo(job));
        return {};
    }

private:
    static void preparar(QKeychain::Job& job, std::string_view chave) {
        // The jobs are local variables. With automatic deletion on, Qt would later try to delete
        // an object on the stack.
        job.setAutoDelete(false);
        job.setInsecureFallback(false);  // nunca gravar o segredo em claro
        job.setKey(QString::fromUtf8(chave.data(), static_cast<qsizetype>(chave.size())));
    }
    static std::string semResposta() { return "o cofre de senhas do sistema não respondeu"; }

    QString servico_;
};

}  // namespace

// Each call builds a new object, but the stored entries are shared because the service name is the
// same. The first call may also create the Qt application.
std::unique_ptr<CofreSegredos> criarCofreSistema() { return std::make_unique<CofreKeychain>(); }

#else

std::unique_ptr<CofreSegredos> criarCofreSistema() {
    return std::make_unique<CofreEmMemoria>(false);
}

#endif
