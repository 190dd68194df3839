#pragma once
// Dica de leitura de um texto delimitado: quando a maioria das linhas lidas
// não tem a largura do cabeçalho, procura outro separador candidato (com a sua
// linha de cabeçalho) ou outra linha de cabeçalho com o mesmo separador que
// faça a maioria concordar, e propõe a troca ("O separador parece ser ;",
// "O cabeçalho parece estar na linha 3"). A detecção em si não muda: a dica só
// aparece ao lado dela, e aceitá-la é mesclar `ajuste` na ConfigOrigem como
// opção do usuário.
//
// Regras: olha a amostra de detecção (50 linhas, 16 KiB), registros juntados
// como o leitor os junta (aspas com quebra de linha contam como um registro),
// até 30 registros depois do cabeçalho, sem o último (pode vir cortado).
// A leitura atual discorda quando menos da metade dos registros tem a largura
// do cabeçalho (ou o cabeçalho tem uma coluna só); a alternativa vale quando
// mais da metade concorda, com ao menos duas colunas e dois registros.
// Separador antes de linha de cabeçalho; candidatos na ordem de
// kCandidatosDelimitador. Sem dica para planilha, JSON, largura fixa e
// arquivo sem cabeçalho. Funções puras (a de arquivo só lê a amostra).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "comum/erro.hpp"
#include "origem/config_origem.hpp"

enum class TipoDicaLeitura { separador, cabecalho };

struct DicaLeitura {
    TipoDicaLeitura tipo = TipoDicaLeitura::separador;
    std::string mensagem;   // o texto a mostrar
    ConfigOrigem ajuste;    // delimitador e/ou linhaCabecalho a aplicar
};

// A dica para a amostra lida com o delimitador e a linha de cabeçalho dados.
std::optional<DicaLeitura> dicaLeituraDeAmostra(const std::vector<std::string>& amostra,
                                                const std::string& delimitador, std::int64_t linhaCabecalho);

// A dica para o arquivo de `config` (já resolvida: formato, delimitador e
// linha do cabeçalho finais); a leitura da amostra pode falhar (erro do host).
Resultado<std::optional<DicaLeitura>> dicaLeitura(const ConfigOrigem& config);
