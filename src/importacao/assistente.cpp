/*
 * Keeps the state of the import wizard consistent while steps, destination, mapping, rules and
 * filters change. Navigation compares step numbers, and mensagemBloqueio decides whether a step
 * may be passed. Edits that could alter the outcome drop the stored simulation, which makes the
 * simulation step block again until a new one is set. Mappings of a template wait in
 * mapeamentosPendentes until consumirPendentes ties them to the headers of the open origin;
 * aceitarColunaParecida can then move single columns, working from the template copy that
 * consumirPendentes left behind.
 */
#include "importacao/assistente.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "comum/texto.hpp"
#include "importacao/configuracao_regras.hpp"
#include "importacao/processar_linha.hpp"
#include "mapeamento/avaliacao.hpp"
#include "mapeamento/sugestao.hpp"
#include "valores/normalizacao.hpp"
#include "valores/tratativas.hpp"

namespace {

// Indexed by the numeric value of PassoAssistente, so the rows must keep the order of the enum.
// The first text is the key passoDeChave looks for, the second the title.
constexpr std::array<std::pair<std::string_view, std::string_view>, kTotalPassos> kPassos{{
    {"destino", "Destino"},
    {"arquivo", "Arquivo"},
    {"mapeamento", "Mapeamento"},
    {"tratativas", "Tratativas"},
    {"regras", "Regras"},
    {"simulacao", "Simulação"},
    {"execucao", "Execução"},
}};

int numero(PassoAssistente p) { return static_cast<int>(p); }

// Lets cabecalhos() return a reference even when no origin is open.
const std::vector<std::string> kSemCabecalhos;

}  // namespace

std::string_view chavePasso(PassoAssistente passo) { return kPassos[static_cast<std::size_t>(numero(passo))].first; }
std::string_view tituloPasso(PassoAssistente passo) {
    return kPassos[static_cast<std::size_t>(numero(passo))].second;
}
// The match is exact: "destino" gives the first step, "Destino" gives nullopt.
std::optional<PassoAssistente> passoDeChave(std::string_view chave) {
    for (std::size_t i = 0; i < kPassos.size(); ++i)
        if (kPassos[i].first == chave) return static_cast<PassoAssistente>(i);
    return std::nullopt;
}

EstadoAssistente::EstadoAssistente(const Catalogo& c) : catalogo(&c) {}

// Moves without asking whether a step is blocked; that question belongs to passoClicavel and
// mensagemBloqueio.
void EstadoAssistente::irPara(PassoAssistente p) {
    passo = p;
    if (numero(p) > numero(passoMaximo)) passoMaximo = p;
}

void EstadoAssistente::avancar() {
    if (numero(passo) + 1 < kTotalPassos) irPara(static_cast<PassoAssistente>(numero(passo) + 1));
}

void EstadoAssistente::voltar() {
    if (numero(passo) > 0) passo = static_cast<PassoAssistente>(numero(passo) - 1);
}

// From arquivo (1) with passoMaximo at simulacao (5), a click on regras (4) checks steps 1, 2 and
// 3. A click on destino (0) checks nothing, because the loop starts past its end.
bool EstadoAssistente::passoClicavel(PassoAssistente p) const {
    if (numero(p) > numero(passoMaximo)) return false;
    for (int i = numero(passo); i < numero(p); ++i)
        if (mensagemBloqueio(static_cast<PassoAssistente>(i))) return false;
    return true;
}

// Destinations are compared by address, so an equal entry at another address counts as a change.
// The filters and the open origin stay, as they belong to the file and not to the destination.
void EstadoAssistente::selecionarDestino(const Destino* novo) {
    if (novo == destino) return;
    destino = novo;
    if (!novo || !novo->escopo) definirTurma({}, {});
    mapeamentos.clear();
    lookups.clear();
    simulacao.reset();
    jobId.reset();
    mapeamentosPendentes.reset();
    cabecalhosTemplate.clear();
    mapeamentosTemplate.clear();
    mudancaLayout.reset();
    leituraTemplate.reset();
    if (novo) ajustarRegrasAoDestino(regras, *novo);
    else {
        // These two choices are about the fields of a destination, so they go when there is none;
        // the other rules stay.
        regras.camposAtualizaveis.reset();
        regras.camposNaoAtualizaveis.clear();
    }
}

void EstadoAssistente::definirTurma(std::optional<std::string> id, std::optional<std::string> nome) {
    // Compared before the move below empties id. A new name with the same id keeps the simulation.
    if (id != turmaId) simulacao.reset();
    turmaId = std::move(id);
    turmaNome = std::move(nome);
}

