#pragma once
// Confere que um arquivo lido em fluxo (um bloco de cada vez, do disco) não
// mudou nem sumiu desde o começo de uma passada: tamanho e data de
// modificação são anotados na criação e comparados a cada conferência. Um
// arquivo trocado no meio daria linhas de dois arquivos diferentes numa mesma
// execução. Não vê uma troca que preserve tamanho e data ao nanossegundo.
// Sem caminho (texto vazio) não confere nada. Não é seguro entre threads.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "comum/erro.hpp"

class VigiaArquivo {
public:
    explicit VigiaArquivo(std::string caminho);

    // Falha com a mensagem para o usuário quando o arquivo sumiu ou mudou.
    Resultado<void> conferir() const;

private:
    struct Marca {
        std::uintmax_t tamanho = 0;
        std::int64_t modificado = 0;  // ns desde a época do relógio de arquivos
    };
    static std::optional<Marca> marcar(const std::string& caminho);

    std::string caminho_;
    std::optional<Marca> inicio_;
};
