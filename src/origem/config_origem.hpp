#pragma once
// Opções de leitura de uma origem (ConfigOrigem), com as partes de largura fixa,
// e os fatos achados ao abrir (InfoOrigem). Registros simples; campo ausente
// (nullopt) significa "usar o padrão do leitor". Convertem de/para JSON, que é
// como ficam guardados em modelos e jobs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "comum/json.hpp"

struct ColunaPosicional {
    std::string nome;
    std::int64_t inicio = 1;                      // 1-based
    std::int64_t tamanho = 0;
    std::optional<bool> trim;                     // ausente = true
    std::optional<std::int64_t> decimaisImplicitas;
};

struct FiltroRegistro {
    std::int64_t inicio = 1;
    std::int64_t tamanho = 0;
    std::string valor;
};

struct ConfigOrigem {
    std::optional<std::string> formato;
    std::optional<std::string> caminho;
    std::optional<std::string> nome;
    std::optional<std::int64_t> tamanho;
    std::optional<std::string> encoding;
    std::optional<std::string> delimitador;       // ausente ou "auto" = detectar
    std::optional<std::string> aspas;
    std::optional<bool> aspasDobradas;
    std::optional<std::int64_t> linhaCabecalho;
    std::optional<std::int64_t> pularApos;
    std::optional<std::int64_t> pularFim;
    std::optional<bool> ignorarVazias;
    std::optional<std::string> aba;
    std::optional<std::string> intervalo;
    std::optional<std::string> caminhoArray;
    std::optional<std::vector<ColunaPosicional>> colunasPosicionais;
    std::optional<FiltroRegistro> filtroRegistro;
};

// Copia para `base` cada opção presente em `sobre`.
void mesclarConfig(ConfigOrigem& base, const ConfigOrigem& sobre);

// JSON -> ConfigOrigem: membros desconhecidos, nulos ou de tipo errado são ignorados.
ConfigOrigem configOrigemDeJson(const Json& j);
Json paraJson(const ConfigOrigem& c);
Json paraJson(const ColunaPosicional& c);

struct InfoOrigem {
    std::string nome;
    std::int64_t tamanho = 0;
    std::string encoding;
    std::string formato;
    std::vector<std::string> abas;
    std::optional<std::string> delimitador;
    std::int64_t totalLinhas = 0;
    bool estimado = false;
    // JSON Lines: números (1-based) das linhas que não são JSON válido e foram puladas.
    std::vector<std::int64_t> linhasInvalidas;
};
Json paraJson(const InfoOrigem& i);

// Opções iniciais de um arquivo recém-escolhido: formato pela extensão,
// caminho, nome (último segmento após / ou \), tamanho, linhaCabecalho 1 e
// ignorarVazias true.
ConfigOrigem configInicial(const std::string& caminho, std::int64_t tamanho);
