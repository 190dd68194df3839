/*
 * Validates, stores and queries the JSON records of one catalogue destination for one tenant.
 * Incoming bodies pass through camposGravaveis, then validarRegistro, then chavesNaturais, and
 * reach the tables registros and chaves_naturais only when all three raise no objection. The
 * second table is an index derived from the first, so every path that writes or removes a record
 * also rewrites its keys through gravarChaves. criar and criarLote share inserir, while atualizar,
 * excluir and valores go through achar, which ties an id to the tenant and destination. Refusals
 * are returned as a status with a JSON body.
 */
#include "servidor/registros.hpp"

#include <cmath>
#include <cstdlib>
#include <set>

#include "comum/json_entrada.hpp"
#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"
#include "servidor/banco.hpp"

namespace {

// The refusal message in criarLote spells this number out, so both must change together.
constexpr std::size_t maxRegistrosLote = 500;
// Shared by existentes and valores, and written out in the message of each.
constexpr std::size_t maxItensConsulta = 1000;

// The replace handler swaps invalid UTF-8 bytes for the replacement character; the default handler
// of dump would throw on them.
std::string compacto(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

bool numerico(TipoCampo t) {
    return t == TipoCampo::inteiro || t == TipoCampo::decimal || t == TipoCampo::moeda ||
           t == TipoCampo::percentual;
}

// Accepts a JSON number or a text that is a number from end to end once trimmed. The text "12abc"
// fails because strtod stops after two characters and fim does not reach the end; "1e999"
// overflows to infinity and fails the isfinite test.
std::optional<double> lerNumero(const Json& v) {
    if (v.is_number()) return v.get<double>();
    if (!v.is_string()) return std::nullopt;
    std::string t(aparar(v.get_ref<const std::string&>()));
    if (t.empty()) return std::nullopt;
    char* fim = nullptr;
    double d = std::strtod(t.c_str(), &fim);
    if (fim != t.c_str() + t.size() || !std::isfinite(d)) return std::nullopt;
    return d;
}

bool booleanoAceito(const Json& v) {
    if (v.is_boolean()) return true;
    // The comparison is numeric, so 1.0 passes as well as 1, while 2 is refused.
    if (v.is_number()) return v == 0 || v == 1;
    if (!v.is_string()) return false;
    static const std::set<std::string, std::less<>> palavras{
        "true", "false", "1", "0", "sim", "nao", "não", "s", "n", "yes", "no"};
    return palavras.contains(minusculas(aparar(v.get_ref<const std::string&>())));
}

// Null and blank text count as not filled in; 0, false and empty lists do not.
bool vazio(const Json& v) {
    return v.is_null() || (v.is_string() && ehVazioOuBranco(v.get_ref<const std::string&>()));
}

void acrescentarErro(Json& erros, const std::string& campo, std::string mensagem) {
    // Indexing creates a null entry for a new field and push_back turns it into an array, so one
    // field can gather several messages.
    erros[campo].push_back(std::move(mensagem));
}

// O registro de outro tenant responde como um que não existe: a resposta não
// confirma que o id existe em outra base.
RespostaJson naoEncontrado() { return {404, Json{{"message", "Registro não encontrado."}, {"code", "nao_encontrado"}}}; }

// Puts the message in a one-item list under the field name, the same shape validarRegistro gives
// its errors.
Json erroFormato(const char* campo, const char* mensagem) {
    return Json{{"errors", Json{{campo, Json::array({mensagem})}}}, {"code", "formato_invalido"}};
}

}  // namespace

// Numbers go through double, so 5 and 5.0 give the same key text. Null gives an empty text, which
// chavesNaturais reads as a missing part.
std::string textoParaChave(const Json& v) {
    std::string t;
    if (v.is_string()) t = v.get<std::string>();
    else if (v.is_number()) t = textoDeNumero(v.get<double>());
    else if (v.is_boolean()) t = v.get<bool>() ? "true" : "false";
    else if (!v.is_null()) t = compacto(v);
    return minusculas(aparar(t));
}

std::vector<std::string> chavesNaturais(const Destino& destino, const Json& registro) {
    std::vector<std::string> chaves;
    for (const auto& campos : destino.chavesNaturais) {
        std::string nomes, valores;
        // A key with no fields starts as incomplete, otherwise it would produce ":" and match
        // every other record.
        bool completa = !campos.empty();
        for (std::size_t i = 0; i < campos.size() && completa; ++i) {
            auto it = registro.find(campos[i]);
            std::string valor = it == registro.end() ? std::string() : textoParaChave(*it);
            // One empty part drops the whole key, so records that lack the same field do not
            // collide. With fields nome and cpf holding " Ana " and "123" the result is
            // "nome+cpf:ana|123"; with a blank cpf this key is left out.
            completa = !valor.empty();
            nomes += (i ? "+" : "") + campos[i];
            valores += (i ? "|" : "") + valor;
        }
        if (completa) chaves.push_back(nomes + ":" + valores);
    }
    return chaves;
}

// Walks the destination's fields, not the record's, so unknown names go unnoticed here;
// camposGravaveis has already removed them in both callers.
Json validarRegistro(const Destino& destino, const Json& registro, bool completo) {
    Json erros = Json::object();
    for (const auto& c : destino.campos) {
        if (c.auxiliar) continue;
        auto it = registro.find(c.campo);
        // An empty value skips the type and range checks. With completo false it raises no error
        // at all, which lets atualizar use it to clear a field.
        if (it == registro.end() || vazio(*it)) {
            if (completo && c.obrigatorio) acrescentarErro(erros, c.campo, "obrigatório");
            continue;
        }
        const Json& v = *it;
        // Nested values are accepted only by the json and lista types; the checks below expect a
        // scalar.
        if ((v.is_object() || v.is_array()) && c.tipo != TipoCampo::json && c.tipo != TipoCampo::lista) {
            acrescentarErro(erros, c.campo, "tipo de valor inválido");
            continue;
        }
        if (numerico(c.tipo)) {
            auto n = lerNumero(v);
            if (!n) {
                acrescentarErro(erros, c.campo, "deve ser um número");
                continue;
            }
            // No continue here, so the range is still checked: 2.5 in an integer field with
            // minimum 3 gets two messages.
            if (c.tipo == TipoCampo::inteiro && *n != std::floor(*n))
                acrescentarErro(erros, c.campo, "deve ser um número inteiro");
            if (c.min && *n < *c.min) acrescentarErro(erros, c.campo, "abaixo do mínimo " + textoDeNumero(*c.min));
            if (c.max && *n > *c.max) acrescentarErro(erros, c.campo, "acima do máximo " + textoDeNumero(*c.max));
        } else if (c.tipo == TipoCampo::booleano) {
            if (!booleanoAceito(v)) acrescentarErro(erros, c.campo, "deve ser verdadeiro ou falso");
        } else if (v.is_string() && c.tamanhoMax &&
                   comprimentoUtf16(v.get_ref<const std::string&>()) > static_cast<std::size_t>(*c.tamanhoMax)) {
            acrescentarErro(erros, c.campo,
                            "deve ter no máximo " + std::to_string(*c.tamanhoMax) + " caracteres");
        }
    }
    return erros;
}

// Drops fields the destination does not know and auxiliary ones without reporting them. The
// registro must be an object, which the callers check first.
Json camposGravaveis(const Destino& destino, const Json& registro) {
    Json r = Json::object();
    for (const auto& [campo, valor] : registro.items()) {
        // The field named by campoTurma is kept even when it is not in the destination's field
        // list.
        bool gravavel = destino.escopo && destino.escopo->campoTurma == campo;
        if (!gravavel)
            if (const CampoDestino* c = acharCampo(destino, campo)) gravavel = !c->auxiliar;
        if (gravavel) r[campo] = valor;
    }
    return r;
}

// MIN without GROUP BY yields one row even when nothing matches, with NULL in it, hence the isNull
// test. The result 0 means no owner, so callers can test it as a boolean.
std::int64_t RepositorioRegistros::donoDaChave(const std::string& chave) {
    SQLite::Statement q(db_,
                        "SELECT MIN(registro_id) FROM chaves_naturais WHERE tenant_id=? AND destino=? AND chave=?");
    q.bind(1, static_cast<int64_t>(tenantId_));
    q.bind(2, destino_.chave);
    q.bind(3, chave);
    return q.executeStep() && !q.getColumn(0).isNull() ? q.getColumn(0).getInt64() : 0;
}

// Leaves out the record being updated; otherwise saving it with its key unchanged would conflict
// with itself.
std::int64_t RepositorioRegistros::outroDonoDaChave(const std::string& chave, std::int64_t id) {
    SQLite::Statement q(db_,
                        "SELECT MIN(registro_id) FROM chaves_naturais "
                        "WHERE tenant_id=? AND destino=? AND chave=? AND registro_id<>?");
    q.bind(1, static_cast<int64_t>(tenantId_));
    q.bind(2, destino_.chave);
    q.bind(3, chave);
    q.bind(4, static_cast<int64_t>(id));
    return q.executeStep() && !q.getColumn(0).isNull() ? q.getColumn(0).getInt64() : 0;
}

// Replaces the whole key set of a record, so keys from old values stop matching. An empty list
// only deletes, which is how excluir uses it. The DELETE filters by id alone, so callers must have
// confirmed or just created the record.
void RepositorioRegistros::gravarChaves(std::int64_t id, const std::vector<std::string>& chaves) {
    SQLite::Statement apagar(db_, "DELETE FROM chaves_naturais WHERE registro_id=?");
    apagar.bind(1, static_cast<int64_t>(id));
    apagar.exec();
    for (const auto& chave : chaves) {
        SQLite::Statement q(db_,
                            "INSERT OR IGNORE INTO chaves_naturais (tenant_id, destino, chave, registro_id) "
                            "VALUES (?,?,?,?)");
        q.bind(1, static_cast<int64_t>(tenantId_));
        q.bind(2, destino_.chave);
        q.bind(3, chave);
        q.bind(4, static_cast<int64_t>(id));
        q.exec();
    }
}

// Shared by criar and criarLote, and reports through Criacao: 400 with a list of texts, 422 with
// errors by field, 409 with the id of the existing record, or 201 with the new id.
RepositorioRegistros::Criacao RepositorioRegistros::inserir(const Json& corpo) {
    if (!corpo.is_object())
        return {400, 0, Json::array({"o registro deve ser um objeto JSON"})};
    Json registro = camposGravaveis(destino_, corpo);
    // Nulls are removed before validation and storage. erase returns the next iterator, so the
    // loop must not advance again after it.
    for (auto it = registro.begin(); it != registro.end();)
        it = it->is_null() ? registro.erase(it) : std::next(it);
    Json erros = validarRegistro(destino_, registro, true);
    if (!erros.empty()) return {422, 0, erros};
    auto chaves = chavesNaturais(destino_, registro);
    // Only the first complete key decides on a duplicate, but it is compared with all stored keys,
    // including secondary ones of other records. A record with no complete key is inserted without
    // this check.
    if (!chaves.empty())
        if (auto dono = donoDaChave(chaves.front())) return {409, dono, Json()};
    SQLite::Statement q(db_,
                        "INSERT INTO registros (tenant_id, destino, dados_json, criado_em, atualizado_em) "
                        "VALUES (?,?,?,?,?)");
    auto agoraS = static_cast<int64_t>(segundosAgora());
    q.bind(1, static_cast<int64_t>(tenantId_));
    q.bind(2, destino_.chave);
    q.bind(3, compacto(registro));
    q.bind(4, agoraS);
    q.bind(5, agoraS);
    q.exec();
    // Must be read before gravarChaves, whose own inserts would change the last row id.
    auto id = db_.getLastInsertRowid();
    gravarChaves(id, chaves);
    return {201, id, Json()};
}

RespostaJson RepositorioRegistros::criar(const Json& corpo) {
    auto c = inserir(corpo);
    if (c.status == 201) {
        Json r{{"id", c.id}};
        // Repeats the filtering and null removal of inserir, so the answer shows the fields that
        // were stored and not the raw body.
        Json gravados = camposGravaveis(destino_, corpo);
        for (const auto& [k, v] : gravados.items())
            if (!v.is_null()) r[k] = v;
        return {201, r};
    }
    if (c.status == 409)
        return {409, Json{{"message", "Registro já existe."}, {"code", "duplicado"}, {"id", c.id}}};
    if (c.status == 400) return {400, Json{{"errors", c.erros}, {"code", "formato_invalido"}}};
    return {422, Json{{"errors", c.erros}, {"code", "validacao"}}};
}

RespostaJson RepositorioRegistros::criarLote(const Json& corpo) {
    if (!corpo.is_object() || !corpo.contains("registros") || !corpo["registros"].is_array())
        return {400, erroFormato("registros", "deve ser uma lista de registros")};
    const Json& registros = corpo["registros"];
    // An oversized batch is refused before any row is written.
    if (registros.size() > maxRegistrosLote)
        return {400, erroFormato("registros", "no máximo 500 registros por lote")};
    Json resultados = Json::array();
    for (std::size_t i = 0; i < registros.size(); ++i) {
        // Rows are handled in order and each sees the earlier ones: if rows 0 and 1 share a key,
        // row 1 comes back as duplicado with the id of row 0. A refused row does not stop the
        // rest.
        auto c = inserir(registros[i]);
        Json r{{"indice", i}};
        if (c.status == 201) {
            r["ok"] = true;
            r["id"] = c.id;
        } else if (c.status == 409) {
            // A duplicate counts as ok and carries the existing id, so a caller that resends a row
            // still learns its id.
            r["ok"] = true;
            r["duplicado"] = true;
            r["id"] = c.id;
        } else {
            r["ok"] = false;
            Json envelope{{"errors", c.erros}};
            std::string texto;
            // Flattens field errors into one text, for example "valor: deve ser um número inteiro,
            // abaixo do mínimo 3", with "; " between fields. The 400 case holds a plain list
            // instead, and its first text is used.
            if (c.erros.is_object()) {
                for (const auto& [campo, msgs] : c.erros.items()) {
                    if (!texto.empty()) texto += "; ";
                    texto += campo + ": ";
                    for (std::size_t k = 0; k < msgs.size(); ++k)
                        texto += (k ? ", " : "") + msgs[k].get<std::string>();
                }
            } else {
                texto = c.erros.empty() ? "registro inválido" : c.erros[0].get<std::string>();
            }
            r["erro"] = texto;
        }
        resultados.push_back(std::move(r));
    }
    return {200, Json{{"resultados", std::move(resultados)}}};
}

RespostaJson RepositorioRegistros::existentes(const Json& corpo) {
    if (!corpo.is_object() || !corpo.contains("chaves") || !corpo["chaves"].is_array())
        return {400, erroFormato("chaves", "deve ser uma lista de textos")};
    const Json& chaves = corpo["chaves"];
    if (chaves.size() > maxItensConsulta)
        return {400, erroFormato("chaves", "no máximo 1000 chaves por consulta")};
    Json achadas = Json::object();
    for (const auto& c : chaves) {
        if (!c.is_string()) return {400, erroFormato("chaves", "deve ser uma lista de textos")};
        // The key is looked up exactly as sent, so it must already have the form chavesNaturais
        // builds. Keys without an owner are left out of the answer.
        if (auto id = donoDaChave(c.get<std::string>())) achadas[c.get<std::string>()] = id;
    }
    return {200, Json{{"existentes", std::move(achadas)}}};
}

RespostaJson RepositorioRegistros::valores(const Json& corpo) {
    if (!corpo.is_object() || !corpo.contains("ids") || !corpo["ids"].is_array())
        return {400, erroFormato("ids", "deve ser uma lista de identificadores")};
    const Json& ids = corpo["ids"];
    if (ids.size() > maxItensConsulta)
        return {400, erroFormato("ids", "no máximo 1000 identificadores por consulta")};
    // An empty set means no filter, and each record then returns all its fields.
    std::set<std::string> campos;
    if (auto it = corpo.find("campos"); it != corpo.end()) {
        if (!it->is_array()) return {400, erroFormato("campos", "deve ser uma lista de textos")};
        for (const auto& c : *it)
            if (c.is_string()) campos.insert(c.get<std::string>());
    }
    // Um id que não seja inteiro (como "1; DROP") recusa a consulta inteira,
    // em vez de ser lido pelo número do começo.
    for (const auto& idJson : ids)
        if (!idInteiroDeJson(idJson))
            return {400, erroFormato("ids", "deve ser uma lista de identificadores numéricos")};
    Json achados = Json::object();
    for (const auto& idJson : ids) {
        std::int64_t id = *idInteiroDeJson(idJson);
        Json dados;
        // Ids that are not positive or not found under this tenant and destination are skipped, so
        // the answer may hold fewer entries than were asked for.
        if (id <= 0 || !achar(id, &dados)) continue;
        Json filtrado = Json::object();
        for (const auto& [k, v] : dados.items())
            if (campos.empty() || campos.contains(k)) filtrado[k] = v;
        achados[std::to_string(id)] = std::move(filtrado);
    }
    return {200, Json{{"valores", std::move(achados)}}};
}

// Callers rely on the tenant and destination filter here before statements that use the id alone.
// A null dados makes it a plain existence check.
bool RepositorioRegistros::achar(std::int64_t id, Json* dados) {
    SQLite::Statement q(db_, "SELECT dados_json FROM registros WHERE id=? AND tenant_id=? AND destino=?");
    q.bind(1, static_cast<int64_t>(id));
    q.bind(2, static_cast<int64_t>(tenantId_));
    q.bind(3, destino_.chave);
    if (!q.executeStep()) return false;
    // With exceptions off, unreadable JSON gives a discarded value instead of throwing.
    if (dados) *dados = Json::parse(q.getColumn(0).getString(), nullptr, false);
    return true;
}

RespostaJson RepositorioRegistros::atualizar(std::int64_t id, const Json& corpo) {
    if (!corpo.is_object()) return {400, erroFormato("registro", "deve ser um objeto JSON")};
    Json atual;
    if (!achar(id, &atual)) return naoEncontrado();
    Json mudancas = camposGravaveis(destino_, corpo);
    // Only the sent fields are validated; stored ones are not checked again.
    Json erros = validarRegistro(destino_, mudancas, false);
    if (!erros.empty()) return {422, Json{{"errors", erros}, {"code", "validacao"}}};
    for (const auto& [k, v] : mudancas.items()) {
        // null ou texto vazio apagam o valor guardado
        if (vazio(v)) atual.erase(k);
        else atual[k] = v;
    }
    // Keys come from the merged record, so changing one part of a composite key joins it with the
    // stored parts: with nome "Ana" stored, sending cpf "2" gives "nome+cpf:ana|2".
    auto chaves = chavesNaturais(destino_, atual);
    if (!chaves.empty())
        if (auto dono = outroDonoDaChave(chaves.front(), id))
            return {409, Json{{"message", "Outro registro já tem esta chave."}, {"code", "duplicado"}, {"id", dono}}};
    // Filtering by id is enough because achar has confirmed the tenant and destination.
    SQLite::Statement q(db_, "UPDATE registros SET dados_json=?, atualizado_em=? WHERE id=?");
    q.bind(1, compacto(atual));
    q.bind(2, static_cast<int64_t>(segundosAgora()));
    q.bind(3, static_cast<int64_t>(id));
    q.exec();
    gravarChaves(id, chaves);
    Json r{{"id", id}};
    r.update(atual);
    return {200, r};
}

RespostaJson RepositorioRegistros::excluir(std::int64_t id) {
    if (!achar(id, nullptr)) return naoEncontrado();
    // Without this, the old keys would still make inserir answer 409 with the id of a removed
    // record.
    gravarChaves(id, {});
    SQLite::Statement q(db_, "DELETE FROM registros WHERE id=?");
    q.bind(1, static_cast<int64_t>(id));
    q.exec();
    return {200, Json{{"id", id}, {"removido", true}}};
}

std::vector<std::pair<std::int64_t, Json>> RepositorioRegistros::listar() {
    std::vector<std::pair<std::int64_t, Json>> r;
    SQLite::Statement q(db_, "SELECT id, dados_json FROM registros WHERE tenant_id=? AND destino=? ORDER BY id");
    q.bind(1, static_cast<int64_t>(tenantId_));
    q.bind(2, destino_.chave);
    while (q.executeStep())
        r.emplace_back(q.getColumn(0).getInt64(), Json::parse(q.getColumn(1).getString(), nullptr, false));
    return r;
}
