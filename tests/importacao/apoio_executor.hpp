#pragma once
// Apoio dos testes do executor: um banco local numa pasta temporária com um
// job pronto e suas linhas, o destino "formandos" do catálogo embutido e um
// cliente da API sobre o transporte falso (respostas roteirizadas).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <memory>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/transporte_falso.hpp"
#include "armazenamento/jobs.hpp"
#include "catalogo/embutido.hpp"
#include "importacao/executor.hpp"

namespace teste_executor {

// A pasta temporária de cada teste do executor.
using Pasta = PastaTemporaria;

inline Json formando(int i) {
    return Json{{"codigo_turma_id", 1},
                {"nome_completo", fmt::format("Formando {}", i)},
                {"email_pessoal", fmt::format("f{}@exemplo.test", i)},
                {"cpf", fmt::format("{:011}", 10000000000LL + i)}};
}

inline std::string chaveDe(int i) { return fmt::format("cpf:{:011}", 10000000000LL + i); }

// Linhas 2..n+1 pendentes com o formando i.
inline std::vector<LinhaPreparada> linhasFormandos(int n) {
    std::vector<LinhaPreparada> r;
    for (int i = 0; i < n; ++i) {
        LinhaPreparada l;
        l.linha = i + 2;
        l.chaveDedupe = chaveDe(i);
        l.payload = formando(i);
        r.push_back(std::move(l));
    }
    return r;
}

// CPF válido e distinto para cada i (nove dígitos a partir de i e os dois verificadores).
inline std::string cpfValido(int i) {
    int d[11];
    long base = 100000000L + i * 7919L;
    for (int k = 8; k >= 0; --k, base /= 10) d[k] = static_cast<int>(base % 10);
    for (int k = 9; k <= 10; ++k) {
        int soma = 0;
        for (int j = 0; j < k; ++j) soma += d[j] * (k + 1 - j);
        d[k] = soma * 10 % 11 % 10;
    }
    std::string cpf;
    for (int k : d) cpf += static_cast<char>('0' + k);
    return cpf;
}

// Um CSV de formandos que o mapeamento automático reconhece, com n linhas prontas.
inline std::string csvFormandos(int n) {
    std::string csv = "CPF;Nome completo;Email pessoal\n";
    for (int i = 0; i < n; ++i) csv += fmt::format("{};Formando {};f{}@x.com\n", cpfValido(i), i, i);
    return csv;
}

inline const Destino& destinoFormandos() { return *acharDestino(catalogoEmbutido(), "formandos"); }

struct Cenario {
    explicit Cenario(const std::vector<LinhaPreparada>& linhas, std::string modo = "criar")
        : banco(pasta.caminho() / "rozidurevo.db"),
          transporte(std::make_shared<TransporteFalso>()),
          cliente(transporte, "http://127.0.0.1:6206", EscopoHttp({{"http", "127.0.0.1", 6206}})) {
        cliente.definirSessao(SessaoApi{"token", 1});
        jobId = *criarJob(banco, Json{{"destino", "formandos"}, {"tenant_id", 1}, {"modo", modo},
                                      {"status", "pronto"}, {"arquivo_hash", "abcdef0123456789"}});
        EXPECT_TRUE(inserirLinhasJob(banco, jobId, linhas));
    }

    // Sem `lote`, o executor envia linha a linha; com ele (e modo criar), em lote.
    ConfigExecutor config(bool lote = false) const {
        ConfigExecutor c;
        c.destino = destinoFormandos();
        if (!lote) c.destino.endpoints.lote.reset();
        c.jobId = jobId;
        c.paralelismo = 1;
        c.tamanhoLote = 1;
        c.hashArquivo = "abcdef0123456789";
        return c;
    }

    Registro linha(std::int64_t n) {
        return **banco.consultarUm("SELECT * FROM job_linhas WHERE job_id = ? AND linha = ?", {jobId, n});
    }
    Registro job() { return **banco.consultarUm("SELECT * FROM jobs WHERE id = ?", {jobId}); }
    std::vector<std::string> log() {
        std::vector<std::string> r;
        auto linhas = banco.consultarSql("SELECT mensagem FROM job_log WHERE job_id = ? ORDER BY id", {jobId});
        for (const auto& l : *linhas)
            r.push_back(l["mensagem"].get<std::string>());
        return r;
    }

    Pasta pasta;
    Banco banco;
    std::shared_ptr<TransporteFalso> transporte;
    ClienteApi cliente;
    std::int64_t jobId = 0;
};

}  // namespace teste_executor
