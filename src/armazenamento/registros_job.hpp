#pragma once
// Os registros tipados de um job guardado: o job (linha de `jobs`), suas linhas
// preparadas (`job_linhas`), os status de um e de outras, o estágio de uma
// linha e a marca de envio, com as chaves de texto com que são gravados.
//
// Desenho: registros simples; cada `enum class` tem sua chave (chaveX) e a
// leitura da chave (xDeChave, nullopt para texto desconhecido), como as regras
// da importação. Lidos do banco pelas operações de jobs.hpp: uma linha com
// status que esta versão não conhece é uma falha da leitura, não um valor
// inventado. Threads: registros sem estado compartilhado.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "armazenamento/valor_sql.hpp"
#include "comum/erro.hpp"

// Status de um job. "rascunho" é só o padrão da tabela.
enum class StatusJob { rascunho, validando, pronto, executando, pausado, cancelado, concluido };
// Status de uma linha preparada.
enum class StatusLinha { pendente, ok, duplicado, erro, ignorado };
// Estágio em que o desfecho de uma linha foi decidido.
// "atualizacao": a linha gravou por atualização de um registro que já existia.
enum class EstagioLinha { filtro, mapeamento, lookup, validacao, gravacao, atualizacao, rollback };

std::string_view chaveStatusJob(StatusJob status);
std::string_view chaveStatusLinha(StatusLinha status);
std::string_view chaveEstagio(EstagioLinha estagio);
std::optional<StatusJob> statusJobDeChave(std::string_view chave);
std::optional<StatusLinha> statusLinhaDeChave(std::string_view chave);
std::optional<EstagioLinha> estagioDeChave(std::string_view chave);

// Marca de envio gravada em `estagio` antes de mandar uma criação: a linha
// sozinha ("envio") ou o lote que começa na linha `inicioLote` ("envio:lote:N").
struct MarcaEnvio {
    std::optional<std::int64_t> inicioLote;

    std::string chave() const;
    // nullopt para um estágio que não é marca de envio.
    static std::optional<MarcaEnvio> deChave(std::string_view estagio);
    friend bool operator==(const MarcaEnvio&, const MarcaEnvio&) = default;
};

// Uma linha de `jobs`, como guardada (colunas _json como texto).
struct Job {
    std::int64_t id = 0;
    std::optional<std::int64_t> templateId;
    std::optional<std::string> templateNome;
    std::string destino;
    std::optional<std::string> destinoNome;
    std::int64_t tenantId = 0;
    std::optional<std::string> tenantNome;
    std::optional<std::int64_t> turmaId;
    std::optional<std::string> turmaNome;
    std::string ambiente = "producao";
    std::optional<std::string> arquivoNome;
    std::optional<std::string> arquivoCaminho;
    std::optional<std::string> arquivoHash;
    std::optional<std::int64_t> arquivoTamanho;
    std::int64_t totalLinhas = 0;
    std::string modo = "criar";
    StatusJob status = StatusJob::rascunho;
    std::optional<std::string> configJson;
    std::optional<std::string> resumoJson;
    std::optional<std::string> usuarioNome;
    std::string criadoEm;
    std::optional<std::string> iniciadoEm;
    std::optional<std::string> finalizadoEm;

    friend bool operator==(const Job&, const Job&) = default;
};

// Uma linha de `job_linhas`, como guardada.
struct LinhaJob {
    std::int64_t jobId = 0;
    std::int64_t linha = 0;
    std::optional<std::string> chaveDedupe;
    std::optional<std::string> payloadJson;
    StatusLinha status = StatusLinha::pendente;
    std::optional<std::string> registroId;
    std::int64_t tentativas = 0;
    std::optional<std::string> estagio;  // chave de EstagioLinha ou de MarcaEnvio
    std::optional<std::string> erro;
    std::optional<std::string> atualizadoEm;
    std::int64_t envios = 0;

    std::optional<MarcaEnvio> marcaEnvio() const;
    friend bool operator==(const LinhaJob&, const LinhaJob&) = default;
};

// Mudança parcial de um job: só os membros dados são gravados.
struct AtualizacaoJob {
    std::optional<StatusJob> status;
    std::optional<std::int64_t> totalLinhas;
    std::optional<std::string> iniciadoEm;
    std::optional<std::string> finalizadoEm;
    std::optional<std::string> resumoJson;
    std::optional<std::string> arquivoHash;

    bool vazia() const { return *this == AtualizacaoJob{}; }
    friend bool operator==(const AtualizacaoJob&, const AtualizacaoJob&) = default;
};

// As chaves como valores ligados a um "?" (estágio ausente = NULL).
ValorSql valorSql(StatusLinha status);
ValorSql valorSql(const std::optional<EstagioLinha>& estagio);

// Leitura de um Registro de `jobs` / `job_linhas` (todas as colunas). Falha
// com coluna obrigatória ausente ou de outro tipo, ou status desconhecido.
Resultado<Job> jobDeRegistro(const Registro& r);
Resultado<LinhaJob> linhaJobDeRegistro(const Registro& r);
// O job como a linha lida do banco: colunas com seus nomes, ausentes como null.
Registro paraRegistro(const Job& job);
Registro paraRegistro(const LinhaJob& linha);
