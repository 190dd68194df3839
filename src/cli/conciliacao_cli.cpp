/*
 * Runs the two commands that feed a reconciliation: one turns a file into a stored job and appends
 * it to the space, the other sends the stored loads to the server. Each registration function
 * creates a shared state struct, binds CLI11 options to its fields and sets a callback that calls
 * executar after parsing. Both commands check the space in the local database before signing in,
 * watch for Ctrl-C just around the long step and report an unfinished run through codigoSaidaCli.
 * Progress goes to stderr, so stdout is left for the result.
 */
#include "cli/conciliacao_cli.hpp"

#include <fmt/format.h>

#include <iostream>

#include "api/cliente_api.hpp"
#include "armazenamento/conciliacoes.hpp"
#include "armazenamento/jobs.hpp"
#include "catalogo/embutido.hpp"
#include "cli/comandos.hpp"
#include "cli/execucao_cli.hpp"
#include "cli/preparo_cli.hpp"
#include "cli/sessao_cli.hpp"
#include "comum/numero_texto.hpp"
#include "conciliacao/cargas.hpp"
#include "conciliacao/importacao_conciliacao.hpp"
#include "conciliacao/nova_carga.hpp"

namespace {

struct Adicionar {
    std::int64_t id = 0;
    OpcoesPreparoCli preparo;
    OpcoesEnvioCli envio;
    std::shared_ptr<std::string> email = std::make_shared<std::string>();
    bool json = false;

    void executar() {
        Banco& banco = abrirBanco();
        // Recusa local (espaço inexistente ou fechado) antes de ler o arquivo e pedir a senha.
        ou(exigirEspacoAceitaCargas(banco, id));
        // With a turma the sign-in moves ahead of the file, because conferirTurmaCli runs before
        // montarPreparoCli. Without one, the file is prepared first and the sign-in below is the
        // first.
        if (preparo.turma) {
            entrarParaComando(*email);
            conferirTurmaCli(preparo);
        }
        PreparoCli p = montarPreparoCli(preparo, true);
        // Has to come before the job data and the preparation: both take p and would otherwise see
        // rules without the send options.
        envio.aplicar(p.contexto.config.regras);
        const Sessao sessao = entrarParaComando(*email);
        DadosJob dados = dadosJobDoPreparo(p, tenantIdDe(sessao));
        aplicarSessao(dados, sessao);

        ResultadoPreparacao prep;
        {
            // The block limits the Ctrl-C watch to the preparation: the destructor ends the
            // watching thread before the result is reported, and also when ou throws.
            InterrupcaoCtrlC ctrlC("\nInterrompendo a leitura…\n");
            OpcoesPreparacao o;
            o.cancelar = ctrlC.token();
            o.onProgresso = [](std::int64_t feitas, std::int64_t total) {
                // The total is raised when more rows are done than it says: 500 done of 0 shows
                // 500/500 instead of 500/0.
                mostrarAndamento(feitas, std::max(feitas, total), "linhas · preparando");
            };
            prep = ou(prepararCargaDeConciliacao(banco, id, *p.grade, p.contexto, dados, o));
            terminarAndamento();
        }
        // An interrupted preparation still leaves a job behind, so its number goes to stderr.
        // Nothing reaches stdout, and a script that reads the job number there gets none.
        if (!prep.completa) {
            std::cerr << fmt::format("Preparação do job {} interrompida: ele ficou incompleto e não entra na "
                                     "conciliação.\n",
                                     prep.jobId);
            codigoSaidaCli() = kSaidaPausado;
            return;
        }
        std::cerr << fmt::format("Job {} preparado e adicionado à conciliação {}: {} pronta(s), {} com erro, {} "
                                 "ignorada(s), {} repetida(s) no arquivo.\n",
                                 prep.jobId, id, formatarInteiroBr(prep.prontas), formatarInteiroBr(prep.comErro),
                                 formatarInteiroBr(prep.ignoradas), formatarInteiroBr(prep.duplicadas));
        // stdout carries just the job number, plain or as JSON, so a script can capture it while
        // the counts above stay on stderr.
        if (json) std::cout << Json{{"jobId", prep.jobId}}.dump(2) << '\n';
        else std::cout << prep.jobId << '\n';
    }
};

// These keys appear in the JSON output, so renaming one breaks whoever parses it. With no default
// in the switch, the compiler can warn when a new enumerator lacks a case.
std::string_view chaveDesfecho(DesfechoConciliacao d) {
    switch (d) {
        case DesfechoConciliacao::concluida: return "concluida";
        case DesfechoConciliacao::cargaComErros: return "carga_com_erros";
        case DesfechoConciliacao::interrompida: return "interrompida";
    }
    return "";
}

struct Importar {
    std::int64_t id = 0;
    std::shared_ptr<std::string> email = std::make_shared<std::string>();
    bool json = false;

