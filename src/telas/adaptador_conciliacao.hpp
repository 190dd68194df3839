#pragma once
// Adaptador da seção Conciliação: os espaços do tenant da sessão, a leitura
// de um espaço (cargas com suas contagens e campos, vínculos e a checagem, que
// acerta o status "rascunho"/"pronta"), as linhas de uma carga, a correção de
// um registro, os vínculos, a retirada de cargas e a importação final. Só
// chama o motor (conciliacao/, armazenamento/); nenhuma regra mora aqui.
//
// Threads: dono de duas threads de trabalho: "conciliacao" para leituras e
// mudanças (em ordem de chegada) e "conciliacao-importacao" para a importação
// final, que pode levar minutos sem prender as leituras. Os resultados voltam
// à thread da interface pelo retorno, só enquanto o contexto existe; os passos
// da importação chegam coalescidos (no máximo 10 por segundo, e o último).
// Só a thread da interface chama os métodos. Destruir o adaptador pede a
// parada da importação em curso (ela para ao fim do bloco) e espera.
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/cliente_api.hpp"
#include "armazenamento/conciliacoes.hpp"
#include "armazenamento/jobs.hpp"
#include "catalogo/modelo.hpp"
#include "conciliacao/analise.hpp"
#include "conciliacao/cargas.hpp"
#include "conciliacao/desfazer_carga.hpp"
#include "conciliacao/importacao_conciliacao.hpp"
#include "importacao/ciclo_job.hpp"
#include "telas/trabalho_fora.hpp"

inline constexpr std::int64_t kLinhasRevisao = 500;

struct AreaConciliacao {
    std::int64_t id = 0;
    std::string nome;
    std::string descricao;  // vazia quando não há
    std::string status;     // "rascunho", "pronta", "importando", "concluida", "erro"
    std::string atualizadoEm;
};

struct CargaDaArea {
    Carga carga;
    ResumoJob resumo;                 // linhas por status
    std::vector<std::string> campos;  // campos dos payloads (até 200), ordenados
    bool desfazivel = false;          // tem registros criados e o destino permite exclusão
};

// Tudo o que o painel do espaço mostra, lido de uma vez.
struct EstadoArea {
    AreaConciliacao area;
    std::vector<CargaDaArea> cargas;
    std::vector<Vinculo> vinculos;
    AnaliseConciliacao analise;
};

struct LinhaRevisao {
    std::int64_t linha = 0;
    std::string status;
    std::optional<std::string> payloadJson;
    std::string erro;
};

class AdaptadorConciliacao : public QObject {
    Q_OBJECT
  public:
    AdaptadorConciliacao(std::shared_ptr<ClienteApi> cliente, const Catalogo& catalogo,
                         QObject* dono = nullptr);
    ~AdaptadorConciliacao() override;

    // O tenant da sessão do cliente (0 sem sessão: nada é listado).
    std::int64_t tenantId() const;
    const Catalogo& catalogo() const { return catalogo_; }

    void listar(QObject* ctx, std::function<void(Resultado<std::vector<AreaConciliacao>>)> pronto);
    // Nome e descrição aparados (descrição vazia: nenhuma), o tenant da
    // sessão e o ambiente "producao". Devolve o id novo.
    void criar(QObject* ctx, const QString& nome, const QString& descricao,
               const QString& tenantNome, std::function<void(Resultado<std::int64_t>)> pronto);
    void excluir(QObject* ctx, std::int64_t id, std::function<void(Resultado<void>)> pronto);
    // Cargas, vínculos e a checagem (que acerta "rascunho"/"pronta"), e os campos de cada carga.
    void conferir(QObject* ctx, std::int64_t id, std::function<void(Resultado<EstadoArea>)> pronto);
    // Até kLinhasRevisao linhas: erros, depois pendentes, depois as demais.
    void linhas(QObject* ctx, std::int64_t jobId,
                std::function<void(Resultado<std::vector<LinhaRevisao>>)> pronto);
    // Uma linha da carga; "A linha {n} não existe mais nesta carga." quando sumiu.
    void linha(QObject* ctx, std::int64_t jobId, std::int64_t linha,
               std::function<void(Resultado<LinhaRevisao>)> pronto);
    // "Validar e salvar": o texto precisa ser um objeto JSON ("O registro deve
    // ser um objeto JSON"), o destino precisa estar no catálogo ("Destino da
    // carga não está disponível no catálogo"); depois corrigirRegistro valida,
    // normaliza e tipa, e a linha volta a "pendente".
    void corrigir(QObject* ctx, std::int64_t jobId, const std::string& destino, std::int64_t linha,
                  const QString& texto, std::function<void(Resultado<void>)> pronto);
    void criarVinculo(QObject* ctx, const NovoVinculo& novo,
                      std::function<void(Resultado<std::int64_t>)> pronto);
    void excluirVinculo(QObject* ctx, std::int64_t vinculoId,
                        std::function<void(Resultado<void>)> pronto);
    void retirarCarga(QObject* ctx, std::int64_t areaId, std::int64_t jobId,
                      std::function<void(Resultado<void>)> pronto);

    // A importação final do espaço; uma por vez (uma segunda chamada enquanto
    // roda não faz nada). `aoPasso` recebe o passo mais recente, coalescido.
    void importar(QObject* ctx, std::int64_t areaId,
                  std::function<void(const PassoImportacao&)> aoPasso,
                  std::function<void(Resultado<ResultadoImportacaoConciliacao>)> pronto);
    // Quem vai desfazer uma carga de referência precisa saber antes quem aponta para ela.
    void avisoDesfazer(QObject* ctx, std::int64_t jobId,
                       std::function<void(Resultado<AvisoDesfazerCarga>)> pronto);
    // Apaga no sistema os registros que a carga criou (desfazerImportacao). Roda
    // na thread da importação e, enquanto roda, conta como importando: nada
    // mais muda no espaço.
    void desfazerCarga(QObject* ctx, std::int64_t areaId, std::int64_t jobId,
                       const std::string& destino,
                       std::function<void(Resultado<ResultadoRollback>)> pronto);

    // A importação final ou o desfazer de uma carga em curso.
    bool importando() const { return importando_.has_value(); }
    std::optional<std::int64_t> areaImportando() const { return importando_; }

  signals:
    void importacaoMudou();  // começou ou terminou

  private:
    // Constantes depois da construção.
    std::shared_ptr<ClienteApi> cliente_;
    const Catalogo& catalogo_;

    // Só a thread da interface.
    std::optional<std::int64_t> importando_;
    std::unique_ptr<ProgressoCoalescido<PassoImportacao>> progresso_;

    // Por último: destruídos primeiro, param e esperam as threads.
    TrabalhoFora trabalho_{"conciliacao"};
    TrabalhoFora importacao_{"conciliacao-importacao"};
};
