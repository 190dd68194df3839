#pragma once
// Diagnóstico do catálogo contra as tabelas da base do tenant: a chamada ao
// servidor, a leitura da resposta em registros tipados e as frases que a
// tela mostra para cada destino. A comparação em si é feita pelo servidor.
// Sem estado; seguro entre threads; `buscarDiagnostico` bloqueia na rede.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "api/cliente_api.hpp"
#include "comum/erro.hpp"

struct RelatorioDestino {
    std::string chave;
    std::string tabela;
    std::string situacao;  // "ok", "tabela ausente" ou outro texto
    bool tabelaExiste = true;
    bool semIsolamentoDeTenant = false;
    std::vector<std::string> colunasAusentes;
    std::size_t totalColunas = 0;
    std::vector<std::string> chavesAusentes;
    std::string handler;  // vazio quando não há tratamento especial
    bool handlerImplementado = true;
};

struct Diagnostico {
    std::size_t emOrdem = 0;
    std::size_t comProblema = 0;
    std::size_t total = 0;
    std::vector<RelatorioDestino> destinos;
};

inline constexpr std::string_view mensagemSemDiagnostico = "O servidor não respondeu ao diagnóstico.";

// GET /api/admin/rozidurevo/diagnostico pelo estilo envelope. Resposta 2xx
// sem `dados` legível: mensagemSemDiagnostico; outra falha: o texto de erro
// do envelope.
Resultado<Diagnostico> buscarDiagnostico(const ClienteApi& cliente);

// Leitura tolerante do `dados` da resposta (campos ausentes ficam no padrão).
Diagnostico diagnosticoDeJson(const Json& dados);

// As frases aplicáveis unidas por um branco, ou "Todos os campos existem na
// tabela." quando nenhuma se aplica.
std::string foraDoLugar(const RelatorioDestino& destino);

enum class ModoDiagnostico { soPendencias, todos };

// Se o destino entra na lista: no primeiro modo, só `situacao` diferente de
// "ok"; e o filtro (aparado, em minúsculas) vazio ou contido na `chave` ou na
// `tabela` em minúsculas.
bool listarNoDiagnostico(const RelatorioDestino& destino, ModoDiagnostico modo, std::string_view filtro);
