#pragma once
// A aba "Corrigir" dos relatórios de erro e a sua leitura de volta.
//
// Desenho: a linha 1 diz como usar a aba; a linha 2 é o cabeçalho: "Linha"
// (o número da linha no arquivo original), as colunas do arquivo com os seus
// cabeçalhos, na ordem em que foram lidas, e "Problemas". Cada linha com erro
// vem com as células exatamente como lidas. A aba é protegida só na coluna
// "Linha": o resto se edita no Excel, e o que se digita fica como texto. A
// célula de número da pasta original vai como o texto que o formato mostrou; a
// marca dela fica com as células guardadas (reenvio_corrigido.hpp).
//
// A leitura de volta confere o cabeçalho com o do arquivo original e devolve
// as células de cada linha, na posição das colunas originais, para passarem
// pelo mesmo caminho da preparação. Erros: Resultado com a mensagem para o
// usuário, que nomeia a linha da planilha ou a coluna com problema. Funções
// puras sobre os dados (a leitura só lê o arquivo dado); seguras entre threads.
#include <cstdint>
#include <string>
#include <vector>

#include "comum/numero_texto.hpp"

#include "comum/erro.hpp"
#include "origem/planilha_escrita.hpp"

inline constexpr const char* kAbaCorrigir = "Corrigir";
inline constexpr const char* kColunaLinhaCorrigir = "Linha";
inline constexpr const char* kColunaProblemasCorrigir = "Problemas";
inline constexpr const char* kInstrucaoCorrigir =
    "Corrija os valores nas colunas do arquivo e salve esta planilha. Depois envie-a de volta com "
    "\"Reenviar planilha corrigida\" no histórico ou com rozidurevo-cli reprocessar JOB --arquivo ARQUIVO.xlsx. "
    "Não mude a coluna \"Linha\": ela liga cada linha à do arquivo original. Linhas apagadas daqui ficam "
    "como estão.";

struct LinhaParaCorrigir {
    std::int64_t linha = 0;
    std::vector<std::string> celulas;  // como lidas do arquivo
    std::string problemas;             // as mensagens unidas por " | "
};

// A aba, com uma linha por entrada (na ordem dada).
AbaPlanilha abaCorrigir(const std::vector<std::string>& cabecalhos, const std::vector<LinhaParaCorrigir>& linhas);

struct LinhaCorrecao {
    std::int64_t linha = 0;            // o número da coluna "Linha"
    std::vector<std::string> celulas;  // uma por coluna original
    // A escrita de cada célula de número (um número digitado como número no
    // Excel vem como o Excel o mostra: sem ela, "12,800.75" seria lido errado).
    std::vector<SeparadorDecimal> marcas;
};

// As linhas da aba "Corrigir" do arquivo. Recusa a pasta sem a aba, o
// cabeçalho que não é o do arquivo original, a linha sem número válido em
// "Linha" e o número repetido. Linhas em branco são puladas.
Resultado<std::vector<LinhaCorrecao>> lerPlanilhaCorrigir(const std::string& caminho,
                                                          const std::vector<std::string>& cabecalhos);
