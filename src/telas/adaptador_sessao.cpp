/*
 * Sends sign-in, code, QR and sign-out work to the worker thread and keeps sessao_, the
 * interface's copy, in step. Work that changes the session uses provedor_ and reads the resulting
 * session back in the same task. The callback then stores that copy, emits the signals and calls
 * pronto, in that order, so slots and callers already see the new session. Calls made through
 * chamar have their exceptions turned into FalhaChamada by protegido.
 */
#include "telas/adaptador_sessao.hpp"

namespace {

// Runs f and wraps its outcome in a Chamada of whatever type f returns. An ApiError with status
// 401 comes back with daApi true, its message and 401; another standard exception gives the
// default FalhaChamada, for which texto() returns the screen's fixed text.
template <class F>
auto protegido(F&& f) -> Chamada<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    // Handlers are tried in order, so ApiError has to stay first: behind std::exception, one
    // derived from it would lose its message and status.
    try {
        // A void call has no value to build the expected from, so success is returned as an empty
        // initializer.
        if constexpr (std::is_void_v<R>) {
            f();
            return {};
        } else {
            return f();
        }
    } catch (const ApiError& e) {
        return std::unexpected(FalhaChamada{true, QString::fromStdString(e.what()), e.status()});
    } catch (const std::exception&) {
        return std::unexpected(FalhaChamada{});
    }
}

std::string utf8(const QString& s) { return s.toStdString(); }

}  // namespace

// The provider is built from the dereferenced client and vault, so neither pointer may be null.
// Members are initialized in declaration order, so provedor_ must stay declared after both.
AdaptadorSessao::AdaptadorSessao(std::shared_ptr<ClienteApi> cliente, std::shared_ptr<CofreSegredos> cofre,
                                 QObject* dono)
    : QObject(dono),
      cliente_(std::move(cliente)),
      cofre_(std::move(cofre)),
      provedor_(std::make_shared<ProvedorSessao>(*cliente_, *cofre_)) {}

// T is named by the caller and F is deduced. The wrapper is mutable because protegido takes the
// work as a non-const reference and the work may change its own captures, as the password one
// does. The template is defined here, so only this source file can use it.
template <class T, class F>
void AdaptadorSessao::chamar(QObject* ctx, F trabalho, std::function<void(Chamada<T>)> pronto) {
    trabalho_.rodar(ctx, [trabalho = std::move(trabalho)]() mutable { return protegido(trabalho); },
                    std::move(pronto));
}

void AdaptadorSessao::restaurar() {
    // The shared copy keeps the provider alive while the worker uses it, without touching the
    // adapter from that thread.
    auto provedor = provedor_;
    using Restauracao = std::pair<std::optional<Sessao>, std::optional<std::string>>;
    trabalho_.rodar(this, [provedor] {
        provedor->restaurar();
        return Restauracao{provedor->sessao(), provedor->recusa()};
    }, [this](Restauracao r) {
        // Both fields are set before the signals, so a slot that reads sessao() or carregando()
        // gets the final state.
        sessao_ = std::move(r.first);
        carregando_ = false;
        emit restaurada();
        emit sessaoMudou();
        // Sessão de outro servidor: a tela de entrada aparece e diz por quê.
        if (r.second) emit aviso(QString::fromStdString(*r.second));
    });
}

// Expects sessao_ to be updated already, since it ends by announcing the change. The warning about
// a session that was not stored goes out before that.
void AdaptadorSessao::entrou(const SessaoAplicada& aplicada) {
    if (!aplicada.guardada)
        emit aviso(QStringLiteral("Sem cofre de senhas neste computador: a sessão vale só enquanto o "
                                  "aplicativo estiver aberto e não será lembrada."));
    emit sessaoMudou();
}

