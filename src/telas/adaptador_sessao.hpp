#pragma once
// Adaptador da sessão para as telas: restaura, entra (senha, código, QR),
// aplica a resposta de login e sai, sempre fora da thread da interface (o
// cofre e a rede bloqueiam), devolvendo cada resultado por retorno
// enfileirado. Guarda na thread da interface uma cópia da sessão atual para
// leitura imediata e avisa `sessaoMudou` a cada troca.
//
// Erros: cada chamada devolve FalhaChamada com a mensagem de um ApiError
// (`daApi` verdadeiro) ou vazia para qualquer outra falha, e quem mostra
// escolhe o texto fixo da tela. Sem cofre do sistema, a sessão vale só no
// processo e `aviso` diz que ela não será lembrada.
#include <QObject>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "api/acompanhamento_qr.hpp"
#include "api/sessao.hpp"
#include "telas/trabalho_fora.hpp"

struct FalhaChamada {
    bool daApi = false;   // veio de um ApiError (mensagem do servidor ou de conexão)
    QString mensagem;     // vazia quando não veio
    int status = 0;       // status HTTP do ApiError; 0 sem resposta
    // A mensagem do ApiError, ou `fixo` para qualquer outra falha.
    QString texto(const QString& fixo) const { return daApi && !mensagem.isEmpty() ? mensagem : fixo; }
};

template <class T>
using Chamada = std::expected<T, FalhaChamada>;

class AdaptadorSessao : public QObject {
    Q_OBJECT
public:
    AdaptadorSessao(std::shared_ptr<ClienteApi> cliente, std::shared_ptr<CofreSegredos> cofre,
                    QObject* dono = nullptr);

    const std::optional<Sessao>& sessao() const { return sessao_; }
    bool carregando() const { return carregando_; }
    ClienteApi& cliente() const { return *cliente_; }
    const std::shared_ptr<ClienteApi>& clienteCompartilhado() const { return cliente_; }

    void restaurar();
    void entrarComSenha(const QString& email, const QString& senha, QObject* ctx,
                        std::function<void(Chamada<void>)> pronto);
    void solicitarCodigo(const QString& email, std::optional<QString> canal, QObject* ctx,
                         std::function<void(Chamada<RespostaSolicitacaoCodigo>)> pronto);
    void verificarCodigo(const QString& email, const QString& codigo, QObject* ctx,
                         std::function<void(Chamada<void>)> pronto);
    void gerarQr(QObject* ctx, std::function<void(Chamada<QrGerado>)> pronto);
    void consultarQr(const QString& codigo, QObject* ctx, std::function<void(Chamada<EstadoQr>)> pronto);
    void aplicarSessao(const Json& respostaLogin, QObject* ctx, std::function<void(Chamada<void>)> pronto);
    void sair();

signals:
    void restaurada();
    void sessaoMudou();
    void aviso(const QString& texto);

private:
    template <class T, class F>
    void chamar(QObject* ctx, F trabalho, std::function<void(Chamada<T>)> pronto);
    // Depois de uma entrada: atualiza a cópia e avisa.
    void entrou(const SessaoAplicada& aplicada);

    std::shared_ptr<ClienteApi> cliente_;
    std::shared_ptr<CofreSegredos> cofre_;
    std::shared_ptr<ProvedorSessao> provedor_;  // usado só na thread de trabalho
    TrabalhoFora trabalho_{"sessao"};
    std::optional<Sessao> sessao_;              // cópia na thread da interface
    bool carregando_ = true;
};
