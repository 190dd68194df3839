#pragma once
// Consultas sobre um catálogo: busca por termo, agrupamento por módulo para
// exibição, estatísticas e a disponibilidade informada pelo servidor. Funções
// puras sobre dados só de leitura; os ponteiros devolvidos apontam para dentro
// do catálogo consultado e valem enquanto ele viver.
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalogo/modelo.hpp"
#include "comum/json.hpp"

// Destinos, na ordem do catálogo, cujo nome, módulo ou descrição contém o termo,
// ou que têm um campo cujo rótulo contém o termo (comparados dobrados: sem
// acento nem caixa) ou cuja chave contém o termo dobrado (a chave em si não é
// dobrada). Termo vazio ou só de espaços devolve todos.
std::vector<const Destino*> buscarDestinos(const Catalogo& catalogo, std::string_view termo);

struct GrupoDestinos {
    std::string grupo;
    std::vector<const Destino*> destinos;
};

// Grupos por módulo na ordem de ordemModulos (módulos desconhecidos depois de
// todos, na ordem em que apareceram); dentro de um grupo, "completo" primeiro
// e, entre iguais, por nome na ordenação do português do Brasil.
std::vector<GrupoDestinos> agruparDestinos(const std::vector<const Destino*>& destinos);
std::vector<GrupoDestinos> agruparDestinos(const std::vector<Destino>& destinos);

struct EstatisticasCatalogo {
    std::size_t destinos = 0;
    std::size_t completos = 0;
    std::size_t basicos = 0;
    std::size_t modulos = 0;   // valores distintos de `grupo`
    std::size_t campos = 0;    // soma dos campos de todos os destinos
};

EstatisticasCatalogo estatisticasCatalogo(const Catalogo& catalogo);

// Chaves dos destinos indisponíveis segundo o `dados` da resposta do catálogo do
// servidor: as entradas de `destinos` cujo `disponivel` falta, é nulo ou é false.
// Destinos que o servidor não lista continuam disponíveis; um `dados` fora do
// formato (ou ausente, quando a chamada falhou) não torna nada indisponível.
std::set<std::string, std::less<>> destinosIndisponiveis(const Json& dadosServidor);
