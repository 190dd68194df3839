#pragma once
// A planilha-modelo de um destino: aba "Dados" com uma coluna por campo (nomes
// que o mapeamento automático reconhece) e uma linha de exemplo, e aba
// "Instruções" explicando cada campo. Funções puras, seguras entre threads;
// nada aqui toca em disco (quem salva é o chamador).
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
