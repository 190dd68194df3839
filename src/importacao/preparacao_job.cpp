#include "importacao/preparacao_job.hpp"

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "armazenamento/celulas_origem.hpp"
#include "armazenamento/jobs.hpp"
#include "armazenamento/valor_sql.hpp"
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

// O que uma thread de trabalho deixa pronto de uma linha: o resultado, o texto
// JSON do payload e o texto do erro (de uma linha não ignorada).
struct LinhaProcessada {
    ResultadoLinha resultado;
    std::optional<std::string> payload;
    std::string erro;
};

void processarParaJob(const PreparadorLinhas& preparador, const std::vector<std::string>& celulas,
                      std::int64_t indice, std::span<const SeparadorDecimal> marcas, LinhaProcessada& saida) {
    saida.resultado = preparador.processar(celulas, indice, marcas);
    saida.payload.reset();
    saida.erro.clear();
    if (saida.resultado.ignorada) return;
    saida.payload.emplace();
    acrescentarTextoJson(saida.resultado.payload, *saida.payload);
    if (saida.resultado.temErro()) saida.erro = textoErroLinha(saida.resultado);
}

std::size_t threadsDaPreparacao(std::size_t pedidas) {
    if (pedidas > 0) return pedidas;
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
}

// Roda uma tarefa dividida em partes em `n` threads fixas, criadas uma vez por
// preparação (não por bloco): iniciar() entrega a tarefa e volta logo, esperar()
// espera todas as partes. Quem chama fica livre para ler o bloco seguinte.
class TrabalhoParalelo {
public:
    using Tarefa = std::function<void(std::size_t parte, std::size_t partes)>;

    explicit TrabalhoParalelo(std::size_t n) : partes_(std::max<std::size_t>(n, 1)) {
        for (std::size_t parte = 0; parte < partes_; ++parte) threads_.emplace_back([this, parte] { laco(parte); });
    }
    ~TrabalhoParalelo() {
        esperar();
        {
            std::lock_guard trava(mutex_);
            parar_ = true;
        }
        mudou_.notify_all();
        for (auto& t : threads_) t.join();
    }
    TrabalhoParalelo(const TrabalhoParalelo&) = delete;
    TrabalhoParalelo& operator=(const TrabalhoParalelo&) = delete;

    void iniciar(Tarefa tarefa) {
        {
            std::lock_guard trava(mutex_);
            tarefa_ = std::move(tarefa);
            faltam_ = partes_;
            ++rodada_;
        }
        mudou_.notify_all();
    }

    void esperar() {
        std::unique_lock trava(mutex_);
        terminou_.wait(trava, [&] { return faltam_ == 0; });
    }

private:
    void laco(std::size_t parte) {
        std::uint64_t vista = 0;
        for (;;) {
            {
                std::unique_lock trava(mutex_);
                mudou_.wait(trava, [&] { return parar_ || rodada_ != vista; });
                if (parar_) return;
                vista = rodada_;
            }
            // tarefa_ só muda em iniciar(), depois de esperar() ver todas as partes prontas.
            tarefa_(parte, partes_);
            std::lock_guard trava(mutex_);
            if (--faltam_ == 0) terminou_.notify_all();
        }
    }

