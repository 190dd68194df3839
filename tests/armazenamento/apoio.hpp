#pragma once
// Apoio dos testes do banco local: pasta temporária própria de cada teste,
// relógio que avança 1 ms por leitura e um Banco aberto nela.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "apoio/pasta_temporaria.hpp"
#include "armazenamento/banco.hpp"

// Instantes crescentes a partir de 2026-03-01T10:00:00.000Z, 1 ms por leitura.
inline Banco::Relogio relogioDeTeste() {
    auto contador = std::make_shared<std::atomic<int>>(0);
    return [contador] {
        const int n = (*contador)++;
        return fmt::format("2026-03-01T10:{:02}:{:02}.{:03}Z", n / 60000 % 60, n / 1000 % 60, n % 1000);
    };
}

class BancoTeste : public ::testing::Test {
protected:
    BancoTeste() : banco_(pasta_.caminho() / "rozidurevo.db", Banco::Opcoes{relogioDeTeste(), {}}) {}
    void SetUp() override { ASSERT_TRUE(banco_.aberto()) << banco_.erroAbertura()->mensagem; }

    // Valor único de uma consulta de uma linha e uma coluna.
    Json valor(const std::string& sql, const ValoresSql& valores = {}) {
        auto r = banco_.consultarUm(sql, valores);
        if (!r) return r.error().mensagem;
        if (!*r || (*r)->empty()) return nullptr;
        return (*r)->begin().value();
    }

    PastaTemporaria pasta_;
    Banco banco_;
};
