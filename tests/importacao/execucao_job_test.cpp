// executarJob contra o servidor local de verdade: o registro de execução no
// servidor só no início, pedidos de pausa e cancelamento feitos antes do
// envio, o reprocessamento, as recusas que não mudam nada e a regra de falha
// (job "pausado", mensagem no log, registro do servidor fechado).
#include <gtest/gtest.h>

#include <stop_token>
#include <thread>

#include "api/sessao.hpp"
#include "api/transporte_curl.hpp"
#include "importacao/apoio_executor.hpp"
#include "apoio/registros_servidor.hpp"
#include "importacao/apoio_servidor.hpp"
#include "importacao/ciclo_job.hpp"
#include "importacao/execucao_job.hpp"

using namespace teste_executor;

namespace {

std::size_t formandosNoServidor(const ClienteApi& cliente) {
    return cliente.chamar("/api/admin/rozidurevo/lookups/formandos").dados["itens"].size();
}

std::vector<std::string> logDeErros(Cenario& c) {
    std::vector<std::string> r;
    const auto linhas =
        c.banco.consultarSql("SELECT mensagem FROM job_log WHERE job_id = ? AND nivel = 'erro' ORDER BY id", {c.jobId});
    for (const auto& l : linhas.value()) r.push_back(l.at("mensagem").get<std::string>());
    return r;
}

}  // namespace

TEST(ExecucaoJob, RegistroNoServidorSoNoInicio) {
    struct Caso {
        TipoExecucaoJob tipo;
        bool abreRegistro;
    };
    for (const Caso caso : {Caso{TipoExecucaoJob::inicio, true}, Caso{TipoExecucaoJob::retomada, false},
                            Caso{TipoExecucaoJob::reprocessamento, false}}) {
        SCOPED_TRACE(std::string(chaveTipoExecucao(caso.tipo)));
        teste::ServidorLocal servidor;
        teste::Conectado conectado(servidor);
        Cenario c(linhasFormandos(3));
        OpcoesExecucaoJob o;
        o.tipo = caso.tipo;
        auto r = executarJob(c.banco, conectado.cliente, c.jobId, catalogoEmbutido(), std::move(o));
        ASSERT_TRUE(r) << r.error().mensagem;
        EXPECT_EQ(r->jobId, c.jobId);
        EXPECT_EQ(r->estado, EstadoExecutor::concluido);
        EXPECT_EQ(r->resumo.ok, 3);
        EXPECT_EQ(r->resumo.pendente, 0);
        EXPECT_FALSE(r->motivoPausa);
        EXPECT_EQ(r->reabertura.has_value(), caso.tipo == TipoExecucaoJob::reprocessamento);
        EXPECT_EQ(c.job().at("status"), "concluido");
        EXPECT_EQ(formandosNoServidor(conectado.cliente), 3u);

        const auto jobs = teste::jobsNoServidor(servidor);
        ASSERT_EQ(jobs.size(), caso.abreRegistro ? 1u : 0u);
        EXPECT_EQ(r->idServidor.has_value(), caso.abreRegistro);
        if (caso.abreRegistro) {
            EXPECT_EQ(jobs[0].value("jobLocalId", ""), std::to_string(c.jobId));
            EXPECT_EQ(jobs[0].value("destino", ""), "formandos");
            EXPECT_EQ(jobs[0].value("importados", -1), 3);
            EXPECT_EQ(jobs[0].value("erros", -1), 0);
            EXPECT_TRUE(jobs[0].contains("finalizadoEm"));
        }
    }
}

// Um pedido feito antes de o executor existir (a tela ou o Ctrl-C foram mais
// rápidos que a consulta de existentes): nada sai, nada é aberto no servidor e
// o job fica como estava.
TEST(ExecucaoJob, PedidoAntesDoEnvioTerminaSemMudarOJob) {
    struct Caso {
        const char* nome;
        bool cancelar;
        EstadoExecutor estado;
    };
    for (const auto& caso : {Caso{"pausa", false, EstadoExecutor::pausado},
                             Caso{"cancelamento", true, EstadoExecutor::cancelado}}) {
        SCOPED_TRACE(caso.nome);
        teste::ServidorLocal servidor;
        teste::Conectado conectado(servidor);
        Cenario c(linhasFormandos(4));
        std::stop_source pedido;
        pedido.request_stop();
        OpcoesExecucaoJob o;
        o.tipo = TipoExecucaoJob::inicio;
        (caso.cancelar ? o.cancelar : o.pausar) = pedido.get_token();
        auto r = executarJob(c.banco, conectado.cliente, c.jobId, catalogoEmbutido(), std::move(o));
        ASSERT_TRUE(r) << r.error().mensagem;
        EXPECT_EQ(r->estado, caso.estado);
        EXPECT_EQ(r->resumo.pendente, 4);
        EXPECT_FALSE(r->idServidor);
        EXPECT_EQ(c.job().at("status"), "pronto");
        EXPECT_TRUE(teste::jobsNoServidor(servidor).empty());
        EXPECT_EQ(formandosNoServidor(conectado.cliente), 0u);

        // Sem o pedido, a retomada envia tudo.
        auto depois = executarJob(c.banco, conectado.cliente, c.jobId, catalogoEmbutido());
        ASSERT_TRUE(depois) << depois.error().mensagem;
        EXPECT_EQ(depois->estado, EstadoExecutor::concluido);
        EXPECT_EQ(formandosNoServidor(conectado.cliente), 4u);
    }
}

