#pragma once
// Estado do atualizador na interface: "idle", "available", "downloading",
// "ready", "error" e a marca `verificando`. A verificação e o download rodam
// na thread de trabalho do controle; os eventos de progresso voltam
// enfileirados. Uma verificação por vez e nenhuma durante o download.
// Falhas vão para a saída de erro com o prefixo "[updater]"; só a
// verificação pedida pelo usuário mostra aviso.
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QString>

#include <memory>
#include <optional>

#include "atualizacao/atualizador.hpp"
#include "telas/componentes.hpp"
#include "telas/trabalho_fora.hpp"

enum class EstadoAtualizacao { idle, available, downloading, ready, error };

struct ProgressoAtualizacao {
    std::uint64_t downloaded = 0;
    std::uint64_t total = 0;
    double fraction = 0;  // downloaded / total, no máximo 1; 0 sem total
};

class ControleAtualizacao : public QObject {
    Q_OBJECT
public:
    // `servico` nulo: sem atualizador nesta execução (verificar falha sempre).
    ControleAtualizacao(std::shared_ptr<ServicoAtualizacao> servico, QObject* dono = nullptr);

    EstadoAtualizacao estado() const { return estado_; }
    bool verificando() const { return verificando_; }
    const std::optional<AtualizacaoDisponivel>& atualizacao() const { return atualizacao_; }
    const ProgressoAtualizacao& progresso() const { return progresso_; }

    void verificarAgora(bool silencioso);
    void instalar();
    void dispensar();
    void reiniciar();

signals:
    void mudou();
    void aviso(const QString& texto, TipoAviso tipo);
    // Pacote verificado que precisa do instalador do sistema.
    void pacoteParaInstalador(const QString& caminho);

private:
    void aplicarEvento(const EventoDownload& e);

    std::shared_ptr<ServicoAtualizacao> servico_;
    EstadoAtualizacao estado_ = EstadoAtualizacao::idle;
    bool verificando_ = false;
    std::optional<AtualizacaoDisponivel> atualizacao_;
    ProgressoAtualizacao progresso_;
    TrabalhoFora trabalho_{"atualizador"};
};

// O diálogo "Atualização disponível", visível enquanto o estado não é
// "idle" e há uma atualização guardada.
class DialogoAtualizacao : public Sobreposicao {
    Q_OBJECT
public:
    DialogoAtualizacao(QWidget* janela, ControleAtualizacao* controle);

    QLabel* versao;
    QLabel* notas;
    QLabel* situacao;
    QProgressBar* barra;
    QPushButton* depois;
    QPushButton* atualizar;
    QPushButton* baixando;
    QPushButton* reiniciarBotao;
    QPushButton* fecharBotao;
    QPushButton* tentarNovamente;
    QToolButton* fecharIcone;

private:
    void refletir();
    ControleAtualizacao* controle_;
    QLabel* tituloNotas_;
};
