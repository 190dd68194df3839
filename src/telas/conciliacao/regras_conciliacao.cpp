/*
 * Turns statuses, loads, payloads and check results into the texts, tones and permissions that the
 * screen shows. The results depend only on the arguments, with no state kept between calls. Stored
 * payloads are parsed without exceptions, so broken text still yields something to display.
 */
#include "telas/conciliacao/regras_conciliacao.hpp"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "comum/numero_texto.hpp"

TagStatus tagDeStatus(std::string_view status) {
    struct Linha {
        std::string_view status, rotulo;
        TomStatus tom;
    };
    static constexpr std::array<Linha, 12> kTags{{
        {"rascunho", "Rascunho", TomStatus::info},
        {"pronta", "Pronta", TomStatus::ok},
        {"pronto", "Preparada", TomStatus::ok},
        {"importando", "Importando", TomStatus::alerta},
        {"executando", "Executando", TomStatus::alerta},
        {"concluida", "Concluída", TomStatus::ok},
        {"concluido", "Concluída", TomStatus::ok},
        {"erro", "Erro", TomStatus::erro},
        {"pendente", "Pronto", TomStatus::ok},
        {"ignorado", "Ignorado", TomStatus::info},
        {"duplicado", "Duplicado", TomStatus::alerta},
        {"ok", "Importado", TomStatus::ok},
    }};
    // The match is exact and case-sensitive. The feminine and masculine forms are separate
    // entries, and they need not share a label: "pronta" gives "Pronta" but "pronto" gives
    // "Preparada".
    for (const auto& l : kTags)
        if (l.status == status) return {std::string(l.rotulo), l.tom};
    return {std::string(status), TomStatus::info};
}

std::string nomeDaCarga(const Carga& carga) {
    if (!carga.destinoNome.empty()) return carga.destinoNome;
    if (!carga.destino.empty()) return carga.destino;
    return fmt::format("Carga {}", carga.jobId);
}

namespace {

std::optional<Json> objetoDe(const std::optional<std::string>& texto) {
    if (!texto) return std::nullopt;
    // The false argument turns parse exceptions off, so bad text comes back as a discarded value.
    // Valid JSON that is not an object, such as [1,2], is refused as well.
    Json j = Json::parse(*texto, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

}  // namespace

std::string resumoDoPayload(const std::optional<std::string>& payloadJson) {
    if (!payloadJson) return {};
    auto objeto = objetoDe(payloadJson);
    if (!objeto) return kJsonInvalido;
    std::string r;
    int n = 0;
    for (const auto& [campo, valor] : objeto->items()) {
        // The test comes before the append, so n is 0 to 4 for the five entries shown and the
        // sixth ends the loop.
        if (n++ == 5) break;
        if (!r.empty()) r += " · ";
        r += campo + ": " + textoValorVinculo(valor);
    }
    return r;
}

std::string textoParaEditor(const std::optional<std::string>& payloadJson) {
    if (!payloadJson) return "{}";
    Json j = Json::parse(*payloadJson, nullptr, false);
    if (j.is_discarded()) return *payloadJson;
    // Arrays and plain values are indented too, although resumoDoPayload calls them invalid. The
    // replace handler keeps dump from throwing on invalid UTF-8.
    return j.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::optional<std::string> mensagemBloqueio(const AnaliseConciliacao& a) {
    if (a.pronta) return std::nullopt;
    const auto registros = comErro(a);
    // A check can be not ready with all three counts at zero. No message is given then, so an
    // empty result does not mean that the import may go ahead.
    if (registros == 0 && a.pendenciasVinculo == 0 && a.duplicadosEntreCargas == 0)
        return std::nullopt;
    return fmt::format(
        "A importação está bloqueada: corrija {} registro(s), {} vínculo(s) e {} duplicidade(s) "
        "entre "
        "cargas.",
        formatarInteiroBr(registros), formatarInteiroBr(a.pendenciasVinculo),
        formatarInteiroBr(a.duplicadosEntreCargas));
}

ResultadoVinculoTexto resultadoDoVinculo(const AnaliseVinculo& v) {
    // Any pending item hides the reconciled count: 2 missing, 1 ambiguous and 40 reconciled give
    // "3 pendência(s)".
    const auto pendencias = v.ausentes + v.ambiguos;
    if (pendencias > 0)
        return {fmt::format("{} pendência(s)", formatarInteiroBr(pendencias)), true};
    return {fmt::format("{} conciliados", formatarInteiroBr(v.conciliados)), false};
}

PermissoesArea permissoesDaArea(std::string_view status, bool importando, bool checagemPronta,
                                std::size_t cargas) {
    const bool concluida = status == "concluida";
    const bool livre = !importando;
    PermissoesArea p;
    // The only permission that a "concluida" space keeps, since checking changes nothing. With one
    // load, alterar can be true while novoVinculo stays false.
    p.conferir = !importando;
    p.adicionarCarga = livre && !concluida;
    p.importar = livre && !concluida && checagemPronta;
    p.alterar = livre && !concluida;
    p.novoVinculo = p.alterar && cargas >= 2;
    return p;
}

std::string textoTituloBloqueios(const BloqueiosCarga& b) {
    std::string t =
        fmt::format("{} · {} linha(s) bloqueiam a importação", b.carga, formatarInteiroBr(b.total));
    // With total 120 and 50 rows held, the title ends in "(mostrando as primeiras 50)"; with 120
    // held, nothing is added.
    if (static_cast<std::int64_t>(b.linhas.size()) < b.total)
        t += fmt::format(" (mostrando as primeiras {})",
                         formatarInteiroBr(static_cast<std::int64_t>(b.linhas.size())));
    return t;
}
