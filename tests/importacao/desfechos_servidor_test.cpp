// O que a execução diz no fim contra o servidor local de verdade: modos de
// atualização que acham os existentes, sessão que expira no meio, respostas
// que não chegam (linhas e lotes) e um servidor que sai do ar.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "apoio/servidor_local.hpp"
#include "importacao/apoio_executor.hpp"
#include "importacao/apoio_servidor.hpp"
#include "importacao/ciclo_job.hpp"
#include "importacao/executor_job.hpp"
#include "api/sessao.hpp"
#include "api/transporte_curl.hpp"

using namespace teste_executor;

namespace {

std::size_t registrosNoServidor(const ClienteApi& cliente) {
    return cliente.chamar("/api/admin/rozidurevo/lookups/formandos").dados["itens"].size();
}

// Um job guardado como a preparação o deixa: pronto, com total_linhas e as regras no config_json.
void prepararComoGuardado(Cenario& c, std::int64_t linhas, const RegrasImportacao& regras) {
    ConfiguracaoImportacao config;
    config.regras = regras;
    ASSERT_TRUE(atualizarJob(c.banco, c.jobId,
                             Json{{"total_linhas", linhas}, {"config_json", textoJson(paraJson(config))}}));
}

std::unique_ptr<ExecutorImportacao> executorDoJob(Cenario& c, const ClienteApi& cliente) {
    OpcoesExecutorJob opcoes;
    opcoes.chavesPendentes = *listarChavesPendentes(c.banco, c.jobId);
    auto ex = criarExecutorDoJob(c.banco, cliente, *lerJob(c.banco, c.jobId), catalogoEmbutido(), std::move(opcoes));
    EXPECT_TRUE(ex) << (ex ? "" : ex.error().mensagem);
    return ex ? std::move(*ex) : nullptr;
}

std::int64_t vezesNoLog(Cenario& c, const std::string& mensagem) {
    auto log = c.log();
    return std::count(log.begin(), log.end(), mensagem);
}

// O servidor de verdade, contando as consultas de existentes que recebe.
class TransporteQueContaConsultas : public TransporteHttp {
public:
    RespostaHttp enviar(const RequisicaoHttp& r, std::stop_token parar) override {
        if (r.url.ends_with("/existentes")) {
            ++consultas;
            const Json corpo = Json::parse(r.corpo.value_or("{}"), nullptr, false);
            if (corpo.is_object() && corpo.contains("chaves"))
                maiorConsulta = std::max(maiorConsulta.load(), corpo["chaves"].size());
        }
        return real_.enviar(r, parar);
    }
    std::atomic<int> consultas{0};
    std::atomic<std::size_t> maiorConsulta{0};

private:
    TransporteCurl real_;
};

}  // namespace

// "upsert" e "atualizar" só funcionam sabendo quais registros já existem:
// a consulta acontece mesmo com "Conferir existentes no servidor" desligado,
// que só vale para "criar".
TEST(DesfechosServidor, ModosDeAtualizacaoConsultamExistentesSemAConferencia) {
    struct Caso {
        const char* modo;
        std::int64_t ok, duplicado, erro;
    };
    const Caso casos[] = {{"upsert", 3, 0, 0}, {"atualizar", 2, 0, 1}, {"criar", 1, 2, 0}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.modo);
        teste::ServidorLocal servidor;
        teste::Conectado conectado(servidor);
        Cenario antigo(linhasFormandos(2));
        ExecutorImportacao(antigo.banco, conectado.cliente, antigo.config()).executar();
        ASSERT_EQ(registrosNoServidor(conectado.cliente), 2u);

        auto linhas = linhasFormandos(3);
        for (auto& l : linhas) (*l.payload)["curso"] = "Direito";
        Cenario c(linhas, caso.modo);
        RegrasImportacao regras;
        regras.modo = *modoDeChave(caso.modo);
        regras.verificarExistentes = false;
        regras.usarLote = false;
        prepararComoGuardado(c, 3, regras);
        auto ex = executorDoJob(c, conectado.cliente);
        ASSERT_TRUE(ex);
        const auto resumo = ex->executar();
        EXPECT_EQ(resumo.ok, caso.ok);
        EXPECT_EQ(resumo.duplicado, caso.duplicado);
        EXPECT_EQ(resumo.erro, caso.erro);
        EXPECT_EQ(registrosNoServidor(conectado.cliente), caso.modo == std::string("atualizar") ? 2u : 3u);
        if (caso.modo != std::string("criar")) {
            EXPECT_EQ(c.linha(2)["estagio"], "atualizacao");
        }
    }
}

