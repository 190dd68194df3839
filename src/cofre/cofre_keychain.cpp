/*
 * Stores, reads and deletes secrets in the system vault through QtKeychain, or hands out an
 * in-memory vault when built without ROZIDUREVO_COM_KEYCHAIN. Each operation first checks for a
 * session bus, then gives executar a small factory that creates the right job. executar queues
 * that factory to a dedicated thread and blocks the caller on a future for at most 30 seconds.
 * When the job finishes, its result is copied into a plain struct on that thread, so callers never
 * touch the job. The Qt application object must exist before the vault does, which
 * criarCofreSistema ensures.
 */
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cofre/cofre_sistema.hpp"
#include "comum/versao.hpp"

namespace {

// No Linux os cofres (Secret Service, KWallet) respondem pelo barramento de
// sessão do D-Bus; sem ele (máquina sem ambiente gráfico) não há cofre, e o
// QtKeychain só diria "Unknown error".
[[maybe_unused]] bool semCofreNoSistema() {
#if defined(__linux__)
    // A non-empty address is enough here; whether the bus answers is only found out when a job
    // runs.
    const char* endereco = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (endereco && *endereco) return false;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code erro;
    // Fallback for sessions with no address variable: with XDG_RUNTIME_DIR=/run/user/1000 this
    // looks for /run/user/1000/bus. The error_code overload does not throw, and a failed lookup
    // counts as no bus.
    return !(runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", erro));
#else
    return false;
#endif
}

}  // namespace

#ifdef ROZIDUREVO_COM_KEYCHAIN

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <future>
#include <mutex>

namespace {

void garantirAplicacaoQt() {
    if (QCoreApplication::instance()) return;
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does;
    // hence all are static.
    static int argc = 1;
    static char nome[] = "rozidurevo-cli";
    static char* argv[] = {nome, nullptr};
    static QCoreApplication aplicacao(argc, argv);
}

constexpr std::chrono::seconds prazoCofre{30};

// Runs inside the finished handler, while the job still exists, because errorString is read from
// it.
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

// The length is passed explicitly since a string_view need not end in a null byte.
QString qtexto(std::string_view t) { return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())); }

// Resultado cru de um trabalho, copiado na thread do cofre.
struct Desfecho {
    // Starts as an error, so an outcome that was never filled in cannot read as success.
    QKeychain::Error erro = QKeychain::OtherError;
    std::string motivo;
    std::string texto;
};

class CofreKeychain : public CofreSegredos {
public:
    CofreKeychain() : servico_(qtexto(identificadorAplicacao())) {}

    ~CofreKeychain() override {
        // No thread exists if no operation ever got as far as executar. The mutex is not taken
        // here, so no call may be in progress on another thread.
        if (!thread_) return;
        // quit only takes effect once the thread is back in its event loop, so a blocked job makes
        // the wait below run out after 2 seconds.
        thread_->quit();
        // Um trabalho preso no cofre não segura o encerramento: a thread
        // fica para trás em vez de derrubar o processo.
        if (!thread_->wait(2000)) (void)thread_.release();
    }

    Resultado<std::optional<std::string>> ler(std::string_view chave) override {
        if (semCofreNoSistema()) return falha(std::string(mensagemCofreIndisponivel));
        auto d = executar(chave, [](const QString& servico) { return new QKeychain::ReadPasswordJob(servico); });
        if (!d) return std::unexpected(d.error());
        // A missing key is a successful read with an empty optional, which callers can tell apart
        // from a vault failure.
        if (d->erro == QKeychain::EntryNotFound) return std::optional<std::string>{};
        if (d->erro != QKeychain::NoError) return falha(d->motivo);
        return std::optional<std::string>{d->texto};
    }

