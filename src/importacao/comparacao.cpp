/*
 * Decides whether a stored value and an incoming one mean the same thing, and builds on that a
 * per-record list of changes and a per-field summary. compararRegistro first narrows the payload
 * with filtrarCamposAtualizacao, then passes each remaining field to valoresIguais, which reduces
 * both sides to text and tries number, boolean word and date readings in turn. resumirMudancas
 * then folds the resulting records into one entry per field, and the paraJson overloads turn both
 * shapes into JSON. No state is kept between calls.
 */
#include "importacao/comparacao.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_map>

#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"

// The null pointer test comes first because the later tests dereference v. Zero, false, [] and {}
// are not empty here, so they still count as values to write.
bool valorVazio(const Json* v) {
    return !v || v->is_null() || (v->is_string() && ehVazioOuBranco(v->get_ref<const std::string&>()));
}

std::string textoDoValor(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number()) return textoDeNumero(v.get<double>());
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_null()) return {};
    // Objects and lists become one compact line. The replace handler substitutes invalid UTF-8
    // bytes, where the default handler of dump would throw.
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

// O texto inteiro é um número decimal (sinal, dígitos, fração, expoente).
std::optional<double> numeroInteiro(std::string t) {
    // Just the first comma is swapped, so "1,50" reads as 1.5, while "1.234,56" becomes
    // "1.234.56", stops parsing at the second point and is rejected as a number.
    if (auto virgula = t.find(','); virgula != std::string::npos) t[virgula] = '.';
    std::string_view v(t);
    // from_chars does not accept a leading plus sign, so one is removed by hand: "+5" reads as 5
    // and "++5" is refused.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty() || v.front() == '+') return std::nullopt;
    double d = 0;
    auto [fim, erro] = std::from_chars(v.data(), v.data() + v.size(), d, std::chars_format::general);
    // Parsing must consume the whole text. "12 kg" stops after 12 and gives nullopt, as does a
    // value out of range for a double such as "1e999".
    if (erro != std::errc() || fim != v.data() + v.size()) return std::nullopt;
    return d;
}

// Returns nullopt for a word in neither list, which lets valoresIguais move on to the date reading
// instead of taking an unknown word for false.
std::optional<bool> palavraBooleana(std::string_view t) {
    static const std::array<std::string_view, 5> verdadeiras{"1", "true", "sim", "s", "yes"};
    static const std::array<std::string_view, 6> falsas{"0", "false", "nao", "não", "n", "no"};
    std::string m = minusculas(t);
    if (std::ranges::find(verdadeiras, m) != verdadeiras.end()) return true;
    if (std::ranges::find(falsas, m) != falsas.end()) return false;
    return std::nullopt;
}

