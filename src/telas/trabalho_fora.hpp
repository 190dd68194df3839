#pragma once
// Uma thread de trabalho por adaptador de serviço: o trabalho (chamadas ao
// núcleo que tocam a rede ou o disco) roda nela, em ordem de chegada, e o
// resultado volta à thread da interface por uma chamada enfileirada, onde o
// retorno só roda se o objeto `contexto` ainda existir. Nenhum widget é
// tocado fora da thread da interface; nenhum laço de eventos aninhado.
//
// Destruir o TrabalhoFora espera o trabalho em curso terminar (os
// adaptadores o destroem ao fechar; as chamadas de rede têm prazo).
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <functional>
#include <memory>
#include <type_traits>

class TrabalhoFora : public QObject {
    Q_OBJECT
public:
    explicit TrabalhoFora(const char* nome, QObject* dono = nullptr) : QObject(dono) {
        thread_.setObjectName(QString::fromLatin1(nome));
        trabalhador_ = new QObject;
        trabalhador_->moveToThread(&thread_);
        connect(&thread_, &QThread::finished, trabalhador_, &QObject::deleteLater);
        thread_.start();
    }

    ~TrabalhoFora() override {
        thread_.quit();
        thread_.wait();
    }

    // Roda `trabalho` na thread de trabalho e `pronto(resultado)` na thread
    // da interface, se `contexto` ainda existir.
    template <class Trabalho, class Pronto>
    void rodar(QObject* contexto, Trabalho trabalho, Pronto pronto) {
        QPointer<QObject> guarda(contexto);
        auto* volta = this;  // vive na thread da interface
        QMetaObject::invokeMethod(trabalhador_, [guarda, volta, trabalho = std::move(trabalho),
                                                 pronto = std::move(pronto)]() mutable {
            using R = std::invoke_result_t<Trabalho&>;
            if constexpr (std::is_void_v<R>) {
                trabalho();
                QMetaObject::invokeMethod(volta, [guarda, pronto = std::move(pronto)]() mutable {
                    if (guarda) pronto();
                }, Qt::QueuedConnection);
            } else {
                auto resultado = std::make_shared<R>(trabalho());
                QMetaObject::invokeMethod(volta, [guarda, resultado, pronto = std::move(pronto)]() mutable {
                    if (guarda) pronto(std::move(*resultado));
                }, Qt::QueuedConnection);
            }
        }, Qt::QueuedConnection);
    }

private:
    QThread thread_;
    QObject* trabalhador_ = nullptr;  // vive em thread_
};
