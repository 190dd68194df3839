#pragma once
// O formato General das planilhas: o texto de um número sem formato próprio.
// As conversões de número para texto (toFixed, toPrecision, toExponential,
// Number-to-String) são as de comum/numero_texto.hpp; aqui fica só a regra do
// General, que escolhe entre elas. Funções puras.
#include <string>
#include <string_view>

namespace planilha {

// Número no formato General: inteiro de 32 bits por extenso, senão texto decimal
// de no máximo 11 caracteres, em notação exponencial (1.23457E+11) quando não cabe.
std::string textoGeral(double v);

// Verdadeiro quando o texto decimal guardado na célula já é o seu texto no formato
// General (forma canônica curta, como "-12.5" ou "0.0012"): poupa converter e formatar.
bool textoGeralDireto(std::string_view valor);

}  // namespace planilha
