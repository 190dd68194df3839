#pragma once
// Regras de documentos, contatos, booleanos, estados e espaços, e as tabelas
// fixas que elas usam (palavras de verdadeiro/falso, estados, correções de
// domínio de e-mail). Funções puras, seguras entre threads; nenhuma lança.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Só os dígitos ASCII.
std::string somenteDigitos(std::string_view texto);
std::size_t contarDigitos(std::string_view texto);

// CNPJ alfanumérico (emitido a partir de julho de 2026): 12 caracteres [0-9A-Z]
// e 2 dígitos verificadores. Para um texto feito só de letras e dígitos ASCII,
// espaços e a pontuação da máscara (". / -"), com ao menos uma letra, cujos
// caracteres formam essa figura (14, os 2 últimos dígitos), devolve-os em
// maiúsculas e sem a pontuação ("12.abc.345/01de-35" -> "12ABC34501DE35");
// nullopt para qualquer outro texto. Um CNPJ só de dígitos nunca passa por aqui:
// segue as regras de dígitos, com os mesmos resultados de antes. Um texto com 11
// dígitos cujos verificadores de CNPJ não conferem também não ("CPF 123.456.789-09"
// tem a figura, mas é um CPF com um rótulo na frente).
std::optional<std::string> cnpjAlfanumerico(std::string_view texto);

// Os dois verificadores de um CNPJ de 14 caracteres [0-9A-Z] (cada um valendo
// seu código ASCII menos 48) conferem. Não olha se todos são iguais.
bool cnpjVerificadoresConferem(std::string_view quatorze);

std::string cpfLimpar(std::string_view texto);   // 1–10 dígitos completados a 11
// CNPJ alfanumérico completo: seus 14 caracteres; senão 1–13 dígitos completados a 14.
std::string cnpjLimpar(std::string_view texto);
std::string cepLimpar(std::string_view texto);   // 1–7 dígitos completados a 8
std::string telefoneLimpar(std::string_view texto);

// Sem espaço algum e em minúsculas.
std::string emailNormalizar(std::string_view texto);
// emailNormalizar e, quando o domínio está na tabela de correções, o domínio certo.
std::string emailCorrigirDominio(std::string_view texto);

// As 18 correções de domínio (digitado errado -> certo), na ordem da tabela.
extern const std::array<std::pair<std::string_view, std::string_view>, 18> kCorrecoesDominioEmail;
// Provedores de webmail da tabela, pelo rótulo antes do domínio de topo.
bool ehProvedorWebmail(std::string_view rotulo);

enum class SaidaBooleano { booleano, numero, texto };
SaidaBooleano saidaBooleanoDeChave(std::string_view chave);  // "numero" | "texto" | outra
// Palavra de verdadeiro dá true, de falso (inclusive vazio) dá false, outra dá true.
bool lerBooleano(std::string_view texto);
std::string booleano(std::string_view texto, SaidaBooleano saida = SaidaBooleano::booleano);

// Nome do estado ou sigla -> sigla de duas letras.
std::string ufNormalizar(std::string_view texto);
// Sigla pelo nome do estado em minúsculas, sem acento e com espaços simples.
std::optional<std::string_view> ufDoEstado(std::string_view nomeDobrado);
bool ehSiglaUf(std::string_view texto);
// Minúsculas, sem acento, espaços internos simples e sem espaço nas pontas.
std::string dobrarEColapsar(std::string_view texto);

// Toda sequência de espaço em branco vira um espaço; pontas aparadas.
std::string colapsarEspacos(std::string_view texto);

// NFD sem as marcas U+0300–U+036F (o resto fica decomposto).
std::string removerAcentos(std::string_view texto);
