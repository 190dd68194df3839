// O executor contra o servidor local de verdade: respostas perdidas depois de
// gravar, tempestade de 429 e o rollback que poupa os registros atualizados.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "apoio/servidor_local.hpp"
#include "api/sessao.hpp"
#include "api/transporte_curl.hpp"
#include "importacao/apoio_executor.hpp"
#include "importacao/ciclo_job.hpp"

using namespace teste_executor;
using namespace std::chrono_literals;

namespace {

// Transporte que anota quando cada requisição começou e como terminou.
class TransporteCronometrado : public TransporteHttp {
public:
    struct Registro {
        std::chrono::steady_clock::time_point inicio, fim;
        int status = 0;
        std::optional<std::string> retryAfter;
    };
    RespostaHttp enviar(const RequisicaoHttp& r, std::stop_token parar) override {
        auto inicio = std::chrono::steady_clock::now();
        auto resposta = real_.enviar(r, parar);
        std::lock_guard trava(mutex_);
        registros.push_back({inicio, std::chrono::steady_clock::now(), resposta.status,
                             acharCabecalho(resposta.cabecalhos, "Retry-After")});
        return resposta;
    }
    std::vector<Registro> registros;

private:
    TransporteCurl real_;
    std::mutex mutex_;
};

struct Contra {
    explicit Contra(teste::ServidorLocal& s, std::shared_ptr<TransporteHttp> t = std::make_shared<TransporteCurl>())
        : cliente(std::move(t), s.url(), EscopoHttp({{"http", "127.0.0.1", s.porta()}})) {
        CofreEmMemoria cofre;
        ProvedorSessao(cliente, cofre).entrarComSenha(teste::emailDemo, teste::senhaDemo);
    }
    std::size_t registros() const {
        return cliente.chamar("/api/admin/rozidurevo/lookups/formandos").dados["itens"].size();
    }
    ClienteApi cliente;
};

// Entrega cada requisição ao servidor; da N-ésima escrita em diante perde a
// resposta e cancela o executor, como um processo morto logo depois de o
// servidor gravar.
class TransporteQueCai : public TransporteHttp {
public:
    explicit TransporteQueCai(int cairNa) : cairNa_(cairNa) {}
    RespostaHttp enviar(const RequisicaoHttp& r, std::stop_token parar) override {
        auto resposta = real_.enviar(r, parar);
        auto* ex = executor.load();
        if (ex && r.metodo == "POST" && ++escritas_ >= cairNa_) {
            ex->solicitarCancelamento();
            return RespostaHttp{};
        }
        return resposta;
    }
    std::atomic<ExecutorImportacao*> executor{nullptr};

private:
    TransporteCurl real_;
    const int cairNa_;
    std::atomic<int> escritas_{0};
};

// O que a retomada consulta antes de enviar: os registros que já existem
// para as chaves das linhas pendentes.
std::unordered_map<std::string, std::string> existentesDasPendentes(Cenario& c, const ClienteApi& cliente) {
    OpcoesRequisicao op;
    op.method = "POST";
    op.body = Json{{"chaves", *listarChavesPendentes(c.banco, c.jobId)}};
    auto r = cliente.chamar(*destinoFormandos().endpoints.buscar, op);
    std::unordered_map<std::string, std::string> existentes;
    for (const auto& [chave, id] : r.dados["existentes"].items())
        if (!id.is_null()) existentes[chave] = id.is_string() ? id.get<std::string>() : id.dump();
    return existentes;
}

// Executa o job até não restar nada: as linhas que falharam (três quedas
// seguidas) são reabertas e reenviadas, como o usuário faria com "reprocessar".
ResumoJob executarAteOFim(Cenario& c, const ClienteApi& cliente, const ConfigExecutor& cfg) {
    TempoExecutor semEspera{{}, [](std::int64_t) {}};
    ResumoJob r;
    for (int rodada = 0; rodada < 5; ++rodada) {
        ExecutorImportacao ex(c.banco, cliente, cfg, {}, semEspera);
        r = ex.executar();
        if (r.erro == 0 && r.pendente == 0) break;
        (void)reabrirErros(c.banco, c.jobId);  // só as do envio
    }
    return r;
}

}  // namespace

