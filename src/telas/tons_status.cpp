/*
 * Looks a status up in a small fixed table, matching case exactly, to get a tone, then turns the
 * tone into a tag role name; callers chain tomDoStatus and papelTag.
 */
#include "telas/tons_status.hpp"

#include <array>
#include <utility>

TomStatus tomDoStatus(std::string_view status) {
    // The size 11 is written by hand, so a twelfth row does not compile until it is raised.
    static constexpr std::array<std::pair<std::string_view, TomStatus>, 11> kTons{{
        {"rascunho", TomStatus::neutro},
        {"validando", TomStatus::info},
        {"pronto", TomStatus::info},
        {"executando", TomStatus::info},
        {"concluido", TomStatus::ok},
        {"pausado", TomStatus::alerta},
        {"cancelado", TomStatus::neutro},
        {"pendente", TomStatus::neutro},
        {"ok", TomStatus::ok},
        {"duplicado", TomStatus::alerta},
        {"erro", TomStatus::erro},
    }};
    for (const auto& [s, tom] : kTons)
        if (s == status) return tom;
    return TomStatus::neutro;  // "ignorado" e desconhecidos
}

const char* papelTag(TomStatus tom) {
    switch (tom) {
        case TomStatus::info: return "tag-info";
        case TomStatus::ok: return "tag-ok";
        case TomStatus::alerta: return "tag-alerta";
        case TomStatus::erro: return "tag-erro";
        // Neutral shares the final return with values outside the enum; having no default lets the
        // compiler warn about a new tone.
        case TomStatus::neutro: break;
    }
    return "tag-neutro";
}
