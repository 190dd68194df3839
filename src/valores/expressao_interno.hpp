#pragma once
// Peças internas da linguagem de fórmulas: valores com suas conversões, os
// tokens e o programa pós-fixo que a compilação produz.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "comum/erro.hpp"
#include "valores/expressao.hpp"

// Nada, número, texto ou valor de verdade.
using ValorExpressao = std::variant<std::monostate, double, std::string, bool>;

std::string comoTexto(const ValorExpressao& v);
double comoNumero(const ValorExpressao& v);
bool comoVerdadeiro(const ValorExpressao& v);
bool pareceNumero(const ValorExpressao& v);
// O caminho de texto de comoNumero.
double numeroDeTexto(std::string_view texto);

enum class TipoToken { coluna, texto, numero, identificador, operador, fim };

struct Token {
    TipoToken tipo = TipoToken::fim;
    std::string texto;  // nome da coluna, conteúdo do texto, identificador ou operador
    double numero = 0;
};

Resultado<std::vector<Token>> tokenizar(std::string_view expressao);

using FuncaoExpressao = ValorExpressao (*)(std::span<ValorExpressao> args);
// Função pelo nome em maiúsculas; nullptr quando não existe.
FuncaoExpressao acharFuncao(std::string_view nomeMaiusculo);

enum class Operacao : uint8_t {
    numero, texto, colunaPosicao, colunaNome, negar,
    soma, subtracao, multiplicacao, divisao, resto,
    igual, diferente, menor, maior, menorIgual, maiorIgual,
    funcao,
};

struct Instrucao {
    Operacao op;
    uint32_t argumentos = 0;  // funções: quantos valores consome
    std::size_t indice = 0;   // texto, nome de coluna (em textos) ou posição da coluna
    double numero = 0;
    FuncaoExpressao funcao = nullptr;
};

struct ExpressaoCompilada::Programa {
    bool vazia = false;
    std::vector<Instrucao> codigo;
    std::vector<std::string> textos;
};
