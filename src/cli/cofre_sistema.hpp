#pragma once
// Cofre de credenciais do sistema operacional para a linha de comando
// (QtKeychain: libsecret, Keychain do macOS, Gerenciador de Credenciais do
// Windows). Sem serviço de segredos, toda operação falha com uma mensagem
// clara; nunca há gravação em claro. Usar de uma thread só.
#include <memory>

#include "api/cofre_segredos.hpp"

std::unique_ptr<CofreSegredos> criarCofreSistema();
