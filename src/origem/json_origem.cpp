/*
 * Parses JSON or JSON Lines text, locates the records and flattens them into text columns for a
 * grid. analisarJson yields a document, localizarArrayRegistros extracts its list of records, and
 * registrosParaGrade flattens each one through Achatador before aligning them under the union of
 * their columns. Flags for JSON numbers travel beside the texts and become Ponto marks.
 * lerJsonLinhas instead parses each line on its own, so a bad line is noted without losing the
 * others.
 */
#include "origem/json_origem.hpp"

#include "origem/texto_delimitado.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"

namespace {

// Mede o aninhamento sem recursão, pulando strings; protege o achatamento
// (recursivo) e a pilha de quem percorrer o documento depois.
bool profundidadeAceitavel(std::string_view t) {
    std::size_t nivel = 0;
    bool emTexto = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (emTexto) {
            // Skipping the character after a backslash keeps an escaped quote from ending the
            // string, which would make brackets inside it count as nesting.
            if (c == '\\')
                ++i;
            else if (c == '"')
                emTexto = false;
        } else if (c == '"') {
            emTexto = true;
        } else if (c == '[' || c == '{') {
            // A depth equal to the limit still passes; the next opening bracket is refused.
            if (++nivel > kProfundidadeMaximaJson) return false;
        } else if ((c == ']' || c == '}') && nivel > 0) {
            // Without the nivel > 0 test a stray closing bracket would wrap the unsigned counter.
            // Whether brackets match is left to the parser.
            --nivel;
        }
    }
    return true;
}

std::string descricaoErro(const std::exception& e) {
    std::string m = e.what();
    // "[json.exception.parse_error.101] parse error at line 1, …" -> "parse error at line 1, …"
    if (!m.empty() && m[0] == '[') {
        auto fim = m.find("] ");
        if (fim != std::string::npos) m.erase(0, fim + 2);
    }
    return m;
}

// Nome canônico de índice de array: "0" ou sem zero à esquerda, < 4294967295.
bool nomeIndice(const std::string& s, std::uint64_t& valor) {
    // Ten digits are enough for the bound below and keep v far from overflowing 64 bits. valor is
    // written only on success.
    if (s.empty() || s.size() > 10) return false;
    if (s.size() > 1 && s[0] == '0') return false;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v >= 4294967295ULL) return false;
    valor = v;
    return true;
}

bool ehEscalarOuNulo(const Json& v) { return !v.is_object() && !v.is_array(); }

// Collects the columns of one value in the order they first appear. posicao maps a name to its
// index in saida, and numeros, when given, must grow in step with saida.
struct Achatador {
    ColunasAchatadas& saida;
    std::unordered_map<std::string, std::size_t> posicao;
    // Quando não nulo: por coluna de `saida`, se o valor é um número JSON.
    std::vector<bool>* numeros = nullptr;

    // Different paths can produce the same name: in {"a":{"b":1},"a.b":2} both give "a.b". The
    // column keeps its first position and takes the later value and flag.
    void definir(const std::string& chave, std::string valor, bool numero = false) {
        auto [it, novo] = posicao.try_emplace(chave, saida.size());
        if (novo) {
            saida.emplace_back(chave, std::move(valor));
            if (numeros) numeros->push_back(numero);
        } else {
            saida[it->second].second = std::move(valor);
            if (numeros) (*numeros)[it->second] = numero;
        }
    }

