/*
 * Builds mapping entries, converts them to and from JSON, and prepares them for templates. Writing
 * goes from the list to each entry, its origin and its rules, and emits just the members that the
 * origin type uses; reading follows the same path and starts from defaults that valid members
 * replace. One table links origin types to their JSON keys and labels in both directions. For a
 * template, mapeamentoParaTemplate fills in the column names first, and paraJsonSalvo then writes
 * them.
 */
#include "mapeamento/mapeamento.hpp"

#include <array>
#include <cmath>

#include "mapeamento/json_apoio.hpp"

namespace {

struct DescricaoOrigem {
    TipoOrigem tipo;
    std::string_view chave;
    std::string_view rotulo;
};

// desconhecido has no row on purpose: its key and label lookups fall through to empty text, and a
// key missing here is read as desconhecido. A new origin type needs a row here and a case in
// paraJson, or its members are not saved.
constexpr std::array<DescricaoOrigem, 7> kOrigens{{
    {TipoOrigem::coluna, "coluna", "Uma coluna do arquivo"},
    {TipoOrigem::constante, "constante", "Valor fixo para todas as linhas"},
    {TipoOrigem::concat, "concat", "Juntar várias colunas"},
    {TipoOrigem::fatia, "fatia", "Dividir uma coluna e pegar uma parte"},
    {TipoOrigem::expressao, "expressao", "Expressão de cálculo"},
    {TipoOrigem::condicional, "condicional", "Condicional (se… então…)"},
    {TipoOrigem::vazio, "vazio", "Não importar"},
}};

}  // namespace

std::string_view chaveTipoOrigem(TipoOrigem tipo) {
    for (const auto& d : kOrigens)
        if (d.tipo == tipo) return d.chave;
    return {};
}

// The match is exact and case-sensitive, so "Coluna" gives desconhecido.
TipoOrigem tipoOrigemDeChave(std::string_view chave) {
    for (const auto& d : kOrigens)
        if (d.chave == chave) return d.tipo;
    return TipoOrigem::desconhecido;
}

std::string_view rotuloTipoOrigem(TipoOrigem tipo) {
    for (const auto& d : kOrigens)
        if (d.tipo == tipo) return d.rotulo;
    return {};
}

OrigemValor OrigemValor::coluna(std::int64_t indice) {
    OrigemValor o;
    o.tipo = TipoOrigem::coluna;
    o.indice = indice;
    return o;
}

OrigemValor OrigemValor::constante(std::string valor) {
    OrigemValor o;
    o.tipo = TipoOrigem::constante;
    o.valor = std::move(valor);
    return o;
}

// The given list replaces the default {0}, so an empty list stays empty instead of pointing at the
// first column.
OrigemValor OrigemValor::concatenar(std::vector<std::int64_t> indices, std::string separador) {
    OrigemValor o;
    o.tipo = TipoOrigem::concat;
    o.indices = std::move(indices);
    o.separador = std::move(separador);
    return o;
}

OrigemValor OrigemValor::fatiar(std::int64_t indice, std::string separador, std::int64_t parte) {
    OrigemValor o;
    o.tipo = TipoOrigem::fatia;
    o.indice = indice;
    o.separador = std::move(separador);
    o.parte = parte;
    return o;
}

OrigemValor OrigemValor::deExpressao(std::string expressao) {
    OrigemValor o;
    o.tipo = TipoOrigem::expressao;
    o.expressao = std::move(expressao);
    return o;
}

// An absent senao and an empty one stay distinct: only a present one is written to JSON.
OrigemValor OrigemValor::condicional(std::vector<RegraCondicional> regras, std::optional<std::string> senao) {
    OrigemValor o;
    o.tipo = TipoOrigem::condicional;
    o.regras = std::move(regras);
    o.senao = std::move(senao);
    return o;
}

// Only condicional differs from the member defaults, with senao present but empty.
// origemValorDeJson builds on this function and must undo that difference.
OrigemValor OrigemValor::padraoDoEditor(TipoOrigem tipo) {
    OrigemValor o;
    o.tipo = tipo;
    if (tipo == TipoOrigem::condicional) o.senao = "";
    return o;
}

Json paraJson(const RegraCondicional& r) {
    return Json{{"indice", r.indice}, {"operador", r.operador}, {"valor", r.valor}, {"entao", r.entao}};
}

