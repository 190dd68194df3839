#pragma once
// Executor de importação: envia as linhas pendentes de um job guardado à API
// de importação e grava o desfecho de cada linha no banco assim que chega.
//
// Desenho: o job é percorrido em blocos de linhas pendentes (em lote:
// tamanhoLote × paralelismo; uma a uma: max(50, paralelismo × 25)); cada
// bloco vira tarefas (um lote ou uma linha) que até `paralelismo`
// trabalhadores tiram de um cursor compartilhado. Cada escrita leva a
// X-Import-Key da linha ou do lote com um resumo do conteúdo no fim, então
// uma nova tentativa ou uma retomada reusa a chave e um conteúdo corrigido
// ganha outra. Como todo desfecho é gravado quando chega, o executor pode
// ser pausado, cancelado ou morto e retomado depois: linha com desfecho
// gravado nunca é reenviada; linha em voo volta com a mesma chave.
//
// Erros: falhas de linha viram status "erro" com o motivo (até 500
// caracteres); 0/5xx são tentados 3 vezes (espera de 800 e 1600 ms); 429 move
// um freio comum a todos os trabalhadores; um lote recusado é reenviado linha
// a linha. A falha do banco dentro de uma tarefa é registrada no log e conta
// como erro; um bloco em que nenhuma linha sai de "pendente" sem freio ativo
// pausa a execução com uma mensagem (nada se repete para sempre).
//
// Threads: executar() roda na thread de quem chama e cria os trabalhadores;
// solicitarPausa/solicitarCancelamento/getEstado podem vir de qualquer thread.
// Os callbacks são chamados de threads trabalhadoras, um de cada vez.
//
// Custos: só um bloco de linhas fica em memória; as contagens do progresso
// são mantidas em memória (o banco é contado no começo, em paralelo com o
// primeiro bloco, e no fim de executar), nunca recontadas a cada relato.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <unordered_map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api/cliente_api.hpp"
#include "armazenamento/jobs.hpp"
#include "catalogo/modelo.hpp"
#include "importacao/configuracao.hpp"

class ReservaExecucao;

struct ConfigExecutor {
    Destino destino;                       // endpoints criar, lote, atualizar
    std::int64_t jobId = 0;
    ModoImportacao modo = ModoImportacao::criar;
    int paralelismo = 3;                   // 1..8
    int tamanhoLote = 1;                   // 1 quando o lote está desligado
    PoliticaErro politicaErro = PoliticaErro::continuar;
    std::optional<std::int64_t> limiteErros;  // ausente: 50
    std::string hashArquivo;
    std::unordered_map<std::string, std::string> existentes;  // chave de dedupe -> id guardado
    AoDuplicar aoDuplicar = AoDuplicar::ignorar;
    std::optional<std::vector<std::string>> camposAtualizaveis;  // nullopt: todos
    bool naoSobrescreverComVazio = true;
    // A execução única do job (reserva_execucao.hpp), mantida enquanto o executor vive.
    std::shared_ptr<ReservaExecucao> reserva;
};

enum class EstadoExecutor { ocioso, executando, concluido, pausado, cancelado };
std::string_view chaveEstado(EstadoExecutor estado);

struct ProgressoExecucao {
    ResumoJob resumo;
    double linhasPorSegundo = 0;            // uma casa decimal; 0 quando nada andou
    std::int64_t decorridoMs = 0;
    std::optional<std::int64_t> estimativaMs;  // nullopt quando a taxa é 0
};

// Taxa e estimativa de um progresso (taxa 0, nunca NaN, com tempo 0).
ProgressoExecucao calcularProgresso(const ResumoJob& resumo, std::int64_t feitas, std::int64_t decorridoMs);

struct CallbacksExecutor {
    std::function<void(const ProgressoExecucao&)> onProgresso;
    std::function<void(std::int64_t linha, const std::string& mensagem)> onErro;
};

// Relógio e esperas do executor (800/1600 ms, Retry-After), trocáveis nos
// testes para que nenhum durma de verdade.
struct TempoExecutor {
    std::function<std::int64_t()> agoraMs;       // vazio: relógio monotônico
    std::function<void(std::int64_t ms)> esperar;  // vazio: espera real, interrompida pelo cancelamento
};

inline constexpr int kTentativasRequisicao = 3;
inline constexpr std::int64_t kEsperaBaseMs = 800;
inline constexpr std::int64_t kEspera429PadraoMs = 5000;
inline constexpr std::size_t kMaxTextoErro = 500;

class ExecutorImportacao {
public:
    ExecutorImportacao(Banco& banco, const ClienteApi& cliente, ConfigExecutor config,
                       CallbacksExecutor callbacks = {}, TempoExecutor tempo = {});

    // Roda até não restar linha pendente ou uma pausa/cancelamento valer;
    // devolve as contagens do job. Lança FalhaOperacao quando o banco falha
    // fora de uma tarefa (ler o bloco, atualizar o job).
    ResumoJob executar();

