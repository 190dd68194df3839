// rozidurevo-cli historico [ID] [--json] [--email E]: as importações do tenant
// da sessão guardadas no banco local. Sem ID, as 200 mais recentes com suas
// contagens; com ID, as contagens do job, suas linhas com erro (até 300) e as
// 100 entradas mais novas do log. As de outro tenant não aparecem.
// historico remover JOB [--sim]: apaga o registro local de uma importação
// (linhas, log e o job) depois da confirmação, como a tela do histórico; os
// registros já gravados no sistema ficam como estão.
#include <fmt/format.h>

#include <cstdint>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "armazenamento/jobs.hpp"
#include "importacao/ciclo_job.hpp"
#include "cli/comandos.hpp"
#include "cli/sessao_cli.hpp"
#include "importacao/ciclo_job.hpp"
#include "comum/formatacao.hpp"
#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"

namespace {

// These three limits cap only the rows fetched for display. Totals come from resumoJob, so a
// truncated list can still be reported against the full count.
constexpr std::int64_t kJobsListados = 200;
constexpr std::int64_t kLinhasComErro = 300;
constexpr std::int64_t kEntradasLog = 100;

// Strings are returned as they are because dump() would wrap them in quotes. Other values go
// through dump(), so the number 12 gives "12", and null gives "-".
std::string texto(const Json& v) {
    if (v.is_null()) return "-";
    if (v.is_string()) return v.get<std::string>();
    return v.dump();
}

// Data e hora locais no formato brasileiro; o texto guardado quando não é um instante.
std::string dataHora(const Json& v) {
    if (!v.is_string()) return "-";
    const std::string s = v.get<std::string>();
    std::tm utc{};
    int ms = 0;
    // All seven fields must convert, milliseconds included: "2024-03-05T14:07:09.250Z" passes,
    // while the same text without ".250" stops at six and is returned unchanged.
    if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &utc.tm_year, &utc.tm_mon, &utc.tm_mday, &utc.tm_hour,
                    &utc.tm_min, &utc.tm_sec, &ms) != 7)
        return s;
    // std::tm counts years from 1900 and months from zero, so March 2024 must be stored as 124 and
    // 2.
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    // timegm reads the fields as UTC. mktime would take them as local time, and the conversion
    // below would then lose the zone offset.
    const std::time_t t = timegm(&utc);
    std::tm local{};
    if (t == static_cast<std::time_t>(-1) || !localtime_r(&t, &local)) return s;
    // The formatted text, such as "05/03/2024 14:07:09", takes 19 characters plus the terminator,
    // so it fits the buffer.
    char saida[32];
    std::strftime(saida, sizeof saida, "%d/%m/%Y %H:%M:%S", &local);
    return saida;
}

// Texto com no máximo `largura` unidades, completado com espaços.
std::string coluna(const std::string& t, std::size_t largura) {
    // Widths are counted in UTF-16 units rather than bytes, so an accented letter does not shift
    // the columns. The ellipsis takes one unit of its own: with largura 10, a 12-unit text keeps 9
    // units plus "…". The caller must pass at least 1, because largura - 1 is unsigned and would
    // wrap at zero.
    std::string r = comprimentoUtf16(t) > largura ? fatiarUtf16(t, 0, largura - 1) + "…" : t;
    const std::size_t n = comprimentoUtf16(r);
    if (n < largura) r.append(largura - n, ' ');
    return r;
}

// Unlike coluna, this never cuts: a number wider than the column pushes the row to the right
// instead of losing digits. "1.234" in width 9 gets four leading spaces.
std::string aDireita(const std::string& t, std::size_t largura) {
    const std::size_t n = comprimentoUtf16(t);
    return n >= largura ? t : std::string(largura - n, ' ') + t;
}

// Falls back to the destino value when destino_nome is not a string, for example null.
std::string nomeDestino(const Registro& job) {
    return job["destino_nome"].is_string() ? job["destino_nome"].get<std::string>() : texto(job["destino"]);
}

