#pragma once
// Simulação de uma importação: todas as linhas (ou as primeiras `limite`)
// passam pelo mesmo caminho da preparação, sem gravar nada, e o resultado
// reúne contagens, problemas agrupados por campo e código, correções,
// valores sem vínculo, a amostra e as chaves para conferir no servidor.
//
// Erros: uma falha ao ler a origem (ou o arquivo mudado/apagado no meio)
// encerra a simulação com a mensagem; achados de linha nunca são erro.
// Threads: síncrona; o cancelamento é checado entre blocos.
// Custos: lê blocos de `blocoLeitura` linhas; guarda só agregados e listas com
// teto (25 linhas e 5 exemplos por grupo, 50 linhas de amostra, 300 valores
// sem vínculo por campo, 5000 linhas com erro, 100000 chaves, 1000 linhas de
// comparação) mais as chaves já vistas, num ConjuntoChaves com teto de memória
// (passado o teto, elas vão para um banco temporário em disco).
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "comum/erro.hpp"
#include "importacao/configuracao_regras.hpp"
#include "importacao/conjunto_chaves.hpp"
#include "importacao/processar_linha.hpp"
#include "origem/grade.hpp"

struct GrupoProblema {
    std::string codigo;
    std::string campo;
    std::string rotulo;
    Severidade severidade = Severidade::erro;
    std::string mensagem;                // da primeira ocorrência
    std::int64_t ocorrencias = 0;
    std::vector<std::int64_t> linhas;    // as 25 primeiras
    std::vector<std::string> exemplos;   // até 5 valores distintos
    std::int64_t corrigiveis = 0;        // com correção proposta e não aplicada
};

struct GrupoCorrecao {
    std::string campo;
    std::string rotulo;
    std::string codigo;
    std::int64_t ocorrencias = 0;
    std::vector<std::pair<std::string, std::string>> exemplos;  // até 5 (de, para), `de` distintos
};

struct LinhaComErro {
    std::int64_t linha = 0;
    std::vector<std::string> erros;
    std::vector<std::string> celulas;  // como lidas da origem
};

struct PendentesCampo {
    std::string campo;
    std::vector<std::string> valores;  // distintos, até 300, ordenados
};

struct AmostraComparacao {
    std::int64_t numeroLinha = 0;
    std::string chaveDedupe;
    Json payload;
};

struct Simulacao {
    std::int64_t total = 0;
    std::int64_t validas = 0;
    std::int64_t comAviso = 0;
    std::int64_t comErro = 0;
    std::int64_t ignoradas = 0;
    std::int64_t duplicadasNoArquivo = 0;
    std::vector<GrupoProblema> grupos;
    std::vector<AlertaSimulacao> alertas;
    std::vector<ResultadoLinha> amostra;
    std::vector<PendentesCampo> lookupsPendentes;
    std::vector<LinhaComErro> linhasComErro;
    std::vector<std::string> cabecalhos;  // da origem, para a planilha de correção
    std::vector<GrupoCorrecao> correcoes;
    std::int64_t totalCorrecoes = 0;
    std::int64_t linhasCorrigidas = 0;
    std::vector<std::string> chavesDedupe;
    std::vector<AmostraComparacao> amostraComparacao;
    std::int64_t duracaoMs = 0;
    bool cancelada = false;  // parou antes do fim a pedido; as contagens cobrem o que foi lido
};

Json paraJson(const Simulacao& s, const Destino& destino);

struct OpcoesSimulacao {
    std::size_t blocoLeitura = 2000;
    std::int64_t limite = 0;  // > 0: só as primeiras `limite` linhas
    std::stop_token cancelar;
    std::function<void(std::int64_t processadas, std::int64_t aProcessar)> onProgresso;
    // Arquivo lido em fluxo: conferido depois de cada bloco; mudou ou sumiu = erro.
    std::string caminhoVigiado;
    // Memória das chaves já vistas antes de irem para o disco (ConjuntoChaves).
    std::size_t memoriaChaves = ConjuntoChaves::kLimiteMemoriaPadrao;
};

Resultado<Simulacao> simularImportacao(GradeOrigem& origem, const ContextoProcessamento& contexto,
                                       const OpcoesSimulacao& opcoes = {});
