#pragma once
// Regras que dão rótulo e sinônimos a um campo a partir da sua chave, usadas
// pelo catálogo embutido (as exceções nomeadas ficam em quem monta o catálogo).
// Funções puras, seguras entre threads.
#include <string>
#include <string_view>
#include <vector>

// Palavras da chave em minúsculas: separa em "_" e, numa chave com maiúsculas
// e minúsculas, antes de cada maiúscula ("ParceiroId" -> parceiro, id).
// Uma chave só de maiúsculas ("CNPJ") é uma palavra.
std::vector<std::string> palavrasDaChave(std::string_view chave);

// Rótulo pela regra geral: palavras sem "id" e sem "is" inicial, minúsculas com a
// primeira letra maiúscula, siglas em caixa alta e abreviações por extenso
// ("codigo_turma_id" -> "Codigo turma", "resp_legal_cpf" -> "Resp legal CPF").
// Chaves de uma palavra só descricao, observacoes, codigo, numero, email e
// endereco ganham a forma acentuada ("Descrição", "E-mail"...).
std::string rotuloDoCampo(std::string_view chave);

// Sinônimos pela regra geral, sem repetições, começando pela própria chave.
// `rotulo` é o rótulo do campo (o da regra ou o de uma exceção).
std::vector<std::string> aliasesDoCampo(std::string_view chave, std::string_view rotulo);
