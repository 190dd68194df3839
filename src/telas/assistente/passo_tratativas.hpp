#pragma once
// Passo 4 do assistente, "De → Para" (na barra, "Tratativas"): liga os valores
// dos campos de lookup aos registros já cadastrados no sistema. Sem campo de
// lookup, só diz que não há o que vincular; enquanto busca, "Carregando os
// registros do sistema…"; depois, um PainelVinculo por campo e a informação
// de que os valores vêm das primeiras linhas do arquivo. "Continuar" nunca é
// bloqueado aqui: valor sem vínculo é tratado na preparação. A busca e as
// mudanças vão pelo adaptador. Só a thread da interface.
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QWidget>

#include <vector>

#include "telas/adaptador_assistente.hpp"

class PainelVinculo;

class PassoTratativas : public QWidget {
    Q_OBJECT
public:
    PassoTratativas(AdaptadorAssistente* assistente, QWidget* pai = nullptr);
    void mostrado();

    QLabel* titulo;
    QLabel* subtitulo;
    QFrame* caixaSemCampos;
    QLabel* textoSemCampos;
    QFrame* caixaCarregando;
    QLabel* textoCarregando;
    QScrollArea* rolagem;
    std::vector<PainelVinculo*> paineis;  // um por campo de lookup, na ordem do catálogo
    QFrame* caixaAmostra;
    QLabel* textoAmostra;

private:
    void atualizar();

    AdaptadorAssistente* assistente_;
    class QVBoxLayout* listaPaineis_ = nullptr;
    bool focarAoCarregar_ = false;
};
