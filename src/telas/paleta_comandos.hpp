#pragma once
// Paleta de comandos (Ctrl+K): campo de busca, itens sob títulos de grupo,
// rodapé com as teclas e a contagem. Abrir limpa a consulta, seleciona o
// primeiro item e foca o campo. Esc fecha; ↑ e ↓ movem a seleção sem passar
// do primeiro nem do último; Enter roda o selecionado e fecha; passar o
// ponteiro seleciona; clique roda e fecha; clique fora fecha.
#include <QLineEdit>
#include <QListWidget>

#include "catalogo/modelo.hpp"
#include "telas/componentes.hpp"
#include "telas/itens_paleta.hpp"

class PaletaComandos : public Sobreposicao {
    Q_OBJECT
public:
    PaletaComandos(const Catalogo& catalogo, QWidget* janela);
    void abrirPaleta();

    QLineEdit* consulta;
    QListWidget* lista;
    QLabel* contagem;

    // Itens mostrados e o índice do selecionado (-1 sem itens).
    const std::vector<ItemPaleta>& itens() const { return itens_; }
    int selecionado() const { return selecionado_; }

signals:
    void executar(const ItemPaleta& item);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void filtrar();
    void selecionar(int indice);
    void rodarSelecionado();

    const Catalogo& catalogo_;
    std::vector<ItemPaleta> itens_;
    std::vector<QListWidgetItem*> linhas_;  // linha da lista de cada item
    int selecionado_ = -1;
    QWidget* vazio_;
};