namespace {

// Transporte real que aciona um pedido quando o registro de execução é aberto
// no servidor: o último instante antes de executar() começar.
class TransportePedeNaAbertura : public TransporteHttp {
public:
    explicit TransportePedeNaAbertura(std::stop_source pedido) : pedido_(std::move(pedido)) {}
    RespostaHttp enviar(const RequisicaoHttp& r, std::stop_token parar) override {
        if (r.metodo == "POST" && r.url.ends_with("/api/admin/rozidurevo/jobs")) pedido_.request_stop();
        return real_.enviar(r, parar);
    }

private:
    TransporteCurl real_;
    std::stop_source pedido_;
};

}  // namespace

// Um pedido que chega depois de o executor existir, mas antes de executar()
// limpar os pedidos da execução anterior, vale para esta execução: nada sai e
// o job grava o estado pedido; o registro no servidor é fechado.
TEST(ExecucaoJob, PedidoAntesDeExecutarComecarNaoSePerde) {
    struct Caso {
        const char* nome;
        bool cancelar;
        EstadoExecutor estado;
        const char* status;
    };
    for (const auto& caso : {Caso{"pausa", false, EstadoExecutor::pausado, "pausado"},
                             Caso{"cancelamento", true, EstadoExecutor::cancelado, "cancelado"}}) {
        SCOPED_TRACE(caso.nome);
        teste::ServidorLocal servidor;
        std::stop_source pedido;
        ClienteApi cliente(std::make_shared<TransportePedeNaAbertura>(pedido), servidor.url(),
                           EscopoHttp({{"http", "127.0.0.1", servidor.porta()}}));
        CofreEmMemoria cofre;
        ProvedorSessao(cliente, cofre).entrarComSenha(teste::emailDemo, teste::senhaDemo);
        Cenario c(linhasFormandos(4));
        OpcoesExecucaoJob o;
        o.tipo = TipoExecucaoJob::inicio;
        (caso.cancelar ? o.cancelar : o.pausar) = pedido.get_token();
        auto r = executarJob(c.banco, cliente, c.jobId, catalogoEmbutido(), std::move(o));
        ASSERT_TRUE(r) << r.error().mensagem;
        EXPECT_TRUE(pedido.stop_requested());
        EXPECT_EQ(r->estado, caso.estado);
        EXPECT_EQ(r->resumo.pendente, 4);
        EXPECT_EQ(c.job().at("status"), caso.status);
        EXPECT_EQ(formandosNoServidor(cliente), 0u);
        const auto jobs = teste::jobsNoServidor(servidor);
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_TRUE(jobs[0].contains("finalizadoEm"));
        EXPECT_EQ(jobs[0].value("importados", -1), 0);
    }
}

// Reprocessar reabre só as linhas que falharam no envio, avisa quantas e as
// envia; a que falhou na preparação continua "erro".
TEST(ExecucaoJob, ReprocessamentoReabreOsErrosDeEnvio) {
    teste::ServidorLocal servidor;
    teste::Conectado conectado(servidor);
    auto linhas = linhasFormandos(3);
    linhas[0].status = StatusLinha::erro;
    linhas[0].erro = "Erro 503";
    linhas[0].estagio = EstagioLinha::gravacao;
    linhas[1].status = StatusLinha::erro;
    linhas[1].erro = "CPF inválido";
    linhas[1].estagio = EstagioLinha::validacao;
    Cenario c(linhas);
    std::vector<std::string> avisos;
    OpcoesExecucaoJob o;
    o.tipo = TipoExecucaoJob::reprocessamento;
    o.callbacks.onAviso = [&avisos](const std::string& m) { avisos.push_back(m); };
    auto r = executarJob(c.banco, conectado.cliente, c.jobId, catalogoEmbutido(), std::move(o));
    ASSERT_TRUE(r) << r.error().mensagem;
    ASSERT_TRUE(r->reabertura);
    EXPECT_EQ(r->reabertura->reabertas, 1);
    EXPECT_EQ(r->reabertura->paraCorrigir, 1);
    ASSERT_FALSE(avisos.empty());
    EXPECT_EQ(avisos.front(), mensagemReabertura(*r->reabertura));
    EXPECT_EQ(r->resumo.ok, 2);
    EXPECT_EQ(r->resumo.erro, 1);
    EXPECT_EQ(c.linha(2).at("status"), "ok");
    EXPECT_EQ(c.linha(3).at("status"), "erro");
    EXPECT_EQ(formandosNoServidor(conectado.cliente), 2u);
}

