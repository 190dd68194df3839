#pragma once
// Erros que chegam ao usuário. Um contrato "resultado ou mensagem" devolve
// Resultado<T>; uma falha que aborta a operação inteira lança FalhaOperacao
// com a mensagem exata. Achados de linha nunca são erros: são Problema.
#include <expected>
#include <stdexcept>
#include <string>
#include <utility>

struct Erro {
    std::string mensagem;
};

template <class T>
using Resultado = std::expected<T, Erro>;

// A única exceção do núcleo; what() é a mensagem mostrada ao usuário.
class FalhaOperacao : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline std::unexpected<Erro> falha(std::string mensagem) {
    return std::unexpected(Erro{std::move(mensagem)});
}