TEST(ExecutorServidor, RespostasPerdidasNaoDuplicam) {
    for (bool lote : {false, true}) {
        SCOPED_TRACE(lote ? "lote" : "linha a linha");
        teste::ServidorLocal servidor({"--queda-apos-gravar", "0.1"});
        Contra contra(servidor);
        const int n = lote ? 2000 : 400;
        Cenario c(linhasFormandos(n));
        auto cfg = c.config(lote);
        cfg.paralelismo = 4;
        cfg.tamanhoLote = lote ? 50 : 1;
        auto resumo = executarAteOFim(c, contra.cliente, cfg);
        EXPECT_EQ(resumo.ok, n);
        EXPECT_EQ(resumo.duplicado, 0);
        EXPECT_EQ(contra.registros(), static_cast<std::size_t>(n));
    }
}

TEST(ExecutorServidor, TempestadeDe429RespeitaORetryAfter) {
    teste::ServidorLocal servidor({"--limite-req-s", "25"});
    auto transporte = std::make_shared<TransporteCronometrado>();
    Contra contra(servidor, transporte);
    Cenario c(linhasFormandos(80));
    auto cfg = c.config();
    cfg.paralelismo = 8;
    transporte->registros.clear();
    ExecutorImportacao ex(c.banco, contra.cliente, cfg);
    auto resumo = ex.executar();
    EXPECT_EQ(resumo.ok, 80);
    EXPECT_EQ(resumo.pendente, 0);
    std::size_t limitadas = 0;
    for (const auto& a : transporte->registros) {
        if (a.status != 429) continue;
        ++limitadas;
        const auto espera = std::chrono::seconds(std::stoi(a.retryAfter.value_or("5")));
        // Quem partiu junto com a chegada do 429 (antes de o freio ser
        // movido) não conta; depois disso ninguém parte antes do prazo.
        for (const auto& b : transporte->registros)
            if (b.inicio > a.fim + 250ms) {
                EXPECT_GE(b.inicio - a.fim, espera - 5ms);
            }
    }
    EXPECT_GT(limitadas, 0u);
}

TEST(ExecutorServidor, RollbackPoupaRegistrosQueSoForamAtualizados) {
    teste::ServidorLocal servidor;
    Contra contra(servidor);
    Cenario antigo(linhasFormandos(2));
    ExecutorImportacao(antigo.banco, contra.cliente, antigo.config()).executar();
    ASSERT_EQ(contra.registros(), 2u);

    // Um upsert sobre os dois antigos e um novo.
    auto linhas = linhasFormandos(3);
    for (auto& l : linhas) (*l.payload)["curso"] = "Direito";
    Cenario upsert(linhas, "upsert");
    auto cfg = upsert.config();
    cfg.modo = ModoImportacao::upsert;
    cfg.existentes = {{chaveDe(0), antigo.linha(2)["registro_id"].get<std::string>()},
                      {chaveDe(1), antigo.linha(3)["registro_id"].get<std::string>()}};
    auto resumo = ExecutorImportacao(upsert.banco, contra.cliente, cfg).executar();
    EXPECT_EQ(resumo.ok, 3);
    ASSERT_EQ(contra.registros(), 3u);

    auto r = desfazerImportacao(upsert.banco, contra.cliente, upsert.jobId, destinoFormandos());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->removidos, 1);
    EXPECT_EQ(r->atualizadosMantidos, 2);
    EXPECT_EQ(contra.registros(), 2u);  // os que já existiam ficaram
}

// Uma criação que o servidor gravou mas cuja resposta se perdeu com o processo
// volta, na retomada, na mesma requisição e com a mesma chave: a linha termina
// "ok" com o id do registro criado, e não "duplicado" de si mesma só porque a
// consulta de existentes da retomada acha o registro.
TEST(ExecutorServidor, RetomadaReenviaCriacaoInterrompidaComAMesmaChave) {
    for (bool lote : {false, true}) {
        SCOPED_TRACE(lote ? "lote" : "linha a linha");
        teste::ServidorLocal servidor;
        auto transporte = std::make_shared<TransporteQueCai>(lote ? 2 : 5);
        Contra contra(servidor, transporte);
        const int n = 40;
        Cenario c(linhasFormandos(n));
        auto cfg = c.config(lote);
        cfg.paralelismo = 1;
        cfg.tamanhoLote = lote ? 10 : 1;
        {
            ExecutorImportacao interrompido(c.banco, contra.cliente, cfg);
            transporte->executor = &interrompido;
            interrompido.executar();
            transporte->executor = nullptr;
        }
        const auto antes = *resumoJob(c.banco, c.jobId);
        ASSERT_GT(antes.pendente, 0);
        ASSERT_GT(contra.registros(), static_cast<std::size_t>(antes.ok));  // o servidor gravou o que se perdeu

        cfg.existentes = existentesDasPendentes(c, contra.cliente);
        ASSERT_FALSE(cfg.existentes.empty());
        auto resumo = ExecutorImportacao(c.banco, contra.cliente, cfg).executar();
        EXPECT_EQ(resumo.ok, n);
        EXPECT_EQ(resumo.duplicado + resumo.pendente + resumo.erro, 0);
        EXPECT_EQ(contra.registros(), static_cast<std::size_t>(n));
        // O id guardado da linha cuja resposta se perdeu é o do registro no servidor.
        for (const auto& [chave, id] : cfg.existentes) {
            const auto i = std::stoll(chave.substr(4)) - 10000000000LL;
            EXPECT_EQ(c.linha(i + 2)["registro_id"].get<std::string>(), id) << chave;
        }
    }
}

