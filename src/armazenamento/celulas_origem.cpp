// Operações sobre job_linhas_origem e a gravação das linhas corrigidas.
#include "armazenamento/celulas_origem.hpp"

#include <algorithm>

#include "armazenamento/interno.hpp"

namespace {

// celulas_json: um array com o texto de cada célula; a célula marcada vai como
// {"texto": …, "escrita": "ponto" | "virgula"} (as gravadas antes das marcas são só textos).
constexpr const char* kTexto = "texto";
constexpr const char* kEscrita = "escrita";

// A mark is looked up by column and `marcas` may be shorter than `celulas`: columns past its end
// count as Adivinhar. Cells {"Ana", "1.234"} with marks {Adivinhar, Ponto} give an array holding
// the plain string "Ana" and then an object with texto "1.234" and escrita "ponto".
std::string textoCelulas(const std::vector<std::string>& celulas, const std::vector<SeparadorDecimal>& marcas) {
    Json r = Json::array();
    for (std::size_t c = 0; c < celulas.size(); ++c) {
        const SeparadorDecimal m = c < marcas.size() ? marcas[c] : SeparadorDecimal::Adivinhar;
        if (m == SeparadorDecimal::Adivinhar) r.push_back(celulas[c]);
        else r.push_back({{kTexto, celulas[c]}, {kEscrita, m == SeparadorDecimal::Ponto ? "ponto" : "virgula"}});
    }
    // Cell text may hold bytes that are not valid UTF-8. With `replace` they come out as U+FFFD;
    // the default handler would throw in the middle of the write.
    return r.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Inverse of textoCelulas. Each array item adds exactly one entry to `celulas` and one to
// `marcas`, so column indexes survive the round trip.
CelulasLinha celulasDeTexto(std::int64_t linha, const std::string& texto) {
    CelulasLinha r{linha, {}, {}};
    // Parsing with exceptions off turns malformed text into a discarded value, which is not an
    // array, so the line comes back with its number and no cells.
    const Json celulas = Json::parse(texto, nullptr, false);
    if (!celulas.is_array()) return r;
    bool algumaMarcada = false;
    for (const auto& c : celulas) {
        SeparadorDecimal m = SeparadorDecimal::Adivinhar;
        std::string t;
        // An item that is neither string nor object, such as a null, still goes in as an empty
        // unmarked cell; skipping it would shift the columns after it.
        if (c.is_string()) {
            t = c.get<std::string>();
        } else if (c.is_object()) {
            if (const auto it = c.find(kTexto); it != c.end() && it->is_string()) t = it->get<std::string>();
            const std::string escrita = c.value(kEscrita, std::string());
            m = escrita == "ponto" ? SeparadorDecimal::Ponto
                : escrita == "virgula" ? SeparadorDecimal::Virgula : SeparadorDecimal::Adivinhar;
        }
        algumaMarcada |= m != SeparadorDecimal::Adivinhar;
        r.celulas.push_back(std::move(t));
        r.marcas.push_back(m);
    }
    // An empty `marcas` is the form for "none marked", and CelulasLinha::marca answers Adivinhar
    // for it just the same.
    if (!algumaMarcada) r.marcas.clear();
    return r;
}

// Opens no transaction of its own: both callers already hold one, and a nested emTransacao would
// fail at its BEGIN.
Resultado<void> gravarCelulas(Banco& banco, std::int64_t jobId, std::int64_t linha,
                              const std::vector<std::string>& celulas, const std::vector<SeparadorDecimal>& marcas) {
    return semValor(banco.executarSql(
        "INSERT OR REPLACE INTO job_linhas_origem (job_id, linha, celulas_json) VALUES (?, ?, ?)",
        {jobId, linha, textoCelulas(celulas, marcas)}));
}

// "?, ?, ?" para n valores.
std::string marcadores(std::size_t n) {
    std::string r;
    for (std::size_t i = 0; i < n; ++i) r += i ? ", ?" : "?";
    return r;
}

// Consultas com listas de linhas em grupos (o SQLite limita os parâmetros).
constexpr std::size_t kGrupoLinhas = 400;

// Calls `f` on consecutive slices in list order and stops at the first failure. 900 lines give
// slices of 400, 400 and 100; an empty list never calls `f`, so `marcadores` is not asked for an
// empty IN list.
template <class F>
Resultado<void> porGrupos(const std::vector<std::int64_t>& linhas, F&& f) {
    for (std::size_t i = 0; i < linhas.size(); i += kGrupoLinhas) {
        const std::vector<std::int64_t> grupo(linhas.begin() + static_cast<std::ptrdiff_t>(i),
                                              linhas.begin() + static_cast<std::ptrdiff_t>(
                                                                   std::min(linhas.size(), i + kGrupoLinhas)));
        if (auto r = f(grupo); !r) return r;
    }
    return {};
}

}  // namespace

Resultado<void> gravarCelulasOrigem(Banco& banco, std::int64_t jobId, const std::vector<CelulasLinha>& linhas) {
    // Nothing to write, so no transaction is opened and the connection is not held.
    if (linhas.empty()) return {};
    return banco.emTransacao([&]() -> Resultado<void> {
        for (const auto& l : linhas)
            if (auto r = gravarCelulas(banco, jobId, l.linha, l.celulas, l.marcas); !r) return r;
        return {};
    });
}

Resultado<std::map<std::int64_t, CelulasLinha>> lerCelulasOrigem(Banco& banco, std::int64_t jobId,
                                                                 const std::vector<std::int64_t>& linhas) {
    std::map<std::int64_t, CelulasLinha> r;
    auto ok = porGrupos(linhas, [&](const std::vector<std::int64_t>& grupo) -> Resultado<void> {
        // Parameters are positional: jobId must come first, for `job_id = ?`, followed by the
        // group's line numbers. A full group therefore binds 401 values.
        ValoresSql v{jobId};
        for (auto n : grupo) v.emplace_back(n);
        // Each group is a separate query. Unless the caller holds a transaction, another thread
        // may write between two groups.
        auto achadas = banco.consultarSql("SELECT linha, celulas_json FROM job_linhas_origem WHERE job_id = ? AND "
                                          "linha IN (" + marcadores(grupo.size()) + ")",
                                          v);
        if (!achadas) return std::unexpected(achadas.error());
        for (const auto& a : *achadas) {
            const auto linha = a.at("linha").get<std::int64_t>();
            r[linha] = celulasDeTexto(linha, a.at("celulas_json").get<std::string>());
        }
        return {};
    });
    // A failure in a later group discards what the earlier ones had already put in the map; no
    // partial result is returned.
    if (!ok) return std::unexpected(ok.error());
    return r;
}

Resultado<std::map<std::int64_t, std::string>> statusDasLinhas(Banco& banco, std::int64_t jobId,
                                                               const std::vector<std::int64_t>& linhas) {
    std::map<std::int64_t, std::string> r;
    auto ok = porGrupos(linhas, [&](const std::vector<std::int64_t>& grupo) -> Resultado<void> {
        ValoresSql v{jobId};
        for (auto n : grupo) v.emplace_back(n);
        auto achadas = banco.consultarSql(
            "SELECT linha, status FROM job_linhas WHERE job_id = ? AND linha IN (" + marcadores(grupo.size()) + ")", v);
        if (!achadas) return std::unexpected(achadas.error());
        // A line number repeated in `linhas` ends up as a single map entry, even when the repeats
        // fall in different groups.
        for (const auto& a : *achadas) r[a.at("linha").get<std::int64_t>()] = a.at("status").get<std::string>();
        return {};
    });
    if (!ok) return std::unexpected(ok.error());
    return r;
}

Resultado<std::optional<std::int64_t>> linhaComChave(Banco& banco, std::int64_t jobId, const std::string& chave,
                                                     const std::vector<std::int64_t>& exceto) {
    // Rows in 'erro', 'duplicado' or 'ignorado' do not hold the key. `exceto` is filtered in the
    // loop below, not in the SQL, so its length adds no parameters.
    auto achadas = banco.consultarSql("SELECT linha FROM job_linhas WHERE job_id = ? AND chave_dedupe = ? AND "
                                      "status IN ('pendente', 'ok') ORDER BY linha",
                                      {jobId, chave});
    if (!achadas) return std::unexpected(achadas.error());
    for (const auto& a : *achadas) {
        const auto n = a.at("linha").get<std::int64_t>();
        // The ascending order makes the first line outside `exceto` the smallest one: with 3, 7
        // and 12 found and `exceto` = {3}, the answer is 7.
        if (std::find(exceto.begin(), exceto.end(), n) == exceto.end()) return std::optional<std::int64_t>(n);
    }
    // Success with an empty optional, so callers can tell "no such line" from a database failure.
    return std::optional<std::int64_t>();
}

Resultado<void> gravarLinhasCorrigidas(Banco& banco, std::int64_t jobId, const std::vector<LinhaCorrigida>& linhas) {
    if (linhas.empty()) return {};
    // Read once, before the transaction, so all rows of one correction carry the same
    // `atualizado_em`.
    const std::string instante = banco.instante();
    return banco.emTransacao([&]() -> Resultado<void> {
        for (const auto& l : linhas) {
            // A missing payload and a JSON null are both stored as SQL NULL, not as the text
            // "null". The order of this list must follow the `?` marks of the UPDATE: six SET
            // values, then jobId and the line.
            ValoresSql v{l.payload && !l.payload->is_null() ? ValorSql(textoJson(*l.payload)) : ValorSql(),
                         l.chaveDedupe, valorSql(l.status), l.erro, valorSql(l.estagio), instante, jobId, l.linha};
            auto r = banco.executarSql("UPDATE job_linhas SET payload_json = ?, chave_dedupe = ?, status = ?, erro = ?, "
                                       "estagio = ?, registro_id = NULL, atualizado_em = ? "
                                       "WHERE job_id = ? AND linha = ?",
                                       v);
            if (!r) return std::unexpected(r.error());
            // Runs inside the same transaction, so a failure here also undoes the UPDATE above and
            // the lines already processed.
            if (auto c = gravarCelulas(banco, jobId, l.linha, l.celulas, l.marcas); !c) return c;
        }
        return {};
    });
}
