#include "api/turmas.hpp"

#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"

namespace {

std::optional<std::string> textoDe(const Json& item, const char* chave) {
    auto it = item.find(chave);
    if (it == item.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) {
        std::string s = it->get<std::string>();
        if (s.empty()) return std::nullopt;
        return s;
    }
    if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
    if (it->is_number()) return textoDeNumero(it->get<double>());
    return std::nullopt;
}

const Json* listaDe(const Json& corpo) {
    if (corpo.is_array()) return &corpo;
    if (!corpo.is_object()) return nullptr;
    for (const char* chave : {"turmas", "data", "dados"}) {
        auto it = corpo.find(chave);
        if (it != corpo.end() && it->is_array()) return &*it;
    }
    return nullptr;
}

}  // namespace

std::vector<TurmaServidor> turmasDeResposta(const Json& corpo) {
    std::vector<TurmaServidor> r;
    const Json* lista = listaDe(corpo);
    if (!lista) return r;
    for (const auto& item : *lista) {
        if (!item.is_object()) continue;
        auto id = textoDe(item, "id");
        if (!id) id = textoDe(item, "codigo_turma_id");
        if (!id) continue;
        TurmaServidor t;
        t.id = *id;
        auto nome = textoDe(item, "nome_turma");
        if (!nome) nome = textoDe(item, "nome");
        if (!nome) nome = textoDe(item, "descricao");
        t.nome = nome ? *nome : "Turma " + *id;
        t.ano = textoDe(item, "ano_formatura");
        if (!t.ano) t.ano = textoDe(item, "ano");
        t.instituicao = textoDe(item, "instituicao");
        if (!t.instituicao) t.instituicao = textoDe(item, "instituicao_nome");
        r.push_back(std::move(t));
    }
    return r;
}

Resultado<std::vector<TurmaServidor>> buscarTurmas(const ClienteApi& cliente, std::stop_token parar) {
    OpcoesRequisicao o;
    o.signal = std::move(parar);
    auto r = cliente.chamar("/api/admin/turmas", o);
    if (!r.ok) return falha(r.erro.value_or("Não foi possível carregar as turmas"));
    return turmasDeResposta(r.dados);
}

std::string limparNomeTurma(std::string_view nome) {
    std::string semTraco;
    semTraco.reserve(nome.size());
    for (std::size_t i = 0; i < nome.size(); ++i) {
        // U+2013 e U+2014 em UTF-8: E2 80 93 e E2 80 94.
        if (i + 2 < nome.size() && static_cast<unsigned char>(nome[i]) == 0xE2 &&
            static_cast<unsigned char>(nome[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(nome[i + 2]) == 0x93 || static_cast<unsigned char>(nome[i + 2]) == 0x94)) {
            i += 2;
            continue;
        }
        semTraco += nome[i];
    }
    auto branco = [](std::string_view s, std::size_t i) -> std::size_t {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return 1;
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0) return 2;  // U+00A0
        return 0;
    };
    std::string r;
    r.reserve(semTraco.size());
    for (std::size_t i = 0; i < semTraco.size();) {
        std::size_t n = branco(semTraco, i);
        if (!n) {
            r += semTraco[i++];
            continue;
        }
        std::size_t inicio = i, quantos = 0;
        while (i < semTraco.size() && (n = branco(semTraco, i))) {
            i += n;
            ++quantos;
        }
        if (quantos >= 2) r += ' ';
        else r.append(semTraco, inicio, i - inicio);
    }
    return std::string(aparar(r));
}

std::string rotuloTurma(const TurmaServidor& turma) {
    std::string r = limparNomeTurma(turma.nome);
    if (turma.ano) r += "  " + *turma.ano;
    if (turma.instituicao) r += " (" + *turma.instituicao + ")";
    return r;
}
