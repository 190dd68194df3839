#pragma once
#include <ostream>
// Opções de leitura de origem comuns a `inspecionar` e `ler`. Cada valor é
// conferido ao ser lido: formato, encoding e delimitador fora do que vale,
// números negativos e um cabeçalho além da última linha do arquivo são uso
// incorreto (ErroUso, saída 2) com a lista do que vale. A precedência entre o
// que o usuário disse, o que a detecção achou e o --config fica em
// origem/config_resolvida.hpp (a mesma da tela de origem).
#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "origem/config_origem.hpp"
#include "origem/config_resolvida.hpp"

struct OpcoesOrigemCli {
    std::string arquivo;
    std::optional<std::string> formato, encoding, delimitador, caminhoArray, aba, intervalo, config,
        colunas, filtroRegistro;
    std::optional<std::int64_t> cabecalho, pularApos, pularFim;
    bool manterVazias = false;
    std::int64_t linhas = 10;
    // Não é opção da linha de comando: as opções de leitura do template
    // aplicado, que valem (como salvas) só num arquivo do mesmo formato.
    std::optional<ConfigOrigem> leituraTemplate;
};

void adicionarOpcoesOrigem(CLI::App& comando, OpcoesOrigemCli& o);

// "tab", "\t", "virgula", "ponto-e-virgula", "pipe", "espaco" ou um caractere
// só -> o delimitador; "auto" -> nullopt (detectar). Outro texto: ErroUso.
std::optional<std::string> delimitadorDoNome(const std::string& valor);

// "nome:1-30,cpf:31-41,valor:42-53:2" (início-fim em caracteres, 1-based e
// inclusivos; decimais implícitas opcionais) -> colunas. Erro: ErroUso.
std::vector<ColunaPosicional> colunasDoTexto(const std::string& texto);
// "1-2=01" (início-fim=valor) -> filtro de registro. Erro: ErroUso.
FiltroRegistro filtroDoTexto(const std::string& texto);

// Monta a configuração final; uso errado lança ErroUso, falha de leitura
// lança FalhaOperacao. Com `leituraTemplate` e sem --config, o aviso de um
// template de outro formato vai para stderr. `tamanho`/`linhasArquivo`: os fatos do arquivo quando
// quem chama já os tem (evita recontar as linhas).
ConfigResolvida montarConfigOrigem(const OpcoesOrigemCli& o,
                                   std::optional<std::uint64_t> tamanho = std::nullopt,
                                   std::optional<std::uint64_t> linhasArquivo = std::nullopt);

// Planilha: diz em stderr qual aba foi lida quando a pedida não existe ou há
// várias e nenhuma foi pedida, com a lista das abas.
void avisarAbaLida(const ConfigOrigem& config, const InfoOrigem& info);

// Texto delimitado que parece mal lido: a linha "Dica: O separador parece ser ;
// (use --delimitador \";\")" (ou a do cabeçalho) em `saida`. A dica só lê a
// amostra; uma falha nessa leitura não mostra nada.
void mostrarDicaLeitura(const ConfigOrigem& config, const InfoOrigem& info, std::ostream& saida);
// A mesma dica em JSON ({"tipo", "mensagem", "ajuste"}), ou null sem dica.
Json dicaLeituraJson(const ConfigOrigem& config, const InfoOrigem& info);
