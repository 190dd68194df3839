/*
 * Derives from the assistant's state what the mapping table shows and whether the automatic
 * proposal should enter. resumirMapeamento gathers the counts that subtituloMapeamento and
 * rotulosPendentes turn into text, while camposVisiveis picks and orders the rows with the help of
 * campoDaTurma and campoSemOrigem. The functions read the state without changing it, except
 * encontrarParMapeamento, which records the current pair in parPreenchido. Rows are returned as
 * pointers into the destination's own fields, so they must not outlive it.
 */
#include "importacao/passo_mapeamento.hpp"

#include <cmath>

#include "comum/texto.hpp"
#include "importacao/configuracao_regras.hpp"
#include "importacao/processar_linha.hpp"

bool campoDaTurma(const EstadoAssistente& estado, const CampoDestino& campo) {
    const Destino* d = estado.destino;
    return d && d->escopo && !d->escopo->campoTurma.empty() && d->escopo->campoTurma == campo.campo &&
           estado.turmaId.has_value();
}

bool campoSemOrigem(const std::vector<Mapeamento>& mapeamentos, const CampoDestino& campo) {
    const Mapeamento* m = acharMapeamento(mapeamentos, campo.campo);
    return !m || !m->estaMapeado();
}

// Without a destination the summary stays at zero with no pending fields.
ResumoMapeamento resumirMapeamento(const EstadoAssistente& estado) {
    ResumoMapeamento r;
    if (!estado.destino) return r;
    for (const auto& m : estado.mapeamentos)
        if (m.estaMapeado()) ++r.mapeados;
    r.totalCampos = estado.destino->campos.size();
    // The chosen class goes in through the scope, so the field it fills is not reported as
    // pending.
    r.pendentes = obrigatoriosSemColuna(
        *estado.destino, estado.mapeamentos,
        montarEscopo(*estado.destino, estado.turmaId ? std::optional<Json>(*estado.turmaId) : std::nullopt));
    return r;
}

std::string subtituloMapeamento(const ResumoMapeamento& r) {
    std::string s = std::to_string(r.mapeados) + " de " + std::to_string(r.totalCampos) + " campos mapeados";
    if (!r.pendentes.empty()) s += " · " + std::to_string(r.pendentes.size()) + " obrigatório(s) pendente(s)";
    return s;
}

std::string rotulosPendentes(const ResumoMapeamento& r) {
    std::string s;
    for (std::size_t i = 0; i < r.pendentes.size(); ++i) s += (i ? ", " : "") + r.pendentes[i]->rotulo;
    return s;
}

std::vector<const CampoDestino*> camposVisiveis(const EstadoAssistente& estado, std::string_view filtro,
                                                bool soNaoMapeados) {
    std::vector<const CampoDestino*> obrigatorios, comEntrada, resto;
    if (!estado.destino) return {};
    const std::string termo = minusculas(aparar(filtro));
    // Iterates by reference because the addresses of the fields are kept in the result; a copy
    // would leave dangling pointers.
    for (const auto& c : estado.destino->campos) {
        if (c.auxiliar && !c.obrigatorio) continue;
        if (!termo.empty() && minusculas(c.rotulo).find(termo) == std::string::npos &&
            c.campo.find(termo) == std::string::npos)
            continue;
        const bool daTurma = campoDaTurma(estado, c);
        // The class field is left out here even without an entry, because its value already comes
        // from the chosen class.
        if (soNaoMapeados && (daTurma || !campoSemOrigem(estado.mapeamentos, c))) continue;
        // Being required is tested first, so a required field that also has an entry appears once,
        // in the first group.
        if (c.obrigatorio) obrigatorios.push_back(&c);
        else if (acharMapeamento(estado.mapeamentos, c.campo)) comEntrada.push_back(&c);
        else resto.push_back(&c);
    }
    // With a catalogue of A (optional, no entry), B (optional, with entry) and C (required), the
    // result is C, B, A.
    obrigatorios.insert(obrigatorios.end(), comEntrada.begin(), comEntrada.end());
    obrigatorios.insert(obrigatorios.end(), resto.begin(), resto.end());
    return obrigatorios;
}

