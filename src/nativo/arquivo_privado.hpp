#pragma once
// Arquivos que só o próprio usuário lê e escreve: os bancos SQLite locais (o
// do aplicativo e o do servidor de desenvolvimento) guardam sessões de
// importação, dados de clientes e resumos de tokens. Cria as pastas que
// faltam com permissão 0700 e o arquivo com 0600, antes de o SQLite abri-lo
// (os arquivos -wal e -shm que o SQLite cria herdam a permissão do banco); um
// banco que já existia, e seus -wal, -shm e -journal, perdem as permissões
// de grupo e de outros. Uma pasta que já existia não é mexida: pode ser de
// outro uso (um ROZIDUREVO_DADOS=/tmp, por exemplo). Sem estado; seguro entre
// threads; não lança.
#include <filesystem>

#include "comum/erro.hpp"

// Erro com a causa do sistema quando uma pasta ou o arquivo não pôde ser
// criado ou ter a permissão ajustada.
Resultado<void> prepararArquivoPrivado(const std::filesystem::path& arquivo);
