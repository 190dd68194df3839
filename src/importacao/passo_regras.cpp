/*
 * Turns the import rules into what the rules step displays: choices with their labels, a view of
 * the current settings, filter texts and configuration warnings. vistaRegras combines the rules
 * with what the destination allows and leaves the rules untouched, so a displayed value may differ
 * from the stored one. alertasDaConfiguracao takes the assistant's state instead and passes the
 * configuration built from it to gerarAlertas.
 */
#include "importacao/passo_regras.hpp"

#include "comum/numero_texto.hpp"
#include "importacao/processar_linha.hpp"
#include "valores/condicao.hpp"

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. The other option lists work the same way.
const std::vector<OpcaoRegra<ModoImportacao>>& opcoesModo() {
    static const std::vector<OpcaoRegra<ModoImportacao>> v{
        {ModoImportacao::criar, "Criar registros novos"},
        {ModoImportacao::upsert, "Criar novos e atualizar os existentes"},
        {ModoImportacao::atualizar, "Somente atualizar os que já existem"},
    };
    return v;
}

const std::vector<OpcaoRegra<AoDuplicar>>& opcoesAoDuplicar() {
    static const std::vector<OpcaoRegra<AoDuplicar>> v{
        {AoDuplicar::ignorar, "Ignorar (não grava de novo)"},
        {AoDuplicar::atualizar, "Atualizar com os dados da planilha"},
        {AoDuplicar::criarAssimMesmo, "Criar mesmo assim"},
    };
    return v;
}

const std::vector<OpcaoRegra<PoliticaErro>>& opcoesPoliticaErro() {
    static const std::vector<OpcaoRegra<PoliticaErro>> v{
        {PoliticaErro::continuar, "Continuar e registrar no relatório"},
        {PoliticaErro::pararAposN, "Parar depois de N erros"},
        {PoliticaErro::pararPrimeiro, "Parar no primeiro erro"},
    };
    return v;
}

// rotuloAcaoFiltro searches this list, so an action added to the enumeration without an entry here
// would have an empty label.
const std::vector<OpcaoRegra<AcaoFiltro>>& opcoesAcaoFiltro() {
    static const std::vector<OpcaoRegra<AcaoFiltro>> v{
        {AcaoFiltro::descartar, "Descartar quando"},
        {AcaoFiltro::manter, "Importar só quando"},
    };
    return v;
}

std::string_view rotuloAcaoFiltro(AcaoFiltro acao) {
    for (const auto& o : opcoesAcaoFiltro())
        if (o.valor == acao) return o.rotulo;
    return {};
}

VistaRegras vistaRegras(const Destino& destino, const RegrasImportacao& regras) {
    VistaRegras v;
    v.disponivel = disponibilidadeRegras(destino, regras);
    if (!v.disponivel.modosDeAtualizacao) v.ajudaModo = kAjudaSoCriacao;
    const bool criar = regras.modo == ModoImportacao::criar;
    // Outside criar the view shows atualizar whatever was chosen, but regras.aoDuplicar keeps the
    // choice, which reappears when the mode returns to criar.
    v.aoDuplicarMostrado = criar ? regras.aoDuplicar : AoDuplicar::atualizar;
    if (!criar) v.ajudaAoDuplicar = kAjudaSempreAtualiza;
    v.mostrarLimiteErros = regras.politicaErro == PoliticaErro::pararAposN;
    v.mostrarColunaVazia = !criar;
    // A stored usarLote is shown as on only if the destination has batches and the mode is criar;
    // with upsert it shows as off while the stored value stays.
    v.loteMostrado = v.disponivel.temLote && criar && regras.usarLote;
    v.identificacao = textoIdentificacao(destino);
    v.notaSobrescrita = notaSobrescrita(regras);
    return v;
}

std::string notaSobrescrita(const RegrasImportacao& regras) {
    // An absent list and an empty one differ: absent means that every filled field overwrites,
    // while empty falls through to the count and reports zero authorised fields.
    if (!regras.camposAtualizaveis)
        return "Todos os campos preenchidos vão sobrescrever. A simulação mostra o que muda registro a registro e "
               "permite liberar só alguns campos.";
    return formatarInteiroBr(static_cast<std::int64_t>(regras.camposAtualizaveis->size())) +
           " campo(s) autorizados a sobrescrever. Ajuste na simulação, em \"O que muda nos registros existentes\".";
}

std::string tituloFiltros(std::size_t quantos) {
    return "Filtrar linhas (" + formatarInteiroBr(static_cast<std::int64_t>(quantos)) + ")";
}

std::string_view rotuloOperador(std::string_view chave) {
    for (const auto& o : operadoresCondicao())
        if (o.chave == chave) return o.rotulo;
    // An unknown key serves as its own label. The view then points at the caller's text, so it is
    // valid only as long as that text is.
    return chave;
}

// These two operators look at whether the cell is filled, so they need no comparison value; any
// other key, even an unknown one, counts as needing it.
bool operadorUsaValor(std::string_view chave) { return chave != "vazio" && chave != "preenchido"; }

std::string colunaDoFiltro(const std::vector<std::string>& cabecalhos, std::int64_t indice) {
    if (indice >= 0 && static_cast<std::uint64_t>(indice) < cabecalhos.size())
        return cabecalhos[static_cast<std::size_t>(indice)];
    // An index beyond the headers, as when a filter refers to a column this file lacks, still gets
    // a name, counted from one: index 4 with three headers gives "Coluna 5".
    return "Coluna " + formatarInteiroBr(indice + 1);
}

// Without a destination there is nothing to check against, so the list is empty.
std::vector<AlertaSimulacao> alertasDaConfiguracao(const EstadoAssistente& estado) {
    if (!estado.destino) return {};
    // The columns read are worked out from this same configuration, so the warnings compare
    // mappings and columns from a single snapshot of the state.
    const ConfiguracaoImportacao config = estado.config();
    const Json escopo =
        montarEscopo(*estado.destino, estado.turmaId ? std::optional<Json>(*estado.turmaId) : std::nullopt);
    return gerarAlertas(*estado.destino, estado.cabecalhos(), config, colunasLidas(config.mapeamentos), 0, escopo);
}