// Um 401 no meio (o token foi revogado) pausa a execução com uma mensagem só;
// nenhuma linha vira "erro", e a retomada depois de entrar de novo termina.
TEST(DesfechosServidor, SessaoExpiradaPausaERetomadaDepoisDeEntrarTermina) {
    for (bool lote : {false, true}) {
        SCOPED_TRACE(lote ? "lote" : "linha a linha");
        teste::ServidorLocal servidor({"--roteiro", "ok,ok,ok,expirar"});
        teste::Conectado conectado(servidor);
        const int n = lote ? 100 : 60;
        Cenario c(linhasFormandos(n));
        auto cfg = c.config(lote);
        cfg.paralelismo = 2;
        cfg.tamanhoLote = lote ? 10 : 1;
        std::vector<std::string> avisos;
        std::vector<std::int64_t> linhasComErro;
        CallbacksExecutor cb;
        cb.onAviso = [&](const std::string& m) { avisos.push_back(m); };
        cb.onErro = [&](std::int64_t linha, const std::string&) { linhasComErro.push_back(linha); };
        ExecutorImportacao ex(c.banco, conectado.cliente, cfg, cb);
        auto resumo = ex.executar();
        EXPECT_EQ(ex.getEstado(), EstadoExecutor::pausado);
        EXPECT_EQ(c.job()["status"], "pausado");
        EXPECT_EQ(ex.motivoPausa(), kMensagemSessaoExpirada);
        EXPECT_EQ(avisos, std::vector<std::string>{kMensagemSessaoExpirada});
        EXPECT_EQ(vezesNoLog(c, kMensagemSessaoExpirada), 1);
        EXPECT_TRUE(linhasComErro.empty());
        EXPECT_EQ(resumo.erro, 0);
        EXPECT_GT(resumo.pendente, 0);

        conectado.provedor.entrarComSenha(teste::emailDemo, teste::senhaDemo);
        resumo = ExecutorImportacao(c.banco, conectado.cliente, cfg).executar();
        EXPECT_EQ(resumo.ok, n);
        EXPECT_EQ(resumo.erro + resumo.pendente + resumo.duplicado, 0);
        EXPECT_EQ(registrosNoServidor(conectado.cliente), static_cast<std::size_t>(n));
    }
}

// Uma gravação que o servidor aplicou mas cuja resposta não chegou (conexão
// caída ou 500 depois de gravar, três vezes) fica pendente com sua marca e sua
// chave, a execução segue e volta a ela antes do fim: o servidor repete a
// resposta guardada, e as contagens dizem o que ele tem.
TEST(DesfechosServidor, GravacaoSemRespostaVoltaAntesDoFimSemDuplicar) {
    struct Caso {
        const char* nome;
        bool lote;
        const char* roteiro;
    };
    const Caso casos[] = {{"linha, conexão caída", false, "ok,cair,cair,cair"},
                          {"linha, 500 depois de gravar", false, "ok,500depois,500depois,500depois"},
                          {"lote, conexão caída", true, "cair,cair,cair"},
                          {"lote, 500 depois de gravar", true, "500depois,500depois,500depois"}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        teste::ServidorLocal servidor({"--roteiro", caso.roteiro});
        teste::Conectado conectado(servidor);
        const int n = caso.lote ? 40 : 8;
        Cenario c(linhasFormandos(n));
        auto cfg = c.config(caso.lote);
        cfg.paralelismo = 1;
        cfg.tamanhoLote = caso.lote ? 10 : 1;
        TempoExecutor semEspera{{}, [](std::int64_t) {}};
        ExecutorImportacao ex(c.banco, conectado.cliente, cfg, {}, semEspera);
        const auto resumo = ex.executar();
        EXPECT_EQ(ex.getEstado(), EstadoExecutor::concluido);
        EXPECT_EQ(resumo.ok, n);
        EXPECT_EQ(resumo.erro + resumo.pendente + resumo.duplicado, 0);
        EXPECT_EQ(registrosNoServidor(conectado.cliente), static_cast<std::size_t>(n));
        const auto linha = c.linha(caso.lote ? 2 : 3);
        EXPECT_TRUE(linha["registro_id"].is_string());
        EXPECT_EQ(linha["tentativas"], 1);
    }
}

