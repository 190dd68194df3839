/*
 * Runs the queries and changes on conciliation areas outside the caller's thread and hands each
 * Resultado back through a pronto callback tied to a context object. Short database tasks go
 * through trabalho_, while importing an area and undoing a load go through importacao_ and exclude
 * each other by means of importando_, which holds the busy area's id. Each task captures its
 * inputs by value or as a catalog pointer and calls abrirBanco() itself, so no connection crosses
 * over from the caller. Database records become plain structs through the helpers at the top
 * before they reach the screens.
 */
#include "telas/adaptador_conciliacao.hpp"

#include <fmt/format.h>

#include "catalogo/consulta.hpp"

namespace {

// Text fields go through find and is_string because value() falls back to its default when the key
// is absent, but throws when the key holds null. An area with a null descricao therefore comes out
// with an empty string.
AreaConciliacao areaDeRegistro(const Registro& r) {
    auto texto = [&](const char* campo) {
        const auto it = r.find(campo);
        return it != r.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    AreaConciliacao a;
    a.id = r.value("id", std::int64_t{0});
    a.nome = texto("nome");
    a.descricao = texto("descricao");
    a.status = texto("status");
    a.atualizadoEm = texto("atualizado_em");
    return a;
}

// payload_json and erro may be null in the record, in which case the struct keeps its empty
// strings. A missing linha becomes 0 and a missing status becomes empty.
LinhaRevisao linhaDeRegistro(const Registro& l) {
    LinhaRevisao lr;
    lr.linha = l.value("linha", std::int64_t{0});
    lr.status = l.value("status", std::string());
    if (auto it = l.find("payload_json"); it != l.end() && it->is_string())
        lr.payloadJson = it->get<std::string>();
    if (auto it = l.find("erro"); it != l.end() && it->is_string())
        lr.erro = it->get<std::string>();
    return lr;
}

// Counterpart of linhaDeRegistro for a typed row: the status is turned into its text key and an
// absent error into an empty string, so both routes give the screens the same form.
LinhaRevisao linhaDeRevisao(const LinhaJob& l) {
    LinhaRevisao lr;
    lr.linha = l.linha;
    lr.status = std::string(chaveStatusLinha(l.status));
    lr.payloadJson = l.payloadJson;
    lr.erro = l.erro.value_or(std::string());
    return lr;
}

}  // namespace

// Tasks receive a pointer to catalogo_ and read it while they run, so the catalog must outlive
// them.
AdaptadorConciliacao::AdaptadorConciliacao(std::shared_ptr<ClienteApi> cliente,
                                           const Catalogo& catalogo, QObject* dono)
    : QObject(dono), cliente_(std::move(cliente)), catalogo_(catalogo) {}

AdaptadorConciliacao::~AdaptadorConciliacao() {
    // Runs before the members are destroyed, so a long import or undo is told to stop while the
    // state it reports to still exists.
    importacao_.pararTodos();
}

// Gives 0 when there is no client or no session; callers pass that value on without a check of
// their own.
std::int64_t AdaptadorConciliacao::tenantId() const {
    auto s = cliente_ ? cliente_->sessao() : std::nullopt;
    return s ? s->tenantId : 0;
}

void AdaptadorConciliacao::listar(
    QObject* ctx, std::function<void(Resultado<std::vector<AreaConciliacao>>)> pronto) {
    // Read here, on the calling thread, and captured by value, so the task needs neither this nor
    // the session.
    const auto tenant = tenantId();
    trabalho_.rodar(
        ctx,
        [tenant]() -> Resultado<std::vector<AreaConciliacao>> {
            auto linhas = listarConciliacoes(abrirBanco(), tenant);
            if (!linhas) return std::unexpected(linhas.error());
            std::vector<AreaConciliacao> r;
            r.reserve(linhas->size());
            for (const auto& l : *linhas) r.push_back(areaDeRegistro(l));
            return r;
        },
        std::move(pronto));
}

void AdaptadorConciliacao::criar(QObject* ctx, const QString& nome, const QString& descricao,
                                 const QString& tenantNome,
                                 std::function<void(Resultado<std::int64_t>)> pronto) {
    NovaConciliacao nova;
    nova.nome = nome.trimmed().toStdString();
    // A description made of blanks counts as none: "  Maio " is stored as "Maio", while "   "
    // leaves the field as NovaConciliacao initialises it. tenantNome below is tested without
    // trimming.
    if (const auto d = descricao.trimmed(); !d.isEmpty()) nova.descricao = d.toStdString();
    nova.tenantId = tenantId();
    if (!tenantNome.isEmpty()) nova.tenantNome = tenantNome.toStdString();
    nova.ambiente = "producao";
    trabalho_.rodar(
        ctx, [nova] { return criarConciliacao(abrirBanco(), nova); }, std::move(pronto));
}

void AdaptadorConciliacao::excluir(QObject* ctx, std::int64_t id,
                                   std::function<void(Resultado<void>)> pronto) {
    trabalho_.rodar(
        ctx, [id] { return excluirConciliacao(abrirBanco(), id); }, std::move(pronto));
}

void AdaptadorConciliacao::conferir(QObject* ctx, std::int64_t id,
                                    std::function<void(Resultado<EstadoArea>)> pronto) {
    const Catalogo* catalogo = &catalogo_;
    trabalho_.rodar(
        ctx,
        [id, catalogo]() -> Resultado<EstadoArea> {
            Banco& banco = abrirBanco();
            EstadoArea e;
            // The analysis also updates the area's status, so it has to come before
            // lerConciliacao; in the reverse order e.area would carry the status from before this
            // check.
            auto analise = analisarEAtualizarStatus(banco, id, catalogo);
            if (!analise) return std::unexpected(analise.error());
            e.analise = std::move(*analise);
            auto area = lerConciliacao(banco, id);
            if (!area) return std::unexpected(area.error());
            e.area = areaDeRegistro(*area);
            auto cargas = lerCargas(banco, id);
            // A failure at any step, even in a single load, discards everything gathered so far:
            // the caller gets a complete EstadoArea or an error.
            if (!cargas) return std::unexpected(cargas.error());
            for (auto& c : *cargas) {
                CargaDaArea ca;
                auto resumo = resumoJob(banco, c.jobId);
                if (!resumo) return std::unexpected(resumo.error());
                auto campos = camposDosPayloads(banco, c.jobId);
                if (!campos) return std::unexpected(campos.error());
                // c is moved only after both queries that use c.jobId; from here on the load must
                // be read through ca.carga.
                ca.carga = std::move(c);
                ca.resumo = std::move(*resumo);
                ca.campos = std::move(*campos);
                const Destino* d = acharDestino(*catalogo, ca.carga.destino);
                // Undo is offered when at least one row went through and the destination has a
                // delete endpoint. With ok = 3 and such an endpoint it is true; with ok = 0, or a
                // destination absent from the catalog, it is false. Testing d first protects the
                // dereference.
                ca.desfazivel = ca.resumo.ok > 0 && d && d->endpoints.excluir.has_value();
                e.cargas.push_back(std::move(ca));
            }
            auto vinculos = lerVinculos(banco, id);
            if (!vinculos) return std::unexpected(vinculos.error());
            e.vinculos = std::move(*vinculos);
            return e;
        },
        std::move(pronto));
}

void AdaptadorConciliacao::linhas(
    QObject* ctx, std::int64_t jobId,
    std::function<void(Resultado<std::vector<LinhaRevisao>>)> pronto) {
    trabalho_.rodar(
        ctx,
        [jobId]() -> Resultado<std::vector<LinhaRevisao>> {
            auto regs = listarLinhasJob(abrirBanco(), jobId, kLinhasRevisao);
            if (!regs) return std::unexpected(regs.error());
            std::vector<LinhaRevisao> r;
            r.reserve(regs->size());
            for (const auto& l : *regs) r.push_back(linhaDeRegistro(l));
            return r;
        },
        std::move(pronto));
}

void AdaptadorConciliacao::linha(QObject* ctx, std::int64_t jobId, std::int64_t linha,
                                 std::function<void(Resultado<LinhaRevisao>)> pronto) {
    trabalho_.rodar(
        ctx,
        [jobId, linha]() -> Resultado<LinhaRevisao> {
            auto l = obterLinhaJob(abrirBanco(), jobId, linha);
            if (!l) return std::unexpected(l.error());
            // Two levels are checked: the outer Resultado says whether the query worked, the inner
            // value whether the row exists. Only after both is the double dereference below valid.
            if (!*l) return falha(fmt::format("A linha {} não existe mais nesta carga.", linha));
            return linhaDeRevisao(**l);
        },
        std::move(pronto));
}

void AdaptadorConciliacao::corrigir(QObject* ctx, std::int64_t jobId, const std::string& destino,
                                    std::int64_t linha, const QString& texto,
                                    std::function<void(Resultado<void>)> pronto) {
    const Catalogo* catalogo = &catalogo_;
    trabalho_.rodar(
        ctx,
        [catalogo, jobId, destino, linha, texto = texto.toStdString()]() -> Resultado<void> {
            // Exceptions are turned off, so malformed text yields a discarded value instead of
            // throwing in the task. Valid JSON that is not an object, such as [1, 2] or 12, is
            // refused by the same test.
            Json payload = Json::parse(texto, nullptr, false);
            if (payload.is_discarded() || !payload.is_object())
                return falha("O registro deve ser um objeto JSON");
            const Destino* d = acharDestino(*catalogo, destino);
            if (!d) return falha("Destino da carga não está disponível no catálogo");
            return corrigirRegistro(abrirBanco(), *d, jobId, linha, payload);
        },
        std::move(pronto));
}

void AdaptadorConciliacao::criarVinculo(QObject* ctx, const NovoVinculo& novo,
                                        std::function<void(Resultado<std::int64_t>)> pronto) {
    // The :: is required: inside the class the plain name finds this method and hides the free
    // function. The same holds for excluirVinculo and retirarCarga below. novo is copied because
    // the caller's reference may be gone when the task runs.
    trabalho_.rodar(
        ctx, [novo] { return ::criarVinculo(abrirBanco(), novo); }, std::move(pronto));
}

void AdaptadorConciliacao::excluirVinculo(QObject* ctx, std::int64_t vinculoId,
                                          std::function<void(Resultado<void>)> pronto) {
    trabalho_.rodar(
        ctx, [vinculoId] { return ::excluirVinculo(abrirBanco(), vinculoId); }, std::move(pronto));
}

void AdaptadorConciliacao::retirarCarga(QObject* ctx, std::int64_t areaId, std::int64_t jobId,
                                        std::function<void(Resultado<void>)> pronto) {
    trabalho_.rodar(
        ctx, [areaId, jobId] { return ::retirarCarga(abrirBanco(), areaId, jobId); },
        std::move(pronto));
}

void AdaptadorConciliacao::importar(
    QObject* ctx, std::int64_t areaId, std::function<void(const PassoImportacao&)> aoPasso,
    std::function<void(Resultado<ResultadoImportacaoConciliacao>)> pronto) {
    // With an import or undo already in progress the request is dropped and pronto is not called,
    // so callers must not wait for an answer. The test is for presence, so an area id of 0 would
    // also count as busy.
    if (importando_) return;
    importando_ = areaId;
    // Created before the task starts, since the task needs its postar(). The QPointer turns null
    // if the requesting screen is destroyed midway, and later steps are then skipped.
    progresso_ = std::make_unique<ProgressoCoalescido<PassoImportacao>>(
        [ctx = QPointer<QObject>(ctx), aoPasso = std::move(aoPasso)](const PassoImportacao& p) {
            if (ctx && aoPasso) aoPasso(p);
        });
    emit importacaoMudou();
    auto postar = progresso_->postar();
    auto cliente = cliente_;
    const Catalogo* catalogo = &catalogo_;
    importacao_.rodar(
        this,
        [cliente, catalogo, areaId, postar](std::stop_token parar) {
            OpcoesImportacaoConciliacao o;
            // Called from within the import task, so it just posts the step; aoPasso itself is run
            // by progresso_.
            o.aoPasso = [postar](const PassoImportacao& p) { postar(p); };
            o.cancelar = std::move(parar);
            return importarConciliacao(abrirBanco(), *cliente, areaId, *catalogo, o);
        },
        [this, ctx = QPointer<QObject>(ctx),
         pronto = std::move(pronto)](Resultado<ResultadoImportacaoConciliacao> r) {
            // O estado do adaptador termina mesmo quando a tela que pediu já não existe.
            if (progresso_) progresso_->entregar();
            // The pending step has just been delivered, so the screen sees the last progress
            // before the final result. Resetting first would lose it.
            progresso_.reset();
            // Cleared before the signal and before pronto, so a listener that starts another
            // import or undo from either one is not turned away.
            importando_.reset();
            emit importacaoMudou();
            if (ctx && pronto) pronto(std::move(r));
        });
}

void AdaptadorConciliacao::avisoDesfazer(
    QObject* ctx, std::int64_t jobId, std::function<void(Resultado<AvisoDesfazerCarga>)> pronto) {
    trabalho_.rodar(
        ctx, [jobId] { return avisoDesfazerCarga(abrirBanco(), jobId); }, std::move(pronto));
}

void AdaptadorConciliacao::desfazerCarga(QObject* ctx, std::int64_t areaId, std::int64_t jobId,
                                         const std::string& destino,
                                         std::function<void(Resultado<ResultadoRollback>)> pronto) {
    // Shares the flag with importar, so an undo cannot start during an import, nor the reverse;
    // here too a refused request gets no callback. areaId serves just to mark the busy area, as
    // the work itself goes by jobId.
    if (importando_) return;
    importando_ = areaId;
    emit importacaoMudou();
    auto cliente = cliente_;
    // An unknown destination gives a null pointer that is reported from inside the task. The
    // failure then takes the normal completion path, which frees importando_ and calls pronto.
    const Destino* d = acharDestino(catalogo_, destino);
    importacao_.rodar(
        this,
        [cliente, jobId, d](std::stop_token parar) -> Resultado<ResultadoRollback> {
            if (!d) return falha("Destino da carga não está disponível no catálogo");
            OpcoesRollback o;
            o.cancelar = std::move(parar);
            return desfazerImportacao(abrirBanco(), *cliente, jobId, *d, o);
        },
        [this, ctx = QPointer<QObject>(ctx),
         pronto = std::move(pronto)](Resultado<ResultadoRollback> r) {
            importando_.reset();
            emit importacaoMudou();
            if (ctx && pronto) pronto(std::move(r));
        });
}