    Resultado<void> gravar(std::string_view chave, std::string_view valor) override {
        if (semCofreNoSistema()) return falha(std::string(mensagemCofreIndisponivel));
        // Copied into a QString before queueing: the caller may time out and return, ending the
        // life of valor, before the lambda runs.
        QString dados = qtexto(valor);
        auto d = executar(chave, [dados](const QString& servico) {
            auto* job = new QKeychain::WritePasswordJob(servico);
            job->setTextData(dados);
            return job;
        });
        if (!d) return std::unexpected(d.error());
        if (d->erro != QKeychain::NoError) return falha(d->motivo);
        return {};
    }

    Resultado<void> remover(std::string_view chave) override {
        if (semCofreNoSistema()) return falha(std::string(mensagemCofreIndisponivel));
        auto d = executar(chave, [](const QString& servico) { return new QKeychain::DeletePasswordJob(servico); });
        if (!d) return std::unexpected(d.error());
        // Removing a key that is not there counts as success, so the call can be repeated.
        if (d->erro != QKeychain::NoError && d->erro != QKeychain::EntryNotFound) return falha(d->motivo);
        return {};
    }

private:
    // Cria o trabalho na thread do cofre, espera o `finished` lá e devolve
    // o desfecho a quem chamou (que só espera o futuro, sem laço de eventos).
    template <class Criar>
    Resultado<Desfecho> executar(std::string_view chave, Criar criar) {
        QObject* contexto = contextoNaThread();
        // Shared because the job can outlive this call: after a timeout the handler still needs a
        // live promise to set, even though nobody reads it.
        auto promessa = std::make_shared<std::promise<Desfecho>>();
        auto futuro = promessa->get_future();
        QString servico = servico_;
        QString nome = qtexto(chave);
        QMetaObject::invokeMethod(contexto, [promessa, servico, nome, criar] {
            QKeychain::Job* job = criar(servico);
            // The job deletes itself after finishing, so everything needed from it must be copied
            // inside the handler.
            job->setAutoDelete(true);
            job->setInsecureFallback(false);  // nunca gravar o segredo em claro
            job->setKey(nome);
            // Using the job as context makes the handler run on the thread where the job lives.
            QObject::connect(job, &QKeychain::Job::finished, job, [promessa](QKeychain::Job* j) {
                Desfecho d;
                d.erro = j->error();
                if (d.erro != QKeychain::NoError) d.motivo = motivo(*j);
                // The cast gives null for write and delete jobs, which leaves texto empty.
                if (auto* leitura = qobject_cast<QKeychain::ReadPasswordJob*>(j))
                    d.texto = leitura->textData().toStdString();
                promessa->set_value(std::move(d));
            });
            job->start();
        }, Qt::QueuedConnection);
        // Giving up does not cancel the job, so a write reported as failed here may still complete
        // later.
        if (futuro.wait_for(prazoCofre) != std::future_status::ready)
            return falha("o cofre de senhas do sistema não respondeu");
        return futuro.get();
    }

    QObject* contextoNaThread() {
        // Two first calls at the same time must end up sharing one thread.
        std::lock_guard trava(mutex_);
        if (!thread_) {
            thread_ = std::make_unique<QThread>();
            thread_->setObjectName("cofre");
            // Created without a parent because an object with a parent cannot be moved to another
            // thread.
            contexto_ = new QObject;
            contexto_->moveToThread(thread_.get());
            QObject::connect(thread_.get(), &QThread::finished, contexto_, &QObject::deleteLater);
            thread_->start();
        }
        return contexto_;
    }

    // Never changes after construction, so it is read without the mutex.
    const QString servico_;
    std::mutex mutex_;
    std::unique_ptr<QThread> thread_;  // protegido por mutex_
    QObject* contexto_ = nullptr;      // vive na thread_
};

}  // namespace

std::unique_ptr<CofreSegredos> criarCofreSistema() {
    garantirAplicacaoQt();
    return std::make_unique<CofreKeychain>();
}

bool cofreSistemaDisponivel() { return !semCofreNoSistema(); }

#else

// In this build the vault is the in-memory one, and cofreSistemaDisponivel answers false to match.
std::unique_ptr<CofreSegredos> criarCofreSistema() { return std::make_unique<CofreEmMemoria>(false); }

bool cofreSistemaDisponivel() { return false; }

#endif
