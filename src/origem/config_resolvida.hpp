#pragma once
// As opções de leitura finais de um arquivo e de onde veio cada uma: do padrão
// do arquivo recém-escolhido, da detecção, de uma configuração salva (modelo,
// job, --config) ou do usuário. Serve a todo front end que deixa o usuário
// corrigir a detecção (a tela de origem e o rozidurevo-cli).
//
// Desenho. Ordem de precedência, da mais fraca para a mais forte: padrão do
// arquivo (configInicial) < detecção < configuração salva < usuário. Uma
// opção escolhida pelo usuário sai da busca: a detecção roda já com ela
// (formato, encoding, delimitador) e o que detectou para ela é descartado.
// Forçar o delimitador mantém a linha do cabeçalho que a detecção achou (mudar
// uma opção não refaz a detecção das outras). A configuração salva também
// decide o formato antes da detecção.
//
// Erros: só a leitura da amostra de detecção falha (mensagem do host, sem
// mudança). Funções puras sobre o arquivo; seguras entre threads.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comum/erro.hpp"
#include "origem/config_origem.hpp"

enum class FonteOpcao { padrao, detectada, salva, usuario };

struct ConfigResolvida {
    ConfigOrigem config;
    // Nome da opção como no JSON de ConfigOrigem ("delimitador",
    // "linhaCabecalho"…) -> de onde veio. Opção ausente do mapa: não definida.
    std::map<std::string, FonteOpcao, std::less<>> fontes;

    std::optional<FonteOpcao> fonte(std::string_view opcao) const;
    bool doUsuario(std::string_view opcao) const { return fonte(opcao) == FonteOpcao::usuario; }
};

// Os nomes das opções presentes em `c` (na ordem dos campos de ConfigOrigem).
std::vector<std::string> opcoesPresentes(const ConfigOrigem& c);

// Resolve as opções de `caminho` (tamanho em bytes já conhecido).
Resultado<ConfigResolvida> resolverConfigOrigem(const std::string& caminho, std::int64_t tamanho,
                                                const ConfigOrigem& doUsuario,
                                                const std::optional<ConfigOrigem>& salva = std::nullopt);

// As opções de leitura de um template aplicadas a um arquivo novo. Quando o
// arquivo tem o formato do template (o dado pelo usuário, senão o que a
// detecção acha sem o template), as opções do template entram como "salva".
// Com outro formato elas não valem (um template salvo de um CSV não diz como
// ler uma planilha): fica a detecção, e `aviso` diz por quê.
struct ResolucaoComTemplate {
    ConfigResolvida resolvida;
    std::optional<std::string> aviso;
};
Resultado<ResolucaoComTemplate> resolverConfigComTemplate(const std::string& caminho, std::int64_t tamanho,
                                                          const ConfigOrigem& doUsuario,
                                                          const ConfigOrigem& doTemplate);
