#pragma once
// O banco local rozidurevo.db: uma conexão SQLite aberta uma vez, com as opções
// e o esquema criados na abertura, e as primitivas sobre as quais as operações
// de jobs, templates, aliases e conciliações são construídas.
//
// Desenho: Banco é dono de uma conexão. O processo usa uma só, a de
// abrirBanco(); os testes e ferramentas constroem Bancos independentes sobre
// arquivos próprios. As operações de domínio (jobs.hpp, templates.hpp,
// conciliacoes.hpp) recebem o Banco como primeiro argumento.
//
// Erros: uma abertura que falha deixa o Banco falho para sempre; toda operação
// nele devolve a mesma mensagem, sem tentar de novo. Uma instrução que falha
// devolve o texto do SQLite. Nada lança, exceto o que a operação passada a
// emTransacao lançar (desfeita a transação, a exceção segue adiante).
//
// Threads: seguro entre threads. As instruções são serializadas na conexão; uma
// transação de emTransacao retém a conexão do BEGIN ao COMMIT/ROLLBACK, e as
// instruções de outras threads esperam por ela. A operação da transação deve
// emitir suas instruções na própria thread que chamou emTransacao.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "armazenamento/valor_sql.hpp"
#include "comum/erro.hpp"

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

// Resultado de executarSql: linhas alteradas e o último id inserido na conexão.
struct ResultadoExecucao {
    std::int64_t rowsAffected = 0;
    std::int64_t lastInsertId = 0;
};

// Ambiente do processo (getenv), substituível nos testes.
using LeitorAmbiente = std::function<std::optional<std::string>(const char* nome)>;
std::optional<std::string> ambienteDoProcesso(const char* nome);

// Arquivo rozidurevo.db na pasta de dados do usuário: $ROZIDUREVO_DADOS quando
// definida e não vazia; senão, no Linux, $XDG_CONFIG_HOME (absoluta) ou
// $HOME/.config, seguida do identificador da aplicação (macOS: ~/Library/
// Application Support; Windows: %APPDATA%). Falha quando não há pasta base.
Resultado<std::filesystem::path> caminhoBancoPadrao(const LeitorAmbiente& ambiente = ambienteDoProcesso);

class Banco {
public:
    // Relógio dos instantes gravados (padrão: agora(), ISO 8601 UTC com ms).
    using Relogio = std::function<std::string()>;
    // Recebe o texto de cada instrução quando ela começa a rodar (testes, diagnóstico).
    using Observador = std::function<void(std::string_view sql)>;

    struct Opcoes {
        Relogio relogio;        // vazio = agora()
        Observador observador;  // vazio = nenhum
    };

    // Abre (criando pasta e arquivo quando faltam) e roda as opções e o esquema.
    explicit Banco(const std::filesystem::path& arquivo, Opcoes opcoes = {});
    // Um Banco já falho, com a mensagem dada (ex.: não há pasta de dados).
    explicit Banco(Erro erroAbertura);
    ~Banco();
    Banco(const Banco&) = delete;
    Banco& operator=(const Banco&) = delete;

    bool aberto() const { return !erroAbertura_.has_value(); }
    // A falha da abertura, repetida por toda operação; nullopt quando aberto.
    const std::optional<Erro>& erroAbertura() const { return erroAbertura_; }
    const std::filesystem::path& arquivo() const { return arquivo_; }

    // O instante atual no formato guardado, pelo relógio deste Banco.
    std::string instante() const;

    // Uma instrução com parâmetros posicionais; linhas que ela devolva são
    // descartadas. lastInsertId é o da conexão após a instrução.
    Resultado<ResultadoExecucao> executarSql(std::string_view sql, const ValoresSql& valores = {});
    // Todas as linhas da consulta.
    Resultado<Registros> consultarSql(std::string_view sql, const ValoresSql& valores = {});
    // A primeira linha, ou nullopt quando não há nenhuma.
    Resultado<std::optional<Registro>> consultarUm(std::string_view sql, const ValoresSql& valores = {});

    // BEGIN, a operação, COMMIT. A operação devolve Resultado<T>; se falhar,
    // ROLLBACK e a mesma falha segue (uma falha do próprio ROLLBACK a substitui).
    // Se lançar, ROLLBACK e a exceção segue. Um emTransacao aninhado falha no
    // BEGIN ("cannot start a transaction within a transaction").
    template <class F>
    auto emTransacao(F&& operacao) -> std::invoke_result_t<F&>;

    // INSERT OR REPLACE de grupos de `porInstrucao` linhas por instrução, numa
    // só transação: tudo ou nada. Tabela e colunas são identificadores do
    // próprio programa (letras, dígitos e "_"); outra coisa é recusada. Cada
    // linha traz um valor por coluna.
    Resultado<void> inserirEmLotes(std::string_view tabela, const std::vector<std::string>& colunas,
                                   const std::vector<ValoresSql>& linhas, std::size_t porInstrucao = 200);

    // Forma em fluxo de inserirEmLotes: montarGrupo(inicio, fim, valores) acrescenta
    // a `valores` os valores das linhas [inicio, fim), linha a linha, coluna a coluna.
    using MontadorGrupo = std::function<void(std::size_t inicio, std::size_t fim, ValoresSql& valores)>;
    Resultado<void> inserirEmLotes(std::string_view tabela, const std::vector<std::string>& colunas,
                                   std::size_t totalLinhas, std::size_t porInstrucao,
                                   const MontadorGrupo& montarGrupo);

private:
    struct Cache;

    Resultado<void> iniciarTransacao();
    Resultado<void> confirmarTransacao();
    Resultado<void> desfazerTransacao();
    template <class Visitante>
    Resultado<void> rodar(std::string_view sql, const ValorSql* valores, std::size_t quantos,
                          Visitante&& aCadaLinha);
    SQLite::Statement& preparada(std::string_view sql);

    // Constantes após a construção.
    std::filesystem::path arquivo_;
    std::optional<Erro> erroAbertura_;
    Opcoes opcoes_;

    // Protegidos por mutex_ (recursivo: a transação o retém e suas instruções o retomam).
    std::recursive_mutex mutex_;
    std::unique_ptr<SQLite::Database> db_;
    std::unique_ptr<Cache> cache_;
};

// O banco do processo, aberto na primeira chamada em caminhoBancoPadrao();
// chamadas simultâneas esperam a mesma abertura. Se ela falhar, o Banco
// devolvido é falho e toda operação repete a mensagem, até o fim do processo.
Banco& abrirBanco();

template <class F>
auto Banco::emTransacao(F&& operacao) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    std::unique_lock trava(mutex_);
    if (auto inicio = iniciarTransacao(); !inicio) return R(std::unexpect, inicio.error());
    R resultado = [&]() -> R {
        try {
            return std::invoke(operacao);
        } catch (...) {
            if (auto desfeita = desfazerTransacao(); !desfeita) throw FalhaOperacao(desfeita.error().mensagem);
            throw;
        }
    }();
    if (!resultado) {
        if (auto desfeita = desfazerTransacao(); !desfeita) return R(std::unexpect, desfeita.error());
        return resultado;
    }
    if (auto confirmada = confirmarTransacao(); !confirmada) return R(std::unexpect, confirmada.error());
    return resultado;
}
