// Máquina de estados do atualizador na interface, com um serviço falso que
// o teste conduz: avisos, progresso, tamanho desconhecido, diálogo.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "apoio_telas.hpp"
#include "telas/controle_atualizacao.hpp"

using teste::esperar;

namespace {

// A service whose results are set by the test beforehand. A download delivers its events, then
// blocks until soltar is called, so the test can inspect the state in between. That call has to
// run outside the test's thread, or the test could not reach soltar.
class ServicoFalso : public ServicoAtualizacao {
public:
    // Empty means that no newer version exists; a value makes the next successful check offer it.
    std::optional<AtualizacaoDisponivel> oferta;
    bool falharVerificacao = false;
    std::vector<EventoDownload> eventos;
    bool falharInstalacao = false;
    // Atomic, so the test can read the count whichever thread runs verificar.
    std::atomic<int> verificacoes{0};
    // O download espera o teste soltar, para o estado "downloading" ser visto.
    std::mutex m;
    std::condition_variable cv;
    // Guarded by m and not reset, so after one soltar later downloads on the same object no longer
    // wait.
    bool solto = false;

    Resultado<std::optional<AtualizacaoDisponivel>> verificar() override {
        ++verificacoes;
        if (falharVerificacao) return falha("feed fora do ar");
        return oferta;
    }
    Resultado<ResultadoInstalacao> baixarEInstalar(const AtualizacaoDisponivel&,
                                                   const std::function<void(const EventoDownload&)>& evento,
                                                   std::stop_token) override {
        // The events go out before the wait, so progress can be checked while the download is
        // still held open.
        for (const auto& e : eventos) evento(e);
        std::unique_lock t(m);
        // The predicate covers a soltar that comes before the wait starts, as well as spurious
        // wakeups.
        cv.wait(t, [&] { return solto; });
        if (falharInstalacao) return falha("hash não confere");
        return ResultadoInstalacao{true, {}};
    }
    void soltar() {
        std::lock_guard t(m);
        solto = true;
        cv.notify_all();
    }
};

AtualizacaoDisponivel oferta() {
    AtualizacaoDisponivel a;
    a.version = "0.4.0";
    a.currentVersion = "0.3.0";
    a.notes = "Notas";
    return a;
}

}  // namespace

// The argument of verificarAgora says whether the check is silent. A silent check hides the
// failure, a requested one announces both failure and being up to date, and an offer moves the
// state to available even when silent.
TEST(ControleAtualizacao, VerificacoesSilenciosasEPedidas) {
    teste::temaDeTeste();
    auto servico = std::make_shared<ServicoFalso>();
    ControleAtualizacao c(servico);
    std::vector<QString> avisos;
    QObject::connect(&c, &ControleAtualizacao::aviso, [&](const QString& t, TipoAviso) { avisos.push_back(t); });

    servico->falharVerificacao = true;
    // The two calls come back to back with no event processing in between, so the second meets the
    // first still in progress; the count of 1 below confirms it.
    c.verificarAgora(true);
    c.verificarAgora(true);  // ignorada: já há uma em curso
    ASSERT_TRUE(esperar([&] { return !c.verificando(); }));
    EXPECT_TRUE(avisos.empty());
    EXPECT_EQ(servico->verificacoes.load(), 1);
    c.verificarAgora(false);
    ASSERT_TRUE(esperar([&] { return !c.verificando(); }));
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0], "Não foi possível verificar atualizações.");

    servico->falharVerificacao = false;
    c.verificarAgora(false);
    ASSERT_TRUE(esperar([&] { return !c.verificando(); }));
    EXPECT_EQ(avisos.back(), "Você já está na versão mais recente.");
    EXPECT_EQ(c.estado(), EstadoAtualizacao::idle);

    servico->oferta = oferta();
    c.verificarAgora(true);
    ASSERT_TRUE(esperar([&] { return c.estado() == EstadoAtualizacao::available; }));
    // Dismissing also discards the offer, not just the state, so atualizacao() is empty
    // afterwards.
    c.dispensar();
    EXPECT_EQ(c.estado(), EstadoAtualizacao::idle);
    EXPECT_FALSE(c.atualizacao());
}

