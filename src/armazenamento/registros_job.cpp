/*
 * Translates jobs and their prepared lines between typed structs and the JSON records of the
 * database, and turns statuses, stages and send marks into their stored text and back. Reading
 * passes one record through one Colunas object, which keeps the first failure and lets the
 * remaining columns be read; the struct is handed out only if no failure was kept. Writing builds
 * a record with the same column names, with null for absent values, so it can be read back the
 * same way. Both directions share the key tables, so changing a status text would make rows
 * already stored with it unreadable.
 */
#include "armazenamento/registros_job.hpp"

#include <charconv>

#include <fmt/format.h>

#include "comum/tabela_chaves.hpp"

namespace {

// The second template argument is the number of entries, so a new status needs its own row here
// and a larger count.
constexpr TabelaChaves<StatusJob, 7> kStatusJob{{
    {StatusJob::rascunho, "rascunho"},
    {StatusJob::validando, "validando"},
    {StatusJob::pronto, "pronto"},
    {StatusJob::executando, "executando"},
    {StatusJob::pausado, "pausado"},
    {StatusJob::cancelado, "cancelado"},
    {StatusJob::concluido, "concluido"},
}};
constexpr TabelaChaves<StatusLinha, 5> kStatusLinha{{
    {StatusLinha::pendente, "pendente"},
    {StatusLinha::ok, "ok"},
    {StatusLinha::duplicado, "duplicado"},
    {StatusLinha::erro, "erro"},
    {StatusLinha::ignorado, "ignorado"},
}};
// These keys are not the only texts found in the estagio column: a send mark may stand there too,
// which is why linhaJobDeRegistro keeps that column as text instead of converting it.
constexpr TabelaChaves<EstagioLinha, 7> kEstagios{{
    {EstagioLinha::filtro, "filtro"},
    {EstagioLinha::mapeamento, "mapeamento"},
    {EstagioLinha::lookup, "lookup"},
    {EstagioLinha::validacao, "validacao"},
    {EstagioLinha::gravacao, "gravacao"},
    {EstagioLinha::atualizacao, "atualizacao"},
    {EstagioLinha::rollback, "rollback"},
}};

constexpr std::string_view kMarcaEnvio = "envio";
constexpr std::string_view kPrefixoLote = "envio:lote:";

// Leitor das colunas de um Registro; a primeira falha fica guardada.
class Colunas {
public:
    // Keeps a reference to the record and a view of the table name, so both must outlive the
    // reader.
    Colunas(const Registro& r, std::string_view tabela) : r_(r), tabela_(tabela) {}

    std::optional<std::string> texto(const char* coluna) {
        const Json* v = valor(coluna);
        // An absent column and a null one both give nullopt without a failure; textoExigido is
        // what turns that into one.
        if (!v || v->is_null()) return std::nullopt;
        if (!v->is_string()) return recusar<std::string>(coluna);
        return v->get<std::string>();
    }
    std::optional<std::int64_t> inteiro(const char* coluna) {
        const Json* v = valor(coluna);
        if (!v || v->is_null()) return std::nullopt;
        // A number stored as floating point, even 3.0, is refused rather than rounded.
        if (!v->is_number_integer()) return recusar<std::int64_t>(coluna);
        return v->get<std::int64_t>();
    }
    std::string textoExigido(const char* coluna) {
        auto t = texto(coluna);
        // If texto already refused the type, faltou leaves that first message in place.
        if (!t) faltou(coluna);
        return t.value_or(std::string());
    }
    std::int64_t inteiroExigido(const char* coluna) {
        auto n = inteiro(coluna);
        if (!n) faltou(coluna);
        return n.value_or(0);
    }
    template <class E>
    E status(const char* coluna, std::optional<E> (*deChave)(std::string_view)) {
        // A missing text arrives here as an empty key after its failure was kept, so the
        // unknown-status message cannot replace it. The E{} returned below is just a filler, since
        // the caller drops the struct once erro() is set.
        const std::string chave = textoExigido(coluna);
        if (auto e = deChave(chave)) return *e;
        if (!erro_) erro_ = Erro{fmt::format("Status desconhecido em {}: \"{}\".", tabela_, chave)};
        return E{};
    }
    const std::optional<Erro>& erro() const { return erro_; }

private:
    // Points into the record without copying; nullptr means the column is absent, while a stored
    // null comes back as a pointer to a null value.
    const Json* valor(const char* coluna) const {
        auto it = r_.find(coluna);
        return it == r_.end() ? nullptr : &*it;
    }
    template <class T>
    std::optional<T> recusar(const char* coluna) {
        if (!erro_) erro_ = Erro{fmt::format("Coluna {}.{} com valor de outro tipo.", tabela_, coluna)};
        return std::nullopt;
    }
    void faltou(const char* coluna) {
        if (!erro_) erro_ = Erro{fmt::format("Coluna {}.{} sem valor.", tabela_, coluna)};
    }

