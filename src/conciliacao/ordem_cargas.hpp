#pragma once
// A ordem em que as cargas de um espaço são importadas e a passagem dos ids
// gerados de uma carga de referência para as cargas que dependem dela.
//
// Desenho: ordenarCargas é uma ordenação topológica (cada vínculo é uma
// aresta da referência para a dependente) com empates pela `ordem` das
// cargas; vínculos que citam um job fora do espaço são ignorados. propagarIds
// roda logo antes de uma carga ser enviada: para cada vínculo em que ela é a
// dependente, indexa pela forma normal do campo de referência os registro_id
// que a importação gravou na carga de referência e escreve o id único no
// campo de destino de cada linha pendente. Um id escrito como número decimal
// vai como número JSON sem passar por double (um id acima de 2^53 chega
// dígito a dígito); um que não cabe exato num número vai como texto.
//
// Erros: ordenarCargas falha com a mensagem do ciclo sem tocar em nada.
// propagarIds falha, num vínculo obrigatório, com a linha sem referência
// única; as linhas daquele vínculo ficam como estavam (uma transação por
// vínculo). Vínculo opcional sem referência única deixa a linha intacta.
// Threads: como o Banco. Custos: lê as linhas com registro_id da referência e
// as pendentes da dependente; uma transação por vínculo.
#include <cstdint>
#include <string_view>
#include <vector>

#include "armazenamento/banco.hpp"
#include "catalogo/modelo.hpp"
#include "conciliacao/cargas.hpp"

inline constexpr const char* kMensagemCiclo =
    "Os vínculos formam um ciclo. Remova a dependência circular antes de importar.";

// As cargas na ordem de importação, ou a mensagem do ciclo.
Resultado<std::vector<Carga>> ordenarCargas(const std::vector<Carga>& cargas, const std::vector<Vinculo>& vinculos);

// O valor JSON de um id gerado: número quando o texto é decimal (sinal
// opcional, dígitos, fração opcional) e o número o representa exatamente;
// texto nos demais casos.
Json valorDoId(std::string_view id);

struct ResultadoPropagacao {
    std::int64_t escritos = 0;  // linhas que receberam um id
};

// Escreve os ids nas linhas pendentes da carga (status, erro e marca de envio
// ficam). Com `destino`, a chave de de-duplicação é recalculada pelo payload
// novo (o campo de destino pode fazer parte de uma chave natural). Um vínculo
// para um campo que só ele preenche (camposDaCargaPorVinculo) vale como
// obrigatório.
Resultado<ResultadoPropagacao> propagarIds(Banco& banco, const Carga& carga, const std::vector<Vinculo>& vinculos,
                                           const Destino* destino = nullptr);