// Both formats call resumoJob once per listed job, so the cost grows with kJobsListados. The JSON
// branch builds the whole array before printing and passes the stored values through unformatted,
// nulls and dates included.
void listar(Banco& banco, std::int64_t tenantId, bool comoJson) {
    const Registros jobs = ou(listarJobs(banco, tenantId, kJobsListados));
    if (comoJson) {
        Json saida = Json::array();
        for (const auto& j : jobs) {
            const auto id = j["id"].get<std::int64_t>();
            saida.push_back({{"id", id},
                             {"destino", j["destino"]},
                             {"destino_nome", j["destino_nome"]},
                             {"arquivo_nome", j["arquivo_nome"]},
                             {"status", j["status"]},
                             {"modo", j["modo"]},
                             {"criado_em", j["criado_em"]},
                             {"iniciado_em", j["iniciado_em"]},
                             {"finalizado_em", j["finalizado_em"]},
                             {"resumo", ou(resumoJob(banco, id)).paraJson()}});
        }
        std::cout << saida.dump(2) << '\n';
        return;
    }
    // Tested only after the JSON branch, so with no jobs --json still prints an empty array
    // instead of this sentence.
    if (jobs.empty()) {
        std::cout << "Nenhuma importação registrada.\n";
        return;
    }
    // The header widths (6, 24, 24, 10, then five of 9, with two spaces between) must match those
    // in the row loop below, or the columns stop lining up.
    std::cout << fmt::format("{:>6}  {}  {}  {}  {:>9}  {:>9}  {:>9}  {:>9}  {:>9}  {}\n", "ID", coluna("Destino", 24),
                             coluna("Arquivo", 24), coluna("Status", 10), "Linhas", "OK", "Duplic.", "Erros",
                             "Pendentes", "Criado em");
    for (const auto& j : jobs) {
        const auto id = j["id"].get<std::int64_t>();
        const ResumoJob r = ou(resumoJob(banco, id));
        std::cout << aDireita(std::to_string(id), 6) << "  " << coluna(nomeDestino(j), 24) << "  "
                  << coluna(texto(j["arquivo_nome"]), 24) << "  " << coluna(texto(j["status"]), 10);
        // The order of this list must follow the header: Linhas, OK, Duplic., Erros, Pendentes.
        // Ignored lines have no column here; detalhar shows them.
        for (auto n : {r.total, r.ok, r.duplicado, r.erro, r.pendente}) std::cout << "  " << aDireita(formatarInteiroBr(n), 9);
        std::cout << "  " << formatarDataCurta(texto(j["criado_em"])) << '\n';
    }
}

void detalhar(Banco& banco, std::int64_t id, bool comoJson) {
    // There are two separate outcomes here: ou handles a failed read, while an empty optional
    // means the id does not exist and gets its own message.
    auto tipado = ou(obterJob(banco, id));
    if (!tipado) throw FalhaOperacao(fmt::format("Importação {} não encontrada.", id));
    const std::optional<Registro> job = paraRegistro(*tipado);
    // The tenant check comes before the summary, error lines and log are read, so nothing from a
    // refused job is printed. The command callback logs in before calling detalhar.
    ou(exigirJobDoTenant(*job, clienteApi(), "vê-la"));
    const ResumoJob resumo = ou(resumoJob(banco, id));
    Registros erros;
    for (const LinhaJob& l : ou(linhasPorStatus(banco, id, StatusLinha::erro, kLinhasComErro)))
        erros.push_back(paraRegistro(l));
    const Registros log = ou(listarLog(banco, id, kEntradasLog));
    if (comoJson) {
        std::cout << Json{{"job", *job}, {"resumo", resumo.paraJson()}, {"erros", erros}, {"log", log}}.dump(2) << '\n';
        return;
    }
    const Registro& j = *job;
    std::cout << fmt::format("Importação {} — {} ({})\n", id, nomeDestino(j), texto(j["destino"]));
    std::cout << fmt::format("Arquivo: {}\n", texto(j["arquivo_nome"]));
    std::cout << fmt::format("Status: {} · modo {}\n", texto(j["status"]), texto(j["modo"]));
    // A job that has not started or finished has null dates, which dataHora shows as "-".
    std::cout << fmt::format("Criada em {} · iniciada em {} · finalizada em {}\n", dataHora(j["criado_em"]),
                             dataHora(j["iniciado_em"]), dataHora(j["finalizado_em"]));
    std::cout << fmt::format("Linhas: {} no total · {} pendentes · {} ok · {} duplicadas · {} com erro · {} ignoradas\n",
                             formatarInteiroBr(resumo.total), formatarInteiroBr(resumo.pendente),
                             formatarInteiroBr(resumo.ok), formatarInteiroBr(resumo.duplicado),
                             formatarInteiroBr(resumo.erro), formatarInteiroBr(resumo.ignorado));
    for (const auto& [status, n] : resumo.outros) std::cout << fmt::format("  {}: {}\n", status, formatarInteiroBr(n));

    if (!erros.empty()) {
        // resumo.erro counts every failed line while erros stops at kLinhasComErro. With 1,250
        // failures the heading says the first 300 of 1.250; with 12 it shows just 12.
        std::cout << (resumo.erro > static_cast<std::int64_t>(erros.size())
                          ? fmt::format("\nLinhas com erro (as {} primeiras de {}):\n", formatarInteiroBr(static_cast<std::int64_t>(erros.size())),
                                        formatarInteiroBr(resumo.erro))
                          : fmt::format("\nLinhas com erro ({}):\n", formatarInteiroBr(static_cast<std::int64_t>(erros.size()))));
        for (const auto& l : erros)
            std::cout << fmt::format("  linha {} [{}]: {}\n", texto(l["linha"]), texto(l["estagio"]), texto(l["erro"]));
    }
    if (!log.empty()) {
        std::cout << "\nLog (mais recentes primeiro):\n";
        for (const auto& e : log)
            std::cout << fmt::format("  {}  {}  {}\n", dataHora(e["criado_em"]), coluna(texto(e["nivel"]), 5),
                                     texto(e["mensagem"]));
    }
}

