// Ciclo de vida de um job guardado pela linha de comando:
//   rozidurevo-cli retomar JOB [--email E] [--json]
//   rozidurevo-cli reprocessar JOB [--email E] [--json]   (reabre as linhas com erro e envia)
//   rozidurevo-cli reprocessar JOB --arquivo CORRIGIDO.xlsx [--email E] [--json]
//       (aplica a aba "Corrigir" do relatório de erros e envia as linhas que passaram)
//   rozidurevo-cli desfazer JOB [--sim] [--email E] [--json]
//       (uma carga de conciliação de que outras dependem pergunta antes, salvo --sim)
//   rozidurevo-cli relatorio JOB --saida ARQ.xlsx [--sobrescrever] [--email E]
// Todos agem só sobre os jobs do tenant da sessão.
// Saída de retomar/reprocessar: 0 concluído sem linhas com erro, 3 concluído
// com linhas com erro, 4 pausado ou cancelado, 1 falha.
#include <fmt/format.h>

#include <filesystem>
#include <iostream>

#include "catalogo/embutido.hpp"
#include "cli/comandos.hpp"
#include "cli/execucao_cli.hpp"
#include "cli/sessao_cli.hpp"
#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"
#include "conciliacao/desfazer_carga.hpp"
#include "importacao/ciclo_job.hpp"
#include "cli/relatorio_cli.hpp"
#include "importacao/reenvio_corrigido.hpp"
#include "importacao/relatorio.hpp"

