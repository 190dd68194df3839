#pragma once
// Atualizador do aplicativo: confere o feed ("latest.json" e a assinatura
// "latest.json.minisig"), baixa o pacote com progresso e instala.
//
// Desenho: o manifesto é JSON {version, notes, date, url, size, sha256}; a
// assinatura é minisign (Ed25519, chave pública embutida no aplicativo, uma
// configuração de compilação) sobre os bytes exatos do manifesto, e o pacote
// vale pelo SHA-256 e pelo tamanho que o manifesto assinado declara. Uma
// versão só é oferecida quando é estritamente maior que a maior já aceita
// nesta instalação (guardada em `arquivoEstado`) e que a versão em execução:
// nada de voltar versão, nem com assinatura válida.
// Instalação: quando o arquivo do aplicativo é do usuário (pode ser escrito,
// e a pasta também), o pacote verificado (o novo executável) é gravado ao
// lado e trocado por rename atômico; senão o pacote verificado é entregue ao
// instalador do sistema (quem chama o abre com o programa padrão).
// Erros: Resultado com a mensagem; nada é instalado sem assinatura e hash
// conferidos. Threads: as operações bloqueiam (rede e disco); rode fora da
// thread da interface, uma de cada vez. Custos: o pacote passa por um
// arquivo temporário, nunca inteiro na memória.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "api/enderecos_api.hpp"
#include "comum/erro.hpp"

struct AtualizacaoDisponivel {
    std::string version;         // a nova versão
    std::string currentVersion;  // a versão em execução
    std::string notes;           // notas da versão (pode ser vazio)
    std::string date;            // data de publicação (pode ser vazio)
    std::string url;             // endereço do pacote
    std::uint64_t size = 0;      // bytes do pacote; 0 quando não declarado
    std::string sha256;          // hexadecimal, minúsculas
};

struct EventoDownload {
    enum class Tipo { Started, Progress, Finished } tipo = Tipo::Started;
    std::uint64_t contentLength = 0;  // Started: tamanho anunciado; 0 quando não anunciado
    std::uint64_t chunkLength = 0;    // Progress: bytes deste pedaço
};

struct ResultadoInstalacao {
    bool substituido = false;          // o executável foi trocado no lugar
    std::filesystem::path pacote;      // quando não: o pacote verificado para o instalador
};

class ServicoAtualizacao {
public:
    virtual ~ServicoAtualizacao() = default;
    // Uma atualização maior que a instalada, nenhuma (nullopt) ou a falha.
    virtual Resultado<std::optional<AtualizacaoDisponivel>> verificar() = 0;
    virtual Resultado<ResultadoInstalacao> baixarEInstalar(const AtualizacaoDisponivel& a,
                                                           const std::function<void(const EventoDownload&)>& evento,
                                                           std::stop_token parar = {}) = 0;
};

struct ConfigAtualizador {
    std::string enderecoFeed;            // URL de "latest.json"
    std::string chavePublica;            // minisign: a linha de 56 caracteres ou o arquivo .pub em Base64
    std::string versaoAtual;
    std::filesystem::path arquivoEstado; // maior versão já aceita
    std::filesystem::path executavel;    // o arquivo a trocar
    std::filesystem::path pastaPacotes;  // onde fica o pacote entregue ao instalador
    EscopoHttp escopo;                   // para onde o feed e o pacote podem levar
};

class Atualizador : public ServicoAtualizacao {
public:
    explicit Atualizador(ConfigAtualizador config) : config_(std::move(config)) {}
    Resultado<std::optional<AtualizacaoDisponivel>> verificar() override;
    Resultado<ResultadoInstalacao> baixarEInstalar(const AtualizacaoDisponivel& a,
                                                   const std::function<void(const EventoDownload&)>& evento,
                                                   std::stop_token parar = {}) override;

private:
    ConfigAtualizador config_;
};

// Compara versões "1.2.10" (partes numéricas; um sufixo "-algo" vem antes da
// mesma versão sem sufixo). nullopt quando alguma não é uma versão.
std::optional<int> compararVersoes(std::string_view a, std::string_view b);

// Chave pública embutida (ROZIDUREVO_CHAVE_ATUALIZACAO na compilação; vazia
// desliga o atualizador) e endereço do feed (ROZIDUREVO_FEED_URL no
// ambiente, senão o host de distribuição + "/rozidurevo-updates/latest.json").
std::string_view chavePublicaAtualizacao();
std::string enderecoFeedAtualizacao();
