/*
 * Gathers what a simulation or an import needs before it processes rows: destination, open source,
 * mappings, filters, rules and class. conferirTurmaCli rewrites the options in place, so it has to
 * run before montarPreparoCli, which uses the class text as it finds it. The resulting PreparoCli
 * then feeds dadosJobDoPreparo, which copies it into the job's data. OpcoesEnvioCli::aplicar
 * changes only the rules object it is given, so the job sees those changes only if they reach the
 * prepared configuration first.
 */
#include "cli/preparo_cli.hpp"

#include <fmt/format.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "api/cliente_api.hpp"
#include "api/turmas.hpp"
#include "armazenamento/banco.hpp"
#include "catalogo/embutido.hpp"
#include "cli/comandos.hpp"
#include "cli/interface_pt.hpp"
#include "importacao/assistente.hpp"
#include "mapeamento/avaliacao.hpp"
#include "mapeamento/religar.hpp"
#include "mapeamento/sugestao.hpp"

namespace {

constexpr std::size_t kLinhasAmostra = 200;

// Id da turma como o servidor o guarda: número quando é só dígitos.
Json idTurma(const std::string& texto) {
    // Fewer than 16 digits always fit in a long long, so stoll cannot overflow. "12" becomes the
    // number 12, while "T12" or a longer run of digits stays text.
    const bool numero = !texto.empty() && texto.size() < 16 && texto.find_first_not_of("0123456789") == std::string::npos;
    return numero ? Json(std::stoll(texto)) : Json(texto);
}

}  // namespace

