#pragma once
// Passo 7, "Executar importação": o resumo do que vai acontecer, o início
// (que prepara o job e o envia, ou numa área de conciliação só o prepara e o
// adiciona como a próxima carga), o andamento da preparação e do envio (a
// barra em três partes, linhas por segundo e o tempo restante), pausar,
// cancelar, retomar, continuar um envio que falhou, as 40 linhas com erro
// mais novas, o relatório, o reprocessamento dos erros, o rollback com sua
// confirmação, o reenvio da planilha corrigida e a nova importação.
//
// O envio é do AdaptadorExecucao da janela: sair do passo ou da seção não o
// para, e voltar mostra o andamento vivo. O início fica desligado sem
// simulação (a que é descartada quando a configuração muda), sem linha
// válida, com a janela ocupada ou quando o assistente já tem um job: nunca se
// prepara um segundo job para o mesmo arquivo. As regras de texto estão em
// textos_execucao.hpp. Só a thread da interface.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QWidget>

#include <memory>

#include "telas/adaptador_assistente.hpp"
#include "telas/adaptador_execucao.hpp"

class AdaptadorHistorico;
class BarraEnvio;
class Confirmacao;
class ModeloErrosExecucao;

class PassoExecucao : public QWidget {
    Q_OBJECT
public:
    PassoExecucao(AdaptadorAssistente* assistente, AdaptadorExecucao* execucao, AdaptadorHistorico* historico,
                  QWidget* pai = nullptr);

    // Foco no primeiro controle útil (chamado ao mostrar o passo).
    void mostrado();
    // A fase que o passo mostra: a do job deste assistente, ou "pronto".
    FaseExecucao fase() const;

    QLabel* titulo;
    QLabel* subtitulo;
    QFrame* semSimulacao;
    QFrame* resumo;
    QLabel* registrosGravar;
    QLabel* puladas;
    QLabel* repetidas;
    QLabel* linhaRegras;
    QPushButton* iniciar;
    QPushButton* continuarEnvio;
    QPushButton* pausar;
    QPushButton* cancelar;
    QPushButton* retomar;
    QFrame* preparando;
    QProgressBar* barraPreparo;
    QLabel* linhasPreparadas;
    QFrame* progresso;
    QLabel* tituloProgresso;
    QLabel* percentual;
    BarraEnvio* barra;
    QLabel* contagens;
    QLabel* taxa;
    QLabel* restam;
    QLabel* motivoPausa;
    QFrame* desfazendo;
    QProgressBar* barraDesfazer;
    QLabel* registrosDesfeitos;
    QLabel* semErros;
    QFrame* adicionada;
    QLabel* textoAdicionada;
    QPushButton* exportarRelatorio;
    QPushButton* reprocessar;
    QPushButton* desfazer;
    QPushButton* reenviarCorrigida;
    QPushButton* novaImportacao;
    QLabel* tituloErros;
    QTableView* tabelaErros;
    ModeloErrosExecucao* modeloErros;
    Confirmacao* confirmarDesfazer;

signals:
    void avisar(const QString& texto, TipoAviso tipo);
    // "Nova importação": o assistente recomeça (quem recebe pergunta se algo roda).
    void novaImportacaoPedida();

private:
    void atualizar();
    void aoMudarExecucao();
    void exportar();
    void escolherCorrigida();
    std::optional<std::int64_t> jobDoAssistente() const;
    // O início em curso é deste assistente: a origem é a mesma de quando ele foi pedido
    // (recomeçar ou trocar o arquivo troca a origem).
    bool inicioDesteAssistente() const;

    AdaptadorAssistente* assistente_;
    AdaptadorExecucao* execucao_;
    AdaptadorHistorico* historico_;
    std::weak_ptr<GradeOrigem> origemInicio_;
    bool inicioPendente_ = false;  // pediu o início e ainda não guardou o job no assistente
};