Json paraJson(const OrigemValor& o) {
    Json j = Json::object();
    // An unknown type has no key in the table, so the text kept at reading is written back.
    // Reading "abc" and saving gives "abc" again, with no other members.
    j["tipo"] = o.tipo == TipoOrigem::desconhecido ? o.tipoDesconhecido : std::string(chaveTipoOrigem(o.tipo));
    switch (o.tipo) {
        case TipoOrigem::coluna:
            j["indice"] = o.indice;
            break;
        case TipoOrigem::constante:
            j["valor"] = o.valor;
            break;
        case TipoOrigem::concat:
            j["indices"] = o.indices;
            j["separador"] = o.separador;
            break;
        case TipoOrigem::fatia:
            j["indice"] = o.indice;
            j["separador"] = o.separador;
            j["parte"] = o.parte;
            break;
        case TipoOrigem::expressao:
            j["expressao"] = o.expressao;
            break;
        case TipoOrigem::condicional: {
            Json regras = Json::array();
            for (const auto& r : o.regras) regras.push_back(paraJson(r));
            j["regras"] = std::move(regras);
            if (o.senao) j["senao"] = *o.senao;
            break;
        }
        case TipoOrigem::vazio:
        case TipoOrigem::desconhecido:
            break;
    }
    return j;
}

Json paraJson(const Mapeamento& m) {
    Json j = Json::object();
    j["campo"] = m.campo;
    j["origem"] = paraJson(m.origem);
    Json cadeia = Json::array();
    for (const auto& t : m.transformacoes) cadeia.push_back(paraJson(t));
    j["transformacoes"] = std::move(cadeia);
    // The optional members are left out when absent, so that reading the result back keeps absent
    // apart from false, zero or an empty table.
    if (m.confianca) j["confianca"] = *m.confianca;
    if (m.ativo) j["ativo"] = *m.ativo;
    if (m.dePara) {
        Json tabela = Json::object();
        for (const auto& [de, para] : *m.dePara) tabela[de] = para;
        j["dePara"] = std::move(tabela);
    }
    if (m.nomeColuna) j["nomeColuna"] = *m.nomeColuna;
    if (m.nomesColunas) j["nomesColunas"] = *m.nomesColunas;
    return j;
}

Json paraJson(const std::vector<Mapeamento>& lista) {
    Json j = Json::array();
    for (const auto& m : lista) j.push_back(paraJson(m));
    return j;
}

RegraCondicional regraCondicionalDeJson(const Json& j) {
    RegraCondicional r;
    if (!j.is_object()) return r;
    if (auto v = json_apoio::inteiro(j, "indice")) r.indice = *v;
    if (auto v = json_apoio::texto(j, "operador")) r.operador = std::move(*v);
    if (auto v = json_apoio::texto(j, "valor")) r.valor = std::move(*v);
    if (auto v = json_apoio::texto(j, "entao")) r.entao = std::move(*v);
    return r;
}

// Anything but an object with a textual "tipo" gives the default origin, vazio. Otherwise members
// are read whatever the type is; those the type does not use stay in memory, and paraJson leaves
// them out.
OrigemValor origemValorDeJson(const Json& j) {
    OrigemValor o;
    if (!j.is_object()) return o;
    const auto tipo = json_apoio::texto(j, "tipo");
    if (!tipo) return o;
    o = OrigemValor::padraoDoEditor(tipoOrigemDeChave(*tipo));
    if (o.tipo == TipoOrigem::desconhecido) o.tipoDesconhecido = *tipo;
    // O editor começa "condicional" com senão vazio; o JSON guardado decide.
    o.senao.reset();
    if (auto v = json_apoio::inteiro(j, "indice")) o.indice = *v;
    if (auto v = json_apoio::texto(j, "valor")) o.valor = std::move(*v);
    if (const auto it = j.find("indices"); it != j.end() && it->is_array()) {
        // Clearing removes the default {0}, which would otherwise come before the stored indices.
        // Without a list in the JSON that default remains. Items that are not integers are
        // dropped: ["x", 2.0, 5] gives {2, 5}.
        o.indices.clear();
        for (const auto& item : *it)
            if (auto v = json_apoio::comoInteiro(item)) o.indices.push_back(*v);
    }
    if (auto v = json_apoio::texto(j, "separador")) o.separador = std::move(*v);
    if (auto v = json_apoio::inteiro(j, "parte")) o.parte = *v;
    if (auto v = json_apoio::texto(j, "expressao")) o.expressao = std::move(*v);
    // Rules can simply be appended, since padraoDoEditor leaves the list empty. Items that are not
    // objects are skipped, while an object with missing members becomes a rule with defaults, such
    // as the operator "igual".
    if (const auto it = j.find("regras"); it != j.end() && it->is_array())
        for (const auto& item : *it)
            if (item.is_object()) o.regras.push_back(regraCondicionalDeJson(item));
    if (auto v = json_apoio::texto(j, "senao")) o.senao = std::move(*v);
    return o;
}

