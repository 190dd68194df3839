/*
 * Resolves an import request into a grid, a processing context and the data for the job row, then
 * hands them to prepararJob. A temporary EstadoAssistente gathers the destination, reading
 * options, headers, mappings, filters and rules, and contextoDoAssistente turns it into the
 * context. The order matters: the template supplies the reading options, these open the source,
 * and its headers are what the mappings are bound to. The resulting PreparoImportacao feeds
 * dadosJobDoPreparo and then prepararJobDoPreparo, which adds the file hash.
 */
#include "importacao/preparo_importacao.hpp"

#include <fmt/format.h>

#include "armazenamento/templates.hpp"
#include "importacao/hash_arquivo.hpp"
#include "mapeamento/avaliacao.hpp"
#include "mapeamento/religar.hpp"
#include "mapeamento/sugestao.hpp"

namespace {

// Read only for the automatic proposal; a given configuration or a template's pending mappings
// need no sample.
constexpr std::size_t kLinhasAmostra = 200;

}  // namespace

Json idTurmaDeTexto(const std::string& texto) {
    // At most 15 digits, so std::stoll cannot overflow. "0042" becomes the number 42, while "-5",
    // "4a", an empty text or 16 digits stay text.
    const bool numero = !texto.empty() && texto.size() < 16 && texto.find_first_not_of("0123456789") == std::string::npos;
    return numero ? Json(std::stoll(texto)) : Json(texto);
}

ContextoProcessamento contextoDoAssistente(const EstadoAssistente& estado, const std::optional<Json>& turmaId,
                                           std::vector<std::string>* avisos) {
    ContextoProcessamento c;
    c.destino = estado.destino;
    c.cabecalhos = estado.cabecalhos();
    c.config = estado.config();
    c.lookups = estado.lookups;
    c.aplicarCorrecoes = estado.regras.aplicarCorrecoes;
    // Must come before camposPreenchidosPorVinculo, which reads this scope to see whether the
    // class field is already filled.
    if (turmaId && estado.destino) c.escopo = montarEscopo(*estado.destino, turmaId);
    // Numa carga de conciliação sem turma, a turma nova chega pelo vínculo com a carga que a cria.
    if (estado.conciliacaoId && estado.destino)
        c.preenchidosPorVinculo = camposPreenchidosPorVinculo(*estado.destino, c.escopo);
    if (avisos) {
        // Compiled here only to collect the messages, then dropped: PreparadorLinhas compiles the
        // mappings again for the rows.
        const MapeamentosCompilados compilados(estado.mapeamentos, c.cabecalhos);
        for (const auto& e : compilados.errosDeCompilacao())
            avisos->push_back(fmt::format("A fórmula do campo \"{}\" não compila: {}", e.campo, e.mensagem));
    }
    return c;
}

