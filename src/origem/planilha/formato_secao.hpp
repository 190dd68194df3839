#pragma once
// Interno dos formatos de número: uma seção compilada ("#,##0.00", "[Red]-0", "m/d/yy")
// e a sua apresentação. Só formato_numero*.cpp incluem este arquivo.
#include <string>
#include <vector>

#include "origem/planilha/formato_numero.hpp"

namespace planilha {

enum class Tok : unsigned char {
    Literal,     // texto fixo
    Digito,      // 0 # ?  (c = o caractere)
    Ponto,       // separador decimal
    Virgula,     // milhar ou escala, decidido na compilação
    Porcento,
    Expoente,    // E+ / E-  (c = '+' ou '-')
    Barra,       // fração
    Arroba,      // o texto da célula
    Geral,       // General dentro de uma seção
    Data,        // parte de data/hora: texto = código em minúsculas (yy, mmm, d, h, M, ss, ...)
    AmPm,        // AM/PM ou A/P (texto = como escrito)
    Decorrido,   // [h] [mm] [ss]
    SubSegundo,  // .0 .00 .000 depois dos segundos
};

struct Token {
    Tok tipo;
    char c = 0;
    std::string texto;
};

enum class Condicao : unsigned char { Nenhuma, Igual, Maior, Menor, Diferente, MaiorIgual, MenorIgual };

struct FormatoNumero::Secao {
    std::vector<Token> tokens;
    Condicao condicao = Condicao::Nenhuma;
    double limite = 0;
    bool temData = false;
    bool temDiaMesAno = false;  // partes de data (ano, mês, dia), não só hora ou decorrido
    bool temArroba = false;
    bool geral = false;     // a seção é só General (com ou sem literais)
    bool relogio12 = false; // há AM/PM: horas de 1 a 12
    int casasSegundo = 0;   // maior número de casas em .0/.00/.000

    // Forma simples (a maioria dos formatos de número: "0", "#,##0.00", "0.00%",
    // "\"R$ \"#,##0.00"): literais, inteiro com "#" e "0" e milhar opcional, casas só
    // com "0", porcentagem, literais. Apresentada sem montar a seção token a token.
    struct Simples {
        std::string prefixo, sufixo;  // o sufixo já inclui os "%"
        int casas = 0, minInteiros = 0, porcento = 0;
        bool milhar = false, ponto = false;
    };
    bool simples = false;
    Simples forma;
};

// Reconhece a forma simples da seção (preenche s.simples e s.forma).
void detectarSimples(FormatoNumero::Secao& s);

// Compila uma seção; falso quando o código não é aceito.
bool compilarSecao(std::string_view codigo, FormatoNumero::Secao& s);
// Aplica uma seção numérica a v (já sem sinal quando a seção é de negativos explícita).
std::string aplicarNumero(const FormatoNumero::Secao& s, double v, bool mostrarSinal);
std::string aplicarData(const FormatoNumero::Secao& s, double v, bool data1904);

}  // namespace planilha
