#pragma once
// Regras do passo Mapeamento do assistente, sem Qt: quais campos a tabela
// lista e em que ordem, as contagens do subtítulo, os campos obrigatórios
// pendentes, o campo que a turma escolhida preenche, a amostra de uma coluna,
// o selo de confiança, o botão de regras e quando a proposta automática entra.
//
// Preenchimento automático: roda quando o passo encontra pela primeira vez um
// par (destino, cabeçalhos do arquivo) com a lista vazia, e de novo só em
// "Remapear automaticamente". Tirar a última entrada à mão deixa a lista vazia
// (e o passo bloqueado em "Falta mapear: …"): o usuário pode não importar nada.
// Funções puras sobre o estado; nada lança.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "importacao/assistente.hpp"

// O campo que a turma escolhida preenche (o `campoTurma` do escopo, com turma
// escolhida): mostrado travado, "vem da turma escolhida", nunca pendente.
bool campoDaTurma(const EstadoAssistente& estado, const CampoDestino& campo);
inline constexpr const char* kTextoCampoDaTurma = "vem da turma escolhida";

// Um campo está sem origem quando não tem entrada, tem origem "vazio" ou está desligado.
bool campoSemOrigem(const std::vector<Mapeamento>& mapeamentos, const CampoDestino& campo);

struct ResumoMapeamento {
    std::size_t mapeados = 0;                    // entradas ativas com origem diferente de "vazio"
    std::size_t totalCampos = 0;                 // todos os campos do destino, auxiliares também
    std::vector<const CampoDestino*> pendentes;  // obrigatórios sem origem (nem padrão, nem turma)
};
ResumoMapeamento resumirMapeamento(const EstadoAssistente& estado);

// "3 de 12 campos mapeados", com " · 2 obrigatório(s) pendente(s)" quando há.
std::string subtituloMapeamento(const ResumoMapeamento& r);
// Os rótulos dos pendentes juntados por ", ".
std::string rotulosPendentes(const ResumoMapeamento& r);

// As linhas da tabela: os campos não auxiliares e os auxiliares obrigatórios;
// o filtro (aparado, sem caixa) fica com os de rótulo ou chave que o contêm;
// `soNaoMapeados` fica com os sem origem (o campo da turma não entra). Ordem:
// obrigatórios, depois os com entrada de qualquer tipo, depois o resto, na
// ordem do catálogo dentro de cada grupo.
std::vector<const CampoDestino*> camposVisiveis(const EstadoAssistente& estado, std::string_view filtro,
                                                bool soNaoMapeados);

// A primeira célula não vazia da coluna nas três primeiras linhas da amostra.
std::string amostraDaColuna(const EstadoAssistente& estado, std::int64_t indice);

// A etiqueta das origens que não cabem no seletor de coluna: "Valor fixo",
// "Junção", "Divisão", "Expressão", "Condicional"; vazio para coluna e vazio.
std::string_view etiquetaOrigem(TipoOrigem tipo);
// A origem é editada no seletor de coluna da tabela (coluna, vazio ou sem entrada).
bool origemNoSeletor(const Mapeamento* m);

enum class CorConfianca { verde, ambar, vermelho };
// Verde a partir de 0,9, âmbar a partir de 0,8, vermelho abaixo (pelo valor, não pelo texto).
CorConfianca corConfianca(double confianca);
std::string textoConfianca(double confianca);  // 0.895 -> "90%"

// "2 regra(s)" quando a cadeia tem passos, senão "Configurar".
std::string textoBotaoRegras(const Mapeamento* m);

// "{destino}\x1f{cabeçalho}\x1f…": o par que o preenchimento automático já viu.
std::string chaveParMapeamento(const EstadoAssistente& estado);
// Há destino e cabeçalhos, a lista está vazia e o par ainda não foi preenchido.
bool precisaPreenchimentoAutomatico(const EstadoAssistente& estado);
// O passo encontrou o estado (ao entrar nele ou com um arquivo novo): marca o
// par como visto, com a lista vazia ou não, e diz se a proposta deve entrar.
// Uma lista que veio do template e foi esvaziada à mão não é refeita.
bool encontrarParMapeamento(EstadoAssistente& estado);

// "Template aplicado: 4 campo(s) recuperado(s)." ou, com perdas,
// "Template aplicado: 4 campo(s) recuperado(s), 1 sem coluna correspondente neste arquivo.";
// vazio quando a religação não trouxe entradas.
std::string mensagemTemplateAplicado(const ResultadoReligacao& r);