ConfiguracaoImportacao lerConfiguracaoImportacao(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    if (!f) throw FalhaOperacao("Não foi possível ler a configuração de importação: " + caminho);
    std::ostringstream s;
    s << f.rdbuf();
    // With exceptions turned off, bad syntax gives a discarded value, which the next test turns
    // into the same error as JSON that is not an object.
    Json j = Json::parse(s.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        throw FalhaOperacao("A configuração de importação em " + caminho + " não é um objeto JSON válido.");
    return configuracaoDeJson(j);
}

// On a match, the typed id or name is replaced by the id as text, which idTurma later turns back
// into a number.
void conferirTurmaCli(OpcoesPreparoCli& o) {
    if (!o.turma) return;
    const auto turmas = ou(listarTurmas(clienteApi()));
    if (const Turma* t = acharTurma(turmas, *o.turma)) {
        o.turma = std::to_string(t->id);
        o.turmaNome = t->nome;
        return;
    }
    std::string lista;
    for (const auto& t : turmas) lista += fmt::format("\n  {}  {}", t.id, rotuloTurma(t));
    throw ErroUso(turmas.empty()
                      ? fmt::format("--turma {}: o servidor não lista nenhuma turma neste tenant.", *o.turma)
                      : fmt::format("--turma {}: o servidor não tem essa turma. Use o id ou o nome de uma destas:{}",
                                    *o.turma, lista));
}

void adicionarOpcoesPreparo(CLI::App& c, OpcoesPreparoCli& o) {
    c.add_option("destino", o.destino, "Chave do destino (ex.: formandos)")->required();
    adicionarOpcoesOrigem(c, o.origem);
    auto* t = c.add_option("--template", o.templateNome, "Nome de um template salvo do destino");
    // Giving this together with --template is refused during parsing, so montarPreparoCli does not
    // have to combine the two sets of mappings.
    c.add_option("--config-importacao", o.configImportacao,
                 "Arquivo JSON com a configuração de importação (mapeamentos, filtros, regras)")
        ->excludes(t);
    c.add_option("--turma", o.turma,
                 "Turma dos registros (destinos ligados a uma turma): o id ou o nome, como em rozidurevo-cli turmas");
}

// The order matters: the template comes before the source because it supplies reading options, and
// the source comes before the mappings because they are matched to its headers. Failures throw
// along the way, so a returned PreparoCli has its destination and grid set.
PreparoCli montarPreparoCli(const OpcoesPreparoCli& o, bool contarUsoTemplate) {
    const Catalogo& catalogo = catalogoEmbutido();
    PreparoCli p;
    p.destino = acharDestino(catalogo, o.destino);
    if (!p.destino) throw FalhaOperacao(fmt::format("O destino \"{}\" não existe no catálogo.", o.destino));
    Banco& banco = abrirBanco();
    EstadoAssistente estado(catalogo);
    // A copy, because o is const and the template's reading options still have to be added.
    OpcoesOrigemCli origem = o.origem;
    std::vector<std::string> avisos;

    if (o.templateNome) {
        auto t = ou(acharTemplatePorNome(banco, *o.templateNome, p.destino->chave));
        if (!t)
            throw FalhaOperacao(
                fmt::format("Template \"{}\" não encontrado para o destino {}.", *o.templateNome, p.destino->chave));
        // The database is handed over only when this use should be counted; a simulation passes
        // null.
        const auto aplicado = aplicarTemplate(estado, *t, contarUsoTemplate ? &banco : nullptr);
        // As opções de leitura do template ficam por baixo das dadas na linha de comando.
        origem.leituraTemplate = estado.leituraTemplate;
        if (aplicado.configIlegivel)
            avisos.push_back(fmt::format("A configuração guardada do template \"{}\" está ilegível; foi aplicado só o "
                                         "destino.",
                                         t->nome));
        p.templateId = t->id;
        p.templateNome = t->nome;
    } else {
        estado.selecionarDestino(p.destino);
    }

    p.configOrigem = montarConfigOrigem(origem).config;
    auto grade = abrirOrigem(p.configOrigem);
    if (!grade) throw FalhaOperacao(grade.error().mensagem);
    avisarAbaLida(p.configOrigem, (*grade)->info());
    p.grade = std::move(*grade);
    const auto& cabecalhos = p.grade->cabecalhos();

    // Mappings come from one source: the JSON file, the template's pending mappings, or the
    // automatic proposal. A template that left nothing pending gets no automatic proposal, so the
    // state stays as aplicarTemplate left it.
    if (o.configImportacao) {
        const ConfiguracaoImportacao c = lerConfiguracaoImportacao(*o.configImportacao);
        estado.setMapeamentos(c.mapeamentos);
        estado.setFiltros(c.filtros);
        estado.regras = c.regras;
    } else if (estado.mapeamentosPendentes) {
        // Compares the file with the mappings as the template saved them, so it runs ahead of the
        // relinking below.
        avisarMudancaLayout(mudancaDesdeTemplate(estado.cabecalhosTemplate, *estado.mapeamentosPendentes, cabecalhos),
                            *estado.mapeamentosPendentes);
        auto religacao = religarMapeamentos(*estado.mapeamentosPendentes, cabecalhos);
        estado.setMapeamentos(religacao.mapeamentos);
        auto filtros = religarFiltros(estado.filtros, cabecalhos);
        estado.setFiltros(std::move(filtros.filtros));
        // Filters are relinked separately; their lost columns are moved into religacao so that
        // avisosReligacao reports both in one go.
        religacao.filtrosSemColuna = std::move(filtros.semColuna);
        for (auto& a : avisosReligacao(religacao)) avisos.push_back(std::move(a));
    } else if (!o.templateNome) {
        // The proposal looks at the values of the first rows as well as the headers, and also uses
        // the aliases learned for this destination.
        const auto amostra = ou(p.grade->lerBlocoMarcado(0, kLinhasAmostra));
        const auto aprendidos = ou(carregarAliasesAprendidos(banco, p.destino->chave));
        estado.setMapeamentos(
            mapearAutomaticamente(*p.destino, cabecalhos, amostra.linhas, aprendidos, &amostra.separadores));
    }

    // Compiled here to find broken formulas early. They become warnings and do not stop the
    // preparation.
    const MapeamentosCompilados compilados(estado.mapeamentos, cabecalhos);
    for (const auto& e : compilados.errosDeCompilacao())
        avisos.push_back(fmt::format("A fórmula do campo \"{}\" não compila: {}", e.campo, e.mensagem));
    // Printed only once everything above has succeeded; if an earlier step throws, the collected
    // warnings are not shown.
    for (const auto& a : avisos) std::cerr << "Aviso: " << a << '\n';

    p.contexto.destino = p.destino;
    p.contexto.cabecalhos = cabecalhos;
    // Taken after the mappings, filters and rules are settled, so that the context receives their
    // final values.
    p.contexto.config = estado.config();
    p.contexto.lookups = estado.lookups;
    p.contexto.aplicarCorrecoes = estado.regras.aplicarCorrecoes;
    if (o.turma) {
        p.turmaId = idTurma(*o.turma);
        p.turmaNome = o.turmaNome;
        p.contexto.escopo = montarEscopo(*p.destino, p.turmaId);
    }
    if (p.grade->info().estimado && p.configOrigem.caminho) p.caminhoVigiado = *p.configOrigem.caminho;
    return p;
}

// Options that were not given leave the rule as it was, so a template's choice survives. The
// dereferences below count on the validators in adicionarOpcoesEnvio having limited the text to
// known keys.
void OpcoesEnvioCli::aplicar(RegrasImportacao& r) const {
    if (modo) r.modo = *modoDeChave(*modo);
    if (politica) r.politicaErro = *politicaErroDeChave(*politica);
    if (paralelismo) r.paralelismo = prenderParalelismo(*paralelismo);
    if (lote) {
        // A value of 1 turns batches off and leaves tamanhoLote untouched; 50 turns them on and
        // sets the size through prenderTamanhoLote.
        r.usarLote = *lote > 1;
        if (r.usarLote) r.tamanhoLote = prenderTamanhoLote(*lote);
    }
}

void adicionarOpcoesEnvio(CLI::App& c, OpcoesEnvioCli& o) {
    // These words must stay in step with the keys modoDeChave accepts, because aplicar
    // dereferences its result without testing it.
    c.add_option("--modo", o.modo, "criar, upsert ou atualizar (padrão: o do template, ou criar)")
        ->check(valoresValidos({"criar", "upsert", "atualizar"}));
    c.add_option("--paralelismo", o.paralelismo, "Requisições ao mesmo tempo (1 a 8)")->check(inteiroEntre(1, 8));
    c.add_option("--lote", o.lote, "Registros por requisição (1 = um a um; 10 a 500 em lote)")
        ->check(inteiroEntre(1, 500));
    c.add_option("--politica", o.politica, "Com erros: continuar, parar_apos_n ou parar_primeiro")
        ->check(valoresValidos({"continuar", "parar_apos_n", "parar_primeiro"}));
}

// Reads the configuration as it stands at the time of the call, so later changes to
// p.contexto.config do not reach the job.
DadosJob dadosJobDoPreparo(const PreparoCli& p, std::int64_t tenantId) {
    DadosJob dados;
    dados.destino = p.destino->chave;
    dados.destinoNome = p.destino->nome;
    dados.tenantId = tenantId;
    dados.turmaId = p.turmaId;
    dados.turmaNome = p.turmaNome;
    dados.modo = p.contexto.config.regras.modo;
    dados.templateId = p.templateId;
    dados.templateNome = p.templateNome;
    const InfoOrigem& info = p.grade->info();
    dados.arquivoNome = info.nome;
    dados.arquivoCaminho = p.configOrigem.caminho.value_or(std::string());
    dados.arquivoTamanho = info.tamanho;
    dados.config = p.contexto.config;
    dados.configOrigem = p.configOrigem;
    return dados;
}

void avisarMudancaLayout(const MudancaLayout& mudanca, const std::vector<Mapeamento>& salvos) {
    if (mudanca.vazia()) return;
    std::cerr << "Aviso: " << mudanca.mensagem() << '\n';
    for (const auto& p : mudanca.parecidas) {
        std::vector<std::string> campos;
        // Both names go through chaveColuna, so they are compared by key and not by their exact
        // spelling.
        for (const auto& m : salvos)
            if (m.nomeColuna && chaveColuna(*m.nomeColuna) == chaveColuna(p.doTemplate)) campos.push_back(m.campo);
        // A similar column that no saved mapping reads needs no advice.
        if (campos.empty()) continue;
        std::string aprender;
        // One --aprender for each field: if nome and apelido both read the old column and the file
        // has "Aluno", the line ends with --aprender "nome=Aluno" --aprender "apelido=Aluno".
        for (const auto& c : campos) aprender += fmt::format(" --aprender \"{}={}\"", c, p.doArquivo);
        std::cerr << fmt::format("  Para ler \"{}\" no lugar de \"{}\": rozidurevo-cli mapear …{}\n", p.doArquivo,
                                 p.doTemplate, aprender);
    }
}
