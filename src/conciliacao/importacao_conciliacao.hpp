#pragma once
// Importação final de um espaço de conciliação: checa, ordena as cargas pelas
// dependências e envia cada uma com o executor de importação, escrevendo antes
// nas suas linhas pendentes os ids gerados pelas cargas de referência.
//
// Desenho: nada é enviado enquanto a checagem não dá `pronta` ou os vínculos
// formam um ciclo; essas recusas não mudam o status do espaço. Depois disso o
// espaço vai a "importando" e termina "concluida" ou "erro". Como o executor
// grava cada desfecho quando chega e reenvia uma linha em voo com a mesma
// chave de idempotência, importar de novo um espaço que parou (falha, pausa ou
// processo morto) continua de onde estava: cargas já importadas não têm
// pendentes e terminam logo, nenhum registro de referência é criado duas
// vezes, e uma linha dependente só sai com o id da referência já escrito.
//
// Um espaço em "importando" ou "erro" sem nada pendente e sem nada a
// corrigir (o processo morreu depois do último envio) também é aceito: as
// cargas terminam logo e o espaço fica "concluida".
//
// Um espaço de outro tenant que não o da sessão do cliente é recusado.
//
// Erros: recusas e falhas (banco, destino fora do catálogo, configuração
// ilegível, consulta de existentes, vínculo sem referência única) voltam como
// Erro com a mensagem para o usuário; uma carga que termina com linhas em
// "erro" ou pendentes volta como desfecho, não como Erro. Toda falha depois do
// início deixa o espaço em "erro" com os desfechos já gravados. Cada carga roda
// por executarJob (execucao_job.hpp): uma carga cuja execução falha fica
// "pausada", com o registro de execução no servidor fechado.
// Threads: roda na thread de quem chama; o callback vem das threads do
// executor, um relato por vez. O cancelamento pede pausa ao executor da carga
// em curso (ela para ao fim do bloco) e nada mais é enviado.
// Custos: os do executor, mais a checagem e a propagação (leem cargas inteiras).
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "api/cliente_api.hpp"
#include "armazenamento/banco.hpp"
#include "catalogo/modelo.hpp"
#include "importacao/executor.hpp"

inline constexpr const char* kMensagemPendencias =
    "A conciliação ainda possui pendências. Confira as linhas e os vínculos antes de importar.";

enum class EtapaCarga { iniciando, progresso, concluido };
std::string_view chaveEtapaCarga(EtapaCarga e);

struct PassoImportacao {
    std::int64_t jobId = 0;
    std::string destino;  // nome do destino
    EtapaCarga etapa = EtapaCarga::iniciando;
    std::optional<ProgressoExecucao> progresso;  // em "progresso" e "concluido"
};

enum class DesfechoConciliacao {
    concluida,      // todas as cargas importadas
    cargaComErros,  // uma carga terminou com linhas em "erro" ou pendentes
    interrompida,   // cancelamento pedido por quem chamou, sessão expirada ou servidor sem resposta
};

struct CargaImportada {
    std::int64_t jobId = 0;
    std::string destino;
    ResumoJob resumo;
};

struct ResultadoImportacaoConciliacao {
    DesfechoConciliacao desfecho = DesfechoConciliacao::concluida;
    std::string mensagem;  // vazia quando concluída
    std::vector<CargaImportada> cargas;  // as que rodaram, em ordem
};

struct OpcoesImportacaoConciliacao {
    std::function<void(const PassoImportacao&)> aoPasso;
    std::stop_token cancelar;
};

Resultado<ResultadoImportacaoConciliacao> importarConciliacao(Banco& banco, const ClienteApi& cliente,
                                                              std::int64_t conciliacaoId, const Catalogo& catalogo,
                                                              const OpcoesImportacaoConciliacao& opcoes = {});
