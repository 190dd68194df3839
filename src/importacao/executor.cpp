// Laço do executor: blocos de pendentes, trabalhadores com cursor comum,
// políticas de parada, freio de 429, progresso e o estado final do job.
#include "importacao/executor.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <cmath>
#include <future>
#include <memory>
#include <type_traits>
#include <thread>

#include "comum/formatacao.hpp"
#include "comum/numero_texto.hpp"

namespace {

// Bridges the two error styles: a failed Resultado becomes a FalhaOperacao exception, and a
// successful one is unwrapped. The void case has no value to move out.
template <class T>
T exigir(Resultado<T> r) {
    if (!r) throw FalhaOperacao(r.error().mensagem);
    if constexpr (!std::is_void_v<T>) return std::move(*r);
}

void contar(ResumoJob& r, StatusLinha status, std::int64_t delta) { r.contagem(status) += delta; }

}  // namespace

std::string_view chaveEstado(EstadoExecutor estado) {
    switch (estado) {
        case EstadoExecutor::ocioso: return "ocioso";
        case EstadoExecutor::executando: return "executando";
        case EstadoExecutor::concluido: return "concluido";
        case EstadoExecutor::pausado: return "pausado";
        case EstadoExecutor::cancelado: return "cancelado";
    }
    return "ocioso";
}

// The speed counts only rows finished in this session, while the estimate covers all pending ones.
// With 30 rows in 4000 ms, 30 * 10000 / 4000 = 75, so 7.5 rows per second; 150 pending rows then
// give 150 / 7.5 * 1000 = 20000 ms.
ProgressoExecucao calcularProgresso(const ResumoJob& resumo, std::int64_t feitas, std::int64_t decorridoMs) {
    ProgressoExecucao p;
    p.resumo = resumo;
    p.decorridoMs = decorridoMs;
    if (decorridoMs > 0 && feitas > 0) {
        p.linhasPorSegundo = std::round(static_cast<double>(feitas) * 10000.0 / static_cast<double>(decorridoMs)) / 10.0;
        // A very slow run can round to zero: 1 row in 300000 ms gives round(0.033) = 0. The
        // estimate is then left unset instead of dividing by zero.
        if (p.linhasPorSegundo > 0)
            p.estimativaMs = std::llround(static_cast<double>(resumo.pendente) / p.linhasPorSegundo * 1000.0);
    }
    return p;
}

struct ExecutorImportacao::Janela {
    std::mutex mutex;
    std::condition_variable mudou;  // uma tarefa terminou, um bloco chegou ou a janela fecha
    BlocoPronto* atual = nullptr;
    BlocoPronto* seguinte = nullptr;
    bool fechar = false;
};

thread_local ExecutorImportacao::ContagemBloco* ExecutorImportacao::contagemDaTarefa_ = nullptr;

namespace {
// Esperas da janela acordam por aviso; o prazo só cobre um pedido de parada
// (cancelamento, pausa) que chega de fora sem avisar a janela.
constexpr auto kReolharJanela = std::chrono::milliseconds(10);
}  // namespace

// Abre a janela com os trabalhadores e, na saída (normal ou por exceção), a
// fecha: nenhuma tarefa nova sai, as em voo terminam e os trabalhadores saem,
// antes de os blocos que elas usam deixarem de existir.
class ExecutorImportacao::GuardaJanela {
public:
    GuardaJanela(ExecutorImportacao& ex, std::size_t n) : ex_(ex) {
        {
            std::lock_guard trava(ex_.janela_->mutex);
            ex_.janela_->atual = ex_.janela_->seguinte = nullptr;
            ex_.janela_->fechar = false;
        }
        for (std::size_t i = 0; i < n; ++i) trabalhadores_.emplace_back([this] { ex_.trabalharNaJanela(); });
    }
    ~GuardaJanela() {
        {
            std::lock_guard trava(ex_.janela_->mutex);
            ex_.janela_->fechar = true;
        }
        ex_.janela_->mudou.notify_all();
        trabalhadores_.clear();  // junta
        ex_.janela_->atual = ex_.janela_->seguinte = nullptr;
    }
    GuardaJanela(const GuardaJanela&) = delete;
    GuardaJanela& operator=(const GuardaJanela&) = delete;

