#pragma once
// Ícones desenhados por nós em SVG (traço de 24×24), pintados na cor pedida
// e renderizados no tamanho e na escala da tela em que aparecem: nítidos a
// 100% e a 200%. A marca nominativa e o ícone do aplicativo vêm dos SVG em
// recursos/. Só a thread da interface.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

enum class Icone {
    minimizar, maximizar, restaurar, fechar, inicio, importar, conciliacao, historico, diagnostico,
    buscar, configuracoes, sair, email, sms, whatsapp, olho, olhoFechado, alerta, atualizar, voltar,
    novo, baixar, qr, usuario, destino, ok, enviar, arquivo, modelo, editar
};

QIcon icone(Icone qual, const QColor& cor);

// Ícone do canal do código de acesso ("email", "sms", "whatsapp"; outro: e-mail).
Icone iconeCanal(const QString& tipo);

// Marca nominativa (largura = 2,324 × altura) para a aparência.
class MarcaNominativa : public QWidget {
    Q_OBJECT
public:
    MarcaNominativa(int altura, QWidget* pai = nullptr);
    QSize sizeHint() const override;
    void definirEscuro(bool escuro);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int altura_;
    bool escuro_ = true;
    QByteArray svg_;
};

QIcon iconeAplicativo();

// Registra os SVG embutidos; chamar uma vez antes da primeira janela.
void iniciarRecursosTelas();