void AdaptadorSessao::entrarComSenha(const QString& email, const QString& senha, QObject* ctx,
                                     std::function<void(Chamada<void>)> pronto) {
    auto provedor = provedor_;
    using Par = std::pair<SessaoAplicada, std::optional<Sessao>>;
    // Both texts are captured as own UTF-8 strings. The lambda is mutable so that it can overwrite
    // its captured s with zeros after the provider returns.
    chamar<Par>(ctx, [provedor, e = utf8(email), s = utf8(senha)]() mutable {
        auto aplicada = provedor->entrarComSenha(e, s);
        std::fill(s.begin(), s.end(), '\0');
        // The session is read in the same task as the sign-in, so the pair describes one and the
        // same outcome.
        return Par{aplicada, provedor->sessao()};
    }, [this, pronto = std::move(pronto)](Chamada<Par> r) {
        if (r) {
            sessao_ = r->second;
            entrou(r->first);
            pronto({});
        } else {
            pronto(std::unexpected(r.error()));
        }
    });
}

void AdaptadorSessao::solicitarCodigo(const QString& email, std::optional<QString> canal, QObject* ctx,
                                      std::function<void(Chamada<RespostaSolicitacaoCodigo>)> pronto) {
    auto cliente = cliente_;
    // Without a channel this stays empty, so the call can tell "not chosen" from an empty text.
    std::optional<std::string> c;
    if (canal) c = utf8(*canal);
    chamar<RespostaSolicitacaoCodigo>(ctx, [cliente, e = utf8(email), c] { return ::solicitarCodigo(*cliente, e, c); },
                                      std::move(pronto));
}

void AdaptadorSessao::verificarCodigo(const QString& email, const QString& codigo, QObject* ctx,
                                      std::function<void(Chamada<void>)> pronto) {
    auto cliente = cliente_;
    auto provedor = provedor_;
    using Par = std::pair<SessaoAplicada, std::optional<Sessao>>;
    // Verifying and applying form a single task: if the verification throws, aplicarSessao does
    // not run and the current session copy stays as it was.
    chamar<Par>(ctx, [cliente, provedor, e = utf8(email), c = utf8(codigo)] {
        Json data = ::verificarCodigo(*cliente, e, c);
        auto aplicada = provedor->aplicarSessao(data);
        return Par{aplicada, provedor->sessao()};
    }, [this, pronto = std::move(pronto)](Chamada<Par> r) {
        if (r) {
            sessao_ = r->second;
            entrou(r->first);
            pronto({});
        } else {
            pronto(std::unexpected(r.error()));
        }
    });
}

void AdaptadorSessao::gerarQr(QObject* ctx, std::function<void(Chamada<QrGerado>)> pronto) {
    auto cliente = cliente_;
    chamar<QrGerado>(ctx, [cliente] { return gerarQrLogin(*cliente); }, std::move(pronto));
}

void AdaptadorSessao::consultarQr(const QString& codigo, QObject* ctx, std::function<void(Chamada<EstadoQr>)> pronto) {
    auto cliente = cliente_;
    chamar<EstadoQr>(ctx, [cliente, c = utf8(codigo)] { return consultarQrLogin(*cliente, c); }, std::move(pronto));
}

void AdaptadorSessao::aplicarSessao(const Json& respostaLogin, QObject* ctx, std::function<void(Chamada<void>)> pronto) {
    auto provedor = provedor_;
    using Par = std::pair<SessaoAplicada, std::optional<Sessao>>;
    // The response is copied into the lambda because the caller's reference need not outlive this
    // call.
    chamar<Par>(ctx, [provedor, respostaLogin] {
        auto aplicada = provedor->aplicarSessao(respostaLogin);
        return Par{aplicada, provedor->sessao()};
    }, [this, pronto = std::move(pronto)](Chamada<Par> r) {
        if (r) {
            sessao_ = r->second;
            entrou(r->first);
            pronto({});
        } else {
            pronto(std::unexpected(r.error()));
        }
    });
}

void AdaptadorSessao::sair() {
    // A cópia sai na hora: a tela volta à entrada sem esperar o cofre.
    sessao_.reset();
    auto provedor = provedor_;
    // The result of the provider's sair() is dropped and the callback is empty: the screen has
    // already moved on and has nothing to wait for.
    trabalho_.rodar(this, [provedor] { (void)provedor->sair(); }, [] {});
    emit sessaoMudou();
}
