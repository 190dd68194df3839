#pragma once
// Conversões de número para texto com as regras do JavaScript (toFixed,
// toPrecision, toExponential, toString), base do texto exibido das células.
// Arredondamento exato do valor binário, empates para cima. Funções puras.
#include <string>
#include <string_view>

namespace planilha {

std::string jsToFixed(double v, int casas);          // casas em [0, 100]
std::string jsToPrecision(double v, int digitos);    // digitos em [1, 100]
std::string jsToExponential(double v, int casas);    // casas em [0, 100]
std::string jsToString(double v);
// Como jsToFixed, mas sem passar à notação exponencial a partir de 1e21.
std::string decimalFixo(double v, int casas);

// Número no formato General: inteiro de 32 bits por extenso, senão texto decimal
// de no máximo 11 caracteres, em notação exponencial (1.23457E+11) quando não cabe.
std::string textoGeral(double v);

// Verdadeiro quando o texto decimal guardado na célula já é o seu texto no formato
// General (forma canônica curta, como "-12.5" ou "0.0012"): poupa converter e formatar.
bool textoGeralDireto(std::string_view valor);

}  // namespace planilha
