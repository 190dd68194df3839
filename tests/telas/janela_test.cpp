// A janela contra o servidor local: entrada por senha, por código e por QR,
// saída voltando ao modo de entrada, e-mail lembrado, sessão restaurada.
#include <gtest/gtest.h>

#include <QTest>

#include "apoio_telas.hpp"
#include "api/entrada.hpp"
#include "telas/paleta_comandos.hpp"
#include "telas/quadro.hpp"
#include "telas/tela_diagnostico.hpp"
#include "telas/tela_entrar.hpp"

using teste::esperar;

namespace {

// Builds a window on a given server and secret store and takes it past its opening phase. When the
// constructor returns, the window shows either the entry screen or, with a stored session, the
// application. The server is held by reference, so it must be declared before this object and
// outlive it.
struct Montagem {
    teste::ServidorLocal& servidor;
    std::shared_ptr<CofreSegredos> cofre;
    std::unique_ptr<JanelaPrincipal> janela;
    // By default each instance gets a new, empty store and so has no saved session. Tests about
    // restoring a session pass the same store to two instances instead.
    Montagem(teste::ServidorLocal& s, std::shared_ptr<CofreSegredos> c = std::make_shared<CofreEmMemoria>())
        : servidor(s), cofre(std::move(c)) {
        teste::temaDeTeste();
        janela = std::make_unique<JanelaPrincipal>(teste::servicos(s, cofre));
        janela->show();
        janela->iniciar();
        // This is an EXPECT because the fatal ASSERT macros return from the enclosing function and
        // cannot be used in a constructor. A timeout is therefore recorded, but the test goes on.
        EXPECT_TRUE(esperar([&] { return !janela->naAbertura(); }));
    }
    TelaEntrar* entrar() const { return janela->telaEntrar(); }
};

}  // namespace