    void solicitarPausa();
    void solicitarCancelamento();
    EstadoExecutor getEstado() const { return estado_.load(); }

    // "{hash}:{job}:{linha}:{resumo}" ou "{hash}:{job}:lote:{primeira}:{resumo}",
    // resumo = 8 dígitos hexadecimais de método, caminho e corpo.
    std::string chaveIdempotencia(std::int64_t linha, bool lote, std::string_view metodo,
                                  std::string_view caminho, const std::string& corpo) const;

    // Id de uma resposta: id, Id, data.id, dados.id, insertId, registro_id.
    static std::optional<std::string> extrairId(const Json& dados);

    // Texto de um erro cortado a 500 caracteres (sem partir um caractere UTF-8).
    static std::string cortarErro(const std::string& texto);

private:
    struct Linha {
        std::int64_t numero = 0;
        std::optional<std::string> chaveDedupe;
        Json payload;  // objeto; payload ausente vira {}
        // Marca de envio de uma execução anterior ("envio" ou "envio:lote:N"):
        // a criação pode ter chegado ao servidor; reenvia-se a mesma requisição.
        std::optional<std::string> marcaEnvio;
    };
    using Tarefa = std::function<int()>;

    bool modoLote() const;
    std::int64_t tamanhoBloco() const;
    // Próximo bloco de pendentes; as linhas de payload ilegível vão para `ilegiveis`.
    std::vector<Linha> lerBloco(std::optional<std::int64_t>& cursor, std::vector<std::int64_t>& ilegiveis);
    // Linhas de registros do banco; as de payload ilegível vão para `ilegiveis`.
    std::vector<Linha> linhasDosRegistros(const Registros& registros, std::vector<std::int64_t>& ilegiveis) const;
    int falharIlegiveis(const std::vector<std::int64_t>& ilegiveis);
    // Contagem de partida do job, lida em paralelo; antes do primeiro desfecho gravado.
    void iniciarContagemBase();
    // Primeiro as linhas marcadas por uma execução interrompida, nos grupos em
    // que foram enviadas; devolve os erros.
    std::int64_t reenviarMarcadas();
    // Monta as tarefas do bloco e grava as marcas de envio das criações novas.
    std::vector<Tarefa> montarTarefas(const std::vector<Linha>& bloco);
    void gravarMarcas(const std::vector<std::pair<std::int64_t, std::string>>& marcas);
    bool vaiCriar(const Linha& linha) const;  // a decisão de enviarUma termina num POST de criação
    int enviarCriacao(const Linha& linha);
    std::vector<Tarefa> montarTarefasLote(const std::vector<Linha>& bloco);
    std::vector<int> executarComLimite(const std::vector<Tarefa>& tarefas);

    int enviarUma(const Linha& linha);
    int enviarLote(const std::vector<Linha>& fatia);
    int registrarResultadoLote(const std::vector<Linha>& fatia, const Json& dados);
    int enviarRequisicao(const Linha& linha, const std::string& metodo, const std::string& caminho,
                         const Json& corpo, std::optional<std::string> idConhecido, bool atualizacao);
    int falhar(std::int64_t linha, const std::string& mensagem);
    // A tarefa de uma linha: uma exceção vai para o log e, quando o banco deixa, para a linha.
    Tarefa protegida(std::int64_t linha, Tarefa envio);

    // Grava o desfecho de uma linha que sai de "pendente" e conta no progresso.
    void concluirLinha(std::int64_t linha, const AtualizacaoLinha& atualizacao);
    void contarLinha(const std::string& status);  // só as contagens em memória
    void esperarContagemBase() const;
    bool respeitarFreio();  // false quando cancelado durante a espera
    void moverFreio(std::optional<double> aguardarS);
    bool esperarMs(std::int64_t ms);  // false quando cancelado
    void emitirProgresso();
    void registrar(const std::string& nivel, const std::string& mensagem);
    std::int64_t agoraMs() const;

    // Constantes depois da construção.
    Banco& banco_;
    const ClienteApi& cliente_;
    const ConfigExecutor cfg_;
    const CallbacksExecutor cb_;
    const TempoExecutor tempo_;

    std::atomic<EstadoExecutor> estado_{EstadoExecutor::ocioso};
    std::atomic<bool> pausar_{false};
    std::atomic<bool> cancelar_{false};
    std::atomic<std::int64_t> inicioMs_{0};
    std::atomic<std::int64_t> feitasNaSessao_{0};
    std::atomic<std::int64_t> feitasNoBloco_{0};
    std::atomic<std::int64_t> freioAte_{0};
    std::atomic<bool> freioNoBloco_{false};
    std::int64_t errosLeitura_ = 0;    // só a thread de executar()

    mutable std::mutex mutex_;
    std::condition_variable acordar_;  // cancelamento interrompe esperas
    ResumoJob variacao_;               // mudanças desde as contagens de partida; protegido por mutex_
    std::shared_future<ResumoJob> base_;  // contagens de partida; escrito só pela thread de executar()
    std::mutex mutexProgresso_;        // um relato de progresso por vez
};
