#include "api/turmas.hpp"

#include <fmt/format.h>

#include "comum/texto.hpp"

namespace {

bool espacoEmBranco(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::optional<std::int64_t> inteiro(const Json& item, const char* chave) {
    const auto it = item.find(chave);
    if (it == item.end()) return std::nullopt;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_string()) {
        const auto& s = it->get_ref<const std::string&>();
        if (!s.empty() && s.size() < 19 && s.find_first_not_of("0123456789") == std::string::npos)
            return std::stoll(s);
    }
    return std::nullopt;
}

std::optional<std::string> texto(const Json& item, const char* chave) {
    const auto it = item.find(chave);
    if (it == item.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

const Json* listaDaResposta(const Json& resposta) {
    if (resposta.is_array()) return &resposta;
    if (!resposta.is_object()) return nullptr;
    for (const char* chave : {"turmas", "data", "dados"})
        if (const auto it = resposta.find(chave); it != resposta.end() && it->is_array())
            return &*it;
    return nullptr;
}

}  // namespace

std::string limparNomeTurma(std::optional<std::string_view> nome) {
    if (!nome) return {};
    std::string semTravessao;
    semTravessao.reserve(nome->size());
    for (std::size_t i = 0; i < nome->size(); ++i) {
        // U+2013 e U+2014 em UTF-8: E2 80 93 e E2 80 94.
        if (nome->substr(i, 2) == "\xE2\x80" && i + 2 < nome->size() &&
            ((*nome)[i + 2] == '\x93' || (*nome)[i + 2] == '\x94')) {
            i += 2;
            continue;
        }
        semTravessao += (*nome)[i];
    }
    std::string r;
    r.reserve(semTravessao.size());
    for (std::size_t i = 0; i < semTravessao.size();) {
        std::size_t fim = i;
        while (fim < semTravessao.size() && espacoEmBranco(semTravessao[fim])) ++fim;
        if (fim - i >= 2) {
            r += ' ';
            i = fim;
        } else {
            r += semTravessao[i++];
        }
    }
    return std::string(aparar(r));
}

std::vector<Turma> turmasDeJson(const Json& resposta) {
    std::vector<Turma> turmas;
    const Json* lista = listaDaResposta(resposta);
    if (!lista) return turmas;
    for (const auto& item : *lista) {
        if (!item.is_object()) continue;
        Turma t;
        auto id = inteiro(item, "id");
        if (!id) id = inteiro(item, "codigo_turma_id");
        if (!id) continue;
        t.id = *id;
        auto nome = texto(item, "nome_turma");
        if (!nome) nome = texto(item, "nome");
        if (!nome) nome = texto(item, "descricao");
        t.nome = nome ? limparNomeTurma(*nome) : fmt::format("Turma {}", t.id);
        t.ano = inteiro(item, "ano_formatura");
        if (!t.ano) t.ano = inteiro(item, "ano");
        t.instituicao = texto(item, "instituicao");
        if (!t.instituicao) t.instituicao = texto(item, "instituicao_nome");
        turmas.push_back(std::move(t));
    }
    return turmas;
}

Resultado<std::vector<Turma>> listarTurmas(const ClienteApi& cliente, std::stop_token parar) {
    OpcoesRequisicao o;
    o.signal = std::move(parar);
    auto r = cliente.chamar("/api/admin/turmas", o);
    if (!r.ok)
        return falha("Não foi possível buscar as turmas: " +
                     r.erro.value_or("sem resposta do servidor."));
    return turmasDeJson(r.dados);
}

std::vector<Turma> buscarTurmas(const ClienteApi& cliente, std::stop_token parar) {
    auto r = listarTurmas(cliente, std::move(parar));
    return r ? std::move(*r) : std::vector<Turma>{};
}

std::string rotuloTurma(const Turma& t) {
    std::string r = t.nome;
    if (t.ano) r += fmt::format("  {}", *t.ano);
    if (t.instituicao && !t.instituicao->empty()) r += fmt::format(" ({})", *t.instituicao);
    return r;
}

const Turma* acharTurma(const std::vector<Turma>& turmas, std::string_view idOuNome) {
    const std::string procurado(aparar(idOuNome));
    if (procurado.empty()) return nullptr;
    if (procurado.size() < 19 && procurado.find_first_not_of("0123456789") == std::string::npos) {
        const auto id = std::stoll(procurado);
        for (const auto& t : turmas)
            if (t.id == id) return &t;
    }
    const std::string chave = minusculas(limparNomeTurma(procurado));
    const Turma* achada = nullptr;
    for (const auto& t : turmas)
        if (minusculas(t.nome) == chave) {
            if (achada) return nullptr;
            achada = &t;
        }
    return achada;
}