namespace {

// Entrega ao servidor de verdade, contando as requisições em voo; a primeira
// escrita só segue quando o bloco seguinte já tem suas marcas de envio no
// banco (ou depois de 5 s), como uma resposta lenta durante a qual o
// executor adianta a leitura.
class TransporteQueEsperaOSeguinte : public TransporteHttp {
public:
    TransporteQueEsperaOSeguinte(Banco& banco, std::int64_t job, std::int64_t linhaDoSeguinte)
        : banco_(banco), job_(job), linhaDoSeguinte_(linhaDoSeguinte) {}
    RespostaHttp enviar(const RequisicaoHttp& r, std::stop_token parar) override {
        if (r.metodo != "POST" || r.url.find("/lote") == std::string::npos) return real_.enviar(r, parar);
        const int agora = ++emVoo_;
        int maior = maiorEmVoo.load();
        while (agora > maior && !maiorEmVoo.compare_exchange_weak(maior, agora)) {
        }
        {
            std::lock_guard trava(mutex_);
            chaves.push_back(acharCabecalho(r.cabecalhos, "X-Import-Key").value_or(""));
        }
        if (primeira_.exchange(false)) {
            const auto limite = std::chrono::steady_clock::now() + 5s;
            while (std::chrono::steady_clock::now() < limite && !seguinteMarcado) {
                auto l = banco_.consultarUm("SELECT estagio FROM job_linhas WHERE job_id = ? AND linha = ?",
                                            {job_, linhaDoSeguinte_});
                seguinteMarcado = l && *l && (**l)["estagio"].is_string() &&
                                  (**l)["estagio"].get<std::string>().starts_with("envio:lote:");
                if (!seguinteMarcado) std::this_thread::sleep_for(5ms);
            }
        }
        auto resposta = real_.enviar(r, parar);
        --emVoo_;
        return resposta;
    }
    std::atomic<int> maiorEmVoo{0};
    std::atomic<bool> seguinteMarcado{false};
    std::vector<std::string> chaves;

private:
    Banco& banco_;
    const std::int64_t job_, linhaDoSeguinte_;
    TransporteCurl real_;
    std::atomic<int> emVoo_{0};
    std::atomic<bool> primeira_{true};
    std::mutex mutex_;
};

}  // namespace

// Lotes de 100 com paralelismo 3: blocos de 300 linhas. O bloco seguinte é
// lido e marcado enquanto o atual está em voo, sem passar de 3 requisições
// ao mesmo tempo, e cada lote sai uma vez só, com sua chave.
TEST(ExecutorServidor, BlocoSeguinteLidoEnquantoOAtualEstaEmVoo) {
    teste::ServidorLocal servidor;
    Cenario c(linhasFormandos(900));
    auto transporte = std::make_shared<TransporteQueEsperaOSeguinte>(c.banco, c.jobId, 302);
    Contra contra(servidor, transporte);
    auto cfg = c.config(true);
    cfg.paralelismo = 3;
    cfg.tamanhoLote = 100;
    ExecutorImportacao ex(c.banco, contra.cliente, cfg);
    const auto resumo = ex.executar();
    EXPECT_TRUE(transporte->seguinteMarcado);
    EXPECT_LE(transporte->maiorEmVoo, 3);
    EXPECT_EQ(resumo.ok, 900);
    EXPECT_EQ(contra.registros(), 900u);
    auto chaves = transporte->chaves;
    EXPECT_EQ(chaves.size(), 9u);
    std::sort(chaves.begin(), chaves.end());
    EXPECT_EQ(std::unique(chaves.begin(), chaves.end()), chaves.end());
}
