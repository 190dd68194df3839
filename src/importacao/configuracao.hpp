#pragma once
// Configuração de uma importação: as entradas de mapeamento, os filtros de
// linha e as regras (modo, repetidos, erros, correções, paralelismo, lotes).
// É o JSON guardado em `jobs.config_json`; o template guarda o mesmo mais o
// destino e as opções de leitura (ConfiguracaoTemplate).
//
// Desenho: registros simples com `enum class` nos estados; os inicializadores
// dos membros são os padrões do assistente. A leitura do JSON é tolerante
// (valor desconhecido ou de tipo errado fica com o padrão) e prende os números
// às faixas: paralelismo 1..8, tamanhoLote 10..500, limiteErros >= 1.
// Threads: registros sem estado compartilhado.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comum/json.hpp"
#include "mapeamento/mapeamento.hpp"
#include "origem/config_origem.hpp"

enum class ModoImportacao { criar, upsert, atualizar };
enum class AoDuplicar { ignorar, atualizar, criarAssimMesmo };       // "criar_assim_mesmo"
enum class PoliticaErro { continuar, pararAposN, pararPrimeiro };    // "parar_apos_n", "parar_primeiro"
enum class AcaoFiltro { descartar, manter };

std::string_view chaveModo(ModoImportacao modo);
std::string_view chaveAoDuplicar(AoDuplicar acao);
std::string_view chavePoliticaErro(PoliticaErro politica);
std::string_view chaveAcaoFiltro(AcaoFiltro acao);
std::optional<ModoImportacao> modoDeChave(std::string_view chave);
std::optional<AoDuplicar> aoDuplicarDeChave(std::string_view chave);
std::optional<PoliticaErro> politicaErroDeChave(std::string_view chave);
std::optional<AcaoFiltro> acaoFiltroDeChave(std::string_view chave);

// Limites dos números das regras.
inline constexpr int kParalelismoMinimo = 1;
inline constexpr int kParalelismoMaximo = 8;
inline constexpr int kTamanhoLoteMinimo = 10;
inline constexpr int kTamanhoLoteMaximo = 500;
inline constexpr int kLimiteErrosMinimo = 1;

struct RegrasImportacao {
    ModoImportacao modo = ModoImportacao::criar;
    AoDuplicar aoDuplicar = AoDuplicar::ignorar;
    bool verificarExistentes = true;
    PoliticaErro politicaErro = PoliticaErro::continuar;
    std::int64_t limiteErros = 50;
    bool aplicarCorrecoes = false;
    bool naoSobrescreverComVazio = true;
    // Campos que uma atualização não grava (desmarcados em "Grava"); vazio: grava todos.
    std::vector<std::string> camposNaoAtualizaveis;
    // Configurações antigas guardavam a lista dos campos que podiam ser
    // gravados: ela ainda vale para elas (nullopt: nenhuma lista, o normal).
    std::optional<std::vector<std::string>> camposAtualizaveis;
    int paralelismo = 3;
    bool usarLote = true;
    int tamanhoLote = 100;

    // Registros por requisição entregues ao executor: tamanhoLote com usarLote, senão 1.
    int tamanhoLoteEfetivo() const { return usarLote ? tamanhoLote : 1; }
};

int prenderParalelismo(std::int64_t valor);
int prenderTamanhoLote(std::int64_t valor);
std::int64_t prenderLimiteErros(std::int64_t valor);

Json paraJson(const RegrasImportacao& r);
// Mescla em `base` cada propriedade válida do objeto (as outras ficam); os
// números são presos às faixas. Um valor que não é objeto não muda nada.
// É como o assistente aplica setRegras e um template aplica suas regras.
void mesclarRegras(RegrasImportacao& base, const Json& j);
// As regras de um objeto JSON sobre os padrões do assistente.
RegrasImportacao regrasDeJson(const Json& j);

// Um filtro de linha: testa a célula aparada em `indice` com avaliarCondicao.
struct FiltroLinha {
    std::int64_t indice = 0;
    std::string operador = "igual";
    std::string valor;
    AcaoFiltro acao = AcaoFiltro::descartar;
    // Só nos templates: o cabeçalho da coluna `indice` no arquivo de onde o
    // template foi salvo, para religar o filtro pelo nome num arquivo novo.
    std::optional<std::string> nomeColuna;

    bool operator==(const FiltroLinha&) const = default;
};

Json paraJson(const FiltroLinha& f);
FiltroLinha filtroLinhaDeJson(const Json& j);
std::vector<FiltroLinha> filtrosDeJson(const Json& j);  // não-lista dá vazio

// Filtros de um template religados às colunas do arquivo atual pelo nome do
// cabeçalho (aparado, sem caixa), como os mapeamentos. Um filtro sem nome
// guardado fica na posição; um cujo nome não está no arquivo sai da lista e
// seu nome vai para `semColuna`, na ordem. Função pura.
struct ResultadoReligacaoFiltros {
    std::vector<FiltroLinha> filtros;
    std::vector<std::string> semColuna;
};
ResultadoReligacaoFiltros religarFiltros(const std::vector<FiltroLinha>& salvos,
                                         const std::vector<std::string>& cabecalhos);

// A configuração de uma execução (`jobs.config_json`).
struct ConfiguracaoImportacao {
    std::vector<Mapeamento> mapeamentos;
    std::vector<FiltroLinha> filtros;
    RegrasImportacao regras;
};

Json paraJson(const ConfiguracaoImportacao& c);
// Objeto JSON -> configuração sobre os padrões; não-objeto dá os padrões.
ConfiguracaoImportacao configuracaoDeJson(const Json& j);
// O `config_json` de um job guardado: texto que não é JSON (ou não é objeto)
// dá só os padrões de job guardado, que coincidem com os do assistente.
ConfiguracaoImportacao lerConfigJob(std::string_view configJson);

// A configuração de um template (`templates.config_json`).
struct ConfiguracaoTemplate {
    std::string destino;
    std::optional<ConfigOrigem> origem;  // só as dez opções de leitura
    std::vector<Mapeamento> mapeamentos; // com nomeColuna / nomesColunas
    std::vector<FiltroLinha> filtros;
    RegrasImportacao regras;
    // Os cabeçalhos do arquivo de onde o template foi salvo (vazio nos antigos),
    // para dizer o que mudou no arquivo do mês seguinte.
    std::vector<std::string> cabecalhos;
};

// As opções de leitura que um template guarda: todas as de ConfigOrigem menos
// as que identificam o arquivo (caminho, nome, tamanho).
ConfigOrigem opcoesLeituraTemplate(const ConfigOrigem& c);

// Monta o template a partir do que o assistente tem: cada entrada ganha
// nomeColuna/nomesColunas e cada filtro nomeColuna pelos cabeçalhos da origem atual.
ConfiguracaoTemplate montarConfiguracaoTemplate(const std::string& destino, const std::optional<ConfigOrigem>& origem,
                                                const ConfiguracaoImportacao& config,
                                                const std::vector<std::string>& cabecalhos);

// nomeColuna/nomesColunas são sempre gravados (null quando não se aplicam);
// `origem` é null sem origem escolhida.
Json paraJson(const ConfiguracaoTemplate& t);
ConfiguracaoTemplate configuracaoTemplateDeJson(const Json& j);
