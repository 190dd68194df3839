#pragma once
// O que mudou no cabeçalho de um arquivo desde o template: colunas novas, as
// que sumiram e as parecidas (uma que sumiu e uma nova com nomes semelhantes,
// provável renomeação). Mostrado antes de mapear: "O arquivo mudou desde o
// template: 2 colunas novas (…), 1 ausente (…), 1 parecida (E-mail → Email)".
//
// Regras: colunas são iguais pelo cabeçalho aparado e sem caixa (como na
// religação); a ordem não conta. Uma parecida sai da semelhança de nomes do
// mapeamento automático (Jaro–Winkler sobre a forma normal, também sem os
// espaços) a partir de 0,82, o limiar da segunda passada do mapeamento
// automático; cada coluna entra em no máximo um par, os mais semelhantes
// primeiro. Uma parecida não conta como nova nem como ausente.
// Funções puras; nada lança.
#include <optional>
#include <string>
#include <vector>

#include "mapeamento/mapeamento.hpp"

inline constexpr double kSemelhancaParecida = 0.82;

struct ColunaParecida {
    std::string doTemplate;
    std::string doArquivo;
    double semelhanca = 0;
};

struct MudancaLayout {
    std::vector<std::string> novas;           // na ordem do arquivo
    std::vector<std::string> ausentes;        // na ordem do template
    std::vector<ColunaParecida> parecidas;    // na ordem do template

    bool vazia() const { return novas.empty() && ausentes.empty() && parecidas.empty(); }
    // O texto para o usuário; vazio quando nada mudou.
    std::string mensagem() const;
};

// `doTemplate`: os cabeçalhos guardados no template; `doArquivo`: os do arquivo atual.
MudancaLayout compararLayout(const std::vector<std::string>& doTemplate, const std::vector<std::string>& doArquivo);

// Os nomes de coluna que as entradas salvas leem (nomeColuna e nomesColunas),
// sem repetir, na ordem das entradas: o que comparar quando o template é
// antigo e não guardou os cabeçalhos (então não há colunas novas a dizer).
std::vector<std::string> colunasDasEntradas(const std::vector<Mapeamento>& salvos);

// A mudança desde o template: contra os cabeçalhos guardados nele, ou, num
// template antigo sem eles, contra as colunas que as entradas salvas leem (e
// então sem colunas novas, que seriam todas as não mapeadas).
MudancaLayout mudancaDesdeTemplate(const std::vector<std::string>& cabecalhosTemplate,
                                   const std::vector<Mapeamento>& salvos, const std::vector<std::string>& doArquivo);

// Aceitar uma parecida (o clique): as entradas salvas que liam a coluna do
// template passam a ler a do arquivo; a religação então as acha pelo nome.
std::vector<Mapeamento> aceitarParecida(std::vector<Mapeamento> salvos, const ColunaParecida& parecida);
