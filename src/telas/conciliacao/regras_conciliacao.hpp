#pragma once
// Regras de exibição da seção Conciliação, sem Qt: a tag (rótulo e tom) de
// cada status de espaço, job ou linha, o nome de uma carga, o resumo de um
// payload na tabela de registros, os textos da checagem e do resultado de um
// vínculo, a contagem da confirmação de "Importar tudo" e o que cada controle
// permite no estado do espaço (a contagem de "Importar tudo" é a do motor,
// envioPrevisto). Funções puras; seguras entre threads.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conciliacao/analise.hpp"
#include "conciliacao/cargas.hpp"
#include "telas/tons_status.hpp"

struct TagStatus {
    std::string rotulo;
    TomStatus tom = TomStatus::info;
    friend bool operator==(const TagStatus&, const TagStatus&) = default;
};

// A mesma tabela para espaços, jobs e linhas ("pendente" é "Pronto": a linha
// está pronta para ir). Um status fora dela mostra o próprio texto no tom info.
TagStatus tagDeStatus(std::string_view status);

// O nome do destino, senão a chave do destino, senão "Carga {id}".
std::string nomeDaCarga(const Carga& carga);

inline constexpr const char* kJsonInvalido = "JSON inválido";

// As 5 primeiras entradas do payload como "{campo}: {valor}" unidas por " · ";
// "JSON inválido" quando o texto não é um objeto JSON; vazio sem payload.
std::string resumoDoPayload(const std::optional<std::string>& payloadJson);

// O payload para o editor: indentado com dois espaços quando é JSON; o texto
// guardado, cru, quando não é.
std::string textoParaEditor(const std::optional<std::string>& payloadJson);

// Os números que a checagem mostra: "Com erro" soma erros e payloads inválidos.
inline std::int64_t comErro(const AnaliseConciliacao& a) {
    return a.erros + a.payloadsInvalidos;
}

// "A importação está bloqueada: corrija …" quando a checagem não está pronta e
// há erros, payloads inválidos, vínculos pendentes ou repetidos entre cargas.
std::optional<std::string> mensagemBloqueio(const AnaliseConciliacao& a);
inline constexpr const char* kConciliacaoCompleta =
    "Conciliação completa. Todas as cargas podem ser importadas com segurança.";

// "{n} pendência(s)" (pendente = true) quando ausentes + ambíguos passam de 0,
// senão "{n} conciliados".
struct ResultadoVinculoTexto {
    std::string texto;
    bool pendente = false;
};
ResultadoVinculoTexto resultadoDoVinculo(const AnaliseVinculo& v);

// O que os controles do espaço permitem. Um espaço "concluida" só é lido; nada
// muda enquanto a importação final roda.
struct PermissoesArea {
    bool conferir = false;
    bool adicionarCarga = false;
    bool importar = false;
    bool alterar = false;      // editar registro, retirar carga, excluir vínculo
    bool novoVinculo = false;  // além disso, pede duas cargas
};
PermissoesArea permissoesDaArea(std::string_view status, bool importando, bool checagemPronta,
                                std::size_t cargas);

// O título das linhas bloqueadas de uma carga: "{carga} · {total} linha(s)
// bloqueiam a importação" (e "mostrando as primeiras {n}" quando a lista foi
// cortada).
std::string textoTituloBloqueios(const BloqueiosCarga& b);
