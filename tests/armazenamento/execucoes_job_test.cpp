// Uma execução por job: quem pode tomar um job que já tem dono, conforme o
// dono renovou, é desta máquina e seu processo existe. O relógio do banco é
// o do teste: nenhum teste espera o tempo passar.
#include <gtest/gtest.h>

#include <set>

#include "apoio.hpp"
#include "armazenamento/execucoes_job.hpp"
#include "armazenamento/jobs.hpp"

namespace {

class ExecucoesJob : public ::testing::Test {
protected:
    ExecucoesJob()
        : banco_(pasta_.caminho() / "rozidurevo.db", Banco::Opcoes{[this] { return instante_; }, {}}) {}
    void SetUp() override {
        ASSERT_TRUE(banco_.aberto());
        job_ = criarJob(banco_, {{"destino", "formandos"}, {"tenant_id", 3}, {"status", "pausado"}}).value();
        ASSERT_TRUE(inserirLinhasJob(banco_, job_, {{.linha = 1}}));
    }

    DonoExecucao dono(const std::string& nome, std::int64_t pid, const std::string& maquina = "esta") {
        return {nome, pid, maquina};
    }
    // Regra em que "esta" é a máquina local e só os pids em `vivos_` existem.
    RegraDonoVivo regra() const {
        return {[this](std::int64_t pid) { return vivos_.contains(pid); }, "esta", kValidadeExecucaoMs};
    }
    bool tomar(const DonoExecucao& d) { return tomarExecucao(banco_, job_, d, regra()).value(); }
    Json donoGuardado() {
        auto r = banco_.consultarUm("SELECT dono FROM job_execucoes WHERE job_id = ?", {job_});
        return r && *r ? (**r)["dono"] : Json();
    }

    PastaTemporaria pasta_;
    std::string instante_ = "2026-03-01T10:00:00.000Z";
    Banco banco_;
    std::int64_t job_ = 0;
    std::set<std::int64_t> vivos_{100, 200};
};

}  // namespace

TEST_F(ExecucoesJob, QuemPodeTomarUmJobQueJaTemDono) {
    struct Caso {
        const char* nome;
        std::int64_t pidDono;
        const char* maquinaDono;
        const char* depois;  // instante da segunda tentativa
        bool tomada;
    };
    const Caso casos[] = {
        {"dono vivo que acabou de renovar", 100, "esta", "2026-03-01T10:00:30.000Z", false},
        {"dono vivo, renovado há 59,9 s", 100, "esta", "2026-03-01T10:00:59.900Z", false},
        {"processo do dono morreu (kill -9)", 999, "esta", "2026-03-01T10:00:00.500Z", true},
        {"dono vivo que parou de renovar (travado ou pid reaproveitado)", 100, "esta", "2026-03-01T10:01:00.001Z",
         true},
        {"dono de outra máquina, em dia: o pid não é deste computador", 999, "outra", "2026-03-01T10:00:30.000Z",
         false},
        {"dono de outra máquina sem renovar", 999, "outra", "2026-03-01T10:01:30.000Z", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(banco_.executarSql("DELETE FROM job_execucoes"));
        instante_ = "2026-03-01T10:00:00.000Z";
        ASSERT_TRUE(tomar(dono("primeiro", c.pidDono, c.maquinaDono)));
        instante_ = c.depois;
        EXPECT_EQ(tomar(dono("segundo", 200)), c.tomada);
        EXPECT_EQ(donoGuardado(), c.tomada ? "segundo" : "primeiro");
    }
}

TEST_F(ExecucoesJob, RenovarMantemOJobESoltarOLibera) {
    ASSERT_TRUE(tomar(dono("a", 100)));
    instante_ = "2026-03-01T10:00:50.000Z";
    EXPECT_TRUE(renovarExecucao(banco_, job_, "a").value());
    instante_ = "2026-03-01T10:01:40.000Z";  // 110 s depois de tomar, 50 s depois de renovar
    EXPECT_FALSE(tomar(dono("b", 200)));
    // Só o dono solta; outro não mexe.
    ASSERT_TRUE(soltarExecucao(banco_, job_, "b"));
    EXPECT_EQ(donoGuardado(), "a");
    ASSERT_TRUE(soltarExecucao(banco_, job_, "a"));
    EXPECT_TRUE(donoGuardado().is_null());
    EXPECT_TRUE(tomar(dono("b", 200)));
    // Quem perdeu o job fica sabendo ao renovar.
    EXPECT_FALSE(renovarExecucao(banco_, job_, "a").value());
}

TEST_F(ExecucoesJob, InterrompidosNaoListamUmaExecucaoViva) {
    ASSERT_TRUE(tomarExecucao(banco_, job_, novoDonoExecucao()));  // este processo, vivo
    EXPECT_TRUE(jobsInterrompidos(banco_, 3).value().empty());
    EXPECT_EQ(jobsEmExecucao(banco_).value(), (std::unordered_set<std::int64_t>{job_}));
    // O dono morreu: o job volta a ser oferecido para continuar.
    ASSERT_TRUE(banco_.executarSql("UPDATE job_execucoes SET pid = 0"));
    EXPECT_EQ(jobsInterrompidos(banco_, 3).value().size(), 1u);
    EXPECT_TRUE(jobsEmExecucao(banco_).value().empty());
}

TEST_F(ExecucoesJob, ExcluirOJobLevaASuaExecucao) {
    ASSERT_TRUE(tomar(dono("a", 100)));
    ASSERT_TRUE(excluirJob(banco_, job_));
    EXPECT_EQ(banco_.consultarUm("SELECT COUNT(*) AS n FROM job_execucoes").value().value()["n"], 0);
}
