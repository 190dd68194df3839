// A base do trabalho fora da interface: exceções viram falhas entregues,
// destruir pede a parada antes de esperar e o progresso chega coalescido.
#include <gtest/gtest.h>

#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "telas/trabalho_fora.hpp"

using namespace std::chrono_literals;

// Covers three ways to fail: work that returns a Resultado gets the exception as an error in its
// usual callback, work that returns a plain value needs a separate failure callback, and a thrown
// value that is no std::exception arrives with a fixed message.
TEST(TrabalhoFora, ExcecaoViraFalhaEntregueSemDerrubarOAplicativo) {
    QObject contexto;
    TrabalhoFora t("teste");
    // The outer optional tells "nothing delivered yet" from "delivered with an error".
    std::optional<Resultado<int>> comResultado;
    t.rodar(&contexto, []() -> Resultado<int> { throw std::runtime_error("disco sumiu"); },
            [&](Resultado<int> r) { comResultado = std::move(r); });
    QString mensagem;
    bool pronto = false;
    t.rodar(&contexto, []() -> int { throw FalhaOperacao("sem rede"); }, [&](int) { pronto = true; },
            [&](const QString& m) { mensagem = m; });
    bool vazioFalhou = false;
    t.rodar(&contexto, [] { throw 42; }, [] {}, [&](const QString& m) { vazioFalhou = m == "Erro inesperado."; });
    // qWaitFor keeps the event loop running while it waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return comResultado && !mensagem.isEmpty() && vazioFalhou; }, 10000));
    ASSERT_FALSE(comResultado->has_value());
    EXPECT_EQ(comResultado->error().mensagem, "disco sumiu");
    EXPECT_EQ(mensagem, "sem rede");
    EXPECT_FALSE(pronto);
    // Depois das falhas, a thread continua servindo.
    int valor = 0;
    t.rodar(&contexto, [] { return 7; }, [&](int v) { valor = v; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return valor == 7; }, 10000));
}

TEST(TrabalhoFora, DestruirPedeAParadaAntesDeEsperar) {
    // Declared outside the block because they are read after the destructor has run, and atomic
    // because the worker thread writes them.
    std::atomic<bool> comecou{false}, paradoPeloToken{false}, segundoRodou{false};
    {
        QObject contexto;
        TrabalhoFora t("teste");
        t.rodar(&contexto, [&](std::stop_token parar) {
            comecou = true;
            // Um trabalho longo que observa o token (até 20 s sem ele).
            for (int i = 0; i < 2000 && !parar.stop_requested(); ++i) std::this_thread::sleep_for(10ms);
            paradoPeloToken = parar.stop_requested();
        }, [] {});
        t.rodar(&contexto, [&] { segundoRodou = true; }, [] {});
        // The first job must be running before the block ends; otherwise destruction could drop it
        // while still queued and the token would never be seen.
        ASSERT_TRUE(QTest::qWaitFor([&] { return comecou.load(); }, 10000));
    }
    EXPECT_TRUE(paradoPeloToken);
    EXPECT_FALSE(segundoRodou);  // o da fila nem começou
}

TEST(TrabalhoFora, PararUmTrabalhoDescartaSoOResultadoDele) {
    QObject contexto;
    TrabalhoFora t("teste");
    // Holds the first job until its stop has been requested, so it cannot finish too early.
    std::atomic<bool> solta{false};
    std::vector<int> entregues;
    // This job ignores its token and still returns 1, so the result has to be discarded at
    // delivery.
    auto primeiro = t.rodar(&contexto, [&] {
        while (!solta) std::this_thread::sleep_for(1ms);
        return 1;
    }, [&](int v) { entregues.push_back(v); });
    t.rodar(&contexto, [] { return 2; }, [&](int v) { entregues.push_back(v); });
    primeiro.request_stop();
    solta = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !entregues.empty(); }, 10000));
    // Extra time in the event loop, so that a late delivery of the first result would show up.
    QTest::qWait(50);
    EXPECT_EQ(entregues, std::vector<int>{2});
}

TEST(TrabalhoFora, ProgressoChegaCoalescidoEComOUltimoValor) {
    std::vector<int> vistos;
    ProgressoCoalescido<int> progresso([&](const int& v) { vistos.push_back(v); });
    QObject contexto;
    TrabalhoFora t("teste");
    bool terminou = false;
    // The posting function is copied into the job, while the progress object itself stays with the
    // test.
    auto postar = progresso.postar();
    t.rodar(&contexto, [postar] {
        for (int i = 1; i <= 100000; ++i) postar(i);
    }, [&] {
        // Hands over the last value still pending before the end is marked.
        progresso.entregar();
        terminou = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminou; }, 10000));
    ASSERT_FALSE(vistos.empty());
    EXPECT_EQ(vistos.back(), 100000);
    EXPECT_LT(vistos.size(), 100u);  // 100 mil postagens, poucas entregas
    // Strictly increasing: values may be skipped, but none is repeated or out of order, including
    // the one from the final delivery.
    for (std::size_t i = 1; i < vistos.size(); ++i) EXPECT_LT(vistos[i - 1], vistos[i]);
}
