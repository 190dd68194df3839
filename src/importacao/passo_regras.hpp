#pragma once
// Regras do passo Regras do assistente, sem Qt: as opções de cada seletor na
// ordem mostrada, o que cada controle mostra e deixa mudar neste destino com
// estas regras, o título e as linhas do painel de filtros, e os alertas da
// configuração que o passo antecipa da simulação. Os limites dos números são
// os do EstadoAssistente::alterarRegras; aqui nada é preso.
// Funções puras; nada lança.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "importacao/assistente.hpp"
#include "importacao/configuracao_regras.hpp"

template <class Valor>
struct OpcaoRegra {
    Valor valor;
    std::string_view rotulo;
};

// "Criar registros novos", "Criar novos e atualizar os existentes", "Somente atualizar os que já existem".
const std::vector<OpcaoRegra<ModoImportacao>>& opcoesModo();
// "Ignorar (não grava de novo)", "Atualizar com os dados da planilha", "Criar mesmo assim".
const std::vector<OpcaoRegra<AoDuplicar>>& opcoesAoDuplicar();
// "Continuar e registrar no relatório", "Parar depois de N erros", "Parar no primeiro erro".
const std::vector<OpcaoRegra<PoliticaErro>>& opcoesPoliticaErro();
// "Descartar quando", "Importar só quando".
const std::vector<OpcaoRegra<AcaoFiltro>>& opcoesAcaoFiltro();
std::string_view rotuloAcaoFiltro(AcaoFiltro acao);

// As escolhas de sim ou não, cada uma com o rótulo do verdadeiro e do falso.
struct OpcoesSimNao {
    std::string_view sim;
    std::string_view nao;
};
inline constexpr OpcoesSimNao kOpcoesVerificar{"Sim, consultar antes de gravar", "Não, gravar direto"};
inline constexpr OpcoesSimNao kOpcoesCorrecoes{"Corrigir o que for seguro", "Não corrigir nada automaticamente"};
inline constexpr OpcoesSimNao kOpcoesColunaVazia{"Preservar o que está no sistema", "Apagar o valor gravado"};
inline constexpr OpcoesSimNao kOpcoesLote{"Sim, agrupar registros por requisição", "Não, um registro por requisição"};

// O que cada controle do editor mostra e deixa mudar.
struct VistaRegras {
    DisponibilidadeRegras disponivel;
    // "Este destino só permite criação: …" quando upsert e atualizar não cabem.
    std::optional<std::string> ajudaModo;
    // Fora do modo "criar" o seletor mostra "atualizar", com a ajuda
    // "No modo escolhido o registro existente é sempre atualizado".
    AoDuplicar aoDuplicarMostrado = AoDuplicar::ignorar;
    std::optional<std::string> ajudaAoDuplicar;
    bool mostrarLimiteErros = false;   // só em "parar_apos_n"
    bool mostrarColunaVazia = false;   // a escolha da célula vazia e a nota de sobrescrita: fora do "criar"
    // O envio que vai acontecer: em lote só com rota de lote, modo "criar" e
    // usarLote; o seletor mostra isto e o tamanho do lote só aparece com ele.
    bool loteMostrado = false;
    std::optional<std::string> identificacao;  // "Registros são identificados por: …"
    std::string notaSobrescrita;
};
VistaRegras vistaRegras(const Destino& destino, const RegrasImportacao& regras);

// Com camposAtualizaveis: "{n} campo(s) autorizados a sobrescrever. Ajuste na
// simulação, em "O que muda nos registros existentes"."; sem: "Todos os campos
// preenchidos vão sobrescrever. …".
std::string notaSobrescrita(const RegrasImportacao& regras);

// "Filtrar linhas ({n})".
std::string tituloFiltros(std::size_t quantos);
inline constexpr const char* kSemFiltros = "Sem filtros: todas as linhas do arquivo serão importadas.";

// O rótulo do operador ("é igual a"); a própria chave quando desconhecida.
std::string_view rotuloOperador(std::string_view chave);
// "vazio" e "preenchido" não comparam com valor (o campo do valor some).
bool operadorUsaValor(std::string_view chave);
// O cabeçalho da coluna do filtro, ou "Coluna {n}" (1-based) fora dos cabeçalhos.
std::string colunaDoFiltro(const std::vector<std::string>& cabecalhos, std::int64_t indice);

// Os alertas que a simulação mostrará com esta configuração (gerarAlertas),
// sem as linhas repetidas, que só a simulação conta; vazio sem destino.
std::vector<AlertaSimulacao> alertasDaConfiguracao(const EstadoAssistente& estado);
