#pragma once
// Textos dos passos Destino e Arquivo montados sem Qt: a linha de um cartão de
// destino, o uso de um template, a linha do arquivo, os títulos da prévia e do
// layout. Funções puras sobre dados do núcleo; seguras entre threads.
#include <cstdint>
#include <string>

#include "catalogo/modelo.hpp"
#include "importacao/assistente.hpp"
#include "origem/config_origem.hpp"

// 1234567 -> "1.234.567".
std::string milharBr(std::int64_t n);

// "12 campos", mais " · exige turma" e " · deduplica" quando cabem.
std::string linhaCartaoDestino(const Destino& d);

// "{n} destinos em {m} módulos, {c} campos mapeáveis" do catálogo inteiro.
std::string subtituloDestinos(const Catalogo& c);

// "Turma (obrigatória)" ou "Turma (opcional)".
std::string rotuloCampoTurma(const EscopoDestino& e);

// A descrição do template, ou "Usado {n}x" sem ela.
std::string textoUsoTemplate(const TemplateGuardado& t);

// "{tamanho} · {n} linhas de dados · {encoding} · separador \"{d}\"" com as
// partes que houver (sem grade: só o tamanho; encoding "n/a" sai; Tab pelo nome).
std::string linhaArquivo(const ConfigOrigem& config, const InfoOrigem* info);
// O mesmo enquanto a pasta de trabalho é lida: "2,3 MB · contando linhas…".
std::string linhaArquivoContando(const ConfigOrigem& config);

// "Como o app entendeu ({n} colunas)".
std::string tituloPrevia(std::size_t colunas);
// "Layout posicional ({n} campos)".
std::string tituloLayout(std::size_t campos);
