/*
 * Keeps saved import templates and learned column aliases in two tables, each operation being one
 * SQL statement on the Banco it is given. Caller values are bound to "?" and only constant pieces
 * of SQL are joined. Saving and forgetting an alias put the column name through the same trimming
 * and lower-casing, so names must be looked up in that form in the map from
 * carregarAliasesAprendidos. Failures of the database are returned to the caller as they came.
 */
#include "armazenamento/templates.hpp"

#include "armazenamento/interno.hpp"
#include "comum/texto.hpp"

Resultado<Registros> listarTemplates(Banco& banco, const std::optional<std::string>& destino) {
    // The id breaks ties between templates with the same name, so equal data gives the same order
    // on each call.
    constexpr std::string_view ordem = " ORDER BY favorito DESC, usado_em DESC, nome ASC, id ASC";
    if (destino)
        return banco.consultarSql(std::string("SELECT * FROM templates WHERE destino = ?").append(ordem), {*destino});
    return banco.consultarSql(std::string("SELECT * FROM templates").append(ordem));
}

Resultado<std::int64_t> salvarTemplate(Banco& banco, const TemplateSalvo& t) {
    const std::string config = textoJson(t.config);
    // Taken once, so a new template starts with equal criado_em and atualizado_em.
    const std::string instante = banco.instante();
    if (t.id) {
        auto r = banco.executarSql(
            "UPDATE templates SET nome = ?, destino = ?, tenant_id = ?, descricao = ?, versao_catalogo = ?, "
            "config_json = ?, atualizado_em = ? WHERE id = ?",
            {t.nome, t.destino, t.tenantId, t.descricao, t.versaoCatalogo, config, instante, *t.id});
        if (!r) return std::unexpected(r.error());
        return *t.id;
    }
    auto r = banco.executarSql(
        "INSERT INTO templates (nome, destino, tenant_id, descricao, versao_catalogo, config_json, criado_em, "
        "atualizado_em) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {t.nome, t.destino, t.tenantId, t.descricao, t.versaoCatalogo, config, instante, instante});
    if (!r) return std::unexpected(r.error());
    return r->lastInsertId;
}

Resultado<std::optional<Registro>> buscarTemplate(Banco& banco, std::int64_t id) {
    return banco.consultarUm("SELECT * FROM templates WHERE id = ?", {id});
}

Resultado<void> excluirTemplate(Banco& banco, std::int64_t id) {
    // semValor drops the count of affected rows, so the caller is not told whether the id existed.
    return semValor(banco.executarSql("DELETE FROM templates WHERE id = ?", {id}));
}

Resultado<void> marcarFavorito(Banco& banco, std::int64_t id, bool favorito) {
    return semValor(banco.executarSql("UPDATE templates SET favorito = ? WHERE id = ?", {favorito, id}));
}

Resultado<void> registrarUsoTemplate(Banco& banco, std::int64_t id) {
    // The sum is done inside the statement rather than read and written back, so two uses at the
    // same time both count. atualizado_em is left alone here; salvarTemplate sets it.
    return semValor(
        banco.executarSql("UPDATE templates SET usos = usos + 1, usado_em = ? WHERE id = ?", {banco.instante(), id}));
}

Resultado<void> registrarAliasAprendido(Banco& banco, const std::string& destino, const std::string& coluna,
                                        const std::string& campo) {
    const std::string guardada = minusculas(aparar(coluna));
    if (guardada.empty() || campo.empty()) return {};
    // The pair (destino, coluna) identifies the row. If a column was saved once with field A and
    // then comes with field B, the row holds B with ocorrencias 2: the count follows the column,
    // not the current field.
    return semValor(banco.executarSql(
        "INSERT INTO aliases_aprendidos (destino, coluna, campo, ocorrencias, atualizado_em) VALUES (?, ?, ?, 1, ?) "
        "ON CONFLICT (destino, coluna) DO UPDATE SET campo = excluded.campo, ocorrencias = ocorrencias + 1, "
        "atualizado_em = excluded.atualizado_em",
        {destino, guardada, campo, banco.instante()}));
}

Resultado<std::map<std::string, std::string>> carregarAliasesAprendidos(Banco& banco, const std::string& destino) {
    auto linhas = banco.consultarSql("SELECT coluna, campo FROM aliases_aprendidos WHERE destino = ?", {destino});
    if (!linhas) return std::unexpected(linhas.error());
    std::map<std::string, std::string> aliases;
    for (const auto& l : *linhas) aliases[l["coluna"].get<std::string>()] = l["campo"].get<std::string>();
    return aliases;
}

Resultado<std::vector<AliasAprendido>> listarAliasesAprendidos(Banco& banco, const std::optional<std::string>& destino) {
    constexpr std::string_view colunas = "SELECT destino, coluna, campo, ocorrencias, atualizado_em FROM aliases_aprendidos";
    constexpr std::string_view ordem = " ORDER BY destino, coluna";
    auto linhas = destino ? banco.consultarSql(std::string(colunas).append(" WHERE destino = ?").append(ordem), {*destino})
                          : banco.consultarSql(std::string(colunas).append(ordem));
    if (!linhas) return std::unexpected(linhas.error());
    std::vector<AliasAprendido> aliases;
    aliases.reserve(linhas->size());
    // ocorrencias and atualizado_em fall back to 0 and empty text when the stored value has
    // another type, so such a row is still listed.
    for (const auto& l : *linhas)
        aliases.push_back({l["destino"].get<std::string>(), l["coluna"].get<std::string>(), l["campo"].get<std::string>(),
                           l["ocorrencias"].is_number_integer() ? l["ocorrencias"].get<std::int64_t>() : 0,
                           l["atualizado_em"].is_string() ? l["atualizado_em"].get<std::string>() : std::string()});
    return aliases;
}

Resultado<bool> esquecerAliasAprendido(Banco& banco, const std::string& destino, const std::string& coluna) {
    auto r = banco.executarSql("DELETE FROM aliases_aprendidos WHERE destino = ? AND coluna = ?",
                               {destino, minusculas(aparar(coluna))});
    if (!r) return std::unexpected(r.error());
    // Not finding the alias is a success with false; only a database error is a failure.
    return r->rowsAffected > 0;
}
