#pragma once
// Apoio dos testes de tela: espera com o laço de eventos rodando (QTest),
// uma janela ligada ao servidor local e um esquema do sistema controlável.
#include <QSettings>
#include <QTest>

#include <memory>

#include "apoio/servidor_local.hpp"
#include "api/transporte_curl.hpp"
#include "catalogo/embutido.hpp"
#include "telas/janela.hpp"
#include "telas/tela_entrar.hpp"
#include "telas/tema.hpp"

namespace teste {

inline bool esperar(const std::function<bool()>& condicao, int ms = 30000) { return QTest::qWaitFor(condicao, ms); }

class EsquemaFalso : public EsquemaSistema {
public:
    using EsquemaSistema::EsquemaSistema;
    bool escuro() const override { return escuro_; }
    void definir(bool escuro) {
        escuro_ = escuro;
        emit mudou();
    }

private:
    bool escuro_ = false;
};

inline ServicosAplicativo servicos(const ServidorLocal& s, std::shared_ptr<CofreSegredos> cofre,
                                   std::shared_ptr<ServicoAtualizacao> atualizador = nullptr) {
    ServicosAplicativo r;
    r.cliente = std::make_shared<ClienteApi>(std::make_shared<TransporteCurl>(), s.url(),
                                             EscopoHttp({{"http", "127.0.0.1", s.porta()}}));
    r.cofre = std::move(cofre);
    r.atualizador = std::move(atualizador);
    r.catalogo = &catalogoEmbutido();
    return r;
}

// Entra pela aba "Senha" com a conta dada (a senha é a da demonstração) e
// espera a moldura; false quando ela não aparece.
inline bool entrarPelaSenha(JanelaPrincipal& janela, const QString& email = QString::fromLatin1(emailDemo)) {
    auto* aba = janela.telaEntrar()->senha;
    aba->email->setText(email);
    aba->senha->setText(senhaDemo);
    aba->entrar();
    return esperar([&] { return janela.quadro() != nullptr; });
}

// Tema claro/escuro do processo dos testes (um por vez).
inline GerenciadorTema& temaDeTeste() {
    static auto* esquema = new EsquemaFalso;
    static auto* tema = new GerenciadorTema(esquema);
    return *tema;
}

}  // namespace teste
