/*
 * Turns the counters left by a job action into one sentence and a success flag, appending the
 * cases that need attention after the main result.
 */
#include "telas/desfechos_historico.hpp"

#include <fmt/format.h>

AvisoDesfecho avisoContinuacao(bool pausada, const ResumoJob& resumo) {
    if (pausada) return {fmt::format("Pausado com {} linha(s) restante(s)", resumo.pendente), false};
    return {fmt::format("{} importado(s), {} erro(s)", resumo.ok, resumo.erro), resumo.erro == 0};
}

AvisoDesfecho avisoReabertura(const ReaberturaErros& r) {
    AvisoDesfecho a = r.reabertas > 0
                          ? AvisoDesfecho{fmt::format("{} linha(s) voltaram para a fila. Use \"Continuar envio\" para "
                                                      "reenviá-las.",
                                                      r.reabertas),
                                          true}
                          : AvisoDesfecho{"Nada a reprocessar", false};
    // Added to either text: 0 reopened and 3 to correct still begins with "Nada a reprocessar" and
    // stays informative.
    if (r.paraCorrigir > 0) a.texto += " " + mensagemParaCorrigir(r.paraCorrigir);
    return a;
}

AvisoDesfecho avisoRollback(const ResultadoRollback& r) {
    const auto falhas = static_cast<std::int64_t>(r.falhas.size());
    // Both counts must be zero: 5 removed and 1 unconfirmed is informative even with no failures.
    AvisoDesfecho a{fmt::format("{} removido(s)", r.removidos), falhas == 0 && r.naoConfirmadas == 0};
    if (falhas > 0) a.texto += fmt::format(", {} falha(s)", falhas);
    if (r.naoConfirmadas > 0) a.texto += ". " + mensagemNaoConfirmadas(r.naoConfirmadas);
    return a;
}
