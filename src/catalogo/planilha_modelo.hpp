#pragma once
// A planilha-modelo de um destino: aba "Dados" com uma coluna por campo (nomes
// que o mapeamento automático reconhece) e uma linha de exemplo, e aba
// "Instruções" explicando cada campo. Funções puras, seguras entre threads;
// nada aqui toca em disco (quem salva é o chamador).
#include <optional>
#include <string>
#include <vector>

#include "catalogo/modelo.hpp"
#include "comum/erro.hpp"
#include "origem/planilha_escrita.hpp"

// Campos do modelo: os não auxiliares e os auxiliares obrigatórios; primeiro os
// obrigatórios, depois os demais, cada parte na ordem do catálogo.
std::vector<const CampoDestino*> camposDoModelo(const Destino& destino);

// Valor de exemplo: o `padrao` como texto, senão o primeiro de `enumValores`,
// senão um exemplo do tipo ("31/12/2026", "1.234,56", "Exemplo de nome"...).
std::string exemploCampo(const CampoDestino& campo);

// A linha de exemplo do modelo reconhecida num arquivo: por coluna do arquivo, o
// valor de exemplo quando o cabeçalho é o de uma coluna do modelo (o rótulo, com ou
// sem " *"), senão nullopt. Vazio quando menos de duas colunas são do modelo: aí
// nenhuma linha é tida como a de exemplo.
std::vector<std::optional<std::string>> exemplosDoModelo(const Destino& destino,
                                                         const std::vector<std::string>& cabecalhos);
// A linha é a de exemplo deixada como veio: cada coluna do modelo traz exatamente o
// seu valor de exemplo (as outras colunas não contam). Falso com `exemplos` vazio.
bool ehLinhaDeExemplo(const std::vector<std::optional<std::string>>& exemplos,
                      const std::vector<std::string>& celulas);

// Formatos aceitos pelo tipo ("dd/mm/aaaa (também aceita aaaa-mm-dd)"...);
// vazio para os tipos sem formato a explicar.
std::string formatoAceito(const CampoDestino& campo);

// Ajuda, tamanho máximo, faixa, valor padrão e sinônimos, os que houver,
// unidos por ". ".
std::string observacoesCampo(const CampoDestino& campo);

// "modelo-{chave}.xlsx", com cada sequência de caracteres fora de
// [A-Za-z0-9_-] na chave trocada por um "-".
std::string nomeArquivoModelo(const Destino& destino);

// O conteúdo das duas abas, com larguras de coluna.
std::vector<AbaPlanilha> abasDoModelo(const Destino& destino);

// Bytes do XLSX; falha com a mensagem do escritor de planilhas.
Resultado<std::vector<unsigned char>> gerarModelo(const Destino& destino);