    void publicar(BlocoPronto* atual, BlocoPronto* seguinte) {
        {
            std::lock_guard trava(ex_.janela_->mutex);
            ex_.janela_->atual = atual;
            ex_.janela_->seguinte = seguinte;
        }
        ex_.janela_->mudou.notify_all();
    }

private:
    ExecutorImportacao& ex_;
    std::vector<std::jthread> trabalhadores_;
};

ExecutorImportacao::ExecutorImportacao(Banco& banco, const ClienteApi& cliente, ConfigExecutor config,
                                       CallbacksExecutor callbacks, TempoExecutor tempo)
    : banco_(banco), cliente_(cliente), cfg_(std::move(config)), cb_(std::move(callbacks)), tempo_(std::move(tempo)),
      janela_(std::make_unique<Janela>()) {}

ExecutorImportacao::~ExecutorImportacao() = default;

ExecutorImportacao::BlocoPronto* ExecutorImportacao::blocoComTarefa() const {
    const Janela& j = *janela_;
    if (j.fechar || parado()) return nullptr;
    if (j.atual && j.atual->proxima < j.atual->tarefas.size()) return j.atual;
    // O bloco seguinte só começa enquanto nada pede que a execução pare ao fim
    // do atual: uma pausa, ou a política de erros já cumprida.
    if (!j.seguinte || j.seguinte->proxima >= j.seguinte->tarefas.size() || pausar_) return nullptr;
    const std::int64_t erros = errosDaExecucao_.load();
    if (cfg_.politicaErro == PoliticaErro::pararPrimeiro && erros > 0) return nullptr;
    if (cfg_.politicaErro == PoliticaErro::pararAposN && erros >= cfg_.limiteErros.value_or(50)) return nullptr;
    return j.seguinte;
}

void ExecutorImportacao::trabalharNaJanela() {
    Janela& j = *janela_;
    std::unique_lock trava(j.mutex);
    for (;;) {
        BlocoPronto* bloco = nullptr;
        while (!j.fechar && !(bloco = blocoComTarefa())) j.mudou.wait_for(trava, kReolharJanela);
        if (!bloco) return;
        const std::size_t i = bloco->proxima++;
        ++bloco->emVoo;
        trava.unlock();
        contagemDaTarefa_ = &bloco->contagem;
        const int erro = rodarTarefa(bloco->tarefas[i]);
        contagemDaTarefa_ = nullptr;
        errosDaExecucao_ += erro;
        trava.lock();
        --bloco->emVoo;
        j.mudou.notify_all();
    }
}

void ExecutorImportacao::esperarBloco(BlocoPronto& bloco) {
    Janela& j = *janela_;
    std::unique_lock trava(j.mutex);
    while (bloco.emVoo > 0 || (bloco.proxima < bloco.tarefas.size() && !parado()))
        j.mudou.wait_for(trava, kReolharJanela);
}

void ExecutorImportacao::esperarVoo(BlocoPronto& bloco) {
    Janela& j = *janela_;
    std::unique_lock trava(j.mutex);
    while (bloco.emVoo > 0) j.mudou.wait_for(trava, kReolharJanela);
}

int ExecutorImportacao::rodarTarefa(const Tarefa& tarefa) {
    int erro = 0;
    try {
        erro = tarefa();
    } catch (const std::exception& e) {
        erro = 1;
        try {
            registrar("erro", e.what());
        } catch (const std::exception&) {
        }
    }
    if (feitasNaSessao_ % 25 == 0) emitirProgresso();
    return erro;
}

