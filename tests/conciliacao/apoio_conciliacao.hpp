#pragma once
// Apoio dos testes de conciliação: um banco local numa pasta temporária,
// cargas montadas direto no banco (job "pronto" e suas linhas) e leitura dos
// registros que o servidor local gravou, no próprio banco dele.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fmt/format.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "apoio/registros_servidor.hpp"
#include "apoio/servidor_local.hpp"
#include "armazenamento/conciliacoes.hpp"
#include "armazenamento/jobs.hpp"
#include "importacao/apoio_executor.hpp"

namespace teste_conciliacao {

using teste_executor::Pasta;

// Uma linha de carga: payload (texto JSON cru, para poder ser inválido),
// chave de dedupe, status, registro_id e o erro guardado.
struct LinhaCarga {
    std::string payload;
    std::optional<std::string> chave;
    std::string status = "pendente";
    std::optional<std::string> registroId;
    std::optional<std::string> erro;
};

struct Espaco {
    Espaco() : banco(pasta.caminho() / "rozidurevo.db") {
        id = *criarConciliacao(banco, NovaConciliacao{"Formatura 2027", std::nullopt, 1, "Demo", "producao"});
    }

    // Job "pronto" do destino com as linhas 2, 3, ... e a carga no espaço.
    std::int64_t carga(const std::string& destino, const std::vector<LinhaCarga>& linhas,
                       std::optional<std::string> configJson = std::string("{}")) {
        Json job{{"destino", destino},       {"tenant_id", 1},
                 {"modo", "criar"},          {"status", "pronto"},
                 {"total_linhas", linhas.size()}, {"arquivo_nome", destino + ".csv"}};
        if (configJson) job["config_json"] = *configJson;
        const std::int64_t jobId = *criarJob(banco, job);
        std::int64_t n = 2;
        for (const auto& l : linhas) {
            EXPECT_TRUE(banco.executarSql(
                "INSERT INTO job_linhas (job_id, linha, chave_dedupe, payload_json, status, registro_id, erro) "
                "VALUES (?, ?, ?, ?, ?, ?, ?)",
                {jobId, n++, l.chave, l.payload, l.status, l.registroId, l.erro}));
        }
        EXPECT_TRUE(adicionarCarga(banco, id, jobId));
        return jobId;
    }

    std::int64_t vincular(std::int64_t dependente, const std::string& origem, std::int64_t referencia,
                          const std::string& campoReferencia, const std::string& destino, bool obrigatorio = true) {
        return *criarVinculo(banco, NovoVinculo{id, "vínculo " + origem, dependente, origem, referencia,
                                                campoReferencia, destino, obrigatorio});
    }

    std::string status() {
        return (**banco.consultarUm("SELECT status FROM conciliacoes WHERE id = ?", {id}))["status"].get<std::string>();
    }
    Json payload(std::int64_t jobId, std::int64_t linha) {
        auto r = banco.consultarUm("SELECT payload_json FROM job_linhas WHERE job_id = ? AND linha = ?", {jobId, linha});
        return Json::parse((**r)["payload_json"].get<std::string>());
    }
    Registro linha(std::int64_t jobId, std::int64_t linha) {
        return **banco.consultarUm("SELECT * FROM job_linhas WHERE job_id = ? AND linha = ?", {jobId, linha});
    }

    Pasta pasta;
    Banco banco;
    std::int64_t id = 0;
};

inline std::string turma(int i) {
    return Json{{"codigo", fmt::format("T{}", i)},
                {"nome_turma", fmt::format("Turma {}", i)},
                {"curso", "Medicina"},
                {"instituicao", "UFX"},
                {"ano_formatura", 2027}}
        .dump();
}

// Formando i da turma de código T{turma}; codigo_turma_id chega pela conciliação.
inline std::string formando(int i, int turmaDele) {
    return Json{{"turma_codigo", fmt::format("T{}", turmaDele)},
                {"nome_completo", fmt::format("Formando {}", i)},
                {"email_pessoal", fmt::format("f{}@exemplo.test", i)},
                {"cpf", fmt::format("{:011}", 10000000000LL + i)}}
        .dump();
}

// Parcela n do formando de cpf i; usuario_id chega pela conciliação.
inline std::string parcela(int cpfDe, int n) {
    return Json{{"cpf_ref", fmt::format("{:011}", 10000000000LL + cpfDe)},
                {"numero_parcela", n},
                {"valor", 150.5},
                {"data_vencimento", fmt::format("2027-0{}-10", n)}}
        .dump();
}

using teste::registrosNoServidor;

// Faz o servidor gerar ids a partir de `proximo` (o servidor é dono do banco;
// o teste só mexe na sequência).
inline void saltarIdsDoServidor(const teste::ServidorLocal& s, std::int64_t proximo) {
    sqlite3* db = nullptr;
    const auto arquivo = (s.pasta() / "dados" / "servidor.db").string();
    ASSERT_EQ(sqlite3_open(arquivo.c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
    const std::string sql = fmt::format(
        "DELETE FROM sqlite_sequence WHERE name = 'registros'; "
        "INSERT INTO sqlite_sequence (name, seq) VALUES ('registros', {});",
        proximo - 1);
    char* erro = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &erro);
    EXPECT_EQ(rc, SQLITE_OK) << (erro ? erro : "");
    sqlite3_free(erro);
    sqlite3_close(db);
}

}  // namespace teste_conciliacao
