#pragma once
// Um conjunto de chaves de texto, cada uma com a linha da primeira ocorrência,
// num banco SQLite temporário próprio (não o rozidurevo.db): um arquivo
// anônimo que o SQLite apaga ao fechar a conexão. Serve quando as chaves vistas
// numa passada por um arquivo grande não cabem na memória que a passada pode
// usar: o que fica em memória é só o cache de páginas, de tamanho fixo.
//
// Guarda o texto inteiro de cada chave, então nunca confunde duas diferentes.
// Erros: abrir ou gravar pode falhar (disco cheio); a falha volta como Erro e,
// depois dela, toda operação devolve a mesma mensagem.
// Threads: não é seguro entre threads; um dono por passada.
// Custos: uma busca na árvore da chave por registro; o arquivo cresce com o
// número e o tamanho das chaves (cerca de 30 bytes por chave além do texto).
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "comum/erro.hpp"

class ChavesEmDisco {
public:
    // Abre o banco temporário (ainda sem arquivo: o SQLite o cria ao gravar).
    static Resultado<std::unique_ptr<ChavesEmDisco>> abrir();
    ~ChavesEmDisco();
    ChavesEmDisco(const ChavesEmDisco&) = delete;
    ChavesEmDisco& operator=(const ChavesEmDisco&) = delete;

    // Registra a chave vista na linha dada. Se ela já tinha aparecido, nada
    // muda e volta a linha da primeira ocorrência.
    Resultado<std::optional<std::int64_t>> registrar(std::string_view chave, std::int64_t linha);

    std::int64_t tamanho() const { return tamanho_; }

private:
    struct Conexao;
    explicit ChavesEmDisco(std::unique_ptr<Conexao> conexao);
    Resultado<void> falhou(const char* onde);

    std::unique_ptr<Conexao> conexao_;
    std::optional<Erro> erro_;
    std::int64_t tamanho_ = 0;
    std::int64_t semConfirmar_ = 0;  // registros na transação aberta
};
