#pragma once
// Barra do andamento de um envio: a parte das linhas importadas (tom ok) e a
// das que deram erro (tom de erro) na proporção do total; o resto é o trilho.
// O nome acessível é "Andamento" e a descrição diz as contagens. Só a thread
// da interface.
#include <QWidget>

#include <cstdint>

class BarraLinhas : public QWidget {
    Q_OBJECT
public:
    explicit BarraLinhas(QWidget* pai = nullptr);
    // Contagens fora de 0..total são limitadas; total 0 desenha só o trilho.
    void definir(std::int64_t ok, std::int64_t erro, std::int64_t total);
    std::int64_t ok() const { return ok_; }
    std::int64_t erro() const { return erro_; }
    std::int64_t total() const { return total_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::int64_t ok_ = 0, erro_ = 0, total_ = 0;
};