TEST(ControleAtualizacao, DownloadComProgressoDialogoEReinicio) {
    teste::temaDeTeste();
    QWidget janela;
    janela.resize(1280, 840);
    janela.show();
    auto servico = std::make_shared<ServicoFalso>();
    servico->oferta = oferta();
    // Mais bytes que o anunciado: a barra fica em 100%.
    servico->eventos = {{EventoDownload::Tipo::Started, 100, 0},
                        {EventoDownload::Tipo::Progress, 0, 40},
                        {EventoDownload::Tipo::Progress, 0, 80},
                        {EventoDownload::Tipo::Finished, 0, 0}};
    ControleAtualizacao c(servico);
    // Declared after the window and the controller it receives, so it is destroyed before both.
    DialogoAtualizacao dialogo(&janela, &c);
    c.verificarAgora(true);
    // Nothing opens the dialog explicitly; it reacts to the controller finding an offer.
    ASSERT_TRUE(esperar([&] { return dialogo.aberta(); }));
    EXPECT_TRUE(dialogo.atualizar->isVisible());
    EXPECT_TRUE(dialogo.versao->text().contains("<b>0.4.0</b>"));
    dialogo.atualizar->click();
    EXPECT_EQ(c.estado(), EstadoAtualizacao::downloading);
    // The Progress sizes are increments: 40 + 80 = 120 out of 100 announced. downloaded keeps the
    // real sum, while fraction is capped at 1.0 instead of reaching 1.2.
    ASSERT_TRUE(esperar([&] { return c.progresso().downloaded == 120; }));
    EXPECT_EQ(c.progresso().fraction, 1.0);
    EXPECT_EQ(dialogo.situacao->text(), "Baixando… 100%");
    EXPECT_FALSE(dialogo.fecharIcone->isVisible());
    // During a download, closing, dismissing and checking again must have no effect; the state
    // stays downloading and no check starts.
    dialogo.fechar();  // clique fora: ignorado durante o download
    c.dispensar();
    c.verificarAgora(false);
    EXPECT_EQ(c.estado(), EstadoAtualizacao::downloading);
    EXPECT_FALSE(c.verificando());
    // The installation result exists only after this release, so ready cannot be reached earlier.
    servico->soltar();
    ASSERT_TRUE(esperar([&] { return c.estado() == EstadoAtualizacao::ready; }));
    EXPECT_TRUE(dialogo.reiniciarBotao->isVisible());
    EXPECT_EQ(dialogo.situacao->text(), "Atualização instalada. Reinicie para concluir.");
}

TEST(ControleAtualizacao, TamanhoDesconhecidoEFalha) {
    teste::temaDeTeste();
    QWidget janela;
    janela.resize(1280, 840);
    janela.show();
    auto servico = std::make_shared<ServicoFalso>();
    servico->oferta = oferta();
    // An announced size of 0 means unknown. The 10 bytes are still counted, but fraction stays at
    // 0.0 and the text shows no percentage.
    servico->eventos = {{EventoDownload::Tipo::Started, 0, 0}, {EventoDownload::Tipo::Progress, 0, 10}};
    servico->falharInstalacao = true;
    ControleAtualizacao c(servico);
    DialogoAtualizacao dialogo(&janela, &c);
    c.verificarAgora(true);
    ASSERT_TRUE(esperar([&] { return c.estado() == EstadoAtualizacao::available; }));
    c.instalar();
    ASSERT_TRUE(esperar([&] { return c.progresso().downloaded == 10; }));
    EXPECT_EQ(c.progresso().fraction, 0.0);
    EXPECT_EQ(dialogo.barra->maximum(), 0);  // indeterminada
    EXPECT_EQ(dialogo.situacao->text(), "Baixando atualização…");
    // falharInstalacao takes effect only now, after the wait ends. The dialog shows a general
    // message rather than the service's own error text.
    servico->soltar();
    ASSERT_TRUE(esperar([&] { return c.estado() == EstadoAtualizacao::error; }));
    EXPECT_EQ(dialogo.situacao->text(), "Não foi possível baixar a atualização. Tente novamente mais tarde.");
    EXPECT_TRUE(dialogo.tentarNovamente->isVisible());
    dialogo.fechar();  // clique fora em "error": dispensa
    EXPECT_EQ(c.estado(), EstadoAtualizacao::idle);
}
