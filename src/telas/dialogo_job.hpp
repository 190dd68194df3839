#pragma once
// Diálogo de detalhes de uma importação: título "Importação #{id}" com o
// destino, a linha do arquivo, tenant, ambiente e turma, as métricas, as
// ações, as linhas com erro (até 300) e o log técnico. Uma carga de área de
// conciliação abre só para leitura, com o caminho para a área: enviá-la
// sozinha quebraria a ordem das dependências.
//
// Continuar, pausar, reabrir os erros e desfazer precisam do serviço de
// execução dos jobs guardados; até ele chegar à janela, aparecem desligados
// com a dica do porquê. Exportar relatório e exportar erros gravam pelo
// diálogo de salvar do sistema.
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <functional>
#include <optional>

#include "catalogo/modelo.hpp"
#include "telas/adaptador_historico.hpp"
#include "telas/componentes.hpp"

class DialogosArquivo;
class ModeloRegistros;

class DialogoJob : public Sobreposicao {
    Q_OBJECT
public:
    DialogoJob(QWidget* janela, AdaptadorHistorico* adaptador, const Catalogo& catalogo, std::function<DialogosArquivo*()> dialogos);

    // Lê e mostra os detalhes do job (abre quando chegam).
    void abrirJob(std::int64_t id);
    std::optional<std::int64_t> jobAberto() const { return id_; }
    bool carregado() const { return dados_.has_value(); }

    QLabel* titulo;
    QLabel* linhaArquivo;
    QFrame* somenteLeitura;   // carga de conciliação
    QPushButton* abrirArea;
    QLabel* importados;
    QLabel* duplicados;
    QLabel* erros;
    QLabel* pendentes;
    QPushButton* continuar;
    QPushButton* pausar;
    QPushButton* reabrirErros;
    QPushButton* desfazer;
    QLabel* semExclusao;      // o destino não permite desfazer
    QPushButton* exportarRelatorio;
    QPushButton* exportarErros;
    QLabel* tituloErros;
    QTableView* tabelaErros;
    QTableView* tabelaLog;
    ModeloRegistros* modeloErros;
    ModeloRegistros* modeloLog;

signals:
    void avisar(const QString& texto, TipoAviso tipo);
    void irParaConciliacao();

private:
    void mostrar(DetalhesJob d);
    void exportar(bool soErros);

    AdaptadorHistorico* adaptador_;
    const Catalogo& catalogo_;
    std::function<DialogosArquivo*()> dialogos_;
    std::optional<std::int64_t> id_;
    std::optional<DetalhesJob> dados_;
};
