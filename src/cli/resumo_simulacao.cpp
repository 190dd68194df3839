/*
 * Prints the grouped problems of a simulation as indented text, one block per group with its
 * severity, count, message and sample lines, adding examples and the number of automatic fixes
 * only where they exist.
 */
#include "cli/resumo_simulacao.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "comum/numero_texto.hpp"

void escreverProblemasSimulacao(std::ostream& o, const Simulacao& s) {
    if (s.grupos.empty()) return;
    const auto n = [](std::int64_t v) { return formatarInteiroBr(v); };
    o << "\nProblemas por campo:\n";
    for (const auto& g : s.grupos) {
        o << fmt::format("  [{}] {} — {} ({}): {} ocorrência(s)\n", chaveSeveridade(g.severidade), g.rotulo, g.codigo,
                         g.campo, n(g.ocorrencias));
        o << fmt::format("      {}\n", g.mensagem);
        std::vector<std::string> linhas;
        for (auto l : g.linhas) linhas.push_back(n(l));
        // The group may hold fewer line numbers than occurrences: with 12 occurrences and 5 stored
        // lines, ", …" shows that the list is partial.
        o << fmt::format("      Linhas: {}{}\n", fmt::join(linhas, ", "),
                         g.ocorrencias > static_cast<std::int64_t>(g.linhas.size()) ? ", …" : "");
        if (!g.exemplos.empty()) {
            std::vector<std::string> ex;
            for (const auto& e : g.exemplos) ex.push_back("\"" + e + "\"");
            o << fmt::format("      Exemplos: {}\n", fmt::join(ex, ", "));
        }
        if (g.corrigiveis) o << fmt::format("      {} com correção automática disponível\n", n(g.corrigiveis));
    }
}

