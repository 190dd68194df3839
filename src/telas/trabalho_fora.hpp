#pragma once
// Trabalho longo fora da thread da interface. Uma thread de trabalho por
// adaptador de serviço: o trabalho (chamadas ao núcleo que tocam a rede ou o
// disco) roda nela, em ordem de chegada, e o resultado volta à thread da
// interface por uma chamada enfileirada, onde o retorno só roda se o objeto
// `contexto` ainda existir. Nenhum widget é tocado fora da thread da
// interface; nenhum laço de eventos aninhado.
//
// Parada: cada trabalho recebe (se quiser) um std::stop_token próprio; o
// `std::stop_source` devolvido por `rodar` pede a parada só dele. Destruir o
// TrabalhoFora pede a parada de todos ANTES de esperar a thread, e os
// trabalhos ainda na fila nem começam: quem observa o token termina logo.
//
// Exceções: nenhuma escapa para o laço de eventos. A de um trabalho que
// devolve Resultado<T> vira a falha desse Resultado (what() como mensagem);
// nos demais, vai ao retorno `falhou` (ou a um aviso no registro, sem ele).
//
// Progresso: ProgressoCoalescido<T> guarda só o valor mais recente, postado
// de qualquer thread, e o entrega na thread da interface no máximo a cada
// 100 ms (e uma última vez ao terminar).
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>
#include <vector>

#include "comum/erro.hpp"

namespace trabalho_fora_detalhe {
template <class T>
struct EhResultado : std::false_type {};
template <class T>
struct EhResultado<Resultado<T>> : std::true_type {};

inline std::string mensagemDe(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "Erro inesperado.";
    }
}

template <class Trabalho>
decltype(auto) chamar(Trabalho& t, std::stop_token parar) {
    if constexpr (std::is_invocable_v<Trabalho&, std::stop_token>) return t(std::move(parar));
    else return t();
}
template <class Trabalho>
using ResultadoDe = std::decay_t<decltype(chamar(std::declval<Trabalho&>(), std::stop_token{}))>;
}  // namespace trabalho_fora_detalhe

class TrabalhoFora : public QObject {
    Q_OBJECT
public:
    using Falhou = std::function<void(const QString& mensagem)>;

    explicit TrabalhoFora(const char* nome, QObject* dono = nullptr) : QObject(dono) {
        thread_.setObjectName(QString::fromLatin1(nome));
        trabalhador_ = new QObject;
        trabalhador_->moveToThread(&thread_);
        connect(&thread_, &QThread::finished, trabalhador_, &QObject::deleteLater);
        thread_.start();
    }

    // Pede a parada de tudo e só então espera a thread.
    ~TrabalhoFora() override {
        pararTodos();
        thread_.quit();
        thread_.wait();
    }

    // Pede a parada de cada trabalho em curso ou na fila (os da fila não começam).
    void pararTodos() {
        std::lock_guard trava(mutex_);
        for (auto& s : vivos_) s.request_stop();
    }

    // Roda `trabalho` (sem argumento ou com um std::stop_token) na thread de
    // trabalho e `pronto(resultado)` na thread da interface, se `contexto`
    // ainda existir e a parada deste trabalho não tiver sido pedida. Devolve
    // a fonte de parada do trabalho.
    template <class Trabalho, class Pronto>
    std::stop_source rodar(QObject* contexto, Trabalho trabalho, Pronto pronto, Falhou falhou = {}) {
        using namespace trabalho_fora_detalhe;
        using R = ResultadoDe<Trabalho>;
        std::stop_source fonte;
        {
            std::lock_guard trava(mutex_);
            std::erase_if(vivos_, [](const std::stop_source& s) { return s.stop_requested(); });
            vivos_.push_back(fonte);
        }
        QPointer<QObject> guarda(contexto);
        auto* volta = this;  // vive na thread da interface
        auto entregar = [guarda, volta, fonte](auto f) {
            QMetaObject::invokeMethod(volta, [guarda, fonte, volta, f = std::move(f)]() mutable {
                volta->esquecer(fonte);
                if (guarda && !fonte.stop_requested()) f();
            }, Qt::QueuedConnection);
        };
        QMetaObject::invokeMethod(trabalhador_, [fonte, entregar, trabalho = std::move(trabalho),
                                                 pronto = std::move(pronto), falhou = std::move(falhou)]() mutable {
            if (fonte.stop_requested()) return;
            std::exception_ptr erro;
            if constexpr (std::is_void_v<R>) {
                try {
                    chamar(trabalho, fonte.get_token());
                } catch (...) {
                    erro = std::current_exception();
                }
                if (!erro) {
                    entregar([pronto = std::move(pronto)]() mutable { pronto(); });
                    return;
                }
            } else {
                std::shared_ptr<R> resultado;
                try {
                    resultado = std::make_shared<R>(chamar(trabalho, fonte.get_token()));
                } catch (...) {
                    erro = std::current_exception();
                    if constexpr (EhResultado<R>::value) resultado = std::make_shared<R>(falha(mensagemDe(erro)));
                }
                if (resultado) {
                    entregar([resultado, pronto = std::move(pronto)]() mutable { pronto(std::move(*resultado)); });
                    return;
                }
            }
            QString mensagem = QString::fromStdString(mensagemDe(erro));
            entregar([mensagem, falhou = std::move(falhou)] {
                if (falhou) falhou(mensagem);
                else qWarning("trabalho fora da interface falhou: %s", qUtf8Printable(mensagem));
            });
        }, Qt::QueuedConnection);
        return fonte;
    }

private:
    void esquecer(const std::stop_source& fonte) {
        std::lock_guard trava(mutex_);
        std::erase(vivos_, fonte);
    }

    QThread thread_;
    QObject* trabalhador_ = nullptr;  // vive em thread_
    std::mutex mutex_;
    std::vector<std::stop_source> vivos_;  // protegido por mutex_
};

// O valor mais recente de um progresso, postado de qualquer thread e lido na
// thread da interface por um temporizador de 100 ms enquanto houver novidade.
template <class T>
class ProgressoCoalescido {
public:
    static constexpr int kIntervaloMs = 100;

    // `mostrar` roda na thread da interface com o valor mais novo.
    explicit ProgressoCoalescido(std::function<void(const T&)> mostrar)
        : estado_(std::make_shared<Estado>()), mostrar_(std::move(mostrar)), timer_(std::make_unique<QTimer>()) {
        timer_->setInterval(kIntervaloMs);
        QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] { entregar(); });
        timer_->start();
    }

    // Função que qualquer thread pode chamar (guarda só o último valor).
    std::function<void(T)> postar() const {
        return [estado = estado_](T v) {
            std::lock_guard trava(estado->mutex);
            estado->valor = std::move(v);
        };
    }

    // Entrega já o que houver (ao terminar o trabalho, para não perder o último).
    void entregar() {
        std::optional<T> v;
        {
            std::lock_guard trava(estado_->mutex);
            v.swap(estado_->valor);
        }
        if (v && mostrar_) mostrar_(*v);
    }

private:
    struct Estado {
        std::mutex mutex;
        std::optional<T> valor;
    };
    std::shared_ptr<Estado> estado_;
    std::function<void(const T&)> mostrar_;
    std::unique_ptr<QTimer> timer_;  // vive na thread da interface
};