    // Descends recursively, extending the name with ".key" or "[i]", and writes a column at each
    // leaf. A null becomes an empty column, except at the root, where there is no name to give it;
    // an empty object adds no column.
    void visitar(const Json& v, const std::string& prefixo) {
        if (v.is_null()) {
            if (!prefixo.empty()) definir(prefixo, "");
            return;
        }
        if (v.is_array()) {
            // An empty array also passes this test and becomes one empty column. Nulls keep their
            // place in the joined text, so [1,null,2] gives "1, , 2", and the result is not
            // flagged as a number.
            if (std::all_of(v.begin(), v.end(), ehEscalarOuNulo)) {
                std::string junto;
                bool primeiro = true;
                for (const auto& e : v) {
                    if (!primeiro) junto += ", ";
                    primeiro = false;
                    if (e.is_boolean())
                        junto += e.get<bool>() ? "true" : "false";
                    else if (!e.is_null())
                        junto += textoEscalarJson(e);
                }
                definir(prefixo, std::move(junto));
                return;
            }
            // One nested item is enough to expand them all: under "a", [1,{"x":2}] gives "a[0]"
            // and "a[1].x".
            for (std::size_t i = 0; i < v.size(); ++i)
                visitar(v[i], prefixo + "[" + std::to_string(i) + "]");
            return;
        }
        if (v.is_object()) {
            // Nomes-índice canônicos primeiro, em ordem numérica; os demais na ordem do documento.
            std::vector<std::pair<std::uint64_t, const std::string*>> indices;
            std::vector<const std::string*> outros;
            for (auto it = v.begin(); it != v.end(); ++it) {
                std::uint64_t n = 0;
                if (nomeIndice(it.key(), n))
                    indices.emplace_back(n, &it.key());
                else
                    outros.push_back(&it.key());
            }
            // Sorting by value puts "2" before "10", which comparing the names as text would not.
            std::sort(indices.begin(), indices.end());
            auto filho = [&](const std::string& nome) {
                visitar(v.at(nome), prefixo.empty() ? nome : prefixo + "." + nome);
            };
            for (const auto& [n, nome] : indices) filho(*nome);
            for (const auto* nome : outros) filho(*nome);
            return;
        }
        definir(prefixo, textoEscalarJson(v), v.is_number());
    }
};

}  // namespace

std::string textoEscalarJson(const Json& v) {
    if (v.is_boolean()) return v.get<bool>() ? "Sim" : "Não";
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number()) return textoDeNumero(v.get<double>());
    return "";
}

Resultado<Json> analisarJson(std::string_view texto) {
    if (!profundidadeAceitavel(texto))
        return falha("JSON inválido: aninhamento acima de " +
                     std::to_string(kProfundidadeMaximaJson) + " níveis");
    try {
        return Json::parse(texto.begin(), texto.end());
    } catch (const Json::exception& e) {
        // Além dos erros de sintaxe, um número além da faixa do double (1e400)
        // chega como out_of_range: o documento é recusado com a mesma mensagem.
        return falha("JSON inválido: " + descricaoErro(e));
    }
}

// Returns copies of the items, or an empty list when the path does not exist or does not end at an
// array. Without a path it takes the root array, or else the longest suitable array directly
// inside the root object.
std::vector<Json> localizarArrayRegistros(const Json& documento, std::string_view caminhoArray) {
    auto comoLista = [](const Json& v) {
        std::vector<Json> r;
        if (v.is_array()) r.assign(v.begin(), v.end());
        return r;
    };
    if (!caminhoArray.empty()) {
        const Json* atual = &documento;
        std::size_t i = 0;
        // The last segment leaves i past the end and stops the loop. Empty segments are skipped,
        // so "dados..itens" works like "dados.itens".
        while (i <= caminhoArray.size()) {
            auto ponto = caminhoArray.find('.', i);
            if (ponto == std::string_view::npos) ponto = caminhoArray.size();
            std::string segmento(caminhoArray.substr(i, ponto - i));
            i = ponto + 1;
            if (segmento.empty()) continue;
            if (atual->is_object()) {
                auto it = atual->find(segmento);
                if (it == atual->end()) return {};
                atual = &*it;
            } else if (atual->is_array()) {
                std::uint64_t n = 0;
                // Checked first because stoull accepts signs, leading spaces and trailing text;
                // the catch is left for numbers too large for it.
                bool ok = !segmento.empty() &&
                          std::all_of(segmento.begin(), segmento.end(),
                                      [](char c) { return c >= '0' && c <= '9'; });
                if (ok) {
                    try {
                        n = std::stoull(segmento);
                    } catch (...) {
                        ok = false;
                    }
                }
                if (!ok || n >= atual->size()) return {};
                atual = &(*atual)[n];
            } else {
                return {};
            }
        }
        return comoLista(*atual);
    }
    if (documento.is_array()) return comoLista(documento);
    if (!documento.is_object()) return {};
    const Json* melhor = nullptr;
    for (const auto& [nome, valor] : documento.items()) {
        if (!valor.is_array() || valor.empty()) continue;
        const Json& primeiro = valor.front();
        // The first item decides: a list starting with text or a number is passed over, even when
        // longer than a list of objects.
        if (!(primeiro.is_object() || primeiro.is_array() || primeiro.is_null())) continue;
        // The strict comparison keeps the earlier array on a tie.
        if (!melhor || valor.size() > melhor->size()) melhor = &valor;
    }
    return melhor ? comoLista(*melhor) : std::vector<Json>{};
}

