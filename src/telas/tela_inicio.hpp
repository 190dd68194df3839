#pragma once
// Seção "Início": o título com a cobertura do catálogo e " Nova importação",
// o painel "Importações interrompidas" (só quando há alguma: as do tenant da
// sessão, sem as que rodam agora), os três cartões e o painel "Templates
// recentes" (só quando há algum: os 6 primeiros). Relê as interrompidas e os
// templates a cada `carregar` (ao entrar na seção); uma falha dá a lista vazia.
#include <QFrame>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "armazenamento/historico.hpp"
#include "catalogo/modelo.hpp"
#include "importacao/assistente.hpp"

class AdaptadorAssistente;
class AdaptadorHistorico;
class ModeloInterrompidos;

inline constexpr std::size_t kTemplatesRecentes = 6;

class TelaInicio : public QWidget {
    Q_OBJECT
public:
    TelaInicio(AdaptadorHistorico* historico, AdaptadorAssistente* assistente, const Catalogo& catalogo,
               QWidget* pai = nullptr);
    void carregar();
    bool carregado() const { return pendentes_ == 0; }

    QFrame* painelInterrompidas;
    QTableView* interrompidas;
    QFrame* painelTemplates;
    std::vector<QPushButton*> botoesTemplates;

signals:
    void novaImportacao();
    void abrirHistorico(std::int64_t jobId);   // " Retomar"
    void abrirHistoricoTodo();                 // o cartão "Histórico"
    void usarTemplate(const TemplateGuardado& t);

private:
    void mostrarTemplates(std::vector<TemplateGuardado> t);

    AdaptadorHistorico* historico_;
    AdaptadorAssistente* assistente_;
    ModeloInterrompidos* modelo_;
    QVBoxLayout* listaTemplates_;
    std::vector<TemplateGuardado> templates_;
    int pendentes_ = 0;
};