bool digitos(std::string_view t, std::size_t de, std::size_t n) {
    // This length test guards the indexing below; dataReduzida relies on it when it probes
    // positions of a short text.
    if (t.size() < de + n) return false;
    for (std::size_t i = de; i < de + n; ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

// "yyyy-mm-dd" ou, com hora diferente de 00:00, "yyyy-mm-ddThh:mm".
std::optional<std::string> dataReduzida(std::string_view t) {
    // The order matters: the size test runs before t[4] and t[7] are read, and || stops at the
    // first failure.
    if (!digitos(t, 0, 4) || t.size() < 10 || t[4] != '-' || !digitos(t, 5, 2) || t[7] != '-' || !digitos(t, 8, 2))
        return std::nullopt;
    std::string data(t.substr(0, 10));
    if (t.size() >= 16 && (t[10] == 'T' || t[10] == ' ') && digitos(t, 11, 2) && t[13] == ':' && digitos(t, 14, 2)) {
        std::string_view hora = t.substr(11, 5);
        // Midnight is dropped so that a date stored with a zero time equals a plain date:
        // "2024-03-05 00:00:00" gives "2024-03-05", while "2024-03-05 14:30:59" gives
        // "2024-03-05T14:30". Both separators come out as "T".
        if (hora != "00:00") return data + "T" + std::string(hora);
    }
    return data;
}

}  // namespace

bool valoresIguais(const Json* guardado, const Json* novo) {
    bool vazioA = valorVazio(guardado), vazioB = valorVazio(novo);
    if (vazioA || vazioB) return vazioA && vazioB;
    // Past the empty check neither pointer is null, so both can be dereferenced. The trimmed
    // results are copied into owned strings while the temporaries from textoDoValor are still
    // alive.
    std::string a(aparar(textoDoValor(*guardado))), b(aparar(textoDoValor(*novo)));
    if (a == b) return true;
    auto na = numeroInteiro(a), nb = numeroInteiro(b);
    // When both sides are numbers this answer is final, so "1" and "0" never reach the word lists.
    // "1" and "sim" do, because "sim" is not a number, and they match there as true.
    if (na && nb) return *na == *nb;
    auto ba = palavraBooleana(a), bb = palavraBooleana(b);
    if (ba && bb) return *ba == *bb;
    auto da = dataReduzida(a), db = dataReduzida(b);
    if (da && db) return *da == *db;
    return false;
}

Json filtrarCamposAtualizacao(const Json& payload, const std::optional<std::vector<std::string>>& permitidos,
                              bool naoSobrescreverComVazio, const std::vector<std::string>& naoAtualizaveis) {
    Json r = Json::object();
    if (!payload.is_object()) return r;
    for (const auto& [campo, valor] : payload.items()) {
        // nullopt lets each field through, but a list that is present and empty blocks them all. A
        // field also named in naoAtualizaveis is dropped by the next test, so that list wins over
        // permitidos.
        if (permitidos && std::ranges::find(*permitidos, campo) == permitidos->end()) continue;
        if (std::ranges::find(naoAtualizaveis, campo) != naoAtualizaveis.end()) continue;
        if (naoSobrescreverComVazio && valorVazio(&valor)) continue;
        r[campo] = valor;
    }
    return r;
}

ComparacaoRegistro compararRegistro(std::int64_t linha, const std::string& id, const Json& payload,
                                    const Json& guardados, const Destino& destino,
                                    const OpcoesComparacao& opcoes) {
    ComparacaoRegistro c{.linha = linha, .id = id, .mudancas = {}, .iguais = 0};
    Json reduzido = filtrarCamposAtualizacao(payload, opcoes.camposAtualizaveis, opcoes.naoSobrescreverComVazio,
                                             opcoes.camposNaoAtualizaveis);
    for (const auto& [campo, novo] : reduzido.items()) {
        if (!guardados.is_object()) break;
        auto it = guardados.find(campo);
        // A field absent from the stored object counts neither as equal nor as changed. One stored
        // as null is still compared, and a new value "X" then becomes a change whose de is
        // nullopt.
        if (it == guardados.end()) continue;
        if (valoresIguais(&*it, &novo)) {
            ++c.iguais;
            continue;
        }
        const CampoDestino* cd = acharCampo(destino, campo);
        std::optional<std::string> de;
        if (!valorVazio(&*it)) de = textoDoValor(*it);
        // A field the destination does not know is labelled with its own key. When empty values
        // are allowed to overwrite, para can be empty: stored "A" against a null payload value
        // gives de "A" and para "".
        c.mudancas.push_back({campo, cd ? cd->rotulo : campo, std::move(de), textoDoValor(novo)});
    }
    return c;
}

std::vector<ResumoMudanca> resumirMudancas(const std::vector<ComparacaoRegistro>& comparacoes,
                                           std::size_t maxExemplos) {
    std::vector<ResumoMudanca> resumo;
    // Maps a field to its index in resumo rather than to a pointer, since push_back may reallocate
    // the vector.
    std::unordered_map<std::string, std::size_t> posicao;
    for (const auto& c : comparacoes)
        for (const auto& m : c.mudancas) {
            // The size before insertion is the index the new entry will get: the first field seen
            // gets 0, the next new one 1. A repeated field keeps its index and the label from its
            // first appearance.
            auto [it, novo] = posicao.try_emplace(m.campo, resumo.size());
            if (novo) resumo.push_back({m.campo, m.rotulo, 0, {}});
            auto& r = resumo[it->second];
            ++r.linhas;
            if (r.exemplos.size() < maxExemplos) r.exemplos.push_back({m.de, m.para});
        }
    // Sorting makes the indexes in posicao stale, so it has to come after the counting loop.
    std::ranges::stable_sort(resumo, std::greater<>(), &ResumoMudanca::linhas);
    return resumo;
}

Json paraJson(const ComparacaoRegistro& c) {
    // Starting from an explicit array makes a record without changes serialize as [] instead of
    // null. An absent old value is written as null, distinct from an empty string.
    Json mudancas = Json::array();
    for (const auto& m : c.mudancas)
        mudancas.push_back({{"campo", m.campo}, {"rotulo", m.rotulo}, {"de", m.de ? Json(*m.de) : Json()},
                            {"para", m.para}});
    return {{"linha", c.linha}, {"id", c.id}, {"mudancas", std::move(mudancas)}, {"iguais", c.iguais}};
}

Json paraJson(const ResumoMudanca& r) {
    Json exemplos = Json::array();
    for (const auto& e : r.exemplos) exemplos.push_back({{"de", e.de ? Json(*e.de) : Json()}, {"para", e.para}});
    return {{"campo", r.campo}, {"rotulo", r.rotulo}, {"linhas", r.linhas}, {"exemplos", std::move(exemplos)}};
}
