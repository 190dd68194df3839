/*
 * Rebinds saved mappings to a new header row in one pass, using a name-to-position map built
 * first. Column entries and concat entries with names take fresh indices from that map; one that
 * finds none goes to the loss report instead of the output. The rest are copied unchanged, and
 * those tied to saved positions are also listed for checking. Output keeps the saved order.
 */
#include "mapeamento/religar.hpp"

#include <optional>
#include <unordered_map>

#include "comum/texto.hpp"

namespace {

// Fórmulas leem por nome; as demais origens abaixo guardam posições.
bool lePorPosicao(const Mapeamento& m) {
    switch (m.origem.tipo) {
        case TipoOrigem::fatia: return true;
        case TipoOrigem::condicional: return !m.origem.regras.empty();
        case TipoOrigem::concat: return !m.nomesColunas;
        case TipoOrigem::coluna: return false;
        default: return false;
    }
}

}  // namespace

ResultadoReligacao religarMapeamentos(const std::vector<Mapeamento>& salvos,
                                      const std::vector<std::string>& cabecalhos) {
    std::unordered_map<std::string, std::int64_t> posicoes;
    // A repeated header overwrites the earlier one: "Nome" and "nome " at 0 and 1 both resolve to
    // 1.
    for (std::size_t i = 0; i < cabecalhos.size(); ++i)
        posicoes[minusculas(aparar(cabecalhos[i]))] = static_cast<std::int64_t>(i);
    const auto achar = [&](const std::string& nome) -> std::optional<std::int64_t> {
        const auto it = posicoes.find(minusculas(aparar(nome)));
        if (it == posicoes.end()) return std::nullopt;
        return it->second;
    };

    ResultadoReligacao r;
    const auto retirar = [&](const Mapeamento& m) {
        ++r.semColuna;
        r.camposSemColuna.push_back(m.campo);
    };
    for (const auto& salvo : salvos) {
        Mapeamento m = salvo;
        if (m.origem.tipo == TipoOrigem::coluna) {
            const auto pos = m.nomeColuna ? achar(*m.nomeColuna) : std::nullopt;
            if (!pos) {
                retirar(m);
                continue;
            }
            m.origem.indice = *pos;
        } else if (m.origem.tipo == TipoOrigem::concat && m.nomesColunas) {
            std::vector<std::int64_t> indices;
            for (const auto& nome : *m.nomesColunas)
                if (auto pos = achar(nome)) indices.push_back(*pos);
            // Names not found were skipped, so a concat of three columns with one gone keeps two
            // indices; it is dropped only when none remain.
            if (indices.empty()) {
                retirar(m);
                continue;
            }
            m.origem.indices = std::move(indices);
        } else if (lePorPosicao(m)) {
            r.porPosicao.push_back({m.campo, m.origem.tipo});
        }
        r.mapeamentos.push_back(std::move(m));
    }
    return r;
}
