#include "importacao/preparacao_job.hpp"

#include <fmt/format.h>

#include "armazenamento/celulas_origem.hpp"
#include "armazenamento/jobs.hpp"
#include "comum/texto.hpp"
#include "importacao/conjunto_chaves.hpp"
#include "importacao/reenvio_corrigido.hpp"
#include "importacao/vigia_arquivo.hpp"
#include "origem/json_origem.hpp"

namespace {

constexpr std::size_t kMaxErro = 500;

// A configuração do job mais o que reprocessar linhas fora do arquivo pede.
std::string configJob(const DadosJob& d, const ContextoProcessamento& contexto) {
    Json c = paraJson(d.config);
    c["reprocessamento"] = dadosReprocessamento(contexto);
    if (d.configOrigem) c["reprocessamento"]["origem"] = paraJson(*d.configOrigem);
    return c.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json linhaJob(const DadosJob& d, const ContextoProcessamento& contexto, std::int64_t totalLinhas) {
    auto ouNulo = [](const auto& v) { return v ? Json(*v) : Json(); };
    return {{"template_id", ouNulo(d.templateId)},
            {"template_nome", ouNulo(d.templateNome)},
            {"destino", d.destino},
            {"destino_nome", d.destinoNome},
            {"tenant_id", d.tenantId},
            {"tenant_nome", ouNulo(d.tenantNome)},
            {"turma_id", d.turmaId ? *d.turmaId : Json()},
            {"turma_nome", ouNulo(d.turmaNome)},
            {"ambiente", d.ambiente},
            {"arquivo_nome", d.arquivoNome},
            {"arquivo_caminho", d.arquivoCaminho},
            {"arquivo_hash", d.hashArquivo},
            {"arquivo_tamanho", d.arquivoTamanho},
            {"total_linhas", totalLinhas},
            {"modo", chaveModo(d.modo)},
            {"status", "validando"},
            {"config_json", configJob(d, contexto)},
            {"usuario_nome", ouNulo(d.usuarioNome)}};
}

}  // namespace

void aplicarSessao(DadosJob& dados, const Sessao& sessao) {
    dados.tenantId = tenantIdDe(sessao);
    if (auto nome = sessao.tenant.find("name"); nome != sessao.tenant.end() && nome->is_string() &&
                                                !nome->get<std::string>().empty())
        dados.tenantNome = nome->get<std::string>();
    if (std::string usuario = nomeUsuario(sessao); !usuario.empty()) dados.usuarioNome = std::move(usuario);
}

std::string textoErroLinha(const ResultadoLinha& r) {
    std::string texto;
    for (const auto& m : r.mensagensErro()) {
        if (!texto.empty()) texto += " | ";
        texto += m;
    }
    if (comprimentoUtf16(texto) > kMaxErro) texto = fatiarUtf16(texto, 0, kMaxErro);
    return texto;
}

Resultado<ResultadoPreparacao> prepararJob(Banco& banco, GradeOrigem& origem, const ContextoProcessamento& contexto,
                                           const DadosJob& dados, const OpcoesPreparacao& opcoes) {
    const std::int64_t totalOrigem = origem.info().totalLinhas;
    auto id = criarJob(banco, linhaJob(dados, contexto, totalOrigem));
    if (!id) return std::unexpected(id.error());
    ResultadoPreparacao r;
    r.jobId = *id;

    // Falha depois de criado: o job fica "validando" e o log diz por quê.
    auto interromper = [&](Erro erro) -> Resultado<ResultadoPreparacao> {
        (void)registrarLog(banco, r.jobId, "erro",
                           fmt::format("Preparação interrompida depois de {} linha(s): {}", r.total, erro.mensagem));
        return std::unexpected(std::move(erro));
    };

    PreparadorLinhas preparador(contexto);
    VigiaArquivo vigia(origem.info().estimado ? dados.arquivoCaminho : std::string());
    ConjuntoChaves vistas;
    const std::size_t tamanhoBloco = std::max<std::size_t>(opcoes.bloco, 1);
    std::vector<LinhaPreparada> linhas;
    std::vector<CelulasLinha> celulasComErro;  // para a planilha de correção
    bool fimDosDados = false, cancelada = false;
    for (std::int64_t posicao = 0;;) {
        if (opcoes.cancelar.stop_requested()) {
            cancelada = true;
            break;
        }
        auto bloco = origem.lerBlocoMarcado(static_cast<std::size_t>(posicao), tamanhoBloco);
        // Uma leitura que falha porque o arquivo mudou ou sumiu diz isso ao usuário.
        if (auto ok = vigia.conferir(); !ok) return interromper(ok.error());
        if (!bloco) return interromper(bloco.error());
        if (bloco->linhas.empty()) {
            fimDosDados = true;
            break;
        }
        linhas.clear();
        linhas.reserve(bloco->linhas.size());
        celulasComErro.clear();
        for (std::size_t i = 0; i < bloco->linhas.size(); ++i) {
            const auto& celulas = bloco->linhas[i];
            ResultadoLinha l = preparador.processar(celulas, posicao++, bloco->marcas(i));
            ++r.total;
            LinhaPreparada p;
            p.linha = l.numeroLinha;
            if (l.ignorada) {
                p.status = StatusLinha::ignorado;
                p.estagio = EstagioLinha::filtro;
                p.erro = l.problemas.empty() ? std::string("Linha descartada pelo filtro configurado")
                                             : l.problemas.front().mensagem;
                ++r.ignoradas;
            } else if (l.chaveDedupe && vistas.registrar(*l.chaveDedupe, l.numeroLinha)) {
                p.status = StatusLinha::duplicado;
                p.estagio = EstagioLinha::validacao;
                p.erro = "Registro repetido na própria planilha";
                p.chaveDedupe = std::move(l.chaveDedupe);
                ++r.duplicadas;
            } else if (l.temErro()) {
                const auto marcas = bloco->marcas(i);
                celulasComErro.push_back({l.numeroLinha, celulas, {marcas.begin(), marcas.end()}});
                p.status = StatusLinha::erro;
                p.estagio = estagioDaLinha(l.estagioErro.value_or(EstagioErro::validacao));
                p.erro = textoErroLinha(l);
                p.payload = std::move(l.payload);
                p.chaveDedupe = std::move(l.chaveDedupe);
                ++r.comErro;
            } else {
                p.payload = std::move(l.payload);
                p.chaveDedupe = std::move(l.chaveDedupe);
                ++r.prontas;
            }
            linhas.push_back(std::move(p));
        }
        if (auto gravado = inserirLinhasJob(banco, r.jobId, linhas); !gravado) return interromper(gravado.error());
        if (auto gravado = gravarCelulasOrigem(banco, r.jobId, celulasComErro); !gravado)
            return interromper(gravado.error());
        if (opcoes.onProgresso) opcoes.onProgresso(r.total, std::max(totalOrigem, r.total));
        if (bloco->linhas.size() < tamanhoBloco) {
            fimDosDados = true;
            break;
        }
    }

    // As linhas de JSON Lines que não são JSON entram como linhas com erro do job.
    if (!cancelada && fimDosDados && !origem.info().linhasInvalidas.empty()) {
        linhas.clear();
        for (auto& l : resultadosLinhasInvalidas(origem.info().linhasInvalidas, r.total + 2)) {
            ++r.total;
            ++r.comErro;
            LinhaPreparada p;
            p.linha = l.numeroLinha;
            p.status = StatusLinha::erro;
            p.estagio = estagioDaLinha(*l.estagioErro);
            p.erro = textoErroLinha(l);
            p.payload = std::move(l.payload);
            linhas.push_back(std::move(p));
        }
        if (auto gravado = inserirLinhasJob(banco, r.jobId, linhas); !gravado) return interromper(gravado.error());
        (void)registrarLog(banco, r.jobId, "aviso", avisoLinhasInvalidas(origem.info().linhasInvalidas));
    }
    if (cancelada || !fimDosDados) {
        (void)registrarLog(banco, r.jobId, "aviso",
                           fmt::format("Preparação cancelada depois de {} linha(s): o job ficou incompleto e não "
                                       "pode ser enviado.",
                                       r.total));
        return r;
    }
    // Origem com contagem exata (planilha, JSON) que entregou menos linhas: algo se perdeu.
    if (!origem.info().estimado && r.total < totalOrigem)
        return interromper(Erro{fmt::format("A origem terminou antes do esperado: {} de {} linhas lidas.", r.total,
                                            totalOrigem)});
    if (auto ok = atualizarJob(banco, r.jobId, AtualizacaoJob{.status = StatusJob::pronto, .totalLinhas = r.total}); !ok)
        return interromper(ok.error());
    r.completa = true;
    (void)registrarLog(banco, r.jobId, "info",
                       fmt::format("Preparação concluída: {} prontas, {} com erro, {} ignoradas", r.prontas,
                                   r.comErro, r.ignoradas));
    return r;
}
