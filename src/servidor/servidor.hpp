#pragma once
// Servidor local de desenvolvimento: faz as vezes do sistema de gestão para
// o aplicativo, os testes e as demonstrações. HTTP (cpp-httplib) sobre um
// banco SQLite próprio, só em 127.0.0.1. Atende entrada (senha, código, QR),
// catálogo, turmas, listas de vínculo, registro de jobs, diagnóstico e, para
// cada destino do catálogo embutido, criação, lote, existentes, valores,
// atualização e exclusão, por tenant. Botões de teste: limite de requisições
// por segundo (429 com Retry-After), fração de respostas 500/503, latência e,
// nas gravações, falhas depois de gravar e um roteiro de respostas (falhas.hpp).
// Com `feed`, serve também os arquivos de atualização de uma pasta.
// Defesas de um par exposto: corpo limitado (também em pedaços), JSON com
// aninhamento limitado, prazos de leitura e teto de conexões por cliente
// (servidor/conexoes.hpp), tokens com validade e revogados na saída.
#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>

struct ConfigServidor {
    std::filesystem::path dados;
    std::string host = "127.0.0.1";
    int porta = 6206;                           // 0: porta livre escolhida pelo sistema
    double limiteReqPorSegundo = 0;             // 0: sem limite
    double fracaoFalhas = 0;                    // 0 a 1
    int latenciaMs = 0;
    bool retryAfterComoData = false;            // Retry-After como data HTTP, não segundos
    long long validadeChavesS = 24 * 60 * 60;   // vida de uma X-Import-Key guardada
    // Falhas das gravações por destino (criar, lote, atualizar, excluir):
    double fracaoQuedaAposGravar = 0;           // grava e derruba a conexão sem resposta
    double fracaoErroAposGravar = 0;            // grava e responde 500
    std::string roteiro;                        // passos em ordem; ver servidor/falhas.hpp
    std::string roteiroLookups;                 // o mesmo para as listas de vínculo (só os status valem)
    std::size_t limiteCorpoBytes = 16u << 20;   // corpo maior: 413 (com Content-Length ou em pedaços)
    double prazoLeituraS = 5;                   // cada leitura do socket e a ociosidade entre requisições;
                                                // a requisição inteira tem 6 vezes isto
    std::size_t conexoesPorCliente = 64;        // conexões simultâneas de um endereço; acima, 503
    long long validadeTokenS = 12 * 3600;       // vida de um token de acesso
    std::ostream* console = nullptr;            // códigos de acesso em desenvolvimento
    std::filesystem::path feed;                 // pasta servida em /rozidurevo-updates/; vazia: sem feed
};

class ServidorDesenvolvimento {
public:
    // Abre o banco; lança std::runtime_error quando não consegue.
    explicit ServidorDesenvolvimento(ConfigServidor config);
    ~ServidorDesenvolvimento();

    // Liga o socket; devolve a porta (útil com porta 0). Lança quando não liga.
    int ligar();
    // Atende até parar() (de outra thread ou de um sinal).
    void atender();
    void parar();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
