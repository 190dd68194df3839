/*
 * Turns the server's JSON report into typed records and then into the sentences and filter
 * decisions shown per target. Fetching unwraps the response and hands the object to the tolerant
 * reader, which replaces missing or mistyped fields with defaults instead of failing. The sentence
 * builder and the list filter work only on the resulting records, so they need no network access.
 */
#include "api/diagnostico.hpp"

#include "comum/texto.hpp"

namespace {

std::string texto(const Json& o, const char* nome) {
    auto it = o.find(nome);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool logico(const Json& o, const char* nome, bool padrao) {
    auto it = o.find(nome);
    return it != o.end() && it->is_boolean() ? it->get<bool>() : padrao;
}

// Accepts any JSON number through double: fractions are truncated (3.7 becomes 3), and zero,
// negative or non-numeric values give 0.
std::size_t contagem(const Json& o, const char* nome) {
    auto it = o.find(nome);
    if (it == o.end() || !it->is_number()) return 0;
    double d = it->get<double>();
    return d > 0 ? static_cast<std::size_t>(d) : 0;
}

std::vector<std::string> textos(const Json& o, const char* nome) {
    std::vector<std::string> r;
    auto it = o.find(nome);
    if (it == o.end() || !it->is_array()) return r;
    for (const auto& v : *it)
        if (v.is_string()) r.push_back(v.get<std::string>());
    return r;
}

// The limit counts items, not characters, and the cut is silent, so a caller that wants to show
// that something was dropped must add its own mark.
std::string juntar(const std::vector<std::string>& partes, std::size_t limite) {
    std::string r;
    for (std::size_t i = 0; i < partes.size() && i < limite; ++i) {
        if (i) r += ", ";
        r += partes[i];
    }
    return r;
}

}  // namespace

Diagnostico diagnosticoDeJson(const Json& dados) {
    Diagnostico d;
    if (!dados.is_object()) return d;
    d.emOrdem = contagem(dados, "emOrdem");
    d.comProblema = contagem(dados, "comProblema");
    d.total = contagem(dados, "total");
    if (auto it = dados.find("destinos"); it != dados.end() && it->is_array()) {
        for (const auto& o : *it) {
            if (!o.is_object()) continue;
            RelatorioDestino r;
            r.chave = texto(o, "chave");
            r.tabela = texto(o, "tabela");
            r.situacao = texto(o, "situacao");
            // Defaults to true so that a response lacking the field does not report a missing
            // table; handlerImplementado below follows the same reasoning.
            r.tabelaExiste = logico(o, "tabelaExiste", true);
            r.semIsolamentoDeTenant = logico(o, "semIsolamentoDeTenant", false);
            r.colunasAusentes = textos(o, "colunasAusentes");
            r.totalColunas = contagem(o, "totalColunas");
            r.chavesAusentes = textos(o, "chavesAusentes");
            r.handler = texto(o, "handler");
            r.handlerImplementado = logico(o, "handlerImplementado", true);
            d.destinos.push_back(std::move(r));
        }
    }
    return d;
}

Resultado<Diagnostico> buscarDiagnostico(const ClienteApi& cliente) {
    RespostaApi r = cliente.chamar("/api/admin/rozidurevo/diagnostico");
    if (!r.ok) return falha(r.erro.value_or(std::string(mensagemSemDiagnostico)));
    // Points into r, which stays alive until the function returns, so no part of the response is
    // copied just to choose the level to read.
    const Json* dados = &r.dados;
    // Both shapes are accepted: an object with an inner "dados" is unwrapped, otherwise the object
    // itself is read.
    if (r.dados.is_object() && r.dados.contains("dados")) dados = &r.dados["dados"];
    if (!dados->is_object()) return falha(std::string(mensagemSemDiagnostico));
    return diagnosticoDeJson(*dados);
}

std::string foraDoLugar(const RelatorioDestino& d) {
    std::vector<std::string> frases;
    if (!d.tabelaExiste) frases.emplace_back("A tabela não existe nesta base; o módulo provavelmente não foi instalado.");
    if (d.semIsolamentoDeTenant) frases.emplace_back("A tabela não tem a coluna de tenant declarada.");
    if (!d.colunasAusentes.empty()) {
        std::string f = std::to_string(d.colunasAusentes.size()) + " de " + std::to_string(d.totalColunas) +
                        " campos não existem: " + juntar(d.colunasAusentes, 8);
        // With 10 missing columns out of 12, the sentence starts with "10 de 12", names the first
        // 8 and ends with the ellipsis; with exactly 8 nothing is cut.
        if (d.colunasAusentes.size() > 8) f += "…";
        frases.push_back(std::move(f));
    }
    if (!d.chavesAusentes.empty())
        frases.push_back("Chave de deduplicação usa colunas ausentes: " + juntar(d.chavesAusentes, d.chavesAusentes.size()));
    if (!d.handler.empty() && !d.handlerImplementado)
        frases.push_back("O tratamento especial \"" + d.handler + "\" não existe no servidor.");
    if (frases.empty()) return "Todos os campos existem na tabela.";
    std::string r;
    for (const auto& f : frases) r += (r.empty() ? "" : " ") + f;
    return r;
}

bool listarNoDiagnostico(const RelatorioDestino& d, ModoDiagnostico modo, std::string_view filtro) {
    // An empty situacao, as left by a response without that field, differs from "ok" and therefore
    // stays listed as pending.
    if (modo == ModoDiagnostico::soPendencias && d.situacao == "ok") return false;
    std::string f = minusculas(aparar(filtro));
    if (f.empty()) return true;
    return d.chave.find(f) != std::string::npos || minusculas(d.tabela).find(f) != std::string::npos;
}
