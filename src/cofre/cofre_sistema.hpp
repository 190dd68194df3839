#pragma once
// Cofre de credenciais do sistema operacional (QtKeychain: Secret Service ou
// KWallet no Linux, Keychain do macOS, Gerenciador de Credenciais do
// Windows), compartilhado pela linha de comando e pelo aplicativo.
//
// Desenho: as operações são síncronas para quem chama; por baixo, cada uma
// vira um trabalho do QtKeychain numa thread própria do cofre, que roda o
// seu laço de eventos (nenhum laço aninhado na thread de quem chama). A
// thread nasce no primeiro uso real. Sem QCoreApplication (linha de
// comando), um é criado na primeira chamada de criarCofreSistema.
// Erros: sem serviço de segredos (no Linux, sem barramento de sessão do
// D-Bus), toda operação falha na hora com mensagemCofreIndisponivel; nunca
// há gravação em claro. Um cofre que não responde em 30 s dá falha.
// Threads: seguro entre threads; bloqueia quem chama até a resposta, então
// o aplicativo chama de uma thread de trabalho, nunca da thread da tela.
#include <memory>

#include "api/cofre_segredos.hpp"

std::unique_ptr<CofreSegredos> criarCofreSistema();

// Se há serviço de segredos neste computador (falso responde sem tocar nele).
bool cofreSistemaDisponivel();