// Follows one window through a failed login, a good one, the application, the exit and a second
// login, checking at each stage the window mode, the remembered e-mail and the stored session.
TEST(Janela, EntradaPorSenhaModosDaJanelaESaida) {
    // The remembered e-mail is kept outside the window and its secret store, so a value from
    // another test would survive into this one and spoil the empty check below.
    email_lembrado::esquecer();
    teste::ServidorLocal servidor;
    Montagem m(servidor);
    auto& j = *m.janela;
    EXPECT_EQ(j.modo(), ModoJanela::login);
    EXPECT_EQ(j.size(), QSize(460, 700));
    // Equal minimum and maximum sizes mean that the window cannot be resized in login mode.
    EXPECT_EQ(j.minimumSize(), j.maximumSize());
    EXPECT_TRUE(j.windowFlags() & Qt::FramelessWindowHint);

    auto* aba = m.entrar()->senha;
    // The spaces around the address are deliberate: the login must still work, and the address
    // remembered later must come without them.
    aba->email->setText(QString(" ") + teste::emailDemo + " ");
    aba->senha->setText("errada");
    aba->lembrar->setChecked(true);
    aba->entrar();
    EXPECT_FALSE(aba->botaoEntrar->isEnabled());  // ocupado enquanto a chamada corre
    // The button being enabled again marks the end of the failed attempt, so the alert is read
    // only after this.
    ASSERT_TRUE(esperar([&] { return aba->botaoEntrar->isEnabled(); }));
    EXPECT_EQ(m.entrar()->alerta->texto(), "E-mail ou senha inválidos.");
    // The box was ticked, but a refused login must not store the address.
    EXPECT_TRUE(email_lembrado::ler().isEmpty());

    aba->senha->setText(teste::senhaDemo);
    aba->entrar();
    // The main frame exists only while someone is signed in, so a non-null pointer is the sign of
    // success here, and a null one is the sign of a completed exit below.
    ASSERT_TRUE(esperar([&] { return j.quadro() != nullptr; }));
    EXPECT_EQ(j.modo(), ModoJanela::app);
    EXPECT_EQ(j.minimumSize(), QSize(1024, 700));
    EXPECT_EQ(j.size(), QSize(1280, 840));
    EXPECT_EQ(j.quadro()->secao(), "inicio");
    // With a start position of 0, rfind can match only at index 0, so this is a "starts with"
    // test.
    EXPECT_EQ(j.quadro()->tenant->text().toStdString().rfind("Formaturas", 0), 0u);
    EXPECT_EQ(email_lembrado::ler(), teste::emailDemo);  // aparado e lembrado
    // There are two layers: the outer value is the result of reading the store, and the inner one
    // tells whether a session is present.
    EXPECT_TRUE(m.cofre->ler("velaro_rozidurevo_session").value().has_value());

    // Ctrl+K abre a paleta em qualquer lugar da janela.
    QTest::keyClick(&j, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(j.quadro()->paleta->aberta());
    QTest::keyClick(j.quadro()->paleta->consulta, Qt::Key_Escape);

    // Diagnóstico pela moldura.
    bool atualizado = false;
    // The signal is connected before the section is opened, so the first update cannot be missed.
    QObject::connect(j.quadro()->diagnostico, &TelaDiagnostico::atualizado, [&] { atualizado = true; });
    j.quadro()->irPara("diagnostico");
    ASSERT_TRUE(esperar([&] { return atualizado; }));
    EXPECT_TRUE(j.quadro()->diagnostico->falha->isHidden());
    // A dash is what the field shows without a result, so any other text means the answer was
    // displayed.
    EXPECT_NE(j.quadro()->diagnostico->destinos->text(), "-");

    j.sessao()->sair();
    ASSERT_TRUE(esperar([&] { return j.quadro() == nullptr; }));
    EXPECT_EQ(j.modo(), ModoJanela::login);
    EXPECT_EQ(j.size(), QSize(460, 700));
    // O e-mail lembrado volta preenchido, com a caixa marcada.
    EXPECT_EQ(m.entrar()->senha->email->text(), teste::emailDemo);
    EXPECT_TRUE(m.entrar()->senha->lembrar->isChecked());
    // The window can return to login before the stored session is erased, so the removal has its
    // own wait.
    ASSERT_TRUE(esperar([&] { return !m.cofre->ler("velaro_rozidurevo_session").value().has_value(); }));

    // Entrar com a caixa desmarcada esquece o e-mail.
    m.entrar()->senha->lembrar->setChecked(false);
    // Just the password is typed, because the address was filled in again after the exit.
    m.entrar()->senha->senha->setText(teste::senhaDemo);
    m.entrar()->senha->entrar();
    ASSERT_TRUE(esperar([&] { return j.quadro() != nullptr; }));
    EXPECT_TRUE(email_lembrado::ler().isEmpty());
}

// Uma falha do pedido de diagnóstico mostra sempre a mesma frase, com o texto
// técnico do transporte abaixo dela, e deixa o resultado anterior na tela.
TEST(Janela, DiagnosticoSemRespostaMostraAFraseEODetalhe) {
    teste::ServidorLocal servidor;
    Montagem m(servidor);
    ASSERT_TRUE(teste::entrarPelaSenha(*m.janela));
    auto* d = m.janela->quadro()->diagnostico;
    // A counter is used instead of a flag because the signal is emitted after a failed check as
    // well as a good one: 1 is the good answer, 2 the failure.
    int atualizacoes = 0;
    QObject::connect(d, &TelaDiagnostico::atualizado, [&] { ++atualizacoes; });
    m.janela->quadro()->irPara("diagnostico");
    ASSERT_TRUE(esperar([&] { return atualizacoes == 1; }));
    const QString total = d->destinos->text();
    ASSERT_NE(total, "-");

    // The server stops only after a good result is on screen. That gives the test an earlier value
    // that must survive the failure.
    servidor.parar();
    d->verificar();
    ASSERT_TRUE(esperar([&] { return atualizacoes == 2; }));
    EXPECT_FALSE(d->falha->isHidden());
    EXPECT_EQ(d->falhaTexto->text(), "O servidor não respondeu ao diagnóstico.");
    EXPECT_FALSE(d->falhaDetalhe->isHidden());
    EXPECT_FALSE(d->falhaDetalhe->text().isEmpty());
    EXPECT_NE(d->falhaDetalhe->text(), d->falhaTexto->text());
    // The detail comes from the transport, so plain text keeps any markup in it from being
    // interpreted.
    EXPECT_EQ(d->falhaDetalhe->textFormat(), Qt::PlainText);
    EXPECT_EQ(d->destinos->text(), total);  // o resultado anterior fica
    EXPECT_EQ(d->verificarBotao->text(), "Verificar de novo");
}

TEST(Janela, SessaoGuardadaPulaAEntrada) {
    teste::ServidorLocal servidor;
    auto cofre = std::make_shared<CofreEmMemoria>();
    {
        // The window is destroyed at the end of this block, while the store declared outside keeps
        // the session for the next window.
        Montagem m(servidor, cofre);
        m.entrar()->senha->email->setText(teste::emailDemo);
        m.entrar()->senha->senha->setText(teste::senhaDemo);
        m.entrar()->senha->entrar();
        ASSERT_TRUE(esperar([&] { return m.janela->quadro() != nullptr; }));
    }
    Montagem outra(servidor, cofre);
    // No wait is needed, because the constructor already waited for the opening to end. By then
    // the stored session must have led straight to the application.
    EXPECT_NE(outra.janela->quadro(), nullptr);
    EXPECT_EQ(outra.janela->modo(), ModoJanela::app);

    // Sem cofre do sistema: entra, mas avisa que a sessão não será lembrada.
    Montagem sem(servidor, std::make_shared<CofreEmMemoria>(false));
    sem.entrar()->senha->email->setText(teste::emailDemo);
    sem.entrar()->senha->senha->setText(teste::senhaDemo);
    sem.entrar()->senha->entrar();
    ASSERT_TRUE(esperar([&] { return sem.janela->quadro() != nullptr; }));
    // The ASSERT also protects the next line, since calling back() on an empty list is undefined.
    ASSERT_FALSE(sem.janela->avisos()->textos().isEmpty());
    EXPECT_TRUE(sem.janela->avisos()->textos().back().contains("não será lembrada"));
}

// Uma sessão guardada de outro servidor não abre o aplicativo: a entrada
// aparece, e um aviso diz de qual servidor ela é.
TEST(Janela, SessaoDeOutroServidorPedeNovaEntrada) {
    teste::ServidorLocal servidor;
    auto cofre = std::make_shared<CofreEmMemoria>();
    {
        Montagem m(servidor, cofre);
        m.entrar()->senha->email->setText(teste::emailDemo);
        m.entrar()->senha->senha->setText(teste::senhaDemo);
        m.entrar()->senha->entrar();
        ASSERT_TRUE(esperar([&] { return m.janela->quadro() != nullptr; }));
    }
    // The second server has a different address but gets the same store, so the window finds a
    // session that was saved for the first one.
    teste::ServidorLocal outro;
    Montagem m(outro, cofre);
    EXPECT_EQ(m.janela->quadro(), nullptr);
    EXPECT_EQ(m.janela->modo(), ModoJanela::login);
    ASSERT_TRUE(esperar([&] { return !m.janela->avisos()->textos().isEmpty(); }));
    // The notice names the first server, not the one in use, so the address must have been kept
    // along with the session.
    EXPECT_EQ(m.janela->avisos()->textos().back().toStdString(),
              "A sessão guardada é de outro servidor (" + servidor.url() + "): entre de novo.");
}

// Com ROZIDUREVO_PROXY, a janela diz numa linha, na partida, se e como o proxy é usado.
TEST(Janela, ProxyConfiguradoAvisaNaPartida) {
    teste::ServidorLocal servidor;
    teste::temaDeTeste();
    auto servicos = teste::servicos(servidor, std::make_shared<CofreEmMemoria>());
    // The client has to be replaced before the window is built, so this test assembles the
    // services itself instead of using Montagem. The server address and the scope are kept; the
    // proxy is the added argument.
    servicos.cliente = std::make_shared<ClienteApi>(std::make_shared<TransporteCurl>(), servidor.url(),
                                                    servicos.cliente->escopo(), std::string("http://127.0.0.1:3128"));
    JanelaPrincipal janela(servicos);
    janela.show();
    janela.iniciar();
    ASSERT_TRUE(esperar([&] { return !janela.avisos()->textos().isEmpty(); }));
    // The local server is reached over plain http on this computer, so the proxy must be reported
    // as unused. The notice has to be the first one shown.
    EXPECT_EQ(janela.avisos()->textos().front().toStdString(),
              "Proxy http://127.0.0.1:3128 não usado: o servidor " + servidor.url() +
                  " é acessado direto (proxy só para https fora deste computador).");
}

// Goes through the steps of the code tab in order: address, channel, verification. Input that is
// plainly wrong is tried first at the address and code steps.
TEST(Janela, EntradaPorCodigoComCanais) {
    email_lembrado::esquecer();
    teste::ServidorLocal servidor;
    Montagem m(servidor);
    m.entrar()->mostrarAba(1);
    auto* aba = m.entrar()->codigo;
    aba->email->setText("sem-arroba");
    aba->continuar();
    // The alert is read without a wait, so an address without "@" must be refused on the spot.
    EXPECT_EQ(m.entrar()->alerta->texto(), "Informe um e-mail válido.");
    aba->email->setText(teste::emailDemo);
    aba->continuar();
    ASSERT_TRUE(esperar([&] { return aba->passo() == AbaCodigo::canal; }));
    // Moving on to the next step must also clear the alert left by the rejected address.
    EXPECT_TRUE(m.entrar()->alerta->texto().isEmpty());
    // The channel button is found by its object name, which does not depend on the visible text
    // checked below.
    auto* whatsapp = aba->canais->findChild<QPushButton*>("canal-whatsapp");
    ASSERT_NE(whatsapp, nullptr);
    EXPECT_TRUE(whatsapp->text().contains("WhatsApp"));
    whatsapp->click();
    ASSERT_TRUE(esperar([&] { return aba->passo() == AbaCodigo::verificacao; }));
    EXPECT_EQ(aba->dica->text(), "Enviado por WhatsApp ((**) *****-4321). Válido por 10 minutos.");
    std::string codigo = servidor.proximoCodigo();
    ASSERT_EQ(codigo.size(), 9u);

    // Letras caem, o décimo dígito é ignorado, 8 dígitos são recusados sem chamada.
    QTest::keyClicks(aba->codigo, "12a345678");
    EXPECT_EQ(aba->codigo->text(), "123 456 78");
    aba->entrar();
    EXPECT_EQ(m.entrar()->alerta->texto(), "Digite o código de 9 dígitos.");
    // A login call in progress would disable the button, so finding it enabled right away fits a
    // refusal made without contacting the server.
    EXPECT_TRUE(aba->botaoEntrar->isEnabled());
    aba->codigo->clear();
    // The nine real digits are followed by a 7. The field must end up equal to the grouped nine
    // digits, so the extra one was not accepted.
    QTest::keyClicks(aba->codigo, QString::fromStdString(codigo) + "7");
    EXPECT_EQ(aba->codigo->text(), QString::fromStdString(codigoEmGrupos(codigo)));
    aba->entrar();
    ASSERT_TRUE(esperar([&] { return m.janela->quadro() != nullptr; }));
    EXPECT_EQ(email_lembrado::ler(), teste::emailDemo);
}

// A separate client plays the phone while the window polls the server. The first code is denied,
// the second is read and approved, and the last part checks when polling stops.
TEST(Janela, EntradaPorQrAprovadaENegada) {
    teste::ServidorLocal servidor;
    Montagem m(servidor);
    // O "celular": um cliente já autenticado que lê e aprova ou nega.
    ClienteApi celular(std::make_shared<TransporteCurl>(), servidor.url(), EscopoHttp({{"http", "127.0.0.1", servidor.porta()}}));
    // The phone has its own store, so its session cannot reach the window and sign it in by
    // another route.
    CofreEmMemoria cofreCelular;
    ProvedorSessao provedor(celular, cofreCelular);
    provedor.entrarComSenha(teste::emailDemo, teste::senhaDemo);
    auto agir = [&](const char* acao, const std::string& codigo) {
        OpcoesRequisicao o;
        o.method = "POST";
        o.body = Json{{"code", codigo}};
        return celular.chamar(std::string("/api/membership/qr-login/") + acao, o).ok;
    };
    // The code is taken from a line the server prints, waiting up to ten seconds for it. The text
    // after the first ": " is the code; without such a line the result is empty.
    auto codigoDoConsole = [&] {
        const auto l = servidor.linhaQueComeca("QR Code de entrada gerado: ", std::chrono::seconds(10));
        return l ? l->substr(l->find(": ") + 2) : std::string();
    };

    m.entrar()->mostrarAba(2);
    auto* qr = m.entrar()->qr;
    // Polling begins only after a code has been obtained, so this wait also covers the request
    // that creates it.
    ASSERT_TRUE(esperar([&] { return qr->consultando(); }));
    EXPECT_EQ(qr->situacao->text(), "Aguardando leitura no celular…");
    EXPECT_FALSE(qr->desenho->pixmap().isNull());
    std::string codigo = codigoDoConsole();
    ASSERT_FALSE(codigo.empty());
    ASSERT_TRUE(agir("deny", codigo));
    ASSERT_TRUE(esperar([&] { return qr->situacao->text() == "Login negado no celular."; }));
    EXPECT_FALSE(qr->consultando());
    EXPECT_TRUE(qr->novo->isVisible());

    qr->novo->click();
    ASSERT_TRUE(esperar([&] { return qr->consultando(); }));
    // Asking for a new QR replaces the denied code, so it has to be read again from the server.
    codigo = codigoDoConsole();
    ASSERT_TRUE(agir("scan", codigo));
    // The reading is awaited before approval. If both were sent at once, one poll could jump
    // straight to the approved state and the intermediate message would not be seen.
    ASSERT_TRUE(esperar([&] { return qr->situacao->text() == "Lido! Confirme no celular para entrar."; }));
    ASSERT_TRUE(agir("approve", codigo));
    ASSERT_TRUE(esperar([&] { return m.janela->quadro() != nullptr; }));
    // Polling must end with the login. The tab is still used after this point, so the entry screen
    // outlives the change to application mode.
    EXPECT_FALSE(qr->consultando());

    // Sair da aba para o timer: trocar de aba limpa o erro e para a consulta.
    m.janela->sessao()->sair();
    ASSERT_TRUE(esperar([&] { return m.janela->quadro() == nullptr; }));
    m.entrar()->mostrarAba(2);
    ASSERT_TRUE(esperar([&] { return qr->consultando(); }));
    m.entrar()->mostrarAba(0);
    // There is no wait here: changing tabs must stop the polling immediately.
    EXPECT_FALSE(qr->consultando());
}
