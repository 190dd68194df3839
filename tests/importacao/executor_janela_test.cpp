// A janela de envio: com um lote do bloco atual preso no servidor, os
// trabalhadores livres já enviam os lotes do bloco seguinte (lido e marcado
// antes), e no fim cada lote saiu uma vez e cada linha foi gravada.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

#include "apoio_executor.hpp"

using namespace teste_executor;

namespace {

// Responde cada lote com um id por registro; segura o lote que começa na linha
// `presa` até chegar o que começa em `liberadora` (ou passar um prazo).
class TransporteQueSegura : public TransporteHttp {
public:
    TransporteQueSegura(std::int64_t presa, std::int64_t liberadora) : presa_(presa), liberadora_(liberadora) {}

    RespostaHttp enviar(const RequisicaoHttp& r, std::stop_token) override {
        // "{hash}:{job}:lote:{primeira}:{resumo}"
        const std::string chave = acharCabecalho(r.cabecalhos, "X-Import-Key").value_or("");
        const auto marca = chave.find(":lote:");
        const std::int64_t primeira = marca == std::string::npos ? -1 : std::stoll(chave.substr(marca + 6));
        {
            std::unique_lock trava(mutex_);
            inicios.push_back(primeira);
            if (primeira == liberadora_) {
                liberada_ = true;
                mudou_.notify_all();
            }
            if (primeira == presa_)
                liberadaAntesDoPrazo = mudou_.wait_for(trava, std::chrono::seconds(10), [&] { return liberada_; });
        }
        Json ids = Json::array();
        for (std::size_t i = 0; i < Json::parse(*r.corpo)["registros"].size(); ++i)
            ids.push_back(static_cast<std::int64_t>(1000 + primeira * 100 + static_cast<std::int64_t>(i)));
        return {200, {}, Json{{"ids", ids}}.dump(), {}};
    }

    std::vector<std::int64_t> inicios;  // a primeira linha de cada lote, na ordem de chegada
    bool liberadaAntesDoPrazo = false;

private:
    const std::int64_t presa_, liberadora_;
    std::mutex mutex_;
    std::condition_variable mudou_;
    bool liberada_ = false;
};

}  // namespace

TEST(ExecutorJanela, LoteDoBlocoSeguinteSaiEnquantoOMaisLentoDoAtualVoa) {
    Cenario c(linhasFormandos(60));
    // Lotes de 10 com 2 trabalhadores: blocos de 20 linhas, dois lotes cada.
    // O primeiro lote (linha 2) fica preso até o primeiro do segundo bloco (linha 22) chegar.
    auto transporte = std::make_shared<TransporteQueSegura>(2, 22);
    ClienteApi cliente(transporte, "http://127.0.0.1:6206", EscopoHttp({{"http", "127.0.0.1", 6206}}));
    cliente.definirSessao(SessaoApi{"token", 1});
    auto cfg = c.config(true);
    cfg.tamanhoLote = 10;
    cfg.paralelismo = 2;
    ExecutorImportacao ex(c.banco, cliente, cfg);
    const auto resumo = ex.executar();

    EXPECT_TRUE(transporte->liberadaAntesDoPrazo) << "o lote do bloco seguinte esperou o mais lento do atual";
    EXPECT_EQ(resumo.ok, 60);
    EXPECT_EQ(resumo.pendente, 0);
    EXPECT_EQ(ex.getEstado(), EstadoExecutor::concluido);
    // Cada lote saiu uma vez, e cada linha ficou com o id do seu lote.
    auto inicios = transporte->inicios;
    std::ranges::sort(inicios);
    EXPECT_EQ(inicios, (std::vector<std::int64_t>{2, 12, 22, 32, 42, 52}));
    EXPECT_EQ(c.linha(2)["registro_id"], "1200");
    EXPECT_EQ(c.linha(31)["registro_id"], "3209");
}

// O bloco seguinte não começa depois de um pedido de pausa nem com a política
// de erros cumprida: a execução para ao fim do bloco atual, e o seguinte (lido
// e marcado) fica pendente para a retomada, que o manda com as mesmas chaves.
TEST(ExecutorJanela, SeguinteNaoComecaDepoisDaPausaNemDoPrimeiroErro) {
    struct Caso {
        const char* nome;
        bool pausar;  // senão: parar no primeiro erro, que vem na última linha do bloco
    };
    for (const Caso caso : {Caso{"pausa pedida no primeiro envio", true}, Caso{"primeiro erro", false}}) {
        SCOPED_TRACE(caso.nome);
        // Linha a linha com um trabalhador: blocos de 50 linhas.
        Cenario c(linhasFormandos(120));
        auto cfg = c.config();
        if (!caso.pausar) {
            cfg.politicaErro = PoliticaErro::pararPrimeiro;
            for (int i = 0; i < 49; ++i) c.transporte->responder(201, R"({"id": 1})");
            c.transporte->responder(422, R"({"message": "CPF inválido"})");
        }
        std::unique_ptr<ExecutorImportacao> ex;
        struct PausaNoPrimeiro : TransporteHttp {
            std::shared_ptr<TransporteFalso> falso;
            std::function<void()> aoEnviar;
            RespostaHttp enviar(const RequisicaoHttp& r, std::stop_token parar) override {
                if (aoEnviar) std::exchange(aoEnviar, nullptr)();
                return falso->enviar(r, parar);
            }
        };
        auto transporte = std::make_shared<PausaNoPrimeiro>();
        transporte->falso = c.transporte;
        if (caso.pausar) transporte->aoEnviar = [&] { ex->solicitarPausa(); };
        ClienteApi cliente(transporte, "http://127.0.0.1:6206", EscopoHttp({{"http", "127.0.0.1", 6206}}));
        cliente.definirSessao(SessaoApi{"token", 1});
        ex = std::make_unique<ExecutorImportacao>(c.banco, cliente, cfg);
        const auto resumo = ex->executar();
        EXPECT_EQ(ex->getEstado(), EstadoExecutor::pausado);
        EXPECT_EQ(c.transporte->enviadas.size(), 50u);
        EXPECT_EQ(resumo.pendente, 70);
        EXPECT_EQ(c.linha(52)["status"], "pendente");

        // A retomada manda o resto, cada linha uma vez.
        c.transporte->respostas.clear();
        ExecutorImportacao retomada(c.banco, c.cliente, c.config());
        EXPECT_EQ(retomada.executar().pendente, 0);
        EXPECT_EQ(c.transporte->enviadas.size(), 120u);
    }
}
