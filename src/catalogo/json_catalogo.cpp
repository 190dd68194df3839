/*
 * Turns the catalogue model into JSON from the top down: the catalogue converts its destinations,
 * each destination its endpoints and fields, and each field its default value. Flags and required
 * texts are written even when false or empty, while absent optionals and some empty lists leave no
 * property behind. Properties are assigned in the order of the model, so moving a line can change
 * the order of the output.
 */
#include "catalogo/json_catalogo.hpp"

#include <cmath>
#include <cstdint>

namespace {

// Números inteiros saem sem ".0" (como 31, não 31.0).
Json numero(double v) {
    // Below 9.0e15 a double still represents every integer exactly and fits in int64, so the
    // conversion loses nothing. 31.0 becomes 31; 0.5 and larger magnitudes stay double.
    if (std::isfinite(v) && std::trunc(v) == v && std::fabs(v) < 9.0e15) {
        return static_cast<std::int64_t>(v);
    }
    return v;
}

template <class T>
void opcional(Json& j, const char* nome, const std::optional<T>& v) {
    if (v) j[nome] = *v;
}

}  // namespace

Json paraJson(const ValorPadrao& valor) {
    if (const auto* s = std::get_if<std::string>(&valor)) return *s;
    if (const auto* d = std::get_if<double>(&valor)) return numero(*d);
    // Reached once text and number are ruled out; a further alternative in the variant would make
    // std::get throw here.
    return std::get<bool>(valor);
}

Json paraJson(const CampoDestino& c) {
    Json j = Json::object();
    j["campo"] = c.campo;
    j["rotulo"] = c.rotulo;
    j["tipo"] = chaveTipo(c.tipo);
    j["obrigatorio"] = c.obrigatorio;
    j["aliases"] = c.aliases;
    opcional(j, "tamanhoMax", c.tamanhoMax);
    // min and max are doubles and go through numero instead of opcional, so a limit of 31 does not
    // come out as 31.0.
    if (c.min) j["min"] = numero(*c.min);
    if (c.max) j["max"] = numero(*c.max);
    if (c.padrao) j["padrao"] = paraJson(*c.padrao);
    if (!c.enumValores.empty()) j["enumValores"] = c.enumValores;
    opcional(j, "regex", c.regex);
    if (c.lookup) {
        Json l = {{"fonte", c.lookup->fonte}};
        opcional(l, "escopo", c.lookup->escopo);
        j["lookup"] = std::move(l);
    }
    j["auxiliar"] = c.auxiliar;
    opcional(j, "ajuda", c.ajuda);
    j["sensivel"] = c.sensivel;
    opcional(j, "grupoUi", c.grupoUi);
    return j;
}

Json paraJson(const EndpointsDestino& e) {
    Json j = Json::object();
    j["criar"] = e.criar;
    opcional(j, "lote", e.lote);
    opcional(j, "buscar", e.buscar);
    opcional(j, "valores", e.valores);
    opcional(j, "atualizar", e.atualizar);
    opcional(j, "excluir", e.excluir);
    return j;
}

Json paraJson(const Destino& d) {
    Json j = Json::object();
    j["chave"] = d.chave;
    j["nome"] = d.nome;
    j["grupo"] = d.grupo;
    j["descricao"] = d.descricao;
    j["nivel"] = chaveNivel(d.nivel);
    j["endpoints"] = paraJson(d.endpoints);
    if (d.escopo) {
        j["escopo"] = {{"turma", chaveExigencia(d.escopo->turma)},
                       {"campoTurma", d.escopo->campoTurma}};
    }
    if (!d.chavesNaturais.empty()) j["chavesNaturais"] = d.chavesNaturais;
    // Unlike chavesNaturais, campos is written even when empty, so a reader always finds an array.
    Json campos = Json::array();
    for (const auto& c : d.campos) campos.push_back(paraJson(c));
    j["campos"] = std::move(campos);
    opcional(j, "aviso", d.aviso);
    opcional(j, "estrategia", d.estrategia);
    return j;
}

Json paraJson(const Catalogo& catalogo) {
    Json destinos = Json::array();
    for (const auto& d : catalogo.destinos) destinos.push_back(paraJson(d));
    Json j = Json::object();
    j["versao"] = catalogo.versao;
    j["geradoEm"] = catalogo.geradoEm;
    j["destinos"] = std::move(destinos);
    return j;
}
