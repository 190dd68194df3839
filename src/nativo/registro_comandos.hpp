#pragma once
// Registro dos comandos do host e a ponte `chamarHost`(nome, argumentos): um
// registro JSON de argumentos nomeados entra, um resultado JSON (campos na ordem
// documentada) ou o texto de erro do comando sai. Comando fora do registro, ou
// argumento obrigatório ausente ou de tipo errado, é recusado antes de o comando
// rodar, com mensagem que diz qual. Argumentos a mais são ignorados.
// Segura entre threads (os comandos o são).
#include <string_view>
#include <vector>

#include "comum/erro.hpp"
#include "comum/json.hpp"
#include "nativo/host_arquivos.hpp"

// Nomes dos comandos registrados, na ordem do registro.
const std::vector<std::string_view>& comandosHost();

Resultado<Json> chamarHost(std::string_view nome, const Json& argumentos);
Resultado<Json> chamarHost(HostArquivos& host, std::string_view nome, const Json& argumentos);

// Registros de resultado, com os campos na ordem em que a interface os recebe.
Json paraJson(const InfoArquivo& info);
Json paraJson(const JanelaLinhas& janela);
