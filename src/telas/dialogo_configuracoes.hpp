#pragma once
// Diálogo "Configurações": conta (avatar, nome, @usuário), a escolha de
// aparência ("Sistema" / "Claro" / "Escuro", guardada e aplicada na hora),
// e-mail, workspace, versão do aplicativo com "Verificar" atualizações, e o
// rodapé " Sair" / "Fechar". Clique fora ou o ícone de fechar fecham.
#include <QLabel>
#include <QPushButton>

#include "api/sessao.hpp"
#include "telas/componentes.hpp"

class ControleAtualizacao;

class DialogoConfiguracoes : public Sobreposicao {
    Q_OBJECT
public:
    DialogoConfiguracoes(QWidget* janela, ControleAtualizacao* atualizacao);
    void abrirCom(const Sessao& sessao);

    QPushButton* sistema;
    QPushButton* claro;
    QPushButton* escuro;
    QPushButton* verificar;
    QPushButton* sair;
    QLabel* nome;
    QLabel* usuario;
    QLabel* email;
    QLabel* workspace;
    QLabel* aplicativo;

signals:
    void sairPedido();

private:
    void marcarAparencia();

    Avatar* avatar_;
    ControleAtualizacao* atualizacao_;
};
