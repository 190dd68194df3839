/*
 * Turns the mapped texts of a row into its payload and dedupe key, and presents row results as
 * stages, messages and JSON. Texts are matched to destino.campos by position, so both must follow
 * the same field order. The payload and the key both go through tipificarValor and so work from
 * typed values, and the scope can supply fields to either.
 */
#include "importacao/resultado_linha.hpp"

#include "catalogo/chave_natural.hpp"
#include "valores/normalizacao.hpp"

std::vector<ResultadoLinha> resultadosLinhasInvalidas(const std::vector<std::int64_t>& linhasInvalidas,
                                                      std::int64_t proximoNumero) {
    std::vector<ResultadoLinha> r;
    r.reserve(linhasInvalidas.size());
    for (std::int64_t linhaArquivo : linhasInvalidas) {
        ResultadoLinha l;
        // Numbering continues from proximoNumero, while the message cites the line in the file:
        // starting at 12, the first result gets numeroLinha 12 and indice 10, the next 13 and 11.
        l.numeroLinha = proximoNumero;
        l.indice = proximoNumero - 2;
        ++proximoNumero;
        l.estagioErro = EstagioErro::mapeamento;
        l.problemas.push_back({"__arquivo", "Arquivo", Severidade::erro, "json_invalido",
                               "A linha " + std::to_string(linhaArquivo) + " do arquivo não é um JSON válido",
                               std::string(), std::nullopt});
        r.push_back(std::move(l));
    }
    return r;
}

EstagioLinha estagioDaLinha(EstagioErro e) {
    switch (e) {
        case EstagioErro::mapeamento: return EstagioLinha::mapeamento;
        case EstagioErro::lookup: return EstagioLinha::lookup;
        case EstagioErro::validacao: return EstagioLinha::validacao;
    }
    // Reached only by a value outside the three cases, which then counts as validacao.
    return EstagioLinha::validacao;
}

std::string_view chaveEstagio(EstagioErro e) { return chaveEstagio(estagioDaLinha(e)); }

bool ResultadoLinha::temProblemaDeErro() const {
    for (const auto& p : problemas)
        if (p.severidade == Severidade::erro) return true;
    return false;
}

std::vector<std::string> ResultadoLinha::mensagensErro() const {
    std::vector<std::string> r;
    for (const auto& p : problemas)
        if (p.severidade == Severidade::erro) r.push_back(p.mensagem);
    return r;
}

Json paraJson(const ResultadoLinha& r, const Destino& destino) {
    Json textos = Json::object();
    // Stops at the shorter list; empty texts are omitted, so an absent name means the field had no
    // text.
    for (std::size_t i = 0; i < r.textos.size() && i < destino.campos.size(); ++i)
        if (!r.textos[i].empty()) textos[destino.campos[i].campo] = r.textos[i];
    Json problemas = Json::array(), pendentes = Json::array(), correcoes = Json::array();
    for (const auto& p : r.problemas) problemas.push_back(paraJson(p));
    for (const auto& p : r.lookupsPendentes) pendentes.push_back({{"campo", p.campo}, {"valor", p.valor}});
    for (const auto& c : r.correcoes) correcoes.push_back(paraJson(c));
    Json j{{"numeroLinha", r.numeroLinha},
           {"indice", r.indice},
           {"payload", r.payload},
           {"textos", std::move(textos)},
           {"problemas", std::move(problemas)},
           {"chaveDedupe", r.chaveDedupe ? Json(*r.chaveDedupe) : Json()},
           {"ignorada", r.ignorada},
           {"lookupsPendentes", std::move(pendentes)},
           {"correcoes", std::move(correcoes)}};
    // This key is absent when there is no stage, whereas chaveDedupe is written either way, as
    // null when there is none.
    if (r.estagioErro) j["estagioErro"] = chaveEstagio(*r.estagioErro);
    return j;
}

Json montarPayload(const TextosLinha& textos, const Destino& destino, const Json& escopo) {
    // Starting from the scope makes its fields win, since the loop skips names already present. A
    // scope that is not an object counts as empty.
    Json payload = escopo.is_object() ? escopo : Json::object();
    for (std::size_t i = 0; i < destino.campos.size() && i < textos.size(); ++i) {
        const CampoDestino& campo = destino.campos[i];
        // O campo do escopo (a turma escolhida) fica com o valor do escopo.
        if (campo.auxiliar || textos[i].empty() || payload.contains(campo.campo)) continue;
        ValorTipado v = tipificarValor(textos[i], campo);
        // Text that yields no typed value leaves the field out of the payload instead of writing
        // null.
        if (!std::holds_alternative<std::monostate>(v)) payload[campo.campo] = valorTipadoParaJson(v);
    }
    return payload;
}

std::string textoChaveDoCampo(const CampoDestino& campo, std::string_view texto) {
    if (texto.empty()) return {};
    // Built from the typed value, not the raw text, so spellings that convert to the same value
    // give the same key text.
    ValorTipado v = tipificarValor(texto, campo);
    if (std::holds_alternative<std::monostate>(v)) return {};
    return textoParaChave(valorTipadoParaJson(v));
}

std::optional<std::string> calcularChaveDedupe(const TextosLinha& textos, const Destino& destino,
                                               const Json& escopo, const PosicaoCampo& posicao) {
    auto linear = [&](const std::string& nome) {
        for (std::size_t i = 0; i < destino.campos.size(); ++i)
            if (destino.campos[i].campo == nome) return static_cast<int>(i);
        return -1;
    };
    return primeiraChaveNatural(destino, [&](const std::string& nome) {
        std::string t;
        // posicao replaces the linear search when the caller supplies one; a negative index from
        // either counts as not found.
        const int i = posicao ? posicao(nome) : linear(nome);
        if (i >= 0 && static_cast<std::size_t>(i) < textos.size()) t = textoChaveDoCampo(destino.campos[i], textos[i]);
        // The row's own text comes first; the scope fills in only when that gave nothing.
        if (t.empty() && escopo.is_object())
            if (auto it = escopo.find(nome); it != escopo.end()) t = textoParaChave(*it);
        return t;
    });
}