// The steady clock has no fixed relation to the date, so these values serve only for differences
// and deadlines within the process.
std::int64_t ExecutorImportacao::agoraMs() const {
    if (tempo_.agoraMs) return tempo_.agoraMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The batch route is used only for plain creation; the other modes send row by row even when the
// route exists.
bool ExecutorImportacao::modoLote() const { return cfg_.destino.endpoints.lote && cfg_.modo == ModoImportacao::criar; }

// Sizes a block so that every worker has something to do. In batch mode, 4 workers with batches of
// 100 read 400 rows; otherwise 4 workers read 100, and a single worker reads the minimum of 50.
std::int64_t ExecutorImportacao::tamanhoBloco() const {
    const std::int64_t p = std::max(1, cfg_.paralelismo);
    if (modoLote()) return std::max(1, cfg_.tamanhoLote) * p;
    return std::max<std::int64_t>(50, p * 25);
}

void ExecutorImportacao::solicitarPausa() {
    {
        std::lock_guard trava(mutex_);
        pausar_ = true;
    }
    acordar_.notify_all();
}

std::optional<std::string> ExecutorImportacao::motivoPausa() const {
    std::lock_guard trava(mutex_);
    return motivoPausa_;
}

void ExecutorImportacao::avisar(const std::string& mensagem) {
    try {
        registrar("aviso", mensagem);
    } catch (const std::exception&) {
    }
    if (cb_.onAviso) cb_.onAviso(mensagem);
}

void ExecutorImportacao::pausarPor(const std::string& mensagem) {
    {
        std::lock_guard trava(mutex_);
        if (motivoPausa_) return;
        motivoPausa_ = mensagem;
        pausar_ = true;
    }
    acordar_.notify_all();
    try {
        registrar("erro", mensagem);
    } catch (const std::exception&) {
    }
    if (cb_.onAviso) cb_.onAviso(mensagem);
}

void ExecutorImportacao::perderSessao() {
    if (sessaoExpirada_.exchange(true)) return;
    pausarPor(kMensagemSessaoExpirada);
}

void ExecutorImportacao::anotarResposta(int status) {
    if (status != 0 && status < 500) ultimaRespostaMs_ = agoraMs();
}

void ExecutorImportacao::anotarSemResposta() {
    ++semRespostaNoBloco_;
    if (contagemDaTarefa_) ++contagemDaTarefa_->semResposta;
    if (agoraMs() - ultimaRespostaMs_.load() < kJanelaSemRespostaMs) return;
    if (servidorSemResposta_.exchange(true)) return;
    pausarPor(kMensagemServidorSemResposta);
}

void ExecutorImportacao::solicitarCancelamento() {
    {
        // Setting the flag under the mutex closes the gap between a waiter's check and its sleep
        // in esperarMs; without it the notification could fall in that gap and be missed.
        std::lock_guard trava(mutex_);
        cancelar_ = true;
    }
    acordar_.notify_all();
}

void ExecutorImportacao::registrar(const std::string& nivel, const std::string& mensagem) {
    exigir(registrarLog(banco_, cfg_.jobId, nivel, mensagem));
}

ResumoJob ExecutorImportacao::executar() {
    estado_ = EstadoExecutor::executando;
    {
        std::lock_guard trava(mutex_);
        pausar_ = false;
        cancelar_ = false;
        motivoPausa_.reset();
    }
    sessaoExpirada_ = false;
    servidorSemResposta_ = false;
    if (cb_.aoComecar) cb_.aoComecar();
    inicioMs_ = agoraMs();
    ultimaRespostaMs_ = inicioMs_.load();
    feitasNaSessao_ = 0;
    exigir(atualizarJob(banco_, cfg_.jobId, AtualizacaoJob{.status = StatusJob::executando, .iniciadoEm = agora()}));
    registrar("info", fmt::format("Execução iniciada (modo {})", chaveModo(cfg_.modo)));
    {
        std::lock_guard trava(mutex_);
        variacao_ = {};
    }
    // As contagens de partida (que custam uma varredura do job) são lidas em
    // paralelo, depois que o primeiro bloco já está em mãos: a primeira
    // requisição de um job grande e quase terminado parte sem esperar por elas.
    base_ = {};

    errosDaExecucao_ = reenviarMarcadas();
    std::int64_t erros = 0;
    std::optional<std::int64_t> cursor;
    // O bloco seguinte é lido, e suas marcas de envio gravadas, enquanto as
    // requisições do atual estão em voo; pronto, seus envios começam assim que
    // um trabalhador fica livre (a janela), sem esperar o mais lento do atual.
    // Se uma pausa ou parada vale ao fim do atual, as marcas do seguinte só
    // fazem suas linhas voltarem na mesma requisição, com a mesma chave, na
    // retomada; o que dele já voava termina e grava o desfecho.
    std::unique_ptr<BlocoPronto> bloco, seguinte;
    // Declarada depois dos blocos: fecha a janela antes que eles morram.
    GuardaJanela janela(*this, static_cast<std::size_t>(std::max(1, cfg_.paralelismo)));
    while (!pausar_ && !parado()) {
        // As marcas de envio vão para o banco antes da contagem de partida
        // começar a ocupá-lo; nenhum desfecho é gravado antes dela.
        // O bloco anterior (terminado) sai da janela antes de deixar de existir.
        janela.publicar(nullptr, seguinte.get());
        bloco = seguinte ? std::move(seguinte) : prepararBloco(cursor, true);
        iniciarContagemBase();
        errosLeitura_ = falharIlegiveis(bloco->ilegiveis);
        errosDaExecucao_ += errosLeitura_;
        if (bloco->linhas.empty() && errosLeitura_ == 0) break;
        feitasNoBloco_ = errosLeitura_;
        freioNoBloco_ = false;
        semRespostaNoBloco_ = 0;
        janela.publicar(bloco.get(), nullptr);
        if (!pausar_ && !parado()) {
            seguinte = prepararBloco(cursor, false);
            janela.publicar(bloco.get(), seguinte.get());
        }
        esperarBloco(*bloco);
        erros = errosDaExecucao_.load();
        if (seguinte && seguinte->linhas.empty() && seguinte->ilegiveis.empty()) {
            janela.publicar(bloco.get(), nullptr);
            seguinte.reset();
        }
        emitirProgresso();
        if (sessaoExpirada_ || servidorSemResposta_) break;
        if (cfg_.politicaErro == PoliticaErro::pararPrimeiro && erros > 0) {
            registrar("aviso", "Execução interrompida no primeiro erro");
            pausar_ = true;
            break;
        }
        const std::int64_t limite = cfg_.limiteErros.value_or(50);
        if (cfg_.politicaErro == PoliticaErro::pararAposN && erros >= limite) {
            registrar("aviso", fmt::format("Execução interrompida após {} erros", erros));
            pausar_ = true;
            break;
        }
        // Um bloco que não tirou nenhuma linha de "pendente", sem freio nem
        // falta de resposta que explique, se repetiria para sempre: pausa e
        // diz por quê. Sem resposta do servidor, as linhas ficam pendentes e
        // a execução segue (voltando a elas antes do fim) até que a falta de
        // resposta dure cerca de um minuto (anotarSemResposta).
        const bool semFeitas = errosLeitura_ + bloco->contagem.feitas == 0;
        const bool freio = freioNoBloco_ || bloco->contagem.freio;
        const bool semResposta = semRespostaNoBloco_ > 0 || bloco->contagem.semResposta > 0;
        if (semFeitas && !freio && !semResposta && !cancelar_ && !pausar_) {
            registrar("erro", "Execução pausada: nenhuma linha do bloco pôde ser concluída. Veja os erros acima "
                              "e retome depois de corrigir a causa.");
            pausar_ = true;
            break;
        }
    }

    janela.publicar(nullptr, nullptr);
    // O que do bloco seguinte já voava termina antes das contagens finais.
    if (seguinte) esperarVoo(*seguinte);
    if (base_.valid()) base_.wait();
    auto resumo = exigir(resumoJob(banco_, cfg_.jobId));
    {
        std::lock_guard trava(mutex_);
        variacao_ = {};
    }
    base_ = std::async(std::launch::deferred, [resumo] { return resumo; }).share();
    if (cancelar_) {
        estado_ = EstadoExecutor::cancelado;
        exigir(atualizarJob(banco_, cfg_.jobId, AtualizacaoJob{.status = StatusJob::cancelado, .finalizadoEm = agora()}));
        registrar("aviso", "Execução cancelada pelo usuário");
    } else if (pausar_ || resumo.pendente > 0) {
        estado_ = EstadoExecutor::pausado;
        exigir(atualizarJob(banco_, cfg_.jobId, AtualizacaoJob{.status = StatusJob::pausado}));
        registrar("info", fmt::format("Execução pausada com {} linha(s) restante(s)", resumo.pendente));
    } else {
        estado_ = EstadoExecutor::concluido;
        exigir(atualizarJob(banco_, cfg_.jobId,
                            AtualizacaoJob{.status = StatusJob::concluido,
                                           .finalizadoEm = agora(),
                                           .resumoJson = textoJson(resumo.paraJson())}));
        registrar("info", fmt::format("Execução concluída: {} importados, {} duplicados, {} erros", resumo.ok,
                                      resumo.duplicado, resumo.erro));
    }
    emitirProgresso();
    return resumo;
}

std::vector<ExecutorImportacao::Linha> ExecutorImportacao::linhasDosRegistros(
    std::vector<LinhaJob> registros, std::vector<std::int64_t>& ilegiveis) const {
    std::vector<Linha> linhas;
    linhas.reserve(registros.size());
    for (auto& r : registros) {
        Linha l;
        l.numero = r.linha;
        l.chaveDedupe = std::move(r.chaveDedupe);
        l.marcaEnvio = r.marcaEnvio();
        if (r.payloadJson) {
            l.payload = Json::parse(*r.payloadJson, nullptr, false);
            if (l.payload.is_discarded() || !l.payload.is_object()) {
                ilegiveis.push_back(l.numero);
                continue;
            }
        } else {
            l.payload = Json::object();
        }
        linhas.push_back(std::move(l));
    }
    return linhas;
}

int ExecutorImportacao::falharIlegiveis(const std::vector<std::int64_t>& ilegiveis) {
    int erros = 0;
    for (std::int64_t linha : ilegiveis)
        erros += falhar(linha, "Os dados preparados desta linha estão ilegíveis no banco local; "
                               "importe o arquivo de novo.");
    return erros;
}

void ExecutorImportacao::iniciarContagemBase() {
    // executar empties base_ at the start, so the count begins once per run, with whichever caller
    // gets here first.
    if (!base_.valid())
        base_ = std::async(std::launch::async, [this] { return exigir(resumoJob(banco_, cfg_.jobId)); }).share();
}

std::unique_ptr<ExecutorImportacao::BlocoPronto> ExecutorImportacao::prepararBloco(std::optional<std::int64_t>& cursor,
                                                                                   bool voltarAoComeco) {
    auto bloco = std::make_unique<BlocoPronto>();
    bloco->linhas = lerBloco(cursor, bloco->ilegiveis, voltarAoComeco);
    bloco->tarefas = montarTarefas(bloco->linhas);
    return bloco;
}

std::vector<ExecutorImportacao::Linha> ExecutorImportacao::lerBloco(std::optional<std::int64_t>& cursor,
                                                                    std::vector<std::int64_t>& ilegiveis,
                                                                    bool voltarAoComeco) {
    auto linhas = exigir(proximasPendentes(banco_, cfg_.jobId, tamanhoBloco(), cursor));
    if (linhas.empty() && cursor && voltarAoComeco) {
        // Linhas deixadas para trás (429, cancelamento) voltam antes do fim.
        cursor.reset();
        linhas = exigir(proximasPendentes(banco_, cfg_.jobId, tamanhoBloco(), cursor));
    }
    if (!linhas.empty()) cursor = linhas.back().linha;
    return linhasDosRegistros(std::move(linhas), ilegiveis);
}

std::int64_t ExecutorImportacao::reenviarMarcadas() {
    auto registros = exigir(pendentesComMarcaEnvio(banco_, cfg_.jobId));
    if (registros.empty()) return 0;
    iniciarContagemBase();
    std::vector<std::int64_t> ilegiveis;
    const std::vector<Linha> linhas = linhasDosRegistros(std::move(registros), ilegiveis);
    registrar("info", fmt::format("Reenviando {} linha(s) cujo envio anterior foi interrompido", linhas.size()));
    std::int64_t erros = falharIlegiveis(ilegiveis);
    for (int e : executarComLimite(montarTarefas(linhas))) erros += e;
    emitirProgresso();
    return erros;
}

void ExecutorImportacao::gravarMarcas(const std::vector<std::pair<std::int64_t, MarcaEnvio>>& marcas) {
    // Sem as marcas o bloco ainda vai: só perde a garantia de, depois de uma
    // queda, voltar na mesma requisição. A falha de gravação de cada linha
    // aparece de novo no desfecho dela.
    if (auto r = marcarEnvio(banco_, cfg_.jobId, marcas); !r)
        registrar("aviso", "Não foi possível marcar as linhas do bloco antes do envio: " + r.error().mensagem);
}

// Tells whether sending the row creates a record. An unknown key creates in every mode except
// atualizar; a known key creates only in mode criar with criarAssimMesmo. A row without a key
// counts as unknown.
bool ExecutorImportacao::vaiCriar(const Linha& linha) const {
    const bool existe = linha.chaveDedupe && cfg_.existentes.contains(*linha.chaveDedupe);
    if (!existe) return cfg_.modo != ModoImportacao::atualizar;
    return cfg_.modo == ModoImportacao::criar && cfg_.aoDuplicar == AoDuplicar::criarAssimMesmo;
}

int ExecutorImportacao::enviarCriacao(const Linha& linha) {
    if (parado()) return 0;
    return enviarRequisicao(linha, "POST", cfg_.destino.endpoints.criar, linha.payload, std::nullopt, false);
}

// Wraps a task so that an exception closes its own row with the error text and counts as one
// error.
ExecutorImportacao::Tarefa ExecutorImportacao::protegida(std::int64_t linha, Tarefa envio) {
    return [this, linha, envio = std::move(envio)] {
        try {
            return envio();
        } catch (const std::exception& e) {
            try {
                registrar("erro", e.what());
                falhar(linha, e.what());
            } catch (const std::exception&) {
            }
            return 1;
        }
    };
}

std::vector<ExecutorImportacao::Tarefa> ExecutorImportacao::montarTarefas(const std::vector<Linha>& bloco) {
    if (modoLote()) return montarTarefasLote(bloco);
    std::vector<Tarefa> tarefas;
    std::vector<std::pair<std::int64_t, MarcaEnvio>> marcas;
    tarefas.reserve(bloco.size());
    for (const auto& l : bloco) {
        // Linha já marcada: a criação interrompida é repetida como foi, sem
        // consultar `existentes` (o registro achado lá pode ser o dela mesma).
        if (l.marcaEnvio == MarcaEnvio{}) {
            marcas.emplace_back(l.numero, *l.marcaEnvio);  // mais um envio da mesma criação (envios + 1)
            tarefas.push_back(protegida(l.numero, [this, &l] { return enviarCriacao(l); }));
            continue;
        }
        if (vaiCriar(l)) marcas.emplace_back(l.numero, MarcaEnvio{});
        tarefas.push_back(protegida(l.numero, [this, &l] { return enviarUma(l); }));
    }
    gravarMarcas(marcas);
    return tarefas;
}

std::vector<ExecutorImportacao::Tarefa> ExecutorImportacao::montarTarefasLote(const std::vector<Linha>& bloco) {
    // Linhas com registro existente passam pela decisão de uma linha (ignorar,
    // atualizar, criar mesmo assim); só as outras vão em lote. Linhas marcadas
    // por uma execução interrompida voltam no mesmo lote de antes (mesmo corpo,
    // mesma chave), ou sozinhas quando foram sozinhas.
    std::vector<Tarefa> tarefas;
    std::vector<std::pair<std::int64_t, MarcaEnvio>> marcas;
    std::vector<std::pair<MarcaEnvio, std::shared_ptr<std::vector<Linha>>>> lotesMarcados;
    std::vector<Linha> paraLote;
    for (const auto& l : bloco) {
        // Reenviar uma linha marcada conta mais um envio (o rollback sabe que um se perdeu).
        if (l.marcaEnvio) marcas.emplace_back(l.numero, *l.marcaEnvio);
        if (l.marcaEnvio == MarcaEnvio{}) {
            tarefas.push_back(protegida(l.numero, [this, &l] { return enviarCriacao(l); }));
        } else if (l.marcaEnvio) {
            auto it = std::find_if(lotesMarcados.begin(), lotesMarcados.end(),
                                   [&](const auto& g) { return g.first == *l.marcaEnvio; });
            if (it == lotesMarcados.end())
                it = lotesMarcados.insert(lotesMarcados.end(),
                                          {*l.marcaEnvio, std::make_shared<std::vector<Linha>>()});
            it->second->push_back(l);
        } else if (l.chaveDedupe && cfg_.existentes.contains(*l.chaveDedupe)) {
            if (vaiCriar(l)) marcas.emplace_back(l.numero, MarcaEnvio{});
            tarefas.push_back([this, &l] { return enviarUma(l); });
        } else {
            paraLote.push_back(l);
        }
    }
    for (auto& [marca, fatia] : lotesMarcados) tarefas.push_back([this, fatia] { return enviarLote(*fatia); });
    const std::size_t tamanho = static_cast<std::size_t>(std::max(1, cfg_.tamanhoLote));
    for (std::size_t i = 0; i < paraLote.size(); i += tamanho) {
        auto fatia = std::make_shared<std::vector<Linha>>(
            paraLote.begin() + static_cast<std::ptrdiff_t>(i),
            paraLote.begin() + static_cast<std::ptrdiff_t>(std::min(paraLote.size(), i + tamanho)));
        const MarcaEnvio marca{fatia->front().numero};
        for (const auto& l : *fatia) marcas.emplace_back(l.numero, marca);
        tarefas.push_back([this, fatia] { return enviarLote(*fatia); });
    }
    gravarMarcas(marcas);
    return tarefas;
}

std::vector<int> ExecutorImportacao::executarComLimite(const std::vector<Tarefa>& tarefas,
                                                       const std::function<void()>& enquanto) {
    std::vector<int> erros(tarefas.size(), 0);
    std::atomic<std::size_t> proxima{0};
    auto trabalhador = [&] {
        while (!parado()) {
            const std::size_t i = proxima.fetch_add(1);
            if (i >= tarefas.size()) break;
            try {
                erros[i] = tarefas[i]();
            } catch (const std::exception& e) {
                erros[i] = 1;
                try {
                    registrar("erro", e.what());
                } catch (const std::exception&) {
                }
            }
            if (feitasNaSessao_ % 25 == 0) emitirProgresso();
        }
    };
    const std::size_t n = std::max<std::size_t>(
        1, std::min(static_cast<std::size_t>(std::max(1, cfg_.paralelismo)), tarefas.size()));
    {
        // Com `enquanto`, os n trabalhadores são threads e esta faz o trabalho
        // dele; o número de requisições em voo segue n.
        std::vector<std::jthread> trabalhadores;
        for (std::size_t i = enquanto ? 0 : 1; i < n; ++i) trabalhadores.emplace_back(trabalhador);
        if (enquanto) enquanto();
        else trabalhador();
    }
    return erros;
}

// The database is written first: if that throws, the in-memory counters stay unchanged and still
// agree with what is stored.
void ExecutorImportacao::concluirLinha(std::int64_t linha, const AtualizacaoLinha& atualizacao) {
    esperarContagemBase();
    exigir(atualizarLinhaJob(banco_, cfg_.jobId, linha, atualizacao));
    contarLinha(atualizacao.status);
}

void ExecutorImportacao::esperarContagemBase() const {
    // Um desfecho gravado antes da contagem de partida seria contado duas vezes.
    if (base_.valid()) base_.wait();
}

void ExecutorImportacao::contarLinha(StatusLinha status) {
    {
        std::lock_guard trava(mutex_);
        contar(variacao_, StatusLinha::pendente, -1);
        contar(variacao_, status, +1);
    }
    ++feitasNoBloco_;
    if (contagemDaTarefa_) ++contagemDaTarefa_->feitas;
    ++feitasNaSessao_;
}

// Reports starting counts plus this session's changes: 100 pending at the start and 3 rows ok
// since then give 97 pending and 3 more ok.
void ExecutorImportacao::emitirProgresso() {
    if (!cb_.onProgresso) return;
    // Workers can arrive here together; this lock delivers their reports one at a time.
    std::lock_guard umPorVez(mutexProgresso_);
    // Sem as contagens de partida ainda, não há o que relatar.
    if (!base_.valid() || base_.wait_for(std::chrono::seconds(0)) == std::future_status::timeout) return;
    ResumoJob r;
    try {
        // get rethrows a failure of the starting count; progress is then skipped instead of
        // failing the rows.
        r = base_.get();
    } catch (const std::exception&) {
        return;
    }
    {
        std::lock_guard trava(mutex_);
        r.pendente += variacao_.pendente;
        r.ok += variacao_.ok;
        r.duplicado += variacao_.duplicado;
        r.erro += variacao_.erro;
        r.ignorado += variacao_.ignorado;
        for (const auto& [status, n] : variacao_.outros) r.outros[status] += n;
    }
    // mutex_ is already released here, so the callback can request a cancellation, which takes
    // that lock, without a deadlock.
    cb_.onProgresso(calcularProgresso(r, feitasNaSessao_, agoraMs() - inicioMs_));
}

std::int64_t ExecutorImportacao::moverFreio(std::optional<double> aguardarS) {
    std::int64_t espera = kEspera429PadraoMs;
    if (aguardarS) {
        // Um Retry-After absurdo (um dia, um ano) não prende a execução: a
        // espera fica em 10 minutos e o usuário sabe por quê.
        const double pedidoMs = *aguardarS * 1000.0;
        if (pedidoMs > static_cast<double>(kEsperaMaximaFreioMs)) {
            espera = kEsperaMaximaFreioMs;
            avisar(fmt::format("O servidor pediu para aguardar {} segundo(s); a espera foi limitada a 10 minutos",
                               formatarInteiroBr(std::llround(std::min(*aguardarS, 1e15)))));
        } else {
            espera = std::llround(pedidoMs);
        }
    }
    const std::int64_t ate = agoraMs() + espera;
    std::int64_t atual = freioAte_.load();
    while (atual < ate && !freioAte_.compare_exchange_weak(atual, ate)) {
    }
    freioNoBloco_ = true;
    if (contagemDaTarefa_) contagemDaTarefa_->freio = true;
    return espera;
}

bool ExecutorImportacao::esperarMs(std::int64_t ms) {
    // Uma pausa não espera o freio nem a próxima tentativa: a linha fica
    // pendente, com sua marca e sua chave, para a retomada.
    auto interrompida = [&] { return parado() || pausar_; };
    if (tempo_.esperar) {
        tempo_.esperar(ms);
        return !interrompida();
    }
    std::unique_lock trava(mutex_);
    acordar_.wait_for(trava, std::chrono::milliseconds(ms), interrompida);
    return !interrompida();
}

bool ExecutorImportacao::respeitarFreio() {
    while (!parado()) {
        const std::int64_t falta = freioAte_.load() - agoraMs();
        if (falta <= 0) return true;
        if (pausar_ || !esperarMs(falta)) return false;
    }
    return false;
}