Resultado<PreparoImportacao> prepararImportacao(Banco& banco, const Catalogo& catalogo, const PedidoPreparo& pedido) {
    PreparoImportacao p;
    // Points into `catalogo`, as does the context built from it, so the catalog must outlive the
    // returned PreparoImportacao.
    p.destino = acharDestino(catalogo, pedido.destino);
    if (!p.destino) return falha(fmt::format("O destino \"{}\" não existe no catálogo.", pedido.destino));
    EstadoAssistente estado(catalogo);

    if (pedido.templateNome) {
        auto t = acharTemplatePorNome(banco, *pedido.templateNome, p.destino->chave);
        if (!t) return std::unexpected(t.error());
        // Two levels: the outer result carries a failed lookup, the inner optional is empty when
        // no template has that name.
        if (!*t)
            return falha(
                fmt::format("Template \"{}\" não encontrado para o destino {}.", *pedido.templateNome, p.destino->chave));
        const auto aplicado = aplicarTemplate(estado, **t, pedido.contarUsoTemplate ? &banco : nullptr);
        if (aplicado.configIlegivel)
            p.avisos.push_back(fmt::format("A configuração guardada do template \"{}\" está ilegível; foi aplicado só "
                                           "o destino.",
                                           (*t)->nome));
        p.templateId = (*t)->id;
        p.templateNome = (*t)->nome;
    } else {
        estado.selecionarDestino(p.destino);
    }

    if (!pedido.leitura) return falha("Falta dizer como ler o arquivo.");
    // Runs after aplicarTemplate, which may have filled leituraTemplate.
    auto config = pedido.leitura(estado.leituraTemplate);
    if (!config) return std::unexpected(config.error());
    p.configOrigem = std::move(*config);
    auto grade = abrirOrigem(p.configOrigem);
    if (!grade) return std::unexpected(grade.error());
    estado.setOrigem(std::shared_ptr<GradeOrigem>(std::move(*grade)));
    const auto& cabecalhos = estado.cabecalhos();

    // A given configuration wins over the template's mappings, filters and rules, yet templateId
    // and templateNome stay recorded in the result.
    if (pedido.configuracao) {
        estado.setMapeamentos(pedido.configuracao->mapeamentos);
        estado.setFiltros(pedido.configuracao->filtros);
        estado.regras = pedido.configuracao->regras;
    } else if (estado.mapeamentosPendentes) {
        // Compared with the mappings as stored, before religarMapeamentos adapts them to the
        // file's columns.
        if (auto mudanca = mudancaDesdeTemplate(estado.cabecalhosTemplate, *estado.mapeamentosPendentes, cabecalhos);
            !mudanca.vazia()) {
            p.mudancaLayout = std::move(mudanca);
            p.mapeamentosTemplate = *estado.mapeamentosPendentes;
        }
        auto religacao = religarMapeamentos(*estado.mapeamentosPendentes, cabecalhos);
        estado.setMapeamentos(religacao.mapeamentos);
        auto filtros = religarFiltros(estado.filtros, cabecalhos);
        estado.setFiltros(std::move(filtros.filtros));
        // Joined to the mapping result first, so that avisosReligacao receives the lost filters
        // too.
        religacao.filtrosSemColuna = std::move(filtros.semColuna);
        for (auto& a : avisosReligacao(religacao)) p.avisos.push_back(std::move(a));
    } else if (!pedido.templateNome) {
        // Reached only with no configuration, no pending mappings and no template named; a named
        // template never falls back to the automatic proposal.
        auto amostra = estado.origem->lerBlocoMarcado(0, kLinhasAmostra);
        if (!amostra) return std::unexpected(amostra.error());
        auto aprendidos = carregarAliasesAprendidos(banco, p.destino->chave);
        if (!aprendidos) return std::unexpected(aprendidos.error());
        estado.setMapeamentos(
            mapearAutomaticamente(*p.destino, cabecalhos, amostra->linhas, *aprendidos, &amostra->separadores));
    }

    // Without an id, a given turmaNome is dropped as well.
    if (pedido.turmaId) {
        p.turmaId = idTurmaDeTexto(*pedido.turmaId);
        p.turmaNome = pedido.turmaNome;
    }
    // Copies the configuration out of the state, so mappings, filters and rules must be settled by
    // now.
    p.contexto = contextoDoAssistente(estado, p.turmaId, &p.avisos);
    p.grade = estado.origem;
    // Stays empty when the row total is exact or the source has no path.
    if (p.grade->info().estimado && p.configOrigem.caminho) p.caminhoVigiado = *p.configOrigem.caminho;
    return p;
}

// Leaves ambiente, tenantNome, usuarioNome and hashArquivo at their DadosJob defaults.
DadosJob dadosJobDoPreparo(const PreparoImportacao& p, std::int64_t tenantId) {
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

Resultado<ResultadoPreparacao> prepararJobDoPreparo(Banco& banco, const PreparoImportacao& p, DadosJob dados,
                                                    std::int64_t linhasSimuladas, const OpcoesPreparacao& opcoes) {
    const InfoOrigem& info = p.grade->info();
    // Replaces any hash already in `dados`; as that is a by-value copy, the caller's own object
    // keeps its old one.
    dados.hashArquivo = calcularHashArquivo(textoIdentidadeArquivo(info.nome, info.tamanho, linhasSimuladas));
    return prepararJob(banco, *p.grade, p.contexto, dados, opcoes);
}
