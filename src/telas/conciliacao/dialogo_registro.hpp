#pragma once
// Editor de um registro temporário: "Editar registro · linha {n}", o payload
// como JSON indentado (o texto guardado, cru, quando não é JSON), a ajuda e
// "Validar e salvar". Só coleta: quem abre valida e grava pelo adaptador e
// devolve a mensagem, que aparece na caixa de erro dentro do diálogo; editar
// o texto limpa a caixa.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdint>
#include <optional>
#include <string>

#include "telas/componentes.hpp"

class DialogoRegistro : public Sobreposicao {
    Q_OBJECT
  public:
    explicit DialogoRegistro(QWidget* janela);

    void abrirLinha(std::int64_t jobId, std::int64_t linha,
                    const std::optional<std::string>& payloadJson);
    std::int64_t jobId() const { return jobId_; }
    std::int64_t linha() const { return linha_; }
    void mostrarErro(const QString& mensagem);
    void definirOcupado(bool ocupado);

    QLabel* titulo;
    QPlainTextEdit* texto;
    QFrame* caixaErro;
    QLabel* erro;
    QPushButton* cancelar;
    QPushButton* salvar;

  signals:
    void salvarPedido(const QString& texto);

  private:
    std::int64_t jobId_ = 0, linha_ = 0;
};
