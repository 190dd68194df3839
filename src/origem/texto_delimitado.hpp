#pragma once
// Divisão de texto delimitado em células, com aspas quase como no RFC 4180:
// um valor entre aspas pode conter o delimitador e quebras de linha, aspas
// dobradas dentro de aspas valem uma aspa, e toda célula sai aparada.
// Nada aqui falha nem lança; funções puras, seguras entre threads.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Teto de colunas de uma grade, o mesmo do Excel. Uma linha com mais que isso
// é recusada pelos leitores; a divisão para na célula seguinte ao teto, para
// que a memória de uma linha não cresça com o número de delimitadores.
inline constexpr std::size_t kMaxColunasGrade = 16384;

struct OpcoesDelimitado {
    std::string delimitador = ";";
    std::string aspas = "\"";
    bool aspasDobradas = true;
};

// Células de um registro (pelo menos uma; registro vazio dá uma célula vazia),
// no máximo kMaxColunasGrade + 1: a última, quando passa do teto, só diz que
// há colunas demais (o resto do registro não é dividido).
std::vector<std::string> dividirCampos(std::string_view registro, const OpcoesDelimitado& opcoes);
// Mesma regra, reaproveitando as strings de `celulas` (laço quente dos leitores).
void dividirCamposEm(std::string_view registro, const OpcoesDelimitado& opcoes,
                     std::vector<std::string>& celulas);

// O texto termina dentro de aspas? `dentro` é o estado inicial (para testar por partes).
bool aspasAbertas(std::string_view texto, std::string_view aspas, bool aspasDobradas,
                  bool dentro = false);

struct RegistrosJuntados {
    std::vector<std::string> registros;   // quebras dentro de aspas voltam como "\n"
    std::size_t consumidas = 0;
};
RegistrosJuntados juntarRegistros(const std::vector<std::string>& linhas,
                                  const OpcoesDelimitado& opcoes);

// Completa com células vazias no fim as linhas mais curtas que `largura`.
void completarLinhas(std::vector<std::vector<std::string>>& linhas, std::size_t largura);

// "Coluna 1" … "Coluna n".
std::vector<std::string> nomesColunasPadrao(std::size_t n);
// Uma célula do cabeçalho em branco (só espaços) passa a se chamar "Coluna "
// seguido da sua posição, a partir de 1; as demais ficam como estão.
void nomearCabecalhosEmBranco(std::vector<std::string>& cabecalhos);