    const Registro& r_;
    std::string_view tabela_;
    // Holds the first failure only, so the message names the earliest bad column in reading order.
    std::optional<Erro> erro_;
};

// Gives an explicit null so that the column stays in the record instead of disappearing.
Json ouNulo(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
Json ouNulo(const std::optional<std::int64_t>& v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace

std::string_view chaveStatusJob(StatusJob status) { return chaveDe(kStatusJob, status); }
std::string_view chaveStatusLinha(StatusLinha status) { return chaveDe(kStatusLinha, status); }
std::string_view chaveEstagio(EstagioLinha estagio) { return chaveDe(kEstagios, estagio); }
std::optional<StatusJob> statusJobDeChave(std::string_view chave) { return valorDe(kStatusJob, chave); }
std::optional<StatusLinha> statusLinhaDeChave(std::string_view chave) { return valorDe(kStatusLinha, chave); }
std::optional<EstagioLinha> estagioDeChave(std::string_view chave) { return valorDe(kEstagios, chave); }

std::string MarcaEnvio::chave() const {
    if (!inicioLote) return std::string(kMarcaEnvio);
    // With inicioLote 40 this gives "envio:lote:40", which deChave reads back as 40.
    return fmt::format("{}{}", kPrefixoLote, *inicioLote);
}

std::optional<MarcaEnvio> MarcaEnvio::deChave(std::string_view estagio) {
    if (estagio == kMarcaEnvio) return MarcaEnvio{};
    if (!estagio.starts_with(kPrefixoLote)) return std::nullopt;
    const std::string_view numero = estagio.substr(kPrefixoLote.size());
    std::int64_t n = 0;
    // from_chars stops at the first character that is not part of the number, so the end is
    // compared as well: "envio:lote:12x" stops before the x and is refused. A number beyond 64
    // bits fails through ec, and a prefix with nothing after it is refused too.
    const auto [fim, ec] = std::from_chars(numero.data(), numero.data() + numero.size(), n);
    if (numero.empty() || ec != std::errc() || fim != numero.data() + numero.size()) return std::nullopt;
    return MarcaEnvio{n};
}

std::optional<MarcaEnvio> LinhaJob::marcaEnvio() const {
    if (!estagio) return std::nullopt;
    return MarcaEnvio::deChave(*estagio);
}

ValorSql valorSql(StatusLinha status) { return ValorSql(chaveStatusLinha(status)); }
ValorSql valorSql(const std::optional<EstagioLinha>& estagio) {
    return estagio ? ValorSql(chaveEstagio(*estagio)) : ValorSql();
}

Resultado<Job> jobDeRegistro(const Registro& r) {
    if (!r.is_object()) return falha("Registro de job não é um objeto de colunas.");
    Colunas c(r, "jobs");
    Job j;
    j.id = c.inteiroExigido("id");
    j.templateId = c.inteiro("template_id");
    j.templateNome = c.texto("template_nome");
    j.destino = c.textoExigido("destino");
    j.destinoNome = c.texto("destino_nome");
    j.tenantId = c.inteiroExigido("tenant_id");
    j.tenantNome = c.texto("tenant_nome");
    j.turmaId = c.inteiro("turma_id");
    j.turmaNome = c.texto("turma_nome");
    j.ambiente = c.textoExigido("ambiente");
    j.arquivoNome = c.texto("arquivo_nome");
    j.arquivoCaminho = c.texto("arquivo_caminho");
    j.arquivoHash = c.texto("arquivo_hash");
    j.arquivoTamanho = c.inteiro("arquivo_tamanho");
    j.totalLinhas = c.inteiroExigido("total_linhas");
    j.modo = c.textoExigido("modo");
    j.status = c.status("status", statusJobDeChave);
    j.configJson = c.texto("config_json");
    j.resumoJson = c.texto("resumo_json");
    j.usuarioNome = c.texto("usuario_nome");
    j.criadoEm = c.textoExigido("criado_em");
    j.iniciadoEm = c.texto("iniciado_em");
    j.finalizadoEm = c.texto("finalizado_em");
    // Checked once after the last column; until then j may hold fillers such as 0 or empty text
    // from failed reads.
    if (c.erro()) return std::unexpected(*c.erro());
    return j;
}

Resultado<LinhaJob> linhaJobDeRegistro(const Registro& r) {
    if (!r.is_object()) return falha("Registro de linha de job não é um objeto de colunas.");
    Colunas c(r, "job_linhas");
    LinhaJob l;
    l.jobId = c.inteiroExigido("job_id");
    l.linha = c.inteiroExigido("linha");
    l.chaveDedupe = c.texto("chave_dedupe");
    l.payloadJson = c.texto("payload_json");
    l.status = c.status("status", statusLinhaDeChave);
    l.registroId = c.texto("registro_id");
    l.tentativas = c.inteiroExigido("tentativas");
    l.estagio = c.texto("estagio");
    l.erro = c.texto("erro");
    l.atualizadoEm = c.texto("atualizado_em");
    l.envios = c.inteiroExigido("envios");
    if (c.erro()) return std::unexpected(*c.erro());
    return l;
}

Registro paraRegistro(const LinhaJob& l) {
    return Registro{
        {"job_id", l.jobId},
        {"linha", l.linha},
        {"chave_dedupe", ouNulo(l.chaveDedupe)},
        {"payload_json", ouNulo(l.payloadJson)},
        {"status", chaveStatusLinha(l.status)},
        {"registro_id", ouNulo(l.registroId)},
        {"tentativas", l.tentativas},
        {"estagio", ouNulo(l.estagio)},
        {"erro", ouNulo(l.erro)},
        {"atualizado_em", ouNulo(l.atualizadoEm)},
        {"envios", l.envios},
    };
}

// A column that jobDeRegistro requires must have its entry here under the same name, or reading
// the record back fails with "sem valor".
Registro paraRegistro(const Job& j) {
    return Registro{
        {"id", j.id},
        {"template_id", ouNulo(j.templateId)},
        {"template_nome", ouNulo(j.templateNome)},
        {"destino", j.destino},
        {"destino_nome", ouNulo(j.destinoNome)},
        {"tenant_id", j.tenantId},
        {"tenant_nome", ouNulo(j.tenantNome)},
        {"turma_id", ouNulo(j.turmaId)},
        {"turma_nome", ouNulo(j.turmaNome)},
        {"ambiente", j.ambiente},
        {"arquivo_nome", ouNulo(j.arquivoNome)},
        {"arquivo_caminho", ouNulo(j.arquivoCaminho)},
        {"arquivo_hash", ouNulo(j.arquivoHash)},
        {"arquivo_tamanho", ouNulo(j.arquivoTamanho)},
        {"total_linhas", j.totalLinhas},
        {"modo", j.modo},
        {"status", chaveStatusJob(j.status)},
        {"config_json", ouNulo(j.configJson)},
        {"resumo_json", ouNulo(j.resumoJson)},
        {"usuario_nome", ouNulo(j.usuarioNome)},
        {"criado_em", j.criadoEm},
        {"iniciado_em", ouNulo(j.iniciadoEm)},
        {"finalizado_em", ouNulo(j.finalizadoEm)},
    };
}
