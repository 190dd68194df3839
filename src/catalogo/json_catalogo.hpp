#pragma once
// O modelo do catálogo como JSON, com os nomes de propriedade do modelo e na
// ordem dele; propriedades opcionais ausentes ficam de fora. Funções puras.
#include "catalogo/modelo.hpp"
#include "comum/json.hpp"

Json paraJson(const CampoDestino& campo);
Json paraJson(const EndpointsDestino& endpoints);
Json paraJson(const Destino& destino);
Json paraJson(const Catalogo& catalogo);

// `padrao` como JSON: texto, número ou booleano.
Json paraJson(const ValorPadrao& valor);
