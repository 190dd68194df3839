#pragma once
// Tabelas do catálogo embutido, como texto (dados/destinos.txt e
// dados/campos.txt, embutidos na compilação por fontes.cmake). Constantes.
#include <string_view>

// Destinos por módulo: linhas "== Módulo" e
// "chave | nome | descrição [| turma: ...] [| chaves: ...] [| rotas: sem ...] [| aviso: ...] [| estrategia: ...]".
extern const std::string_view textoDestinosEmbutidos;

// Campos por destino: "chave (N): campo tipo [*] [aux] [sens] [≤N]; ...".
extern const std::string_view textoCamposEmbutidos;
