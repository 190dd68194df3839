/*
 * Builds the labels of the simulation step and decides whether the comparison with existing
 * records is offered. The functions share no state: each one turns counters or result structures
 * into finished text. Long content is shortened here, by limiting the values listed or cutting
 * text, with a mark or count showing that something was left out.
 */
#include "telas/assistente/textos_simulacao.hpp"

#include <algorithm>
#include <cmath>

#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"

std::string textoBotaoSimular(bool jaSimulou, bool rodando, int percentual) {
    // Running takes precedence over jaSimulou, so a repeated simulation shows its percentage too.
    if (rodando) return "Simulando… " + std::to_string(percentual) + "%";
    return jaSimulou ? "Simular de novo" : "Iniciar simulação";
}

int percentualSimulacao(std::int64_t processadas, std::int64_t aProcessar) {
    if (aProcessar <= 0) return 0;
    const double p = std::round(100.0 * static_cast<double>(processadas) / static_cast<double>(aProcessar));
    // Clamped while still a double, so an oversized ratio never reaches the integer cast. 1 of 3
    // gives 33; 1050 of 1000 gives 105 and comes out as 100.
    return static_cast<int>(std::clamp(p, 0.0, 100.0));
}

std::string rotuloLinhasAnalisadas(std::int64_t duracaoMs) {
    return "Linhas analisadas em " + formatarDecimalBr(static_cast<double>(duracaoMs) / 1000.0, 1) + "s";
}

std::string linhaSemVinculo(const PendentesCampo& p, const Destino& destino) {
    constexpr std::size_t kMostrados = 10;
    const CampoDestino* c = acharCampo(destino, p.campo);
    // Falls back to the field's key when the destination doesn't have the field or its label is
    // empty.
    std::string r = (c && !c->rotulo.empty() ? c->rotulo : p.campo) + ": ";
    // Keeps the end iterator below inside the vector when there are fewer than ten values. With
    // 13, ten are listed and " e mais 3" follows.
    const std::size_t n = std::min(kMostrados, p.valores.size());
    r += juntarTextos(std::vector<std::string>(p.valores.begin(), p.valores.begin() + static_cast<std::ptrdiff_t>(n)), ", ");
    if (p.valores.size() > n) r += " e mais " + formatarInteiroBr(static_cast<std::int64_t>(p.valores.size() - n));
    return r;
}

std::string tituloProblemas(std::size_t grupos) {
    return "Problemas encontrados (" + formatarInteiroBr(static_cast<std::int64_t>(grupos)) + " tipos)";
}

std::string textoOcorrencias(std::int64_t n) { return formatarInteiroBr(n) + (n == 1 ? " linha" : " linhas"); }

std::string textoCorrigiveis(std::int64_t n) { return formatarInteiroBr(n) + " corrigível(is) automaticamente"; }

std::string textoLinhasGrupo(const GrupoProblema& g) {
    std::vector<std::string> linhas;
    for (auto l : g.linhas) linhas.push_back(std::to_string(l));
    std::string r = "Linhas: " + juntarTextos(linhas, ", ");
    // The group may count more occurrences than the lines it lists: 8 occurrences with 5 lines end
    // in "…".
    if (g.ocorrencias > static_cast<std::int64_t>(g.linhas.size())) r += "…";
    return r;
}

std::string tituloCorrecoes(std::int64_t total, std::int64_t linhas) {
    return "Correções aplicadas automaticamente (" + formatarInteiroBr(total) + " em " + formatarInteiroBr(linhas) +
           " linha(s))";
}

std::string chipMudanca(const std::optional<std::string>& de, const std::string& para, std::size_t maximo) {
    const auto cortar = [maximo](const std::string& t) {
        // A maximum of 0 means no limit. The ellipsis comes on top of the limit: with 5,
        // "Matemática" becomes "Matem…", six units long.
        if (maximo == 0 || comprimentoUtf16(t) <= maximo) return t;
        return prefixoUtf16(t, maximo) + "…";
    };
    return cortar(de && !de->empty() ? *de : std::string("(vazio)")) + " → " + cortar(para);
}

bool mostraComparacao(const Destino& destino, const RegrasImportacao& regras) {
    // Mode criar still qualifies when duplicates are updated, because existing records change then
    // too.
    return destino.endpoints.buscar && destino.endpoints.valores &&
           (regras.modo != ModoImportacao::criar || regras.aoDuplicar == AoDuplicar::atualizar);
}

std::string textoBotaoConferir(bool jaConferiu, bool rodando) {
    if (rodando) return "Conferindo…";
    return jaConferiu ? "Conferir de novo" : "Conferir agora";
}

std::optional<std::string> textoAmostraComparada(std::int64_t existentes, std::int64_t comparados) {
    if (existentes <= comparados) return std::nullopt;
    return "A comparação detalhada usa os primeiros " + formatarInteiroBr(comparados) +
           " registros existentes. A execução vale para todos, com as mesmas regras de campo escolhidas aqui.";
}

std::string textoSemMudancas(std::int64_t existentes) {
    return existentes > 0 ? "Os registros existentes já estão iguais à planilha: nada seria alterado."
                          : "Nenhum registro da planilha existe no sistema: tudo seria criado.";
}

std::string rotuloLinhaAmostra(const ResultadoLinha& r) {
    return "Linha " + std::to_string(r.numeroLinha) + (r.temErro() ? " (com erro)" : "");
}

// Accents stay readable because ASCII escaping is off. Invalid UTF-8 is replaced instead of making
// dump throw, which its default handler would do.
std::string jsonDoPayload(const Json& payload) { return payload.dump(2, ' ', false, Json::error_handler_t::replace); }