ColunasAchatadas achatarJson(const Json& valor) {
    ColunasAchatadas saida;
    Achatador a{saida, {}};
    a.visitar(valor, "");
    return saida;
}

namespace {

// numeros must arrive empty, since flags are appended as columns are created.
ColunasAchatadas achatarComNumeros(const Json& valor, std::vector<bool>& numeros) {
    ColunasAchatadas saida;
    Achatador a{saida, {}, &numeros};
    a.visitar(valor, "");
    return saida;
}

}  // namespace

// Works in two passes, because a later record may add columns: {"a":1} and {"b":"x"} give headers
// a, b and rows with an empty cell where a name is missing.
GradeJson registrosParaGrade(const std::vector<Json>& registros) {
    GradeJson g;
    std::unordered_map<std::string, std::size_t> coluna;
    std::vector<ColunasAchatadas> achatados;
    std::vector<std::vector<bool>> numeros(registros.size());
    achatados.reserve(registros.size());
    for (const auto& r : registros) {
        // achatados.size() is read before the push, so it is the index of the current record.
        achatados.push_back(achatarComNumeros(r, numeros[achatados.size()]));
        for (const auto& [nome, _] : achatados.back())
            if (coluna.try_emplace(nome, g.cabecalhos.size()).second) g.cabecalhos.push_back(nome);
        // Linhas x colunas crescem juntas: além do teto, nada é montado.
        if (g.cabecalhos.size() > kMaxColunasGrade) {
            g.cabecalhos.clear();
            // The record was already pushed, so this number counts from 1.
            g.registroComColunasDemais = achatados.size();
            return g;
        }
    }
    g.linhas.reserve(achatados.size());
    g.separadores.reserve(achatados.size());
    for (std::size_t i = 0; i < achatados.size(); ++i) {
        auto& a = achatados[i];
        std::vector<std::string> linha(g.cabecalhos.size());
        std::vector<SeparadorDecimal> marcas(g.cabecalhos.size(), SeparadorDecimal::Adivinhar);
        for (std::size_t k = 0; k < a.size(); ++k) {
            // The first pass registered every name, so this lookup never inserts a column.
            const std::size_t c = coluna[a[k].first];
            linha[c] = std::move(a[k].second);
            if (numeros[i][k]) marcas[c] = SeparadorDecimal::Ponto;
        }
        g.linhas.push_back(std::move(linha));
        g.separadores.push_back(std::move(marcas));
        a.clear();
    }
    return g;
}

std::string avisoLinhasInvalidas(const std::vector<std::int64_t>& linhas) {
    if (linhas.empty()) return {};
    // The message opens with the full count but lists at most 20 line numbers, ending in an
    // ellipsis when more exist.
    constexpr std::size_t kMostradas = 20;
    std::string s = linhas.size() == 1 ? "1 linha inválida de JSON Lines foi ignorada: "
                                       : formatarInteiroBr(static_cast<std::int64_t>(linhas.size())) +
                                             " linhas inválidas de JSON Lines foram ignoradas: ";
    for (std::size_t i = 0; i < linhas.size() && i < kMostradas; ++i)
        s += (i ? ", " : "") + std::to_string(linhas[i]);
    s += linhas.size() > kMostradas ? ", …" : ".";
    return s;
}

JsonLinhas lerJsonLinhas(std::string_view texto) {
    JsonLinhas r;
    std::size_t numero = 0;
    std::size_t i = 0;
    while (i < texto.size()) {
        auto fim = texto.find('\n', i);
        if (fim == std::string_view::npos) fim = texto.size();
        std::string_view linha = texto.substr(i, fim - i);
        if (!linha.empty() && linha.back() == '\r') linha.remove_suffix(1);
        i = fim + 1;
        // Counted before blank lines are skipped, so the numbers match the lines of the text,
        // starting at 1.
        ++numero;
        linha = aparar(linha);
        if (linha.empty()) continue;
        auto v = analisarJson(linha);
        if (v) {
            r.registros.push_back(std::move(*v));
            // Stays parallel to registros, giving the source line of each record.
            r.linhas.push_back(numero);
        } else
            r.invalidas.push_back(numero);
    }
    return r;
}