// Compares the rules before and after mudar instead of trusting the callback to say what changed,
// so writing the same value again keeps the simulation.
void EstadoAssistente::alterarRegras(const std::function<void(RegrasImportacao&)>& mudar) {
    // O que só diz como entregar (quantas requisições de uma vez, de quantos
    // registros) não muda o resultado da simulação.
    const auto doResultado = [](const RegrasImportacao& r) {
        Json j = paraJson(r);
        for (const char* entrega : {"paralelismo", "usarLote", "tamanhoLote"}) j.erase(entrega);
        // Nem o que a atualização grava, escolhido na própria tela da simulação.
        for (const char* gravados : {"camposAtualizaveis", "camposNaoAtualizaveis"}) j.erase(gravados);
        return j;
    };
    const Json antes = doResultado(regras);
    mudar(regras);
    // The limits are applied before the comparison, so a value they bring back to what it was does
    // not count as a change.
    regras.paralelismo = prenderParalelismo(regras.paralelismo);
    regras.tamanhoLote = prenderTamanhoLote(regras.tamanhoLote);
    regras.limiteErros = prenderLimiteErros(regras.limiteErros);
    if (doResultado(regras) != antes) simulacao.reset();
}

void EstadoAssistente::setFiltros(std::vector<FiltroLinha> f) {
    // The comparison must come before the move, which hands the content of f over to filtros.
    if (f != filtros) simulacao.reset();
    filtros = std::move(f);
}

// Unlike setFiltros and setLookups, this drops the simulation even when the list is the same.
void EstadoAssistente::setMapeamentos(std::vector<Mapeamento> m) {
    mapeamentos = std::move(m);
    simulacao.reset();
}

void EstadoAssistente::setLookups(Lookups l) {
    if (l != lookups) simulacao.reset();
    lookups = std::move(l);
}

void EstadoAssistente::vincular(const std::string& campo, std::string_view valor, std::string_view id) {
    // The index operator creates an entry for a field that had none yet.
    definirVinculo(lookups[campo], valor, id);
    simulacao.reset();
}

void EstadoAssistente::definirTemplate(std::optional<std::int64_t> id, std::optional<std::string> nome) {
    templateId = id;
    templateNome = std::move(nome);
}

void EstadoAssistente::definirConciliacao(std::optional<std::int64_t> id, std::optional<std::string> nome) {
    conciliacaoId = id;
    conciliacaoNome = std::move(nome);
}

// mudar receives a reference into mapeamentos, so it must not add entries to that list or remove
// them: the reference, and the pointer used after the call, would dangle.
void EstadoAssistente::alterarMapeamento(const std::string& campo, const std::function<void(Mapeamento&)>& mudar) {
    Mapeamento* atual = acharMapeamento(mapeamentos, campo);
    if (!atual) {
        mapeamentos.push_back(Mapeamento{.campo = campo, .ativo = true});
        atual = &mapeamentos.back();
    }
    mudar(*atual);
    // Written back after the callback, so it cannot rename the entry and leave two for one field.
    atual->campo = campo;
    simulacao.reset();
}


void EstadoAssistente::removerMapeamento(const std::string& campo) {
    std::erase_if(mapeamentos, [&](const Mapeamento& m) { return m.campo == campo; });
    simulacao.reset();
}

void EstadoAssistente::escolherColuna(const std::string& campo, std::int64_t indice) {
    Mapeamento* m = acharMapeamento(mapeamentos, campo);
    if (!m) {
        mapeamentos.push_back(Mapeamento{.campo = campo});
        m = &mapeamentos.back();
    }
    m->origem = OrigemValor::coluna(indice);
    m->confianca.reset();
    m->ativo = true;
    // A chain that already has steps is kept when the column changes; the default fills an empty
    // one.
    if (m->transformacoes.empty() && destino)
        if (const auto* c = acharCampo(*destino, campo)) m->transformacoes = tratativasPadrao(*c);
    simulacao.reset();
}

Resultado<void> EstadoAssistente::escolherColunaEAprender(Banco& banco, const std::string& campo,
                                                         std::int64_t indice) {
    escolherColuna(campo, indice);
    const auto& cab = cabecalhos();
    // Without a destination or a header at that index there is no alias to record, and the choice
    // already made still counts as success. The sign is tested before the cast, which would turn a
    // negative index into a huge one.
    if (!destino || indice < 0 || static_cast<std::size_t>(indice) >= cab.size()) return {};
    return registrarAliasAprendido(banco, destino->chave, cab[static_cast<std::size_t>(indice)], campo);
}

