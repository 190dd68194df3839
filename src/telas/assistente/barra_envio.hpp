#pragma once
// A barra do envio do passo Execução, nas cores do tema. Só a thread da interface.
#include <QWidget>

#include "armazenamento/jobs.hpp"

// A barra do envio em três partes (importadas, duplicadas, com erro), cada
// uma na proporção do total; o resto é o que falta.
class BarraEnvio : public QWidget {
    Q_OBJECT
public:
    explicit BarraEnvio(QWidget* pai = nullptr);
    void definir(const ResumoJob& r);
    const ResumoJob& resumo() const { return resumo_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ResumoJob resumo_;
};
