#pragma once
// Validação de um campo pelo catálogo (obrigatório, regra do tipo, faixa,
// tamanho e padrão) e as correções automáticas seguras. Cada achado é um
// Problema (dado, nunca exceção). Funções puras, seguras entre threads.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogo/modelo.hpp"
#include "comum/json.hpp"

enum class Severidade { erro, aviso };
std::string_view chaveSeveridade(Severidade s);  // "erro" | "aviso"

struct Problema {
    std::string campo;
    std::string rotulo;
    Severidade severidade = Severidade::erro;
    std::string codigo;
    std::string mensagem;
    std::string valor;                    // texto validado (vazio quando faltou valor)
    std::optional<std::string> correcao;  // texto corrigido oferecido

    bool operator==(const Problema&) const = default;
};

struct CorrecaoAplicada {
    std::string campo;
    std::string codigo;
    std::string de;
    std::string para;

    bool operator==(const CorrecaoAplicada&) const = default;
};

// {campo, rotulo, severidade, codigo, mensagem, valor, correcao?}
Json paraJson(const Problema& problema);
Json paraJson(const CorrecaoAplicada& correcao);

bool cpfValido(std::string_view texto);
bool cnpjValido(std::string_view texto);

// Problemas na ordem: regra do tipo, mínimo, máximo, tamanho, padrão.
std::vector<Problema> validarCampo(const CampoDestino& campo, std::optional<std::string_view> valor);

// O problema tem correção e o código é um dos seis corrigíveis.
bool ehCorrecaoAutomatica(const Problema& problema);

struct CampoCorrigido {
    std::string texto;                       // texto depois das correções
    std::vector<CorrecaoAplicada> correcoes; // na ordem em que foram aplicadas
    std::vector<Problema> problemas;         // os que continuam a ser relatados
};

// Aplica as correções automáticas dos problemas de um campo, em ordem; o campo
// não é validado de novo e os demais problemas seguem como vieram.
CampoCorrigido aplicarCorrecoes(std::string_view campo, std::string_view texto, std::vector<Problema> problemas);
