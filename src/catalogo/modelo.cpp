/*
 * Holds the fixed vocabulary of the catalogue and the helpers that build and search its model. The
 * type table serves both directions, from enum value to text and from text back to value. Field
 * builders funnel into one function that copies the extras, and endpoint paths are derived from
 * the destination key and a set of switches. Lookups return pointers into the catalogue or
 * destination they were given, so these must outlive the pointer and their vectors must not be
 * changed meanwhile.
 */
#include "catalogo/modelo.hpp"

#include <algorithm>
#include <utility>

// Rows must stand in the numeric order of TipoCampo, because chaveTipo and rotuloTipo use the enum
// value as index. A row out of place would give a type another type's text, while tipoDeChave
// would still find the right value.
const std::array<DescricaoTipo, 22> rotulosTipo = {{
    {TipoCampo::texto, "texto", "Texto"},
    {TipoCampo::textoLongo, "texto_longo", "Texto longo"},
    {TipoCampo::inteiro, "inteiro", "Número inteiro"},
    {TipoCampo::decimal, "decimal", "Número decimal"},
    {TipoCampo::moeda, "moeda", "Valor (R$)"},
    {TipoCampo::percentual, "percentual", "Percentual"},
    {TipoCampo::data, "data", "Data"},
    {TipoCampo::hora, "hora", "Hora"},
    {TipoCampo::datahora, "datahora", "Data e hora"},
    {TipoCampo::booleano, "booleano", "Sim/Não"},
    {TipoCampo::cpf, "cpf", "CPF"},
    {TipoCampo::cnpj, "cnpj", "CNPJ"},
    {TipoCampo::cpfCnpj, "cpf_cnpj", "CPF ou CNPJ"},
    {TipoCampo::cep, "cep", "CEP"},
    {TipoCampo::email, "email", "E-mail"},
    {TipoCampo::telefone, "telefone", "Telefone"},
    {TipoCampo::uf, "uf", "UF"},
    {TipoCampo::enumeracao, "enum", "Lista de valores"},
    {TipoCampo::lookup, "lookup", "Vínculo com registro"},
    {TipoCampo::url, "url", "URL"},
    {TipoCampo::json, "json", "JSON"},
    {TipoCampo::lista, "lista", "Lista separada por vírgula"},
}};

// The position here is the display order used when grouping. Names must match the module headings
// of the destinations table byte for byte, accents included; a heading spelled differently sorts
// after all of these.
const std::array<std::string_view, 30> ordemModulos = {
    "Formatura",     "Financeiro",         "Contabilidade",   "CRM",
    "Contratos",     "Gestão de Pessoas",  "Estoque e WMS",   "Compras",
    "Loja e PDV",    "Consumo",            "Ingressos",       "Galerias",
    "Álbuns",        "Clube de Vantagens", "Frota",           "Cozinha",
    "PCP",           "Patrimônio",         "Jurídico",        "SST",
    "Rotas e Viagens", "Treinamentos",     "Portaria",        "Comunicação",
    "Arrecadação",   "Cobrança",           "Projetos",        "Equipe de campo",
    "Kids",          "Formação de Preço",
};

std::string_view chaveTipo(TipoCampo tipo) {
    return rotulosTipo[static_cast<std::size_t>(tipo)].chave;
}

std::string_view rotuloTipo(TipoCampo tipo) {
    return rotulosTipo[static_cast<std::size_t>(tipo)].rotulo;
}

// Matches the exact key, with no folding of case: "cpf_cnpj" is found and "CPF" is not.
std::optional<TipoCampo> tipoDeChave(std::string_view chave) {
    for (const auto& d : rotulosTipo) {
        if (d.chave == chave) return d.tipo;
    }
    return std::nullopt;
}

namespace {

// Single place where extras reach a field. A new member of ExtrasCampo has to be copied here too,
// or its value is silently dropped for both optional and required fields.
CampoDestino montarCampo(std::string campo, std::string rotulo, TipoCampo tipo,
                         std::vector<std::string> aliases, ExtrasCampo extras,
                         bool obrigatorio) {
    CampoDestino c;
    c.campo = std::move(campo);
    c.rotulo = std::move(rotulo);
    c.tipo = tipo;
    c.obrigatorio = obrigatorio;
    c.aliases = std::move(aliases);
    c.tamanhoMax = extras.tamanhoMax;
    c.min = extras.min;
    c.max = extras.max;
    c.padrao = std::move(extras.padrao);
    c.enumValores = std::move(extras.enumValores);
    c.regex = std::move(extras.regex);
    c.lookup = std::move(extras.lookup);
    c.auxiliar = extras.auxiliar;
    c.ajuda = std::move(extras.ajuda);
    c.sensivel = extras.sensivel;
    c.grupoUi = std::move(extras.grupoUi);
    return c;
}

}  // namespace

CampoDestino campoOpcional(std::string campo, std::string rotulo, TipoCampo tipo,
                           std::vector<std::string> aliases, ExtrasCampo extras) {
    return montarCampo(std::move(campo), std::move(rotulo), tipo, std::move(aliases),
                       std::move(extras), false);
}

CampoDestino campoObrigatorio(std::string campo, std::string rotulo, TipoCampo tipo,
                              std::vector<std::string> aliases, ExtrasCampo extras) {
    return montarCampo(std::move(campo), std::move(rotulo), tipo, std::move(aliases),
                       std::move(extras), true);
}

// For the key "pcp_ordens" the base ends in "/pcp_ordens", and the batch route adds "/lote".
// Creation has no switch and uses the base itself.
EndpointsDestino montarEndpoints(std::string_view chave, ChavesEndpoints chaves) {
    std::string base = "/api/admin/rozidurevo/";
    base += chave;
    EndpointsDestino e;
    e.criar = base;
    if (chaves.lote) e.lote = base + "/lote";
    if (chaves.buscar) e.buscar = base + "/existentes";
    // Depends on two switches: turning off atualizar removes valores as well, even if valores
    // itself is on.
    if (chaves.valores && chaves.atualizar) e.valores = base + "/valores";
    // Update and delete share the same path; the ":id" mark is replaced later by rotaComId.
    if (chaves.atualizar) e.atualizar = base + "/:id";
    if (chaves.excluir) e.excluir = base + "/:id";
    return e;
}

std::string rotaComId(std::string_view rota, std::string_view id) {
    std::string r(rota);
    const auto pos = r.find(":id");
    // Replaces the first mark only, so ".../:id" with "42" becomes ".../42". A route without the
    // mark comes back unchanged. The id goes in exactly as given.
    if (pos != std::string::npos) r.replace(pos, 3, id);
    return r;
}

// Linear search by exact key; with repeated keys the first one wins, and nullptr means none was
// found.
const Destino* acharDestino(const Catalogo& catalogo, std::string_view chave) {
    const auto it = std::ranges::find(catalogo.destinos, chave, &Destino::chave);
    return it == catalogo.destinos.end() ? nullptr : &*it;
}

const CampoDestino* acharCampo(const Destino& destino, std::string_view campo) {
    const auto it = std::ranges::find(destino.campos, campo, &CampoDestino::campo);
    return it == destino.campos.end() ? nullptr : &*it;
}

// Any level other than completo reads as "basico", so a third level would need its own case here.
std::string_view chaveNivel(NivelDestino nivel) {
    return nivel == NivelDestino::completo ? "completo" : "basico";
}

std::string_view chaveExigencia(ExigenciaTurma exigencia) {
    return exigencia == ExigenciaTurma::obrigatorio ? "obrigatorio" : "opcional";
}
