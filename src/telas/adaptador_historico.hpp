#pragma once
// Adaptador do histórico: a lista das importações do tenant da sessão (em
// páginas), os detalhes de um job (contagens, até 300 linhas com erro, as 100
// entradas mais novas do log), a remoção do registro local e a exportação dos
// relatórios. Dono da sua thread de trabalho; os resultados voltam à thread
// da interface pelo retorno, só enquanto o contexto existe.
//
// Só o tenant da sessão: jobs de outro tenant neste computador não aparecem,
// não abrem e não são removidos. Remover um job com execução viva (outra
// janela ou a linha de comando enviando agora) é recusado.
// Só a thread da interface chama os métodos.
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "api/cliente_api.hpp"
#include "armazenamento/historico.hpp"
#include "telas/trabalho_fora.hpp"

inline constexpr std::int64_t kPaginaHistorico = 200;
inline constexpr std::int64_t kLinhasComErroDetalhe = 300;
inline constexpr std::int64_t kEntradasLogDetalhe = 100;

struct PaginaHistorico {
    std::vector<JobHistorico> jobs;
    std::unordered_set<std::int64_t> emExecucao;  // jobs com execução viva agora
};

struct DetalhesJob {
    JobHistorico job;
    Registros erros;  // até kLinhasComErroDetalhe, por número de linha
    Registros log;    // mais novas primeiro
    bool emExecucao = false;
};

class AdaptadorHistorico : public QObject {
    Q_OBJECT
public:
    AdaptadorHistorico(std::shared_ptr<ClienteApi> cliente, QObject* dono = nullptr);

    // O tenant da sessão do cliente (0 sem sessão: nada é listado).
    std::int64_t tenantId() const;

    void listar(QObject* ctx, std::int64_t deslocamento, std::function<void(Resultado<PaginaHistorico>)> pronto);
    // Falha "Importação {id} não encontrada." também para o job de outro tenant.
    void detalhar(QObject* ctx, std::int64_t id, std::function<void(Resultado<DetalhesJob>)> pronto);
    // As execuções interrompidas do tenant (sem as que rodam agora), mais novas primeiro.
    void interrompidos(QObject* ctx, std::function<void(Resultado<std::vector<JobHistorico>>)> pronto);
    void excluir(QObject* ctx, std::int64_t id, std::function<void(Resultado<void>)> pronto);
    // As linhas que falharam no envio voltam à fila (reabrirErros); as da
    // preparação ficam. Recusado, sem mudar nada, com o job de outro tenant,
    // o que tem execução viva ou a carga de uma conciliação.
    void reabrirErros(QObject* ctx, std::int64_t id, std::function<void(Resultado<ReaberturaErros>)> pronto);
    // Grava o relatório do job (todas as abas, ou só erros e correção) em `caminho`.
    void exportar(QObject* ctx, std::int64_t id, bool soErros, const QString& caminho,
                  std::function<void(Resultado<void>)> pronto);

private:
    std::shared_ptr<ClienteApi> cliente_;
    TrabalhoFora trabalho_{"historico"};
};