bool EstadoAssistente::remapearAutomaticamente(Banco& banco) {
    if (!destino) return false;
    // Read before mapeamentos is touched, so a failed read leaves the current list in place.
    const auto aprendidos = carregarAliasesAprendidos(banco, destino->chave);
    if (!aprendidos) return false;
    mapeamentos = mapearAutomaticamente(*destino, cabecalhos(), amostra, *aprendidos, &marcasAmostra);
    simulacao.reset();
    return true;
}

void EstadoAssistente::setOrigem(std::shared_ptr<GradeOrigem> nova) {
    // Receiving the same grid again must not close it, since it stays in use.
    if (origem && origem != nova) origem->fechar();
    origem = std::move(nova);
}

void EstadoAssistente::reiniciar() {
    const Catalogo* c = catalogo;
    // The assignment below would just drop this shared reference, and the grid could stay open
    // through another holder, so it is closed explicitly.
    if (origem) origem->fechar();
    *this = EstadoAssistente(*c);
}

const std::vector<std::string>& EstadoAssistente::cabecalhos() const {
    return origem ? origem->cabecalhos() : kSemCabecalhos;
}

std::vector<EstadoAssistente::ValorPrevia> EstadoAssistente::previaDoCampo(const std::string& campo) const {
    constexpr std::size_t kLinhasPrevia = 60, kValoresPrevia = 4;
    std::vector<ValorPrevia> r;
    const Mapeamento* m = acharMapeamento(mapeamentos, campo);
    const CampoDestino* c = destino ? acharCampo(*destino, campo) : nullptr;
    if (!m || !c) return r;
    const CadeiaTratativas cadeia(m->transformacoes);
    // A origem avaliada como na preparação, com a escrita de número das células
    // (a fórmula vê o número de uma célula de número); sem o dePara, que o editor
    // mostra à parte.
    Mapeamento semDePara = *m;
    // Changes are made on a copy, so the preview leaves the entry of the state as it was.
    semDePara.dePara.reset();
    // Switched on in the copy so that a disabled entry can be previewed too.
    semDePara.ativo = true;
    const MapeamentosCompilados compilado({semDePara}, cabecalhos());
    ValoresMapeados mapeados;
    std::set<std::string> vistos;
    for (std::size_t l = 0; l < amostra.size() && l < kLinhasPrevia && r.size() < kValoresPrevia; ++l) {
        // A sample set without marks leaves marcasAmostra empty; its lines then get an empty span
        // instead of an index out of range.
        const std::span<const SeparadorDecimal> marcas =
            l < marcasAmostra.size() ? std::span<const SeparadorDecimal>(marcasAmostra[l])
                                     : std::span<const SeparadorDecimal>();
        compilado.avaliar(amostra[l], marcas, mapeados);
        if (!mapeados.erros.empty() || mapeados.valores.empty()) continue;
        // A single mapping was compiled, so position 0 is the field asked for.
        const std::string& valor = mapeados.valores[0].second;
        // Values are told apart before the treatments: "ana" and " ana" both appear, even if their
        // results end up equal. Blank values are skipped before they reach the set.
        if (aparar(valor).empty() || !vistos.insert(valor).second) continue;
        SeparadorDecimal escrita = mapeados.escritas[0];
        const std::string tratado = cadeia.aplicar(valor, escrita);
        r.push_back({valor, normalizarPorTipo(tratado, *c, escrita)});
    }
    return r;
}

std::optional<std::string> EstadoAssistente::mensagemBloqueio() const { return mensagemBloqueio(passo); }

