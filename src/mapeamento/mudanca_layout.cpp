/*
 * Compares the columns a template expects with those of a file and sorts the differences into new,
 * missing and similar ones. mudancaDesdeTemplate picks the expected list, from the saved headings
 * or else from the entries, and compararLayout does the matching on chaveColuna keys. The result
 * can become a sentence through mensagem, and a similar pair can be handed to aceitarParecida,
 * which gives the saved entries the file's name for that column. No state is kept between calls.
 */
#include "mapeamento/mudanca_layout.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "mapeamento/sugestao.hpp"

namespace {

std::string semEspacos(std::string s) {
    std::erase(s, ' ');
    return s;
}

double semelhancaNomes(const std::string& a, const std::string& b) {
    const std::string na = normalizarNome(a), nb = normalizarNome(b);
    if (na.empty() || nb.empty()) return 0;
    // Taking the better score keeps a difference in spacing alone from lowering it: "data nasc"
    // and "datanasc" are equal once spaces are gone.
    return std::max(similaridade(na, nb), similaridade(semEspacos(na), semEspacos(nb)));
}

std::string lista(const std::vector<std::string>& nomes) {
    std::string r;
    for (const auto& n : nomes) r += (r.empty() ? "" : ", ") + n;
    return r;
}

}  // namespace

std::string MudancaLayout::mensagem() const {
    if (vazia()) return {};
    std::vector<std::string> partes;
    if (!novas.empty())
        partes.push_back(fmt::format("{} {} ({})", novas.size(), novas.size() == 1 ? "coluna nova" : "colunas novas",
                                     lista(novas)));
    if (!ausentes.empty())
        partes.push_back(fmt::format("{} {} ({})", ausentes.size(), ausentes.size() == 1 ? "ausente" : "ausentes",
                                     lista(ausentes)));
    if (!parecidas.empty()) {
        std::vector<std::string> pares;
        for (const auto& p : parecidas) pares.push_back(p.doTemplate + " → " + p.doArquivo);
        partes.push_back(fmt::format("{} {} ({})", parecidas.size(), parecidas.size() == 1 ? "parecida" : "parecidas",
                                     lista(pares)));
    }
    return "O arquivo mudou desde o template: " + lista(partes);
}

MudancaLayout compararLayout(const std::vector<std::string>& doTemplate, const std::vector<std::string>& doArquivo) {
    std::set<std::string> chavesTemplate, chavesArquivo;
    for (const auto& c : doTemplate) chavesTemplate.insert(chaveColuna(c));
    for (const auto& c : doArquivo) chavesArquivo.insert(chaveColuna(c));
    std::vector<std::string> ausentes, novas;
    // One set serves both lists without clashing, as a missing key is absent from the file and a
    // new one is present in it. Repeated headings are reported once, with their first spelling.
    std::set<std::string> vistas;
    for (const auto& c : doTemplate)
        if (!chaveColuna(c).empty() && !chavesArquivo.contains(chaveColuna(c)) && vistas.insert(chaveColuna(c)).second)
            ausentes.push_back(c);
    for (const auto& c : doArquivo)
        if (!chaveColuna(c).empty() && !chavesTemplate.contains(chaveColuna(c)) && vistas.insert(chaveColuna(c)).second)
            novas.push_back(c);

    // Pares ausente → nova, do mais semelhante para o menos; empates na ordem das listas.
    struct Par {
        std::size_t ausente, nova;
        double semelhanca;
    };
    std::vector<Par> pares;
    for (std::size_t a = 0; a < ausentes.size(); ++a)
        for (std::size_t n = 0; n < novas.size(); ++n)
            if (const double s = semelhancaNomes(ausentes[a], novas[n]); s >= kSemelhancaParecida)
                pares.push_back({a, n, s});
    std::stable_sort(pares.begin(), pares.end(), [](const Par& x, const Par& y) { return x.semelhanca > y.semelhanca; });
    std::vector<bool> ausenteUsada(ausentes.size()), novaUsada(novas.size());
    std::vector<std::optional<Par>> escolhido(ausentes.size());
    // Each column enters at most one pair, the best still free. With A–X at 0.95, B–X at 0.92 and
    // A–Y at 0.90, A takes X, so B stays missing and Y stays new.
    for (const auto& p : pares) {
        if (ausenteUsada[p.ausente] || novaUsada[p.nova]) continue;
        ausenteUsada[p.ausente] = novaUsada[p.nova] = true;
        // Stored by missing column, so the result follows the template's order and not the order
        // of similarity.
        escolhido[p.ausente] = p;
    }
    MudancaLayout r;
    for (std::size_t a = 0; a < ausentes.size(); ++a) {
        if (escolhido[a]) r.parecidas.push_back({ausentes[a], novas[escolhido[a]->nova], escolhido[a]->semelhanca});
        else r.ausentes.push_back(ausentes[a]);
    }
    for (std::size_t n = 0; n < novas.size(); ++n)
        if (!novaUsada[n]) r.novas.push_back(novas[n]);
    return r;
}

std::vector<std::string> colunasDasEntradas(const std::vector<Mapeamento>& salvos) {
    std::vector<std::string> r;
    std::set<std::string> vistas;
    auto juntar = [&](const std::string& nome) {
        // Blank names, such as those saved for a column without a heading, are ignored.
        if (!chaveColuna(nome).empty() && vistas.insert(chaveColuna(nome)).second) r.push_back(nome);
    };
    for (const auto& m : salvos) {
        if (m.nomeColuna) juntar(*m.nomeColuna);
        if (m.nomesColunas)
            for (const auto& n : *m.nomesColunas) juntar(n);
    }
    return r;
}

MudancaLayout mudancaDesdeTemplate(const std::vector<std::string>& cabecalhosTemplate,
                                   const std::vector<Mapeamento>& salvos, const std::vector<std::string>& doArquivo) {
    if (!cabecalhosTemplate.empty()) return compararLayout(cabecalhosTemplate, doArquivo);
    MudancaLayout r = compararLayout(colunasDasEntradas(salvos), doArquivo);
    // The entries name just the columns they use, so other columns in the file can't be called
    // new. Clearing must come after the comparison, which needs the new columns to find similar
    // pairs.
    r.novas.clear();
    return r;
}

// Works on its own copy, so the caller must use the returned list. Several entries may share the
// column, and all matching names change; origem.indice is left as it was.
std::vector<Mapeamento> aceitarParecida(std::vector<Mapeamento> salvos, const ColunaParecida& parecida) {
    const std::string chave = chaveColuna(parecida.doTemplate);
    for (auto& m : salvos) {
        if (m.nomeColuna && chaveColuna(*m.nomeColuna) == chave) m.nomeColuna = parecida.doArquivo;
        if (m.nomesColunas)
            for (auto& n : *m.nomesColunas)
                if (chaveColuna(n) == chave) n = parecida.doArquivo;
    }
    return salvos;
}
