#pragma once
// Seção "Histórico": as importações feitas neste computador pelo tenant da
// sessão (modelo paginado), com "Atualizar", os detalhes de cada uma (Enter,
// duplo clique ou "Detalhes") e a remoção do registro local (Delete ou
// "Remover", com confirmação; desligada enquanto o job tem um envio vivo).
// Aceita um job entregue pela tela inicial: abre os detalhes dele assim que a
// lista o contém. Relê a lista quando a janela começa ou termina de rodar um
// job (ele aparece "executando", sem remoção) e depois de cada ação nos detalhes.
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <optional>

#include "catalogo/modelo.hpp"
#include "telas/componentes.hpp"

class AdaptadorExecucao;
class AdaptadorHistorico;
class DialogoJob;
class DialogosArquivo;
class ModeloHistorico;

inline constexpr const char* kConfirmacaoRemoverJob =
    "Remover o registro local desta importação? Os dados já gravados no sistema não são afetados.";

class TelaHistorico : public QWidget {
    Q_OBJECT
public:
    TelaHistorico(AdaptadorHistorico* adaptador, AdaptadorExecucao* execucao, const Catalogo& catalogo,
                  std::function<DialogosArquivo*()> dialogos, QWidget* pai = nullptr);

    // Recarrega a lista; com um id, abre os detalhes dele quando a lista o
    // tiver e, com `continuarEnvio` (o " Retomar" da tela inicial), continua o
    // envio das pendentes.
    void abrir(std::optional<std::int64_t> jobId = std::nullopt, bool continuarEnvio = false);
    void abrirDetalhes(std::int64_t id, bool continuarEnvio = false);
    // Pede a confirmação e remove o job selecionado (ou `id`).
    void remover(std::int64_t id);

    QPushButton* atualizar;
    QTableView* tabela;
    QPushButton* detalhes;
    QPushButton* removerBotao;
    QWidget* vazio;
    ModeloHistorico* modelo;
    DialogoJob* dialogo = nullptr;  // criado na primeira abertura (precisa da janela)
    Sobreposicao* confirmacao = nullptr;
    QPushButton* confirmarRemocao = nullptr;

signals:
    void avisar(const QString& texto, TipoAviso tipo);
    void irParaConciliacao();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    std::optional<std::int64_t> selecionado() const;
    void atualizarAcoes();

    AdaptadorHistorico* adaptador_;
    AdaptadorExecucao* execucao_;
    const Catalogo& catalogo_;
    std::function<DialogosArquivo*()> dialogos_;
    std::optional<std::int64_t> entregue_;
    bool continuarEntregue_ = false;
    std::optional<std::int64_t> emCursoVisto_;  // o job que a janela rodava na última recarga
    std::optional<std::int64_t> aRemover_;
};
