#pragma once
// Entrada no servidor para os comandos que falam com ele (importar, retomar,
// reprocessar, desfazer, simular, conciliação): a sessão guardada no cofre do
// sistema, ou, sem ela, --email com a senha lida da entrada padrão. Essa
// sessão vive só neste processo: nada vai para o cofre, arquivos ou saída, e
// a senha é apagada da memória logo depois do uso.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>

#include "api/sessao.hpp"

// Pergunta em stderr e lê uma linha de stdin (sem o fim de linha).
std::string lerLinhaTerminal(const char* pergunta);
// Idem, sem eco quando stdin é um terminal.
std::string lerSenhaTerminal(const char* pergunta);
// Sobrescreve e esvazia um texto secreto.
void apagarSegredo(std::string& segredo);

// Acrescenta --email ao subcomando.
void adicionarOpcaoEntrada(CLI::App* comando, std::shared_ptr<std::string> email);

// Deixa o cliente do processo (clienteApi()) com credenciais e devolve a
// sessão (usuário e tenant); quando ele já as tem, só devolve a sessão. Lança
// FalhaOperacao com a mensagem para o usuário quando não consegue.
Sessao entrarParaComando(const std::string& email);

// Como entrarParaComando, mas sem --email e sem sessão guardada devolve false
// em vez de falhar.
bool entrarSePossivel(const std::string& email);

// O que fazer sem sessão: entrar, ou, num computador sem cofre de senhas
// (onde nada fica guardado), --email em cada comando.
std::string comoEntrarSemSessao();