    const std::size_t partes_;
    std::mutex mutex_;
    std::condition_variable mudou_, terminou_;
    Tarefa tarefa_;
    std::size_t faltam_ = 0;
    std::uint64_t rodada_ = 0;
    bool parar_ = false;
    std::vector<std::thread> threads_;
};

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
    // Length and cut are both measured in UTF-16 units, not bytes, so accented letters count as
    // one.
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
    ConjuntoChaves vistas(opcoes.memoriaChaves);
    const std::size_t tamanhoBloco = std::max<std::size_t>(opcoes.bloco, 1);
    // Em linha de montagem, três etapas ao mesmo tempo: esta thread lê o bloco
    // seguinte, as de trabalho processam o atual e outra grava o anterior. A parte
    // que decide em ordem (as repetidas na planilha) roda nesta thread, bloco a
    // bloco, e só com a gravação anterior terminada: o banco recebe as mesmas
    // linhas, na mesma ordem, que numa thread só. Um bloco lido adiante que o
    // cancelamento ou uma falha deixa de fora não é gravado nem contado.
    TrabalhoParalelo trabalho(threadsDaPreparacao(opcoes.threads));
    std::vector<LinhaProcessada> processadas;
    std::vector<LinhaPreparada> linhas;
    std::vector<CelulasLinha> celulasComErro;  // para a planilha de correção
    std::future<Resultado<void>> gravacao;
    std::int64_t totalGravado = 0;  // linhas até o bloco que `gravacao` grava
    // Espera a gravação em curso; com ela feita, o progresso conta o bloco.
    auto esperarGravacao = [&]() -> Resultado<void> {
        if (!gravacao.valid()) return {};
        auto feito = gravacao.get();
        if (feito && opcoes.onProgresso) opcoes.onProgresso(totalGravado, std::max(totalOrigem, totalGravado));
        return feito;
    };

    std::size_t proximaLeitura = 0;
    bool fimDaLeitura = false;
    // Lê o bloco seguinte em `lido` (vazio no fim). Um bloco mais curto que o
    // pedido é o último: não se lê mais depois dele.
    auto ler = [&](std::optional<BlocoGrade>& lido) -> Resultado<void> {
        lido.reset();
        auto bloco = origem.lerBlocoMarcado(proximaLeitura, tamanhoBloco);
        // Uma leitura que falha porque o arquivo mudou ou sumiu diz isso ao usuário.
        if (auto ok = vigia.conferir(); !ok) return std::unexpected(ok.error());
        if (!bloco) return std::unexpected(bloco.error());
        if (bloco->linhas.size() < tamanhoBloco) fimDaLeitura = true;
        if (bloco->linhas.empty()) return {};
        proximaLeitura += bloco->linhas.size();
        lido = std::move(*bloco);
        return {};
    };

    bool fimDosDados = false, cancelada = false;
    std::optional<BlocoGrade> atual, seguinte;
    if (opcoes.cancelar.stop_requested()) {
        cancelada = true;
    } else if (auto lido = ler(atual); !lido) {
        return interromper(lido.error());
    }
    std::int64_t posicao = 0;
    while (!cancelada) {
        if (!atual) {
            fimDosDados = true;
            break;
        }
        const BlocoGrade& bloco = *atual;
        processadas.resize(bloco.linhas.size());
        trabalho.iniciar([&, inicio = posicao](std::size_t parte, std::size_t partes) {
            for (std::size_t i = parte; i < bloco.linhas.size(); i += partes)
                processarParaJob(preparador, bloco.linhas[i], inicio + static_cast<std::int64_t>(i), bloco.marcas(i),
                                 processadas[i]);
        });
        Resultado<void> leitura;
        if (!fimDaLeitura && !opcoes.cancelar.stop_requested()) leitura = ler(seguinte);
        trabalho.esperar();
        if (auto gravado = esperarGravacao(); !gravado) return interromper(gravado.error());
        // Durante a gravação anterior o progresso pode ter pedido o cancelamento, e o
        // arquivo pode ter mudado: o bloco só entra com os dois em ordem, como se
        // fosse lido depois dela.
        if (opcoes.cancelar.stop_requested()) {
            cancelada = true;
            break;
        }
        if (auto conferido = vigia.conferir(); !conferido) return interromper(conferido.error());
        linhas.clear();
        linhas.reserve(bloco.linhas.size());
        celulasComErro.clear();
        for (std::size_t i = 0; i < bloco.linhas.size(); ++i) {
            LinhaProcessada& processada = processadas[i];
            ResultadoLinha& l = processada.resultado;
            ++r.total;
            ++posicao;
            LinhaPreparada p;
            p.linha = l.numeroLinha;
            bool repetida = false;
            if (!l.ignorada && l.chaveDedupe) {
                auto primeira = vistas.registrar(*l.chaveDedupe, l.numeroLinha);
                if (!primeira) return interromper(primeira.error());
                repetida = primeira->has_value();
            }
            if (l.ignorada) {
                p.status = StatusLinha::ignorado;
                p.estagio = EstagioLinha::filtro;
                p.erro = l.problemas.empty() ? std::string("Linha descartada pelo filtro configurado")
                                             : l.problemas.front().mensagem;
                ++r.ignoradas;
            } else if (repetida) {
                p.status = StatusLinha::duplicado;
                p.estagio = EstagioLinha::validacao;
                p.erro = "Registro repetido na própria planilha";
                p.chaveDedupe = std::move(l.chaveDedupe);
                ++r.duplicadas;
            } else if (l.temErro()) {
                const auto marcas = bloco.marcas(i);
                celulasComErro.push_back({l.numeroLinha, bloco.linhas[i], {marcas.begin(), marcas.end()}});
                p.status = StatusLinha::erro;
                p.estagio = estagioDaLinha(l.estagioErro.value_or(EstagioErro::validacao));
                p.erro = std::move(processada.erro);
                p.payloadTexto = std::move(processada.payload);
                p.chaveDedupe = std::move(l.chaveDedupe);
                ++r.comErro;
            } else {
                p.payloadTexto = std::move(processada.payload);
                p.chaveDedupe = std::move(l.chaveDedupe);
                ++r.prontas;
            }
            linhas.push_back(std::move(p));
        }
        totalGravado = r.total;
        gravacao = std::async(std::launch::async, [&]() -> Resultado<void> {
            if (auto gravado = inserirLinhasJob(banco, r.jobId, linhas); !gravado) return gravado;
            return gravarCelulasOrigem(banco, r.jobId, celulasComErro);
        });
        if (!leitura) {
            if (auto gravado = esperarGravacao(); !gravado) return interromper(gravado.error());
            return interromper(leitura.error());
        }
        // O bloco que acabou de ser entregue à gravação não é mais lido: `seguinte` passa a ser o atual.
        std::swap(atual, seguinte);
        seguinte.reset();
        if (fimDaLeitura && !atual) {
            fimDosDados = true;
            break;
        }
    }
    if (auto gravado = esperarGravacao(); !gravado) return interromper(gravado.error());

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