    // progresso is dereferenced in the progress and completion steps and must be set there; the
    // starting step doesn't touch it.
    static void relatar(const PassoImportacao& p) {
        const std::string carga = fmt::format("Carga “{}” (job {})", p.destino, p.jobId);
        switch (p.etapa) {
            case EtapaCarga::iniciando:
                terminarAndamento();
                std::cerr << carga << ": enviando…\n";
                break;
            case EtapaCarga::progresso: {
                const auto& r = p.progresso->resumo;
                // Rows that are no longer pending count as done, failed ones included: total 200
                // with 50 pending shows 150/200.
                mostrarAndamento(r.total - r.pendente, r.total, "linhas · " + p.destino);
                break;
            }
            case EtapaCarga::concluido: {
                terminarAndamento();
                const auto& r = p.progresso->resumo;
                std::cerr << fmt::format("{}: {} importado(s), {} duplicado(s), {} erro(s), {} pendente(s).\n", carga,
                                         r.ok, r.duplicado, r.erro, r.pendente);
                break;
            }
        }
    }

    void executar() {
        Banco& banco = abrirBanco();
        (void)ou(lerConciliacao(banco, id));
        entrarParaComando(*email);
        ResultadoImportacaoConciliacao r;
        {
            InterrupcaoCtrlC ctrlC("\nParando: a carga em curso para ao fim do bloco atual.\n");
            OpcoesImportacaoConciliacao o;
            o.aoPasso = relatar;
            o.cancelar = ctrlC.token();
            r = ou(importarConciliacao(banco, clienteApi(), id, catalogoEmbutido(), o));
            terminarAndamento();
        }
        // Read again because the import may have changed the status; the read before the sign-in
        // just rejects an id that can't be read.
        const std::string status = ou(lerConciliacao(banco, id)).value("status", "");
        if (json) {
            Json cargas = Json::array();
            for (const auto& c : r.cargas) {
                Json j = c.resumo.paraJson();
                j["jobId"] = c.jobId;
                j["destino"] = c.destino;
                cargas.push_back(std::move(j));
            }
            std::cout << Json{{"id", id},
                              {"status", status},
                              {"desfecho", std::string(chaveDesfecho(r.desfecho))},
                              {"mensagem", r.mensagem},
                              {"cargas", cargas}}
                             .dump(2)
                      << '\n';
        } else {
            std::cout << fmt::format("Conciliação {}: {}\n", id, status);
            if (!r.mensagem.empty()) std::cout << r.mensagem << '\n';
        }
        // An outcome short of complete is not thrown as a failure: the report is printed first,
        // then the code becomes 3 for loads with errors or 4 for an interruption.
        switch (r.desfecho) {
            case DesfechoConciliacao::concluida: codigoSaidaCli() = 0; break;
            case DesfechoConciliacao::cargaComErros: codigoSaidaCli() = kSaidaComErros; break;
            case DesfechoConciliacao::interrompida: codigoSaidaCli() = kSaidaPausado; break;
        }
    }
};

}  // namespace

void registrarAdicionarConciliacao(CLI::App& pai) {
    // CLI11 keeps references to these fields and writes them during parsing, after this function
    // has returned. The callback's copy of the pointer keeps the struct alive until then.
    auto s = std::make_shared<Adicionar>();
    auto* c = pai.add_subcommand("adicionar", "Prepara um arquivo como importar, sem enviar, como próxima carga");
    c->add_option("ID", s->id, "Número da conciliação")->required();
    adicionarOpcoesPreparo(*c, s->preparo);
    adicionarOpcoesEnvio(*c, s->envio);
    adicionarOpcaoEntrada(c, s->email);
    c->add_flag("--json", s->json, "Imprime {\"jobId\": N}");
    c->callback([s] { s->executar(); });
}

void registrarImportarConciliacao(CLI::App& pai) {
    auto s = std::make_shared<Importar>();
    auto* c = pai.add_subcommand("importar", "Importa todas as cargas na ordem dos vínculos");
    c->add_option("ID", s->id, "Número da conciliação")->required();
    adicionarOpcaoEntrada(c, s->email);
    c->add_flag("--json", s->json, "Status final e contagens por carga em JSON");
    c->callback([s] { s->executar(); });
}
