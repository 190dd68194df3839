#pragma once
// Seção "Conciliação": cabeça com "Nova conciliação", a coluna "Áreas de
// trabalho" (espaços do tenant, alterados mais recentemente primeiro, com
// data e tag de status) e, ao lado, o painel do espaço escolhido (o primeiro
// da lista quando nenhum foi escolhido). A lógica do espaço mora no painel;
// aqui só a lista, a criação e a escolha.
// Só a thread da interface.
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>

#include <optional>

#include "telas/componentes.hpp"

class AdaptadorConciliacao;
class DialogoNovaConciliacao;
class ModeloAreas;
class PainelArea;

class TelaConciliacao : public QWidget {
    Q_OBJECT
  public:
    // `tenantNome` vai com cada espaço criado.
    TelaConciliacao(AdaptadorConciliacao* adaptador, QString tenantNome, QWidget* pai = nullptr);

    // Relê a lista; abre `areaId` quando dado (senão o escolhido, ou o primeiro).
    void abrir(std::optional<std::int64_t> areaId = std::nullopt);
    void abrirNova();
    // Uma carga nova em `areaId` (do assistente): fora da vista, a seção passa
    // a mostrar essa área já relida; à vista, relê só se é ela que está aberta.
    void cargaAdicionada(std::int64_t areaId);
    bool carregando() const { return carregando_; }

    QPushButton* nova;
    QListView* lista;
    ModeloAreas* modelo;
    QLabel* listaVazia;
    QStackedWidget* principal;
    QLabel* semSelecao;
    PainelArea* painel;
    DialogoNovaConciliacao* dialogoNova = nullptr;  // criado ao abrir (precisa da janela)

  signals:
    void avisar(const QString& texto, TipoAviso tipo);
    void adicionarCargaPedida(std::int64_t areaId, const QString& nome);

  private:
    void listar(bool conferirPainel);
    void escolher(std::int64_t id, bool abrirPainel);
    void mostrarSelecao();

    AdaptadorConciliacao* adaptador_;
    QString tenantNome_;
    std::optional<std::int64_t> escolhida_;
    bool carregando_ = false;
    std::uint64_t geracao_ = 0;
};