std::string amostraDaColuna(const EstadoAssistente& estado, std::int64_t indice) {
    if (indice < 0) return {};
    const auto i = static_cast<std::size_t>(indice);
    for (std::size_t l = 0; l < estado.amostra.size() && l < 3; ++l) {
        const auto& linha = estado.amostra[l];
        // A row may be shorter than the header, so the size is checked before the cell is read.
        // Trimming serves only to test for blankness: " 12 " comes back with its spaces.
        if (i < linha.size() && !aparar(linha[i]).empty()) return linha[i];
    }
    return {};
}

std::string_view etiquetaOrigem(TipoOrigem tipo) {
    switch (tipo) {
        case TipoOrigem::constante: return "Valor fixo";
        case TipoOrigem::concat: return "Junção";
        case TipoOrigem::fatia: return "Divisão";
        case TipoOrigem::expressao: return "Expressão";
        case TipoOrigem::condicional: return "Condicional";
        case TipoOrigem::coluna:
        case TipoOrigem::vazio:
        case TipoOrigem::desconhecido: return "";
    }
    // Reached only by a value outside the enumeration, since the switch handles each named one.
    return "";
}

// A field without an entry counts as editable in the selector, which lets the user give it a first
// column; a desconhecido origin does not.
bool origemNoSeletor(const Mapeamento* m) {
    return !m || m->origem.tipo == TipoOrigem::coluna || m->origem.tipo == TipoOrigem::vazio;
}

// Compares the unrounded value, from the highest threshold down: 0.895 is amber although
// textoConfianca shows "90%".
CorConfianca corConfianca(double confianca) {
    if (confianca >= 0.9) return CorConfianca::verde;
    if (confianca >= 0.8) return CorConfianca::ambar;
    return CorConfianca::vermelho;
}

// Adding 0.5 before the floor rounds to the nearest whole percent: 0.874 becomes 87.9 and shows
// "87%".
std::string textoConfianca(double confianca) {
    return std::to_string(static_cast<long long>(std::floor(confianca * 100 + 0.5))) + "%";
}

std::string textoBotaoRegras(const Mapeamento* m) {
    if (m && !m->transformacoes.empty()) return std::to_string(m->transformacoes.size()) + " regra(s)";
    return "Configurar";
}

// The separator keeps headers "ab", "c" apart from "a", "bc", which plain joining would confuse.
// Order counts too, so the same columns rearranged form a new pair.
std::string chaveParMapeamento(const EstadoAssistente& estado) {
    std::string s = estado.destino ? estado.destino->chave : std::string();
    for (const auto& c : estado.cabecalhos()) s += '\x1f' + c;
    return s;
}

bool precisaPreenchimentoAutomatico(const EstadoAssistente& estado) {
    return estado.destino && !estado.cabecalhos().empty() && estado.mapeamentos.empty() &&
           estado.parPreenchido != chaveParMapeamento(estado);
}

bool encontrarParMapeamento(EstadoAssistente& estado) {
    if (!estado.destino || estado.cabecalhos().empty()) return false;
    // Must be evaluated before parPreenchido is overwritten; afterwards the comparison would find
    // the pair already seen and the proposal would never enter. On a first visit with an empty
    // list this gives true, and a second call with the same pair gives false.
    const bool precisa = precisaPreenchimentoAutomatico(estado);
    estado.parPreenchido = chaveParMapeamento(estado);
    return precisa;
}

std::string mensagemTemplateAplicado(const ResultadoReligacao& r) {
    if (r.mapeamentos.empty()) return {};
    std::string s = "Template aplicado: " + std::to_string(r.mapeamentos.size()) + " campo(s) recuperado(s)";
    if (r.semColuna) return s + ", " + std::to_string(r.semColuna) + " sem coluna correspondente neste arquivo.";
    return s + ".";
}
