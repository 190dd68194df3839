#pragma once
// Dados de demonstração do servidor local: um tenant, um usuário e algumas
// turmas. Nenhuma senha vem do código: ou ela é dada, ou é sorteada e
// devolvida para ser mostrada uma vez. Usar com o servidor parado ou não.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct OpcoesSemear {
    std::filesystem::path dados;
    std::string tenant = "Formaturas Demo";
    std::string email = "demo@formaturas-demo.test";
    std::optional<std::string> senha;         // sem ela, uma senha sorteada
    std::optional<std::string> telefone = "+55 11 98765-4321";
    std::vector<std::string> semModulos;      // módulos não instalados neste tenant
};

struct ResultadoSemear {
    std::int64_t tenantId = 0;
    std::string tenant;
    std::string email;
    std::string senha;          // a senha em vigor (dada ou sorteada)
    bool senhaSorteada = false;
    bool usuarioNovo = false;
    int turmasCriadas = 0;
};

// Cria o que falta; um usuário que já existe recebe a nova senha.
// Lança std::runtime_error com a causa quando falha.
ResultadoSemear semear(const OpcoesSemear& opcoes);