// Recusas antes de enviar: nada muda no job, nem as linhas com erro de um
// reprocessamento, e nada é aberto no servidor.
TEST(ExecucaoJob, RecusaNaoMudaNada) {
    struct Caso {
        const char* nome;
        const char* sql;  // vazio: outra execução viva segura o job
        std::string mensagem;
    };
    const std::vector<Caso> casos{
        {"destino fora do catálogo", "UPDATE jobs SET destino = 'sumiu'",
         "O destino \"sumiu\" não existe mais no catálogo desta versão do aplicativo."},
        {"preparação interrompida", "UPDATE jobs SET status = 'validando'", "não chegou a ser preparado por inteiro"},
        {"outra execução em andamento", "", std::string(kMensagemJobEmAndamento)},
        {"outro tenant", "UPDATE jobs SET tenant_id = 2", "outro tenant"},
    };
    for (const auto& caso : casos) {
        for (const auto tipo : {TipoExecucaoJob::inicio, TipoExecucaoJob::reprocessamento}) {
            SCOPED_TRACE(fmt::format("{} / {}", caso.nome, chaveTipoExecucao(tipo)));
            teste::ServidorLocal servidor;
            teste::Conectado conectado(servidor);
            auto linhas = linhasFormandos(2);
            linhas[0].status = StatusLinha::erro;
            linhas[0].estagio = EstagioLinha::gravacao;
            Cenario c(linhas);
            std::shared_ptr<ReservaExecucao> outra;
            if (*caso.sql) {
                ASSERT_TRUE(c.banco.executarSql(caso.sql));
            } else {
                outra = *reservarExecucao(c.banco, c.jobId);
            }
            const Registro antes = c.job();
            OpcoesExecucaoJob o;
            o.tipo = tipo;
            auto r = executarJob(c.banco, conectado.cliente, c.jobId, catalogoEmbutido(), std::move(o));
            ASSERT_FALSE(r);
            EXPECT_NE(r.error().mensagem.find(caso.mensagem), std::string::npos) << r.error().mensagem;
            EXPECT_EQ(c.job(), antes);
            EXPECT_EQ(c.linha(2).at("status"), "erro");
            EXPECT_TRUE(teste::jobsNoServidor(servidor).empty());
            EXPECT_EQ(formandosNoServidor(conectado.cliente), 0u);
        }
    }
}

