#pragma once
// Opções da conexão e esquema do banco local, na ordem em que a abertura os
// roda. Toda instrução pode rodar de novo sem mudar nada (IF NOT EXISTS). Não
// há versão de esquema: uma coluna que veio depois da primeira versão está no
// CREATE TABLE e, num banco criado antes dela, a abertura a acrescenta quando
// falta (colunasAcrescentadas), sem tocar nas linhas guardadas.
#include <span>
#include <string_view>

// As três opções da conexão (journal WAL, chaves estrangeiras, synchronous NORMAL).
std::span<const std::string_view> opcoesConexao();

// As dezoito instruções do esquema: cada tabela seguida de seus índices.
std::span<const std::string_view> instrucoesEsquema();

struct ColunaAcrescentada {
    std::string_view tabela;
    std::string_view coluna;
    std::string_view alteracao;  // ALTER TABLE ... ADD COLUMN ...
};

// As colunas acrescentadas depois da primeira versão, na ordem em que vieram.
std::span<const ColunaAcrescentada> colunasAcrescentadas();
