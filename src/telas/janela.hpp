#pragma once
// A única janela do aplicativo, sem moldura do sistema: decide entre a
// abertura (enquanto a sessão é restaurada), a tela de entrada (modo
// "login", 460 × 700 fixa) e a moldura (modo "app", 1280 × 840
// redimensionável, mínimo 1024 × 700, na geometria da última execução
// quando houver). Dona dos adaptadores de serviço e dos avisos.
//
// Partida: tema já aplicado → restaurar a sessão (fora da thread da tela)
// → modo e tela conforme a sessão → uma verificação silenciosa de
// atualização. A cada troca de sessão: modo da janela e tela de novo.
#include <QStackedWidget>
#include <QWidget>

#include <memory>

#include "api/cliente_api.hpp"
#include "api/cofre_segredos.hpp"
#include "catalogo/modelo.hpp"
#include "atualizacao/atualizador.hpp"
#include "telas/adaptador_sessao.hpp"
#include "telas/adaptadores.hpp"
#include "telas/componentes.hpp"

class Confirmacao;
class ControleAtualizacao;
class DialogoAtualizacao;
class Quadro;
class TelaEntrar;

struct ServicosAplicativo {
    std::shared_ptr<ClienteApi> cliente;
    std::shared_ptr<CofreSegredos> cofre;
    std::shared_ptr<ServicoAtualizacao> atualizador;  // nulo: sem atualizações nesta execução
    const Catalogo* catalogo = nullptr;
};

enum class ModoJanela { login, app };

class JanelaPrincipal : public QWidget {
    Q_OBJECT
public:
    explicit JanelaPrincipal(ServicosAplicativo servicos, QWidget* pai = nullptr);
    ~JanelaPrincipal() override;

    // Restaura a sessão e mostra a tela certa (chamar depois de show()).
    void iniciar();
    void modoJanela(ModoJanela modo);
    ModoJanela modo() const { return modo_; }
    void notificar(const QString& texto, TipoAviso tipo = TipoAviso::info);

    AdaptadorSessao* sessao() const { return sessao_; }
    ControleAtualizacao* atualizacao() const { return atualizacao_; }
    TelaEntrar* telaEntrar() const { return entrar_; }
    Quadro* quadro() const { return quadro_; }
    Notificacoes* avisos() const { return avisos_; }
    DialogoAtualizacao* dialogoAtualizacao() const { return dialogoAtualizacao_; }
    bool naAbertura() const;
    // A pergunta ao fechar com uma importação em andamento ("Pausar e fechar").
    Confirmacao* confirmarFechar() const { return confirmarFechar_; }
    // Prazo para a execução pausar ao fim do bloco antes de a janela fechar mesmo assim.
    static constexpr int kEsperaPausaAoFecharMs = 2000;

signals:
    // A tela mudou (abertura → entrada ou moldura, e a cada troca de sessão).
    void telaMostrada();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void sessaoMudou();
    void guardarGeometria();

    ServicosAplicativo servicos_;
    AdaptadorSessao* sessao_;
    AdaptadorDiagnostico* diagnostico_;
    AdaptadorArmazenamento* armazenamento_;
    ControleAtualizacao* atualizacao_;
    QStackedWidget* paginas_;
    QWidget* abertura_;
    TelaEntrar* entrar_;
    Quadro* quadro_ = nullptr;
    Notificacoes* avisos_;
    DialogoAtualizacao* dialogoAtualizacao_;
    ModoJanela modo_ = ModoJanela::login;
    Confirmacao* confirmarFechar_ = nullptr;
    bool fecharJa_ = false;  // a pausa foi pedida (ou não havia o que pausar): fecha sem perguntar
    bool verificouAtualizacao_ = false;
};
