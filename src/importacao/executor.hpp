#pragma once
// Executor de importação: envia as linhas pendentes de um job guardado à API
// de importação e grava o desfecho de cada linha no banco assim que chega.
//
// Desenho: o job é percorrido em blocos de linhas pendentes (em lote:
// tamanhoLote × paralelismo; uma a uma: max(50, paralelismo × 25)); cada
// bloco vira tarefas (um lote ou uma linha) que até `paralelismo`
// trabalhadores tiram de um cursor compartilhado. Os trabalhadores vivem a
// execução inteira (a janela de envio): sem tarefa no bloco atual, tiram a
// próxima do bloco seguinte, já lido e com as marcas de envio gravadas, em vez
// de esperar a requisição mais lenta do atual; não o fazem depois de um pedido
// de pausa nem com a política de erros já cumprida. Cada escrita leva a
// X-Import-Key da linha ou do lote com um resumo do conteúdo no fim, então
// uma nova tentativa ou uma retomada reusa a chave e um conteúdo corrigido
// ganha outra. Como todo desfecho é gravado quando chega, o executor pode
// ser pausado, cancelado ou morto e retomado depois: linha com desfecho
// gravado nunca é reenviada; linha em voo volta com a mesma chave.
//
// Erros: falhas de linha viram status "erro" com o motivo (até 500
// caracteres); 0/5xx são tentados 3 vezes (espera de 800 e 1600 ms) e, sem
// resposta depois disso, a linha ou o lote fica pendente com sua marca de
// envio e sua chave (o servidor pode ter gravado) e volta antes do fim da
// execução; 429 move um freio comum a todos os trabalhadores (Retry-After em
// segundos ou data, no máximo 10 minutos); um lote recusado é reenviado linha
// a linha. 401/403 (sessão vencida ou revogada) pausa a execução com
// kMensagemSessaoExpirada e deixa as linhas pendentes; blocos seguidos sem
// resposta do servidor por cerca de um minuto pausam com
// kMensagemServidorSemResposta. A falha do banco dentro de uma tarefa é
// registrada no log e conta como erro; um bloco em que nenhuma linha sai de
// "pendente" sem freio ativo nem falta de resposta pausa a execução com uma
// mensagem (nada se repete para sempre).
//
// Threads: executar() roda na thread de quem chama e cria os trabalhadores;
// solicitarPausa/solicitarCancelamento/getEstado podem vir de qualquer thread.
// Os callbacks são chamados de threads trabalhadoras, um de cada vez.
//
// Custos: no máximo dois blocos de linhas ficam em memória (o em voo e o
// seguinte, lido e marcado enquanto o atual é enviado); as contagens do progresso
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
    std::optional<std::vector<std::string>> camposAtualizaveis;  // nullopt: todos (só configurações antigas)
    std::vector<std::string> camposNaoAtualizaveis;              // a atualização nunca os grava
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
    // Avisos da execução para o usuário (pausa pela sessão ou pelo servidor,
    // espera do freio limitada); também vão para o log do job.
    std::function<void(const std::string& mensagem)> onAviso;
    // Chamado por executar(), na thread dela, depois de limpar os pedidos de
    // pausa e cancelamento da execução anterior e antes de qualquer envio: um
    // pedido feito aqui (ou guardado por quem chama e repetido aqui) vale
    // para esta execução.
    std::function<void()> aoComecar;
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
inline constexpr std::int64_t kEsperaMaximaFreioMs = 10 * 60 * 1000;  // Retry-After maior é limitado a isto
inline constexpr std::int64_t kJanelaSemRespostaMs = 60 * 1000;      // blocos sem resposta antes da pausa

inline constexpr const char* kMensagemSessaoExpirada = "A sessão expirou. Entre de novo e retome a importação.";
inline constexpr const char* kMensagemServidorSemResposta = "O servidor não está respondendo: importação pausada";

