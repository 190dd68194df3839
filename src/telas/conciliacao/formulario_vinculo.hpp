#pragma once
// O formulário de um vínculo novo: nome, carga dependente e a chave nela,
// carga de referência (as outras) e a chave nela, o campo da dependente que
// recebe o id (os campos não auxiliares do destino dela) e "Bloquear a
// importação quando não houver correspondência única" (marcado). Cada escolha
// começa em "Selecione…"; trocar a dependente limpa as duas escolhas dela, e
// trocar a referência limpa a chave dela. Só coleta: `salvarPedido` sai com
// tudo preenchido; faltando algo, sai `incompleto`.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

#include "armazenamento/conciliacoes.hpp"
#include "catalogo/modelo.hpp"
#include "telas/adaptador_conciliacao.hpp"

inline constexpr const char* kPreenchaVinculo = "Preencha todos os campos do vínculo";

class FormularioVinculo : public QFrame {
    Q_OBJECT
  public:
    FormularioVinculo(const Catalogo& catalogo, QWidget* pai = nullptr);

    // As cargas (e seus campos) do espaço; as escolhas voltam a "Selecione…".
    void definir(std::int64_t areaId, const std::vector<CargaDaArea>& cargas);
    void limpar();
    // O vínculo quando tudo está preenchido, senão nullopt.
    std::optional<NovoVinculo> vinculo() const;

    QLineEdit* nome;
    QComboBox* dependente;
    QComboBox* campoOrigem;
    QComboBox* referencia;
    QComboBox* campoReferencia;
    QComboBox* campoDestino;
    QCheckBox* obrigatorio;
    QPushButton* salvar;
    QPushButton* cancelar;

  signals:
    void salvarPedido(const NovoVinculo& v);
    void incompleto();
    void cancelado();

  private:
    const CargaDaArea* cargaDe(const QComboBox* c) const;
    void dependenteMudou();
    void referenciaMudou();

    const Catalogo& catalogo_;
    std::int64_t areaId_ = 0;
    std::vector<CargaDaArea> cargas_;
};
