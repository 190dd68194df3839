#pragma once
// Os dois subcomandos de `conciliacao` que passam pelo motor de importação:
// `adicionar` prepara um arquivo como `importar` (mesmas opções de leitura e
// de importação), grava o job sem enviar nada e o põe como próxima carga do
// espaço; `importar` roda a importação final do espaço, com o andamento de
// cada carga em stderr e Ctrl-C pedindo que a carga em curso pare ao fim do
// bloco (a conciliação fica em "erro" e continua na próxima importação).
#include <CLI/CLI.hpp>

void registrarAdicionarConciliacao(CLI::App& conciliacao);
void registrarImportarConciliacao(CLI::App& conciliacao);