constexpr const char* kConfirmacaoRemover =
    "Remover o registro local desta importação? Os dados já gravados no sistema não são afetados.";

// The lerJob result is discarded because the call only serves to stop on a job that cannot be
// read, before any question is asked.
void remover(Banco& banco, std::int64_t id, bool confirmado) {
    (void)ou(lerJob(banco, id));
    ou(exigirSemExecucaoViva(banco, id));  // antes de perguntar
    if (!confirmado) {
        // The answer is trimmed and lowercased, so " Sim " is accepted. Anything else, including
        // an empty line, throws before the deletion. The temporary formatted string lives until
        // the end of the full expression, so its c_str() stays valid during the call.
        const std::string resposta =
            minusculas(aparar(lerLinhaTerminal(fmt::format("Importação {}: {} [s/N] ", id, kConfirmacaoRemover).c_str())));
        if (resposta != "s" && resposta != "sim") throw FalhaOperacao("Nada foi removido.");
    }
    ou(removerRegistroDoJob(banco, id));
    std::cout << fmt::format("Registro removido do histórico: importação {}.\n", id);
}

// CLI11 fills the option variables while parsing, after this lambda has returned, so they live in
// shared_ptr objects. The callbacks capture copies of those pointers, which keeps the variables
// alive until the command runs.
const RegistroComando registro([](CLI::App& app) {
    auto* cmd = app.add_subcommand("historico", "Lista as importações guardadas ou detalha uma delas");
    auto idRemover = std::make_shared<std::int64_t>(0);
    auto confirmado = std::make_shared<bool>(false);
    auto* rm = cmd->add_subcommand("remover", "Remove o registro local de uma importação (pede confirmação)");
    rm->add_option("JOB", *idRemover, "Número da importação (veja rozidurevo-cli historico)")->required();
    rm->add_flag("--sim", *confirmado, "Confirma sem perguntar");
    rm->callback([idRemover, confirmado] { remover(abrirBanco(), *idRemover, *confirmado); });
    // The optional tells a missing id, which lists the jobs, from any number typed, even 0, which
    // goes to detalhar.
    auto id = std::make_shared<std::optional<std::int64_t>>();
    auto comoJson = std::make_shared<bool>(false);
    cmd->add_option("id", *id, "Número da importação a detalhar");
    cmd->add_flag("--json", *comoJson, "Saída em JSON");
    auto email = std::make_shared<std::string>();
    adicionarOpcaoEntrada(cmd, email);
    cmd->callback([cmd, id, comoJson, email] {
        // CLI11 also runs the parent's callback when a subcommand was used. Without this return,
        // "historico remover 12" would also log in and print the list.
        if (!cmd->get_subcommands().empty()) return;
        Banco& banco = abrirBanco();
        // Abre o banco antes de entrar: um banco ilegível falha sem pedir a senha.
        if (!banco.aberto()) throw FalhaOperacao(banco.erroAbertura()->mensagem);
        const Sessao sessao = entrarParaComando(*email);
        // The two paths apply the tenant differently: listar passes it to the query, while
        // detalhar loads the job by id and then checks it.
        if (*id) detalhar(banco, **id, *comoJson);
        else listar(banco, tenantIdDe(sessao), *comoJson);
    });
});

}  // namespace
