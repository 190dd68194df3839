#pragma once
// Verificação de assinaturas no formato do minisign (Ed25519 por libsodium):
// chave pública "Ed" + id da chave + 32 bytes em Base64 (ou o arquivo .pub
// inteiro, com a linha de comentário, em Base64), assinatura com a linha
// "untrusted comment", a assinatura ("Ed" puro ou "ED" sobre o BLAKE2b-512
// da mensagem), o "trusted comment" e a assinatura global sobre assinatura +
// comentário confiável. Sem estado; seguro entre threads.
#include <array>
#include <cstdint>
#include <string>
#include <optional>
#include <string_view>

#include "comum/erro.hpp"

struct ChaveMinisign {
    std::array<unsigned char, 8> id{};
    std::array<unsigned char, 32> chave{};
};

Resultado<ChaveMinisign> lerChaveMinisign(std::string_view texto);

// Sucesso quando `assinatura` (texto do .minisig) vale para `mensagem` sob `chave`.
Resultado<void> verificarMinisign(std::string_view mensagem, std::string_view assinatura, const ChaveMinisign& chave);

// Base64 padrão (com "="); nullopt para texto inválido.
std::optional<std::string> deBase64(std::string_view texto);
std::string paraBase64(std::string_view bytes);