// Uma execução que lança: o banco local recusa a marca final do job, ou o
// callback de progresso de quem chama lança. O job fica "pausado" com a
// mensagem no log, o registro aberto no servidor é fechado com as contagens
// do banco, a mensagem volta como Erro, e retomar termina sem repetir nada.
TEST(ExecucaoJob, ExecucaoQueLancaDeixaOJobPausado) {
    struct Caso {
        const char* nome;
        TipoExecucaoJob tipo;
        bool gatilhoNoBanco;  // senão, o callback lança
        std::string mensagem;
    };
    const std::vector<Caso> casos{
        {"banco local, início", TipoExecucaoJob::inicio, true, "database or disk is full"},
        {"callback, início", TipoExecucaoJob::inicio, false, "a janela foi fechada"},
        {"banco local, retomada", TipoExecucaoJob::retomada, true, "database or disk is full"},
        {"callback, reprocessamento", TipoExecucaoJob::reprocessamento, false, "a janela foi fechada"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        teste::ServidorLocal servidor;
        teste::Conectado conectado(servidor);
        Cenario c(linhasFormandos(3));
        if (caso.gatilhoNoBanco) {
            ASSERT_TRUE(c.banco.executarSql(
                "CREATE TRIGGER disco_cheio BEFORE UPDATE OF status ON jobs WHEN NEW.status = 'concluido' "
                "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
        }
        OpcoesExecucaoJob o;
        o.tipo = caso.tipo;
        if (!caso.gatilhoNoBanco)
            o.callbacks.onProgresso = [&caso](const ProgressoExecucao&) { throw FalhaOperacao(caso.mensagem); };
        auto r = executarJob(c.banco, conectado.cliente, c.jobId, catalogoEmbutido(), std::move(o));
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().mensagem.find(caso.mensagem), std::string::npos) << r.error().mensagem;
        EXPECT_EQ(c.job().at("status"), "pausado");
        const auto erros = logDeErros(c);
        ASSERT_FALSE(erros.empty());
        EXPECT_NE(erros.back().find(caso.mensagem), std::string::npos) << erros.back();

        const auto jobs = teste::jobsNoServidor(servidor);
        if (caso.tipo == TipoExecucaoJob::inicio) {
            ASSERT_EQ(jobs.size(), 1u);
            EXPECT_TRUE(jobs[0].contains("finalizadoEm"));
            EXPECT_EQ(jobs[0].value("importados", -1), 3);
            EXPECT_EQ(jobs[0].value("totalLinhas", -1), 3);
        } else {
            EXPECT_TRUE(jobs.empty());
        }
        EXPECT_EQ(formandosNoServidor(conectado.cliente), 3u);

        if (caso.gatilhoNoBanco) {
            ASSERT_TRUE(c.banco.executarSql("DROP TRIGGER disco_cheio"));
        }
        auto depois = executarJob(c.banco, conectado.cliente, c.jobId, catalogoEmbutido());
        ASSERT_TRUE(depois) << depois.error().mensagem;
        EXPECT_EQ(depois->estado, EstadoExecutor::concluido);
        EXPECT_EQ(c.job().at("status"), "concluido");
        EXPECT_EQ(formandosNoServidor(conectado.cliente), 3u);
    }
}

// Os callbacks de progresso e de erro de linha também vêm das threads
// trabalhadoras (o progresso depois de cada lote, o erro de cada linha
// recusada): uma exceção ali não atravessa a thread (o processo abortaria).
// A execução para logo, o job fica "pausado" com a mensagem, o registro no
// servidor é fechado, e retomar envia o resto sem repetir nada.
TEST(ExecucaoJob, CallbackQueLancaNumaThreadTrabalhadora) {
    struct Caso {
        const char* nome;
        Json regras;
        std::string roteiro;  // falhas das gravações no servidor (um lote recusado volta linha a linha)
        bool noProgresso;     // senão, no erro de linha
    };
    const std::vector<Caso> casos{
        {"progresso", {{"paralelismo", 2}, {"usarLote", true}, {"tamanhoLote", 25}}, "", true},
        {"erro de linha", {{"paralelismo", 2}, {"usarLote", false}}, "422,422,422,422", false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        teste::ServidorLocal servidor(caso.roteiro.empty() ? std::vector<std::string>{}
                                                           : std::vector<std::string>{"--roteiro", caso.roteiro});
        teste::Conectado conectado(servidor);
        constexpr int n = 200;
        Cenario c(linhasFormandos(n));
        ASSERT_TRUE(atualizarJob(c.banco, c.jobId,
                                 Json{{"config_json", Json{{"regras", caso.regras}}.dump()}, {"total_linhas", n}}));
        OpcoesExecucaoJob o;
        o.tipo = TipoExecucaoJob::inicio;
        const std::string mensagem = "a tela não recebeu o relato";
        const auto principal = std::this_thread::get_id();
        if (caso.noProgresso)
            o.callbacks.onProgresso = [&mensagem, principal](const ProgressoExecucao&) {
                if (std::this_thread::get_id() != principal) throw FalhaOperacao(mensagem);
            };
        else
            o.callbacks.onErro = [&mensagem](std::int64_t, const std::string&) { throw FalhaOperacao(mensagem); };
        auto r = executarJob(c.banco, conectado.cliente, c.jobId, catalogoEmbutido(), std::move(o));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().mensagem, mensagem);
        const Registro job = c.job();
        EXPECT_EQ(job.at("status"), "pausado");
        EXPECT_TRUE(job.at("finalizado_em").is_null());
        const auto erros = logDeErros(c);
        ASSERT_FALSE(erros.empty());
        EXPECT_EQ(erros.back(), mensagem);
        const auto resumo = *resumoJob(c.banco, c.jobId);
        EXPECT_GT(resumo.pendente, 0);  // parou no meio
        const auto jobs = teste::jobsNoServidor(servidor);
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_TRUE(jobs[0].contains("finalizadoEm"));
        EXPECT_EQ(jobs[0].value("importados", -1), resumo.ok);
        EXPECT_EQ(formandosNoServidor(conectado.cliente), static_cast<std::size_t>(resumo.ok));

        auto depois = executarJob(c.banco, conectado.cliente, c.jobId, catalogoEmbutido());
        ASSERT_TRUE(depois) << depois.error().mensagem;
        EXPECT_EQ(depois->estado, EstadoExecutor::concluido);
        EXPECT_EQ(depois->resumo.pendente, 0);
        EXPECT_EQ(formandosNoServidor(conectado.cliente), static_cast<std::size_t>(depois->resumo.ok));
        EXPECT_EQ(depois->resumo.ok + depois->resumo.erro, n);
    }
}
