/*
 * Turns the phase, rules and counters of an import run into the Portuguese strings shown for it.
 * Each function works from its arguments alone and keeps nothing between calls, so there is no
 * required order. The mode and duplicate texts feed the summary line of the rules; the other
 * functions stand alone, most of them passing their numbers through the shared Brazilian
 * formatters.
 */
#include "telas/assistente/textos_execucao.hpp"

#include <fmt/format.h>

#include <cmath>

#include "comum/formatacao.hpp"
#include "comum/numero_texto.hpp"
#include "importacao/configuracao_regras.hpp"

std::string_view chaveFase(FaseExecucao f) {
    switch (f) {
        case FaseExecucao::pronto: return "pronto";
        case FaseExecucao::preparando: return "preparando";
        case FaseExecucao::executando: return "executando";
        case FaseExecucao::pausado: return "pausado";
        case FaseExecucao::cancelado: return "cancelado";
        case FaseExecucao::concluido: return "concluido";
        case FaseExecucao::desfazendo: return "desfazendo";
        case FaseExecucao::adicionada: return "adicionada";
    }
    // Reached only by a value outside the enum. With no default in the switch, a compiler that
    // warns about enums can point out a phase added later without its case.
    return "";
}

std::string_view textoModo(ModoImportacao m) {
    switch (m) {
        case ModoImportacao::criar: return "criar registros novos";
        case ModoImportacao::upsert: return "criar e atualizar";
        case ModoImportacao::atualizar: return "só atualizar";
    }
    return "";
}

std::string_view textoAoDuplicar(AoDuplicar a) {
    switch (a) {
        case AoDuplicar::ignorar: return "ignorar";
        case AoDuplicar::atualizar: return "atualizar";
        case AoDuplicar::criarAssimMesmo: return "criar mesmo assim";
    }
    return "";
}

std::string linhaRegrasExecucao(const RegrasImportacao& r, const Destino* destino) {
    std::string s = fmt::format("Modo: {} · Duplicados: {} · {} requisição(ões) simultânea(s)", textoModo(r.modo),
                                textoAoDuplicar(r.aoDuplicar), r.paralelismo);
    if (r.usarLote) s += fmt::format(" · lotes de {}", r.tamanhoLote);
    // The first source that applies wins: an explicit field list, then the destination's field
    // names, then the general sentence. A list that is present but empty still counts as a list
    // and reports zero fields.
    if (r.modo != ModoImportacao::criar) {
        s += " · ";
        // Os desmarcados em "Grava" aparecem pelo nome: a execução não os grava em nenhum registro.
        if (r.camposAtualizaveis)
            s += fmt::format("{} campo(s) autorizados a sobrescrever",
                             formatarInteiroBr(static_cast<std::int64_t>(r.camposAtualizaveis->size())));
        else if (destino)
            s += textoCamposGravados(r, *destino);
        else
            s += "todos os campos preenchidos sobrescrevem";
        s += r.naoSobrescreverComVazio ? " · vazio preserva" : " · vazio apaga";
    }
    return s;
}

std::string tituloExecucao(FaseExecucao f, bool naConciliacao) {
    // The two finished phases are tested first, so naConciliacao only changes the title of the
    // remaining ones.
    if (f == FaseExecucao::concluido) return "Importação concluída";
    if (f == FaseExecucao::adicionada) return "Carga temporária adicionada";
    return naConciliacao ? "Preparar carga para conciliação" : "Executar importação";
}

std::string subtituloExecucao(std::string_view destino, const std::optional<std::string>& turma) {
    std::string s(destino);
    // An absent class and an empty one are treated alike, which avoids two separators in a row.
    if (turma && !turma->empty()) s += " · " + *turma;
    return s + " · Produção";
}

std::string_view tituloProgresso(FaseExecucao f) {
    switch (f) {
        case FaseExecucao::pausado: return "Pausado";
        case FaseExecucao::cancelado: return "Cancelado";
        case FaseExecucao::concluido: return "Concluído";
        // Also covers pronto, preparando, desfazendo and adicionada.
        default: return "Enviando…";
    }
}

int percentualFeito(const ResumoJob& r) {
    if (r.total <= 0) return 0;
    // Failed, duplicate and ignored rows count as done, so a run can reach 100 without importing
    // anything. With total 200, ok 50, duplicado 10, erro 5 and ignorado 2, 67 rows are done:
    // 33.5, which lround takes to 34.
    const double feitas = static_cast<double>(r.ok + r.duplicado + r.erro + r.ignorado);
    return static_cast<int>(std::lround(feitas * 100.0 / static_cast<double>(r.total)));
}

std::string textoLinhasPreparadas(std::int64_t feitas, std::int64_t total) {
    return fmt::format("{} de {} linhas", formatarInteiroBr(feitas), formatarInteiroBr(total));
}

std::string textoTaxa(double linhasPorSegundo) { return formatarDecimalBr(linhasPorSegundo, 1) + " linhas/s"; }

std::string textoRestam(std::int64_t ms) { return "Restam " + formatarDuracao(ms); }

std::string textoSemErros(std::int64_t ok) {
    return fmt::format("{} registro(s) importado(s) sem nenhum erro.", formatarInteiroBr(ok));
}

std::string textoRemovidos(const ResultadoRollback& r) {
    std::string s = fmt::format("{} registro(s) removido(s)", formatarInteiroBr(r.removidos));
    if (!r.falhas.empty())
        s += fmt::format(", {} falha(s)", formatarInteiroBr(static_cast<std::int64_t>(r.falhas.size())));
    return s;
}

std::string tituloErrosRecentes(std::size_t n) { return fmt::format("Erros ({} mais recentes)", n); }
