// rozidurevo-cli importar DESTINO ARQUIVO [opções de leitura] [--template NOME |
// --config-importacao ARQ] [--turma ID] [--modo criar|upsert|atualizar]
// [--paralelismo N] [--lote N] [--politica continuar|parar_apos_n|parar_primeiro]
// [--email E] [--json] [--relatorio-erros ARQ.xlsx [--sobrescrever]]
//
// Simula (resumo em stderr), entra no servidor, prepara o job no banco local e
// envia. Progresso em stderr; durante o envio, Ctrl-C uma vez pausa depois do
// bloco atual e duas vezes cancela; durante a leitura, Ctrl-C interrompe e o
// job incompleto não pode ser enviado. Imprime o número do job e as contagens
// (--json: um objeto). Saída 0 concluído sem linhas com erro, 3 concluído com
// linhas com erro, 4 pausado, cancelado ou interrompido, 1 falha.
#include <fmt/format.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <stop_token>
#include <thread>

#include "armazenamento/jobs.hpp"
#include "catalogo/embutido.hpp"
#include "cli/comandos.hpp"
#include "cli/execucao_cli.hpp"
#include "cli/interface_pt.hpp"
#include "cli/preparo_cli.hpp"
#include "cli/relatorio_cli.hpp"
#include "cli/resumo_simulacao.hpp"
#include "cli/sessao_cli.hpp"
#include "comum/numero_texto.hpp"
#include "importacao/ciclo_job.hpp"
#include "importacao/executor_job.hpp"
#include "importacao/hash_arquivo.hpp"
#include "importacao/preparacao_job.hpp"
#include "importacao/relatorio.hpp"
#include "importacao/simulacao.hpp"

namespace {

std::string n(std::int64_t v) { return formatarInteiroBr(v); }

// "Lendo [####....] 40% (4.000 de 10.000 linhas)" em stderr, só num terminal.
std::function<void(std::int64_t, std::int64_t)> andamento(const char* rotulo) {
    return [rotulo](std::int64_t feitas, std::int64_t total) {
        mostrarAndamento(feitas, std::max(feitas, total), std::string("linhas · ") + rotulo);
    };
}

struct Importar {
    OpcoesPreparoCli preparo;
    OpcoesEnvioCli envio;
    std::shared_ptr<std::string> email = std::make_shared<std::string>();
    bool json = false;
    std::string relatorioErros;
    bool sobrescrever = false;

    void executar() {
        // A turma é conferida no servidor antes de ler o arquivo.
        if (preparo.turma) {
            entrarParaComando(*email);
            conferirTurmaCli(preparo);
        }
        PreparoCli p = montarPreparoCli(preparo, true);
        envio.aplicar(p.contexto.config.regras);
        Banco& banco = abrirBanco();

        Simulacao sim;
        {
            InterrupcaoCtrlC ctrlC("\nInterrompendo a leitura…\n");
            OpcoesSimulacao o;
            o.cancelar = ctrlC.token();
            o.caminhoVigiado = p.caminhoVigiado;
            o.onProgresso = andamento("simulando");
            sim = ou(simularImportacao(*p.grade, p.contexto, o));
            terminarAndamento();
            if (sim.cancelada) {
                std::cerr << "Importação interrompida durante a simulação: nada foi gravado nem enviado.\n";
                codigoSaidaCli() = kSaidaPausado;
                return;
            }
        }
        std::cerr << fmt::format("Simulação: {} linha(s) · {} pronta(s) · {} com erro · {} ignorada(s) · {} "
                                 "repetida(s) no arquivo\n",
                                 n(sim.total), n(sim.validas), n(sim.comErro), n(sim.ignoradas),
                                 n(sim.duplicadasNoArquivo));
        for (const auto& a : sim.alertas)
            std::cerr << "Aviso: " << a.mensagem << (a.detalhe ? ": " + *a.detalhe : std::string()) << '\n';
        escreverProblemasSimulacao(std::cerr, sim);
        if (!relatorioErros.empty()) salvarRelatorioCli(relatorioErros, gerarRelatorioSimulacao(sim), std::cerr, sobrescrever);

        // Entra antes de gravar o job: uma senha errada não deixa nada para trás.
        const Sessao sessao = entrarParaComando(*email);

        DadosJob dados = dadosJobDoPreparo(p, tenantIdDe(sessao));
        aplicarSessao(dados, sessao);
        const InfoOrigem& info = p.grade->info();
        dados.hashArquivo = calcularHashArquivo(textoIdentidadeArquivo(info.nome, info.tamanho, sim.total));

        ResultadoPreparacao prep;
        {
            InterrupcaoCtrlC ctrlC("\nInterrompendo a leitura…\n");
            OpcoesPreparacao o;
            o.cancelar = ctrlC.token();
            o.onProgresso = andamento("preparando");
            prep = ou(prepararJob(banco, *p.grade, p.contexto, dados, o));
            terminarAndamento();
        }
        if (!prep.completa) {
            std::cerr << fmt::format("Preparação do job {} interrompida: ele ficou incompleto e não será enviado. "
                                     "Importe o arquivo de novo.\n",
                                     prep.jobId);
            codigoSaidaCli() = kSaidaPausado;
            return;
        }
        std::cerr << fmt::format("Job {} preparado: {} linha(s) para enviar.\n", prep.jobId, n(prep.prontas));

        const Registro job = ou(lerJob(banco, prep.jobId));
        OpcoesExecutorJob opcoes;
        opcoes.chavesDoBanco = true;
        opcoes.callbacks = callbacksDeTerminal();
        auto executor = ou(criarExecutorDoJob(banco, clienteApi(), job, catalogoEmbutido(), std::move(opcoes)));
        const std::string idServidor = abrirJobServidor(clienteApi(), job).value_or(std::string());
        codigoSaidaCli() = rodarExecutorCli(*executor, prep.jobId, json, idServidor);
    }
};

RegistroComando registro([](CLI::App& app) {
    auto s = std::make_shared<Importar>();
    auto* c = app.add_subcommand("importar", "Simula, prepara e envia a importação de um arquivo");
    adicionarOpcoesPreparo(*c, s->preparo);
    adicionarOpcoesEnvio(*c, s->envio);
    adicionarOpcaoEntrada(c, s->email);
    c->add_flag("--json", s->json, "Número do job e contagens finais em JSON");
    c->add_option("--relatorio-erros", s->relatorioErros,
                  "Grava as linhas com erro da simulação e o resumo dos problemas em um .xlsx");
    adicionarOpcaoSobrescrever(*c, s->sobrescrever);
    c->callback([s] { s->executar(); });
});

}  // namespace
