#pragma once
// O painel de um espaço de conciliação: nome e status, "Conferir",
// "Adicionar carga", "Importar tudo" (com a confirmação do que vai mesmo ser
// enviado e o quadro da carga em curso), "Excluir conciliação", a descrição,
// o resumo da checagem e suas métricas, as cargas, os registros da carga em
// revisão (com o editor) e os vínculos (com o formulário).
//
// Estado: o espaço aberto e a última leitura dele; toda mudança (correção,
// vínculo, retirada, importação) termina relendo o espaço, que refaz a
// checagem. Respostas de um espaço que deixou de ser o aberto são descartadas
// (geração). Um espaço "concluida" só é lido: nenhum controle de mudança liga.
// Só a thread da interface.
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>

#include <cstdint>
#include <optional>

#include "telas/adaptador_conciliacao.hpp"
#include "telas/componentes.hpp"
#include "telas/conciliacao/regras_conciliacao.hpp"

class DialogoConfirmacao;
class ModeloBloqueios;
class DialogoRegistro;
class PainelCargas;
class PainelRegistros;
class PainelVinculos;

class PainelArea : public QScrollArea {
    Q_OBJECT
  public:
    PainelArea(AdaptadorConciliacao* adaptador, QWidget* pai = nullptr);

    // Abre o espaço, fecha a revisão e confere.
    void abrir(std::int64_t areaId);
    // Relê cargas, vínculos e a checagem do espaço aberto.
    void conferir();
    void revisar(std::int64_t jobId);
    void editar(const LinhaRevisao& linha);
    void pedirImportacao();
    void pedirExclusao();
    void pedirRetirada(std::int64_t jobId);
    // Desfazer uma carga: o aviso de quem aponta para os registros dela vem
    // antes, na própria pergunta.
    void pedirDesfazer(std::int64_t jobId);
    // Um clique numa linha que bloqueia: revisa a carga e abre a linha no editor.
    void abrirLinha(std::int64_t jobId, std::int64_t linha);

    std::optional<std::int64_t> areaAberta() const { return areaId_; }
    const std::optional<EstadoArea>& estado() const { return estado_; }
    std::optional<std::int64_t> cargaEmRevisao() const { return revisao_; }
    bool carregando() const { return pedidos_ > 0; }
    PermissoesArea permissoes() const;

    QLabel* nome;
    QLabel* status;
    QPushButton* botaoConferir;
    QPushButton* adicionarCarga;
    QPushButton* importarTudo;
    QPushButton* excluir;
    QLabel* descricao;
    QFrame* caixaBloqueio;
    QLabel* bloqueio;
    QListView* linhasBloqueadas;
    ModeloBloqueios* modeloBloqueios;
    QFrame* caixaCompleta;
    QLabel* completa;
    QLabel* metricaCargas;
    QLabel* metricaRegistros;
    QLabel* metricaProntos;
    QLabel* metricaErros;
    QLabel* metricaVinculos;
    QLabel* metricaDuplicados;
    QFrame* caixaProgresso;
    QLabel* progressoDestino;
    QLabel* progressoEtapa;
    QProgressBar* barraProgresso;
    PainelCargas* cargas;
    PainelRegistros* registros;
    PainelVinculos* vinculos;
    DialogoConfirmacao* confirmacao = nullptr;  // criados ao primeiro uso (precisam da janela)
    DialogoRegistro* editor = nullptr;

  signals:
    void avisar(const QString& texto, TipoAviso tipo);
    // "Adicionar carga": o quadro abre o assistente ligado ao espaço.
    void adicionarCargaPedida(std::int64_t areaId, const QString& nome);
    // O espaço mudou de status, foi excluído ou importado: a lista relê.
    void listaDesatualizada();
    void excluida(std::int64_t areaId);

  private:
    void mostrar(EstadoArea e);
    void lerRevisao(std::int64_t jobId, bool rolar);
    void atualizarControles();
    void mostrarPasso(const PassoImportacao& p);
    void erro(const Erro& e);
    DialogoConfirmacao* dialogoConfirmacao();
    void salvarRegistro(const QString& texto);
    template <class F>
    auto contar(F pronto);

    AdaptadorConciliacao* adaptador_;
    std::optional<std::int64_t> areaId_;
    std::optional<EstadoArea> estado_;
    std::optional<std::int64_t> revisao_;
    std::uint64_t geracao_ = 0;
    int pedidos_ = 0;  // leituras em curso (os testes esperam por zero)
};
