#pragma once
// "Vínculos entre cargas": "Novo vínculo" (abre e fecha o formulário; pede
// duas cargas), o formulário e a tabela dos vínculos com o resultado da
// última checagem.
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "telas/conciliacao/formulario_vinculo.hpp"
#include "telas/conciliacao/modelos_conciliacao.hpp"
#include "telas/conciliacao/tabela_conciliacao.hpp"

class PainelVinculos : public QFrame {
    Q_OBJECT
  public:
    PainelVinculos(const Catalogo& catalogo, QWidget* pai = nullptr);
    // Novo estado do espaço; `novoPermitido` liga "Novo vínculo" (e fecha o
    // formulário quando deixa de ser), `alteravel` a exclusão.
    void definir(const EstadoArea& estado, bool novoPermitido, bool alteravel);
    void fecharFormulario();

    QPushButton* novo;
    FormularioVinculo* formulario;
    QLabel* vazio;
    TabelaConciliacao* tabela;
    ModeloVinculosArea* modelo;

  signals:
    void excluir(std::int64_t vinculoId);

  private:
    std::vector<std::int64_t> idsCargas_;
    std::int64_t areaId_ = 0;
};
