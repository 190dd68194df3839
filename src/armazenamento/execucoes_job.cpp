/*
 * Controls which owner holds the execution of a job, with one row per job in job_execucoes as the
 * lock. An owner made by novoDonoExecucao is written by tomarExecucao, kept fresh by
 * renovarExecucao and removed by soltarExecucao. donoVale is the one test of whether a stored
 * owner still counts, shared by tomarExecucao and jobsEmExecucao so that both agree.
 */
#include "armazenamento/execucoes_job.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include <fmt/format.h>

#include "armazenamento/interno.hpp"

namespace {

std::string nomeMaquina() {
    // The buffer starts zeroed and its last byte is not offered to gethostname, so the name ends
    // in a zero even when it is cut short.
    char nome[256] = {};
    if (gethostname(nome, sizeof nome - 1) != 0) return "desconhecida";
    return nome;
}

const std::string& estaMaquina() {
    static const std::string nome = nomeMaquina();
    return nome;
}

// Idade da renovação, em ms, calculada pelo próprio SQLite sobre os instantes guardados.
constexpr std::string_view kSelecaoDonos =
    "SELECT job_id, dono, pid, maquina, (julianday(?) - julianday(renovado_em)) * 86400000.0 AS idade_ms "
    "FROM job_execucoes";

// Age comes first, as it applies to any machine; the pid is tested only for this one, since it
// means nothing elsewhere. With the default validity, 59,999 ms still holds and 60,000 no longer
// does.
bool donoVale(const Registro& r, const RegraDonoVivo& regra) {
    const Json& idade = r.at("idade_ms");
    // Um instante ilegível não segura o job.
    if (!idade.is_number() || idade.get<double>() >= static_cast<double>(regra.validadeMs)) return false;
    const std::string& maquina = regra.maquina.empty() ? estaMaquina() : regra.maquina;
    if (r.at("maquina") != Json(maquina)) return true;  // de outra máquina: só a validade diz
    // An empty function turns the process test off and leaves the decision to the age.
    return !regra.processoVivo || regra.processoVivo(r.at("pid").get<std::int64_t>());
}

}  // namespace

bool processoExiste(std::int64_t pid) {
    // For kill, zero and negative values address process groups, not one process.
    if (pid <= 0) return false;
    // Signal 0 delivers nothing and just tests the target. EPERM means that the process exists but
    // belongs to another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

DonoExecucao novoDonoExecucao() {
    // One generator per thread, so the draw needs no lock.
    static thread_local std::mt19937_64 sorteio{std::random_device{}()};
    DonoExecucao d;
    d.pid = ::getpid();
    d.maquina = estaMaquina();
    d.dono = fmt::format("{}:{}:{:016x}", d.maquina, d.pid, sorteio());
    return d;
}

Resultado<bool> tomarExecucao(Banco& banco, std::int64_t jobId, const DonoExecucao& dono,
                              const RegraDonoVivo& regra) {
    // Outra tentativa pode soltar ou trocar a linha entre as instruções: poucas voltas bastam.
    for (int volta = 0; volta < 3; ++volta) {
        // One instant per turn serves the insert, the age calculation and the swap.
        const std::string instante = banco.instante();
        auto novo = banco.executarSql(
            "INSERT INTO job_execucoes (job_id, dono, pid, maquina, renovado_em) VALUES (?, ?, ?, ?, ?) "
            "ON CONFLICT (job_id) DO NOTHING",
            {jobId, dono.dono, dono.pid, dono.maquina, instante});
        if (!novo) return std::unexpected(novo.error());
        if (novo->rowsAffected == 1) return true;

        auto atual = banco.consultarUm(std::string(kSelecaoDonos) + " WHERE job_id = ?", {instante, jobId});
        if (!atual) return std::unexpected(atual.error());
        if (!*atual) continue;  // soltaram entre as duas instruções
        // The owner's name is not compared, so a second attempt by the same live owner also gets
        // false.
        if (donoVale(**atual, regra)) return false;
        // O dono antigo não vale mais: troca só se ninguém o trocou antes.
        auto troca = banco.executarSql(
            "UPDATE job_execucoes SET dono = ?, pid = ?, maquina = ?, renovado_em = ? WHERE job_id = ? AND dono = ?",
            {dono.dono, dono.pid, dono.maquina, instante, jobId, (**atual).at("dono").get<std::string>()});
        if (!troca) return std::unexpected(troca.error());
        if (troca->rowsAffected == 1) return true;
    }
    return false;
}

// The age is not checked: an owner past its validity recovers the job if nobody has replaced it
// yet.
Resultado<bool> renovarExecucao(Banco& banco, std::int64_t jobId, const std::string& dono) {
    auto r = banco.executarSql("UPDATE job_execucoes SET renovado_em = ? WHERE job_id = ? AND dono = ?",
                               {banco.instante(), jobId, dono});
    if (!r) return std::unexpected(r.error());
    return r->rowsAffected == 1;
}

Resultado<void> soltarExecucao(Banco& banco, std::int64_t jobId, const std::string& dono) {
    return semValor(banco.executarSql("DELETE FROM job_execucoes WHERE job_id = ? AND dono = ?", {jobId, dono}));
}

// Only reads: rows of owners that no longer count are skipped, not deleted.
Resultado<std::unordered_set<std::int64_t>> jobsEmExecucao(Banco& banco, const RegraDonoVivo& regra) {
    auto donos = banco.consultarSql(kSelecaoDonos, {banco.instante()});
    if (!donos) return std::unexpected(donos.error());
    std::unordered_set<std::int64_t> vivos;
    for (const auto& d : *donos)
        if (donoVale(d, regra)) vivos.insert(d.at("job_id").get<std::int64_t>());
    return vivos;
}