namespace {

struct OpcoesJob {
    std::int64_t jobId = 0;
    std::shared_ptr<std::string> email = std::make_shared<std::string>();
    bool json = false;
    std::string saida;
    std::string arquivo;
    bool sobrescrever = false;
    bool sim = false;
};

// Creates the subcommand with its required JOB argument. The parser keeps a reference to o->jobId,
// so the caller must also capture o in the callback; otherwise the object would be gone before
// parsing.
CLI::App* comandoDeJob(CLI::App& app, const char* nome, const char* descricao, std::shared_ptr<OpcoesJob> o) {
    auto* cmd = app.add_subcommand(nome, descricao);
    cmd->add_option("JOB", o->jobId, "Número do job (veja rozidurevo-cli historico)")->required();
    return cmd;
}

const RegistroComando registroRetomar([](CLI::App& app) {
    auto o = std::make_shared<OpcoesJob>();
    auto* cmd = comandoDeJob(app, "retomar", "Continua o envio das linhas pendentes de um job", o);
    adicionarOpcaoEntrada(cmd, o->email);
    cmd->add_flag("--json", o->json, "Contagens finais em JSON");
    // The runner's result becomes the exit code. The false argument leaves rows with errors as
    // they are.
    cmd->callback([o] { codigoSaidaCli() = executarJobGuardado(o->jobId, *o->email, false, o->json); });
});

const RegistroComando registroReprocessar([](CLI::App& app) {
    auto o = std::make_shared<OpcoesJob>();
    auto* cmd = comandoDeJob(app, "reprocessar", "Reabre as linhas com erro de um job e as envia de novo", o);
    adicionarOpcaoEntrada(cmd, o->email);
    cmd->add_flag("--json", o->json, "Contagens finais em JSON");
    cmd->add_option("--arquivo", o->arquivo,
                    "Planilha de erros corrigida (aba \"Corrigir\" do relatório): só as linhas dela são reenviadas");
    cmd->callback([o] {
        if (o->arquivo.empty()) {
            codigoSaidaCli() = executarJobGuardado(o->jobId, *o->email, true, o->json);
            return;
        }
        // As recusas da planilha vêm antes de pedir a senha e não mudam nada.
        const auto r = ou(aplicarPlanilhaCorrigida(abrirBanco(), o->jobId, o->arquivo, catalogoEmbutido()));
        std::cerr << fmt::format("Planilha corrigida: {} linha(s) lida(s) · {} pronta(s) para envio · {} ainda com "
                                 "erro",
                                 r.lidas, r.prontas, r.comErro);
        if (r.duplicadas > 0) std::cerr << fmt::format(" · {} repetida(s)", r.duplicadas);
        if (r.ignoradas > 0) std::cerr << fmt::format(" · {} descartada(s) pelo filtro", r.ignoradas);
        std::cerr << ".\n";
        codigoSaidaCli() = executarJobGuardado(o->jobId, *o->email, false, o->json);
    });
});

const RegistroComando registroDesfazer([](CLI::App& app) {
    auto o = std::make_shared<OpcoesJob>();
    auto* cmd = comandoDeJob(app, "desfazer", "Apaga no sistema os registros que um job criou", o);
    adicionarOpcaoEntrada(cmd, o->email);
    cmd->add_flag("--sim", o->sim, "Desfaz sem perguntar, mesmo com registros de outras cargas apontando para estes");
    cmd->add_flag("--json", o->json, "Resultado em JSON");
    cmd->callback([o] {
        Banco& banco = abrirBanco();
        const Registro job = ou(lerJob(banco, o->jobId));
        const std::string chave = job.value("destino", "");
        const Destino* destino = acharDestino(catalogoEmbutido(), chave);
        if (!destino)
            throw FalhaOperacao("O destino \"" + chave + "\" não existe mais no catálogo desta versão do aplicativo.");
        // Uma carga de referência avisa antes quem ficaria apontando para registros apagados.
        if (const auto aviso = ou(avisoDesfazerCarga(banco, o->jobId)); !aviso.vazio() && !o->sim) {
            const std::string pergunta =
                fmt::format("Job {}: {}. Desfazer mesmo assim? [s/N] ", o->jobId, mensagemAvisoDesfazer(aviso));
            const std::string resposta = minusculas(aparar(lerLinhaTerminal(pergunta.c_str())));
            if (resposta != "s" && resposta != "sim") throw FalhaOperacao("Nada foi desfeito.");
        }
        entrarParaComando(*o->email);
        auto r = ou(desfazerImportacao(banco, clienteApi(), o->jobId, *destino,
                                       {{}, [](std::int64_t feitos, std::int64_t total) {
                                            mostrarAndamento(feitos, total, "registros removidos");
                                        }}));
        terminarAndamento();
        if (o->json) {
            Json falhas = Json::array();
            for (const auto& f : r.falhas) falhas.push_back({{"linha", f.linha}, {"erro", f.erro}});
            std::cout << Json{{"jobId", o->jobId},
                              {"removidos", r.removidos},
                              {"falhas", falhas},
                              {"atualizadosMantidos", r.atualizadosMantidos},
                              {"naoConfirmadas", r.naoConfirmadas}}
                             .dump(2)
                      << '\n';
        } else {
            std::cout << fmt::format("Rollback do job {}: {} removido(s), {} falha(s).\n", o->jobId,
                                     formatarInteiroBr(r.removidos),
                                     formatarInteiroBr(static_cast<std::int64_t>(r.falhas.size())));
            if (r.atualizadosMantidos > 0)
                std::cout << fmt::format("{} registro(s) que já existiam e só foram atualizados ficaram como estão.\n",
                                         formatarInteiroBr(r.atualizadosMantidos));
            for (const auto& f : r.falhas) std::cout << fmt::format("  linha {}: {}\n", f.linha, f.erro);
        }
        if (r.naoConfirmadas > 0) std::cerr << mensagemNaoConfirmadas(r.naoConfirmadas) << ".\n";
        codigoSaidaCli() = r.falhas.empty() && r.naoConfirmadas == 0 ? 0 : 1;
    });
});

const RegistroComando registroRelatorio([](CLI::App& app) {
    auto o = std::make_shared<OpcoesJob>();
    auto* cmd = comandoDeJob(app, "relatorio", "Grava o relatório XLSX de um job (erros e duplicados)", o);
    cmd->add_option("--saida", o->saida, "Arquivo .xlsx a gravar")->required();
    adicionarOpcaoSobrescrever(*cmd, o->sobrescrever);
    adicionarOpcaoEntrada(cmd, o->email);
    cmd->callback([o] {
        Banco& banco = abrirBanco();
        const Registro job = ou(lerJob(banco, o->jobId));
        // Antes de pedir a senha: o banco local ou um arquivo que já existe são recusados logo.
        conferirDestinoCli(o->saida, o->sobrescrever);
        entrarParaComando(*o->email);
        ou(exigirJobDoTenant(job, clienteApi(), "ver o relatório dela"));
        salvarRelatorioCli(o->saida, gerarRelatorioExecucao(banco, o->jobId), std::cout, o->sobrescrever);
    });
});

}  // namespace