// The first condition that fails gives the message, so the order of the tests sets which one the
// user sees. The state is not changed.
std::optional<std::string> EstadoAssistente::mensagemBloqueio(PassoAssistente p) const {
    switch (p) {
        case PassoAssistente::destino:
            if (!destino) return "Escolha o destino da importação";
            // Numa conciliação a turma pode ser criada por outra carga e chegar pelo vínculo.
            if (destino->escopo && destino->escopo->turma == ExigenciaTurma::obrigatorio && !turmaId &&
                !conciliacaoId)
                return "Este destino exige que você selecione a turma";
            return std::nullopt;
        case PassoAssistente::arquivo:
            if (previaOrigem) return "Aguarde a contagem das linhas do arquivo";
            if (!origem) return "Escolha um arquivo válido";
            // A total of zero does not block by itself: lines in the sample are enough to show
            // that the file has data.
            if (origem->info().totalLinhas <= 0 && amostra.empty()) return "O arquivo não tem linhas de dados";
            return std::nullopt;
        case PassoAssistente::mapeamento: {
            // A missing destination is reported by the destino step, so it is not reported again
            // here.
            if (!destino) return std::nullopt;
            // O campo da turma escolhida vem do escopo: não falta mapear.
            const auto faltam = obrigatoriosSemColuna(
                *destino, mapeamentos, montarEscopo(*destino, turmaId ? std::optional<Json>(*turmaId) : std::nullopt));
            if (faltam.empty()) return std::nullopt;
            std::string rotulos;
            // Two missing fields labelled Nome and Turma give "Falta mapear: Nome, Turma".
            for (std::size_t i = 0; i < faltam.size(); ++i) rotulos += (i ? ", " : "") + faltam[i]->rotulo;
            return "Falta mapear: " + rotulos;
        }
        case PassoAssistente::simulacao:
            if (!simulacao) return "Rode a simulação antes de executar";
            // A simulation that ran but found no valid line blocks as well, with its own message.
            if (simulacao->linhasValidas <= 0) return "Nenhuma linha válida para importar";
            return std::nullopt;
        case PassoAssistente::tratativas:
        case PassoAssistente::regras:
        case PassoAssistente::execucao: return std::nullopt;
    }
    // Reached just by a value outside the enum, as the switch returns for every named step.
    return std::nullopt;
}

// Set the origin before calling this: with none open, cabecalhos() is empty and the pending
// mappings are used up all the same.
std::optional<ResultadoReligacao> EstadoAssistente::consumirPendentes() {
    if (!mapeamentosPendentes) return std::nullopt;
    auto r = religarMapeamentos(*mapeamentosPendentes, cabecalhos());
    // Moved after religarMapeamentos has read the list. This copy keeps the mappings as the
    // template had them, for the layout comparison below and for aceitarColunaParecida.
    mapeamentosTemplate = std::move(*mapeamentosPendentes);
    auto religados = religarFiltros(filtros, cabecalhos());
    filtros = std::move(religados.filtros);
    r.filtrosSemColuna = std::move(religados.semColuna);
    // Moving the list out leaves the optional still holding a vector, so without this reset a
    // second call would relink what remained and replace the mapping.
    mapeamentosPendentes.reset();
    mudancaLayout = mudancaDesdeTemplate(cabecalhosTemplate, mapeamentosTemplate, cabecalhos());
    if (mudancaLayout->vazia()) mudancaLayout.reset();
    // Copied, not moved, because r still goes back to the caller with its mappings.
    mapeamentos = r.mapeamentos;
    simulacao.reset();
    return r;
}

std::vector<std::string> EstadoAssistente::aceitarColunaParecida(const ColunaParecida& parecida) {
    std::vector<std::string> campos;
    // Columns are compared by chaveColuna on both sides, not by their raw header text.
    const std::string antiga = chaveColuna(parecida.doTemplate);
    auto lia = [&](const Mapeamento& m) {
        if (m.nomeColuna && chaveColuna(*m.nomeColuna) == antiga) return true;
        return m.nomesColunas && std::any_of(m.nomesColunas->begin(), m.nomesColunas->end(),
                                             [&](const std::string& n) { return chaveColuna(n) == antiga; });
    };
    // Picked out before the template list is updated, because lia searches by the old column name.
    std::vector<Mapeamento> afetadas;
    for (const auto& m : mapeamentosTemplate)
        if (lia(m)) afetadas.push_back(m);
    afetadas = aceitarParecida(std::move(afetadas), parecida);
    // The template copy is updated too, so accepting another column later starts from this choice.
    mapeamentosTemplate = aceitarParecida(std::move(mapeamentosTemplate), parecida);
    // Just the affected fields are relinked, which keeps edits made since then to other fields.
    // The loop extends the life of the temporary result, so its entries can be moved out.
    for (auto& m : religarMapeamentos(afetadas, cabecalhos()).mapeamentos) {
        // The name is copied here because m may be moved from below.
        campos.push_back(m.campo);
        const auto it = std::find_if(mapeamentos.begin(), mapeamentos.end(),
                                     [&](const Mapeamento& atual) { return atual.campo == m.campo; });
        if (it != mapeamentos.end()) *it = std::move(m);
        else mapeamentos.push_back(std::move(m));
    }
    if (mudancaLayout) {
        // Every suggestion for the same old column goes, not just the accepted one, since its
        // fields have now been given a column.
        std::erase_if(mudancaLayout->parecidas,
                      [&](const ColunaParecida& p) { return chaveColuna(p.doTemplate) == antiga; });
        if (mudancaLayout->vazia()) mudancaLayout.reset();
    }
    simulacao.reset();
    return campos;
}
