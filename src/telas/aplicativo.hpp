#pragma once
// Montagem do aplicativo, comum ao programa e às ferramentas (capturas,
// benchmarks): nome para o QSettings, fonte, recursos, tema e os serviços
// reais (cliente da API, cofre do sistema, atualizador). Só a thread da
// interface, depois de criado o QApplication.
#include <QApplication>

#include "telas/janela.hpp"
#include "telas/tema.hpp"

// Nome da organização e do aplicativo (pasta do QSettings), fonte padrão e
// os SVG embutidos.
void prepararAplicacao(QApplication& app);

// Tema a partir da escolha guardada, seguindo o esquema do sistema.
GerenciadorTema* prepararTema(QObject* dono);

// Serviços reais. Sem chave de atualização na compilação, escreve o aviso
// de uma linha na saída de erro e segue sem atualizador.
ServicosAplicativo servicosReais();
