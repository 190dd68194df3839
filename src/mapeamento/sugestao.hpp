#pragma once
// Mapeamento automático: propõe qual coluna do arquivo alimenta cada campo do
// destino por quatro sinais: o nome (igual ao campo, ao rótulo ou a um alias),
// a semelhança de Jaro–Winkler, o tipo do conteúdo das primeiras linhas e os
// aliases aprendidos das escolhas manuais do usuário. Cada campo recebe no
// máximo uma coluna e cada coluna alimenta no máximo um campo.
//
// Desenho: funções puras sobre o destino e as linhas de amostra; os nomes
// normalizados do destino são calculados uma vez por chamada de
// sugerirMapeamento. Nada lança; nada é guardado (as sugestões são
// recalculadas a cada pedido). Custos: colunas × campos × (2 + aliases)
// semelhanças em memória; o conteúdo olha no máximo 60 valores por coluna.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogo/modelo.hpp"
#include "comum/numero_texto.hpp"
#include "mapeamento/mapeamento.hpp"

// Forma normal de nome: NFD, sem marcas U+0300–U+036F, caixa baixa, cada
// trecho de caracteres fora de a–z e 0–9 vira um espaço, pontas aparadas.
// «Data de Nascimento» -> «data de nascimento»; «Nº» -> «n».
std::string normalizarNome(std::string_view texto);

// As palavras de um nome normalizado (separadas por espaço), e as de `a` que
// faltam em `b`, contando repetições: o que um nome tem e o outro não.
std::vector<std::string_view> palavrasDoNome(std::string_view normalizado);
std::vector<std::string_view> palavrasQueSobram(const std::vector<std::string_view>& a,
                                                std::vector<std::string_view> b);

// Chave de coluna dos aliases aprendidos: o cabeçalho aparado e em caixa baixa.
std::string chaveColuna(std::string_view cabecalho);

// Jaro–Winkler (janela max(0, floor(max(|a|,|b|)/2) − 1), prefixo até 4 com
// peso 0,1, sem limiar para o bônus). Iguais dão 1; um vazio dá 0. Conta
// unidades UTF-16.
double similaridade(std::string_view a, std::string_view b);

// Tipos de conteúdo de detectarTipoConteudo.
enum class TipoConteudo { cpf, cnpj, email, data, moeda, telefone, cep, uf, inteiro, booleano, texto };
std::string_view chaveTipoConteudo(TipoConteudo tipo);  // "cpf", ..., "texto"
// O tipo de conteúdo combina com o tipo do campo (cpf -> cpf e cpf_cnpj...).
bool conteudoCombina(TipoConteudo conteudo, TipoCampo tipo);

// Olha os 60 primeiros valores não vazios (aparados); menos de 3 dá texto.
TipoConteudo detectarTipoConteudo(const std::vector<std::string>& valores);
// As marcas de escrita de número das linhas da amostra (BlocoGrade::separadores,
// origem/grade.hpp): uma entrada por linha, uma marca por célula; pode vir vazia.
using MarcasAmostra = std::vector<std::vector<SeparadorDecimal>>;
// Os valores da coluna `indice` das linhas (célula ausente = vazia). Uma célula de
// número marcada é vista como um brasileiro a digitaria: "12,800.75" sob Ponto conta
// como "12.800,75" (moeda), "1,234" de um número inteiro como "1234" (inteiro).
TipoConteudo detectarTipoConteudoColuna(const std::vector<std::vector<std::string>>& linhas, std::size_t indice,
                                        const MarcasAmostra* marcas = nullptr);

// O que a amostra de uma coluna mostra além do tipo: a parte dos valores (os
// mesmos de detectarTipoConteudoColuna) que cabe em cada faixa que um campo
// pode exigir para casar pelo conteúdo. Um número de formandos não é um ano,
// um valor em reais não é um peso, um nome não é um site.
struct PerfilConteudo {
    TipoConteudo tipo = TipoConteudo::texto;
    std::size_t valores = 0;   // não vazios olhados (até 60)
    double anos = 0;           // inteiros de 1900 a 2100
    double medidas = 0;        // números acima de 0 e até 500, sem símbolo de moeda (peso, altura, cm)
    double sites = 0;          // endereços de site (http://…, www.…, dominio.com.br/…)
};
PerfilConteudo perfilConteudoColuna(const std::vector<std::vector<std::string>>& linhas, std::size_t indice,
                                    const MarcasAmostra* marcas = nullptr);

// Como a sugestão foi achada.
enum class TipoCasamento { aprendido, nomeExato, alias, nomeSemelhante, conteudo };
std::string_view chaveTipoCasamento(TipoCasamento tipo);  // "aprendido", "nome", "alias", "semelhante", "conteudo"

using AliasesAprendidos = std::map<std::string, std::string>;  // chave de coluna -> campo

struct OpcoesSugestao {
    const AliasesAprendidos* aprendidos = nullptr;             // pode faltar
    const std::vector<std::vector<std::string>>* amostra = nullptr;  // pode faltar ou vir vazia
    const MarcasAmostra* marcas = nullptr;                            // as da amostra; pode faltar
    double minimo = 0.7;
};

struct SugestaoCampo {
    std::string campo;
    double confianca = 0;   // sem arredondar
    TipoCasamento casamento = TipoCasamento::conteudo;
    // Casada pelo conteúdo, a coluna partilha uma palavra com o campo («Meta de
    // arrecadação» e `meta_financeira`): desempata contra outra coluna de mesma
    // confiança que só tem o conteúdo.
    bool partilhaPalavra = false;
};

// O melhor campo do destino para a coluna, ou nada abaixo de `minimo`.
std::optional<SugestaoCampo> sugerirCampo(std::string_view nomeColuna, std::size_t indiceColuna,
                                          const Destino& destino, const OpcoesSugestao& opcoes = {});

struct SugestaoMapeamento {
    std::size_t indiceColuna = 0;
    std::string campo;
    double confianca = 0;   // ao milésimo
    TipoCasamento casamento = TipoCasamento::conteudo;
};

// Duas passadas (0,7 e, para as colunas que perderam, 0,82 sobre os campos
// livres); resultado em ordem crescente de coluna.
std::vector<SugestaoMapeamento> sugerirMapeamento(const std::vector<std::string>& cabecalhos, const Destino& destino,
                                                  const OpcoesSugestao& opcoes = {});

// Sugestões -> entradas de coluna, seguidas de uma entrada constante para cada
// campo com `padrao` ainda sem entrada (na ordem do catálogo, sem confiança).
std::vector<Mapeamento> montarMapeamentos(const std::vector<SugestaoMapeamento>& sugestoes, const Destino& destino);

// Cadeia padrão de tratativas pelo tipo do campo (trim para os demais tipos).
std::vector<Tratativa> tratativasPadrao(const CampoDestino& campo);

// A rodada completa sem banco: sugestões com os aliases dados, entradas, e a
// cadeia padrão em cada entrada de coluna de cadeia vazia.
std::vector<Mapeamento> mapearAutomaticamente(const Destino& destino, const std::vector<std::string>& cabecalhos,
                                              const std::vector<std::vector<std::string>>& amostra,
                                              const AliasesAprendidos& aprendidos,
                                              const MarcasAmostra* marcas = nullptr);

// Texto do padrão de um campo: booleano "true"/"false", número no seu texto decimal.
std::string textoDoPadrao(const ValorPadrao& padrao);
