/*
 * Two worker calls that turn exceptions into plain results: the interrupted count falls back to 0
 * on an error or an exception, and the diagnosis becomes a failure with the exception's text.
 */
#include "telas/adaptadores.hpp"

#include "armazenamento/banco.hpp"
#include "armazenamento/jobs.hpp"

void AdaptadorArmazenamento::contarInterrompidos(QObject* ctx, std::int64_t tenantId,
                                                 std::function<void(int)> pronto) {
    trabalho_.rodar(ctx, [tenantId] {
        try {
            auto r = jobsInterrompidos(abrirBanco(), tenantId);
            return r ? static_cast<int>(r->size()) : 0;
        } catch (const std::exception&) {
            return 0;
        }
    }, std::move(pronto));
}

void AdaptadorDiagnostico::buscar(QObject* ctx, std::function<void(Resultado<Diagnostico>)> pronto) {
    // Shared copy, so the worker does not read the adapter's member.
    auto cliente = cliente_;
    trabalho_.rodar(ctx, [cliente]() -> Resultado<Diagnostico> {
        try {
            return buscarDiagnostico(*cliente);
        } catch (const std::exception& e) {
            return falha(e.what());
        }
    }, std::move(pronto));
}
