#pragma once
// Segredos do servidor local: senhas guardadas só como hash do libsodium
// (crypto_pwhash_str), tokens e códigos aleatórios, e o resumo com que tokens
// e códigos ficam no banco (nunca em claro). Seguro entre threads.
#include <string>
#include <string_view>

// Lança std::runtime_error quando o libsodium não inicia.
void iniciarSodium();

// Hash de senha no formato textual do libsodium (argon2id, com sal).
std::string hashSenha(std::string_view senha);
bool conferirSenha(std::string_view hash, std::string_view senha);

// `bytes` aleatórios em hexadecimal minúsculo.
std::string aleatorioHex(std::size_t bytes);

// `n` dígitos decimais aleatórios e uniformes.
std::string digitosAleatorios(std::size_t n);

// Senha legível de 16 caracteres (letras e dígitos sem ambíguos).
std::string senhaAleatoria();

// Resumo BLAKE2b de 32 bytes, em hexadecimal.
std::string resumo(std::string_view texto);

// Comparação em tempo constante de dois textos de mesmo tamanho.
bool iguaisTempoConstante(std::string_view a, std::string_view b);
