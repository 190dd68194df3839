#pragma once
// Registro dos subcomandos do rozidurevo-cli. Cada arquivo cmd_*.cpp declara
// um RegistroComando estático que acrescenta seu subcomando ao App; o main só
// monta o App e despacha. Ajuda e erros em português e a convenção de códigos
// de saída (0 sucesso, 1 falha, 2 uso incorreto, 3/4 importação, 130 Ctrl-C)
// valem para todo subcomando sem nada a fazer: ver cli/interface_pt.hpp.
#include <CLI/CLI.hpp>
#include <functional>
#include <type_traits>
#include <utility>

#include "comum/erro.hpp"

struct RegistroComando {
    using Registrador = std::function<void(CLI::App&)>;
    explicit RegistroComando(Registrador registrar);
};

void registrarTodosComandos(CLI::App& app);

// Código de saída que um subcomando deixa para o main devolver.
int& codigoSaidaCli();

// O valor de um resultado do núcleo, ou a falha da operação inteira (saída 1)
// com a mensagem do erro: a forma com que os comandos encadeiam chamadas.
template <class T>
T ou(Resultado<T> r) {
    if (!r) throw FalhaOperacao(r.error().mensagem);
    if constexpr (!std::is_void_v<T>) return std::move(*r);
}
