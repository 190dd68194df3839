#pragma once
// Apoio dos testes de tela: espera com o laço de eventos rodando (QTest),
// uma janela ligada ao servidor local e um esquema do sistema controlável.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "apoio/servidor_local.hpp"
#include "api/transporte_curl.hpp"
#include "catalogo/embutido.hpp"
#include "api/cofre_segredos.hpp"
#include "telas/adaptador_assistente.hpp"
#include "telas/assistente/tela_assistente.hpp"
#include "telas/janela.hpp"
#include "telas/quadro.hpp"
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

// Diálogos de arquivo dos testes: `abrir` é o arquivo "escolhido" e `salvar`
// o destino ao salvar; lembram o filtro pedido e o nome sugerido.
class DialogosDeTeste : public DialogosArquivo {
public:
    QString abrir, salvar, sugerido, filtroVisto;
    QString abrirArquivo(QWidget*, const QString&, const QString& filtro) override {
        filtroVisto = filtro;
        return abrir;
    }
    QString salvarArquivo(QWidget*, const QString&, const QString& nome, const QString&) override {
        sugerido = nome;
        return salvar;
    }
};

// A janela (1280 × 860) com a sessão da demonstração, já em "Importar dados",
// com os diálogos de teste no assistente e uma pasta para os arquivos.
struct JanelaNoAssistente {
    std::unique_ptr<JanelaPrincipal> janela;
    DialogosDeTeste* dialogos = nullptr;
    QTemporaryDir pasta;

    explicit JanelaNoAssistente(ServicosAplicativo sv) {
        temaDeTeste();
        janela = std::make_unique<JanelaPrincipal>(std::move(sv));
        janela->resize(1280, 860);
        janela->show();
        janela->iniciar();
        EXPECT_TRUE(esperar([&] { return !janela->naAbertura(); }));
        EXPECT_TRUE(entrarPelaSenha(*janela));
        auto d = std::make_unique<DialogosDeTeste>();
        dialogos = d.get();
        adaptador()->definirDialogos(std::move(d));
        janela->quadro()->irPara("importar");
    }
    AdaptadorAssistente* adaptador() const { return janela->quadro()->adaptadorAssistente; }
    TelaAssistente* tela() const { return janela->quadro()->assistente; }
    EstadoAssistente& estado() const { return adaptador()->estado(); }
};

}  // namespace teste
