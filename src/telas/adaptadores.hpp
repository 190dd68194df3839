#pragma once
#include <cstdint>
// Adaptadores pequenos das telas da moldura: armazenamento local (contagem
// de execuções interrompidas) e diagnóstico do servidor. Como o da sessão,
// cada um tem a sua thread de trabalho e devolve os resultados por retorno
// enfileirado na thread da interface.
#include <QObject>

#include <functional>
#include <memory>

#include "api/diagnostico.hpp"
#include "telas/trabalho_fora.hpp"

class AdaptadorArmazenamento : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Execuções interrompidas do tenant no banco local (as que rodam agora não
    // contam); uma falha conta 0.
    void contarInterrompidos(QObject* ctx, std::int64_t tenantId, std::function<void(int)> pronto);

private:
    TrabalhoFora trabalho_{"armazenamento"};
};

class AdaptadorDiagnostico : public QObject {
    Q_OBJECT
public:
    AdaptadorDiagnostico(std::shared_ptr<ClienteApi> cliente, QObject* dono = nullptr)
        : QObject(dono), cliente_(std::move(cliente)) {}
    void buscar(QObject* ctx, std::function<void(Resultado<Diagnostico>)> pronto);

private:
    std::shared_ptr<ClienteApi> cliente_;
    TrabalhoFora trabalho_{"diagnostico"};
};