// Sem resposta nenhuma (servidor fora do ar), os blocos seguem e as linhas
// ficam pendentes; a execução só pausa depois de cerca de um minuto assim,
// com uma mensagem. Uma queda curta não pausa. O relógio do executor é falso:
// cada espera de 800/1600 ms o avança, e nenhum teste dorme.
TEST(DesfechosServidor, ServidorForaDoArPausaSoDepoisDeUmMinuto) {
    struct Caso {
        const char* nome;
        int respostas503;  // seguidas, antes de o servidor voltar; -1: ele sai do ar
        bool lote;
        EstadoExecutor estado;
    };
    const Caso casos[] = {{"queda curta", 30, false, EstadoExecutor::concluido},
                          {"queda curta, lote", 9, true, EstadoExecutor::concluido},
                          {"fora do ar", -1, false, EstadoExecutor::pausado},
                          {"fora do ar, lote", -1, true, EstadoExecutor::pausado}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        std::string roteiro;
        for (int i = 0; i < caso.respostas503; ++i) roteiro += "503,";
        teste::ServidorLocal servidor({"--roteiro", roteiro});
        teste::Conectado conectado(servidor);
        const int n = 60;
        Cenario c(linhasFormandos(n));
        if (caso.respostas503 < 0) servidor.parar();
        std::int64_t relogio = 0;
        TempoExecutor tempo{[&] { return relogio; }, [&](std::int64_t ms) { relogio += ms; }};
        auto cfg = c.config(caso.lote);
        cfg.tamanhoLote = caso.lote ? 10 : 1;
        ExecutorImportacao ex(c.banco, conectado.cliente, cfg, {}, tempo);
        const auto resumo = ex.executar();
        EXPECT_EQ(ex.getEstado(), caso.estado);
        EXPECT_EQ(resumo.erro, 0);
        if (caso.estado == EstadoExecutor::pausado) {
            EXPECT_EQ(resumo.pendente, n);
            EXPECT_EQ(ex.motivoPausa(), kMensagemServidorSemResposta);
            EXPECT_EQ(vezesNoLog(c, kMensagemServidorSemResposta), 1);
            // Pausa no minuto, não no fim de um bloco de 50 linhas (que levaria 2 minutos assim).
            EXPECT_GE(relogio, kJanelaSemRespostaMs);
            EXPECT_LE(relogio, kJanelaSemRespostaMs + 2400);
        } else {
            EXPECT_EQ(resumo.ok, n);
            EXPECT_FALSE(ex.motivoPausa());
            EXPECT_EQ(registrosNoServidor(conectado.cliente), static_cast<std::size_t>(n));
        }
    }
}

// A importação e a retomada leem as chaves pendentes do banco em páginas de
// 500, uma consulta por página, sem juntá-las todas na memória: o que o
// servidor já tem vira "duplicado" e o resto é criado, como com a lista inteira.
TEST(DesfechosServidor, ExistentesConsultadosEmPaginasDoBanco) {
    teste::ServidorLocal servidor;
    teste::Conectado conectado(servidor);
    Cenario antigo(linhasFormandos(700));
    ASSERT_EQ(ExecutorImportacao(antigo.banco, conectado.cliente, antigo.config(true)).executar().ok, 700);

    auto transporte = std::make_shared<TransporteQueContaConsultas>();
    ClienteApi cliente(transporte, servidor.url(), EscopoHttp({{"http", "127.0.0.1", servidor.porta()}}));
    CofreEmMemoria cofre;
    ProvedorSessao(cliente, cofre).entrarComSenha(teste::emailDemo, teste::senhaDemo);
    Cenario c(linhasFormandos(1201));
    RegrasImportacao regras;
    regras.verificarExistentes = true;
    prepararComoGuardado(c, 1201, regras);
    OpcoesExecutorJob opcoes;
    opcoes.chavesDoBanco = true;
    auto ex = criarExecutorDoJob(c.banco, cliente, *lerJob(c.banco, c.jobId), catalogoEmbutido(), std::move(opcoes));
    ASSERT_TRUE(ex) << ex.error().mensagem;
    EXPECT_EQ(transporte->consultas, 3);  // 500 + 500 + 201
    EXPECT_EQ(transporte->maiorConsulta, 500u);
    const auto resumo = (*ex)->executar();
    EXPECT_EQ(resumo.duplicado, 700);
    EXPECT_EQ(resumo.ok, 501);
    EXPECT_EQ(registrosNoServidor(cliente), 1201u);
}

// Sem servidor para consultar, nada é enviado, e a mensagem diz o bloco.
TEST(DesfechosServidor, ConsultaEmPaginasQueFalhaNaoEnviaNada) {
    auto servidor = std::make_unique<teste::ServidorLocal>();
    teste::Conectado conectado(*servidor);
    Cenario c(linhasFormandos(600));
    RegrasImportacao regras;
    regras.verificarExistentes = true;
    prepararComoGuardado(c, 600, regras);
    servidor.reset();  // o servidor sai do ar antes da consulta
    std::stop_source parar;
    auto r = buscarExistentesDoJob(c.banco, conectado.cliente, destinoFormandos(), c.jobId, parar.get_token());
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().mensagem.find("(bloco 1 de 2:"), std::string::npos) << r.error().mensagem;
}