class ExecutorImportacao {
public:
    ExecutorImportacao(Banco& banco, const ClienteApi& cliente, ConfigExecutor config,
                       CallbacksExecutor callbacks = {}, TempoExecutor tempo = {});
    ~ExecutorImportacao();

    // Roda até não restar linha pendente ou uma pausa/cancelamento valer;
    // devolve as contagens do job. Lança FalhaOperacao quando o banco falha
    // fora de uma tarefa (ler o bloco, atualizar o job).
    ResumoJob executar();

    // A pausa vale ao fim do bloco atual (o que do seguinte já voava termina e
    // grava seu desfecho; o resto dele volta com as mesmas chaves na
    // retomada); uma espera do freio em curso é
    // interrompida logo, como a espera antes de uma nova tentativa (a linha
    // fica pendente, com sua marca e sua chave).
    void solicitarPausa();
    void solicitarCancelamento();
    EstadoExecutor getEstado() const { return estado_.load(); }

    // Por que a última execução pausou sozinha (kMensagemSessaoExpirada,
    // kMensagemServidorSemResposta); nullopt quando não foi por isso.
    std::optional<std::string> motivoPausa() const;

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
        std::optional<MarcaEnvio> marcaEnvio;
    };
    using Tarefa = std::function<int()>;
    // Um bloco lido com suas tarefas montadas (e as marcas de envio gravadas).
    // As tarefas guardam referências às linhas: o bloco não se move.
    // O que as tarefas de um bloco fizeram, contado por bloco: com a janela de
    // envio, tarefas de dois blocos voam ao mesmo tempo.
    struct ContagemBloco {
        std::atomic<std::int64_t> feitas{0};       // linhas que saíram de "pendente"
        std::atomic<bool> freio{false};            // um 429 moveu o freio
        std::atomic<std::int64_t> semResposta{0};  // tarefas que desistiram sem resposta
    };
    struct BlocoPronto {
        std::vector<Linha> linhas;
        std::vector<std::int64_t> ilegiveis;
        std::vector<Tarefa> tarefas;
        ContagemBloco contagem;
        // Protegidos pelo mutex da janela de envio.
        std::size_t proxima = 0;  // a próxima tarefa a sair
        std::size_t emVoo = 0;    // tarefas saídas e ainda não terminadas
    };
    // A janela de envio de executar(): `paralelismo` trabalhadores que vivem a
    // execução inteira e, terminada uma tarefa, tiram a seguinte do bloco atual
    // ou, sem nenhuma nele, do bloco seguinte já lido e marcado: nenhum espera a
    // requisição mais lenta do bloco para começar a próxima.
    struct Janela;
    class GuardaJanela;
    // A tarefa que a janela deve rodar agora (nullptr: nenhuma); com o mutex da janela.
    BlocoPronto* blocoComTarefa() const;
    void trabalharNaJanela();
    // Espera as tarefas do bloco terminarem (ou, parada a execução, as que saíram).
    void esperarBloco(BlocoPronto& bloco);
    // Espera só as tarefas do bloco que já saíram.
    void esperarVoo(BlocoPronto& bloco);
    // Roda uma tarefa: uma exceção vai para o log e conta um erro.
    int rodarTarefa(const Tarefa& tarefa);

    bool modoLote() const;
    std::int64_t tamanhoBloco() const;
    // Próximo bloco de pendentes; as linhas de payload ilegível vão para `ilegiveis`.
    // Sem `voltarAoComeco`, o fim da volta dá um bloco vazio em vez de recomeçar
    // pelas linhas deixadas para trás (que podem estar em voo no bloco atual).
    std::vector<Linha> lerBloco(std::optional<std::int64_t>& cursor, std::vector<std::int64_t>& ilegiveis,
                                bool voltarAoComeco);
    std::unique_ptr<BlocoPronto> prepararBloco(std::optional<std::int64_t>& cursor, bool voltarAoComeco);
    // Linhas de registros do banco; as de payload ilegível vão para `ilegiveis`.
    std::vector<Linha> linhasDosRegistros(std::vector<LinhaJob> registros, std::vector<std::int64_t>& ilegiveis) const;
    int falharIlegiveis(const std::vector<std::int64_t>& ilegiveis);
    // Contagem de partida do job, lida em paralelo; antes do primeiro desfecho gravado.
    void iniciarContagemBase();
    // Primeiro as linhas marcadas por uma execução interrompida, nos grupos em
    // que foram enviadas; devolve os erros.
    std::int64_t reenviarMarcadas();
    // Monta as tarefas do bloco e grava as marcas de envio das criações novas.
    std::vector<Tarefa> montarTarefas(const std::vector<Linha>& bloco);
    void gravarMarcas(const std::vector<std::pair<std::int64_t, MarcaEnvio>>& marcas);
    bool vaiCriar(const Linha& linha) const;  // a decisão de enviarUma termina num POST de criação
    int enviarCriacao(const Linha& linha);
    std::vector<Tarefa> montarTarefasLote(const std::vector<Linha>& bloco);
    // Até `paralelismo` tarefas ao mesmo tempo; `enquanto` roda nesta thread
    // enquanto as tarefas seguem (a leitura do bloco seguinte).
    std::vector<int> executarComLimite(const std::vector<Tarefa>& tarefas, const std::function<void()>& enquanto = {});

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
    void contarLinha(StatusLinha status);  // só as contagens em memória
    void esperarContagemBase() const;
    // Nenhuma requisição nova sai (cancelamento, sessão perdida, servidor sem resposta).
    bool parado() const { return cancelar_ || sessaoExpirada_ || servidorSemResposta_; }
    // 401/403: nenhuma requisição nova sai; a execução pausa com kMensagemSessaoExpirada.
    void perderSessao();
    // Uma resposta do servidor (nem 0 nem 5xx) chegou: ele está no ar.
    void anotarResposta(int status);
    // Uma tarefa desistiu sem resposta: depois de kJanelaSemRespostaMs sem
    // nenhuma resposta, nenhuma requisição nova sai e a execução pausa com
    // kMensagemServidorSemResposta.
    void anotarSemResposta();
    // Pausa com uma mensagem para o usuário (log "erro", onAviso, motivoPausa).
    void pausarPor(const std::string& mensagem);
    void avisar(const std::string& mensagem);  // log "aviso" e onAviso; nunca lança
    bool respeitarFreio();  // false quando cancelado, pausado ou sem sessão durante a espera
    // Move o freio pelo Retry-After (5 s sem ele, no máximo 10 min); devolve a espera aplicada.
    std::int64_t moverFreio(std::optional<double> aguardarS);
    // false quando interrompida (cancelamento, pausa, sessão perdida, servidor sem resposta).
    bool esperarMs(std::int64_t ms);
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
    std::atomic<bool> sessaoExpirada_{false};
    std::atomic<bool> servidorSemResposta_{false};
    std::atomic<std::int64_t> semRespostaNoBloco_{0};  // tarefas do bloco que ficaram sem resposta
    std::atomic<std::int64_t> ultimaRespostaMs_{0};    // última resposta do servidor (ou o início)
    std::int64_t errosLeitura_ = 0;    // só a thread de executar()
    std::atomic<std::int64_t> errosDaExecucao_{0};  // erros desde o começo de executar()
    std::unique_ptr<Janela> janela_;   // criada na construção; os blocos nela mudam só em executar()
    // A contagem do bloco da tarefa que esta thread roda (nullptr fora da janela).
    static thread_local ContagemBloco* contagemDaTarefa_;

    mutable std::mutex mutex_;
    std::condition_variable acordar_;  // cancelamento interrompe esperas
    ResumoJob variacao_;               // mudanças desde as contagens de partida; protegido por mutex_
    std::optional<std::string> motivoPausa_;  // protegido por mutex_
    std::shared_future<ResumoJob> base_;  // contagens de partida; escrito só pela thread de executar()
    std::mutex mutexProgresso_;        // um relato de progresso por vez
};