Mapeamento mapeamentoDeJson(const Json& j) {
    Mapeamento m;
    if (!j.is_object()) return m;
    if (auto v = json_apoio::texto(j, "campo")) m.campo = std::move(*v);
    if (const auto it = j.find("origem"); it != j.end()) m.origem = origemValorDeJson(*it);
    if (const auto it = j.find("transformacoes"); it != j.end() && it->is_array())
        for (const auto& item : *it)
            if (item.is_object()) m.transformacoes.push_back(tratativaDeJson(item));
    if (const auto it = j.find("confianca"); it != j.end() && it->is_number()) {
        const double c = it->get<double>();
        // A value that is not finite leaves the confidence absent; the 0 to 1 range is not
        // enforced here.
        if (std::isfinite(c)) m.confianca = c;
    }
    if (const auto it = j.find("ativo"); it != j.end() && it->is_boolean()) m.ativo = it->get<bool>();
    if (const auto it = j.find("dePara"); it != j.end() && it->is_object()) {
        TabelaDePara tabela;
        tabela.reserve(it->size());
        // Values may be numbers or booleans and become text: {"1": 10, "2": true, "3": null} gives
        // the pairs 1 to "10" and 2 to "true", and the null one is skipped. The table is set even
        // if no pair survives.
        for (const auto& [de, para] : it->items())
            if (auto v = json_apoio::comoTexto(para)) tabela.emplace_back(de, std::move(*v));
        m.dePara = std::move(tabela);
    }
    if (auto v = json_apoio::texto(j, "nomeColuna")) m.nomeColuna = std::move(*v);
    if (const auto it = j.find("nomesColunas"); it != j.end() && it->is_array()) {
        std::vector<std::string> nomes;
        // An item that is not text becomes "" instead of being dropped, because each name belongs
        // to the index at the same position and a gap would shift the ones after it.
        for (const auto& item : *it) nomes.push_back(item.is_string() ? item.get<std::string>() : std::string());
        m.nomesColunas = std::move(nomes);
    }
    return m;
}

std::vector<Mapeamento> mapeamentosDeJson(const Json& j) {
    std::vector<Mapeamento> lista;
    if (!j.is_array()) return lista;
    lista.reserve(j.size());
    for (const auto& item : j)
        if (item.is_object()) lista.push_back(mapeamentoDeJson(item));
    return lista;
}

Mapeamento mapeamentoParaTemplate(const Mapeamento& m, const std::vector<std::string>& cabecalhos) {
    Mapeamento s = m;
    // Names already in the entry may describe another file's columns, so both are cleared before
    // being derived again from these headers.
    s.nomeColuna.reset();
    s.nomesColunas.reset();
    const auto cabecalho = [&](std::int64_t i) -> std::optional<std::string> {
        // The negative test must come before the cast, which would turn -1 into a huge unsigned
        // value.
        if (i < 0 || static_cast<std::size_t>(i) >= cabecalhos.size()) return std::nullopt;
        return cabecalhos[static_cast<std::size_t>(i)];
    };
    if (m.origem.tipo == TipoOrigem::coluna) s.nomeColuna = cabecalho(m.origem.indice);
    if (m.origem.tipo == TipoOrigem::concat) {
        std::vector<std::string> nomes;
        // One name per index, in order: with headers {Nome, CPF} and indices {1, 5} the result is
        // {CPF, ""}. The empty name keeps the two lists the same length.
        for (auto i : m.origem.indices) nomes.push_back(cabecalho(i).value_or(""));
        s.nomesColunas = std::move(nomes);
    }
    return s;
}

Json paraJsonSalvo(const Mapeamento& m) {
    Json j = paraJson(m);
    // paraJson omits absent names, so both keys are assigned here again, with null marking
    // absence.
    j["nomeColuna"] = m.nomeColuna ? Json(*m.nomeColuna) : Json(nullptr);
    j["nomesColunas"] = m.nomesColunas ? Json(*m.nomesColunas) : Json(nullptr);
    return j;
}

// With repeated fields the first entry wins, active or not. The pointer refers to an element of
// the list and stops being valid if the list reallocates or that element is removed.
const Mapeamento* acharMapeamento(const std::vector<Mapeamento>& lista, std::string_view campo) {
    for (const auto& m : lista)
        if (m.campo == campo) return &m;
    return nullptr;
}

// Same search for callers that edit the entry in place. Changing campo through the pointer changes
// what later searches find.
Mapeamento* acharMapeamento(std::vector<Mapeamento>& lista, std::string_view campo) {
    for (auto& m : lista)
        if (m.campo == campo) return &m;
    return nullptr;
}
