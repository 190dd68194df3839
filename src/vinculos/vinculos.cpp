/*
 * Links cell values to system records: it reads the records from a reply, counts the distinct
 * values of a sample, matches them to record labels and keeps the result in a table from key to
 * id. relacionarAutomaticamente scores each value against the labels, and vinculoAutomaticoSeguro
 * decides whether the best one becomes a link or a suggestion. Automatic links, manual links and
 * resolverVinculo share the table and build its key with normalizarValorLookup, while matching
 * compares texts from normalizarNome. Changing the key form would leave links already stored under
 * the old form out of reach.
 */
#include "vinculos/vinculos.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "comum/texto.hpp"
#include "comum/texto_utf8.hpp"
#include "mapeamento/avaliacao.hpp"
#include "mapeamento/json_apoio.hpp"
#include "mapeamento/sugestao.hpp"
#include "valores/normalizacao.hpp"
#include "valores/tratativas.hpp"

std::vector<RegistroSistema> registrosDeResposta(const Json& corpo) {
    std::vector<RegistroSistema> registros;
    if (!corpo.is_object()) return registros;
    const auto it = corpo.find("itens");
    if (it == corpo.end() || !it->is_array()) return registros;
    for (const auto& item : *it) {
        if (!item.is_object()) continue;
        const auto id = item.contains("id") ? json_apoio::comoTexto(item["id"]) : std::nullopt;
        const auto rotulo = json_apoio::texto(item, "rotulo");
        if (!id || !rotulo) continue;
        registros.push_back({*id, *rotulo});
    }
    return registros;
}

std::string normalizarValorLookup(std::string_view valor) {
    const std::string dobrado = dobrar(valor);
    std::string saida;
    saida.reserve(dobrado.size());
    bool espaco = false;
    auto p = reinterpret_cast<const unsigned char*>(dobrado.data());
    const auto fim = p + dobrado.size();
    while (p < fim) {
        const auto inicio = p;
        const char32_t c = utf8::decodificar(p, fim);
        if (ehEspacoBranco(c)) {
            espaco = true;
            continue;
        }
        // A run of blanks is only remembered, and written as one space when a visible character
        // follows. That is why none is left at either end: "  Turma   A " gives "turma a".
        if (espaco && !saida.empty()) saida.push_back(' ');
        espaco = false;
        // Copies the bytes that the decoder has just passed over, so the character needs no
        // encoding again.
        saida.append(reinterpret_cast<const char*>(inicio), static_cast<std::size_t>(p - inicio));
    }
    return saida;
}

// The pointers refer to elements of `destino.campos`, so they last only while `destino` exists and
// that vector is not changed.
std::vector<const CampoDestino*> camposLookup(const Destino& destino, const std::vector<Mapeamento>& mapeamentos) {
    std::vector<const CampoDestino*> campos;
    for (const auto& c : destino.campos) {
        if (!c.lookup) continue;
        const bool ativo = std::any_of(mapeamentos.begin(), mapeamentos.end(),
                                       [&](const Mapeamento& m) { return m.campo == c.campo && m.estaAtivo(); });
        if (ativo) campos.push_back(&c);
    }
    return campos;
}

std::vector<ValorAmostra> valoresAmostraLookup(const CampoDestino& campo, const Mapeamento& entrada,
                                               const std::vector<std::vector<std::string>>& amostra,
                                               const std::vector<std::string>& cabecalhos,
                                               const std::vector<std::vector<SeparadorDecimal>>* marcas) {
    // A entrada passa pelo mesmo caminho da preparação: origem e dePara com a
    // escrita de número de cada célula, tratativas, normalização pelo tipo.
    const MapeamentosCompilados compilado({entrada}, cabecalhos);
    const CadeiaTratativas cadeia(entrada.transformacoes);
    std::vector<ValorAmostra> valores;
    std::unordered_map<std::string, std::size_t> posicao;
    ValoresMapeados mapeados;
    for (std::size_t l = 0; l < amostra.size(); ++l) {
        // Marks may be missing altogether or cover fewer rows than the sample; such a row gets an
        // empty span.
        const std::span<const SeparadorDecimal> marcasLinha =
            marcas && l < marcas->size() ? std::span<const SeparadorDecimal>((*marcas)[l])
                                         : std::span<const SeparadorDecimal>();
        compilado.avaliar(amostra[l], marcasLinha, mapeados);
        if (!mapeados.erros.empty() || mapeados.valores.empty()) continue;
        SeparadorDecimal escrita = mapeados.escritas[0];
        const std::string tratado = cadeia.aplicar(mapeados.valores[0].second, escrita);
        const std::string valor(aparar(normalizarPorTipo(tratado, campo, escrita)));
        if (valor.empty()) continue;
        // The map holds the index into `valores`, not a pointer, because the vector may move its
        // elements as it grows. A new value starts at 0 and is counted by the increment below:
        // "A", "B", "A" gives A = 2 and B = 1.
        const auto [it, novo] = posicao.emplace(valor, valores.size());
        if (novo) valores.push_back({valor, 0});
        ++valores[it->second].ocorrencias;
    }
    // The stable sort is what keeps ties in order of appearance; std::sort does not promise that.
    std::stable_sort(valores.begin(), valores.end(),
                     [](const ValorAmostra& a, const ValorAmostra& b) { return a.ocorrencias > b.ocorrencias; });
    return valores;
}

namespace {

// Joins the digits in order and drops everything else, so "medicina 2025" gives "2025". Names with
// no digits give an empty text and compare equal.
std::string digitosDe(std::string_view s) {
    std::string d;
    for (const char c : s)
        if (c >= '0' && c <= '9') d.push_back(c);
    return d;
}


// Os nomes (já normalizados) diferem só por uma palavra de um caractere:
// trocada («turma a» / «turma b») ou a mais («turma» / «turma a»).
bool diferemSoPorLetra(std::string_view a, std::string_view b) {
    auto pa = palavrasDoNome(a), pb = palavrasDoNome(b);
    if (pa.size() == pb.size()) {
        std::size_t diferentes = 0, posicao = 0;
        for (std::size_t i = 0; i < pa.size(); ++i)
            if (pa[i] != pb[i]) {
                ++diferentes;
                posicao = i;
            }
        // `posicao` is read only when exactly one word differs, so two empty lists never index
        // anything.
        return diferentes == 1 && (pa[posicao].size() == 1 || pb[posicao].size() == 1);
    }
    // Leaves the longer list in `pa`; after this, a gap other than one word ends the comparison.
    if (pa.size() + 1 == pb.size()) std::swap(pa, pb);
    if (pb.size() + 1 != pa.size()) return false;
    // Tries leaving out each one-character word of the longer list and compares the rest in order.
    // "turma a" without "a" equals "turma", so the pair counts as differing by a letter. As `pb`
    // is exactly one word shorter, `j` stays inside it.
    for (std::size_t tirar = 0; tirar < pa.size(); ++tirar) {
        if (pa[tirar].size() != 1) continue;
        bool iguais = true;
        for (std::size_t i = 0, j = 0; i < pa.size() && iguais; ++i) {
            if (i == tirar) continue;
            iguais = pa[i] == pb[j++];
        }
        if (iguais) return true;
    }
    return false;
}

// Palavras que distinguem cursos e turmas de nome igual no resto: o turno, os
// algarismos romanos das séries e os números. «Direito Noturno» e «Direito
// Diurno» são turmas diferentes, por mais parecidos que sejam os textos.
bool palavraDistintiva(std::string_view palavra) {
    // Entries are lower case and without accents ("manha"), to match names that come in already
    // normalized. The array size must change along with the list.
    static constexpr std::array<std::string_view, 23> kDistintivas{
        "noturno", "noturna", "diurno", "diurna", "matutino", "matutina", "vespertino", "vespertina",
        "integral", "manha", "tarde", "noite", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x", "ead"};
    if (std::all_of(palavra.begin(), palavra.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
    return std::find(kDistintivas.begin(), kDistintivas.end(), palavra) != kDistintivas.end();
}

// Uma palavra distintiva de um lado sem par do outro, a não ser um erro de
// digitação dela («noturno» / «notruno»): outra palavra distintiva no lugar
// («noturno» / «diurno», «ii» / «iii») ou nenhuma («Direito» / «Direito
// Noturno») faz dos textos coisas diferentes.
bool diferemPorPalavraDistintiva(std::string_view a, std::string_view b) {
    const auto pa = palavrasDoNome(a), pb = palavrasDoNome(b);
    const auto soA = palavrasQueSobram(pa, pb), soB = palavrasQueSobram(pb, pa);
    const auto semPar = [](const std::vector<std::string_view>& lado, const std::vector<std::string_view>& outro) {
        for (const auto p : lado) {
            if (!palavraDistintiva(p)) continue;
            // The word on the other side must not be distinctive itself. Without that condition,
            // two distinctive words spelled almost alike could pass as a typing error.
            const bool erroDeDigitacao = std::any_of(outro.begin(), outro.end(), [&](std::string_view x) {
                return !palavraDistintiva(x) && similaridade(p, x) >= kSimilaridadeVinculo;
            });
            if (!erroDeDigitacao) return true;
        }
        return false;
    };
    // Both directions are needed. For "direito" and "direito noturno" nothing is left over on the
    // first side, so only the second call finds "noturno" without a pair.
    return semPar(soA, soB) || semPar(soB, soA);
}

}  // namespace

bool vinculoAutomaticoSeguro(std::string_view valor, std::string_view rotulo, double similaridade) {
    const std::string a = normalizarNome(valor), b = normalizarNome(rotulo);
    // Equal names are accepted whatever score was passed in, but two names that normalize to
    // nothing are refused: they share no text that would justify a link.
    if (a == b) return !a.empty();
    if (similaridade < kSimilaridadeVinculo) return false;
    // A high score is not enough, since long names can differ in one decisive character. "medicina
    // 2025" and "medicina 2026" are stopped by their digits, "turma a" and "turma b" by the single
    // letter.
    return digitosDe(a) == digitosDe(b) && !diferemSoPorLetra(a, b) && !diferemPorPalavraDistintiva(a, b);
}

ResultadoRelacionamento relacionarAutomaticamente(const TabelaVinculos& atual, const std::vector<ValorAmostra>& valores,
                                                  const std::vector<RegistroSistema>& registros) {
    ResultadoRelacionamento r;
    r.tabela = atual;
    if (registros.empty()) return r;
    std::vector<std::string> rotulos;
    rotulos.reserve(registros.size());
    // Labels are normalized once here, at the same positions as `registros`, instead of again for
    // each value.
    for (const auto& reg : registros) rotulos.push_back(normalizarNome(reg.rotulo));
    for (const auto& v : valores) {
        const std::string n = normalizarNome(v.valor);
        std::size_t melhor = 0;
        double melhorSim = -1;
        for (std::size_t i = 0; i < registros.size(); ++i) {
            const double s = similaridade(n, rotulos[i]);
            // The strict comparison keeps the first record on a tie, so the order of `registros`
            // decides between labels with equal scores.
            if (s > melhorSim) {
                melhorSim = s;
                melhor = i;
            }
        }
        // Below the limit the value gets neither a link nor a suggestion, and an entry it already
        // had stays.
        if (melhorSim < kSimilaridadeVinculo) continue;
        const auto& reg = registros[melhor];
        if (vinculoAutomaticoSeguro(v.valor, reg.rotulo, melhorSim))
            r.tabela[normalizarValorLookup(v.valor)] = reg.id;
        else
            r.sugestoes.push_back({v.valor, reg.id, reg.rotulo, melhorSim});
    }
    return r;
}

void definirVinculo(TabelaVinculos& tabela, std::string_view valor, std::string_view id) {
    const std::string chave = normalizarValorLookup(valor);
    if (id.empty()) tabela.erase(chave);
    else tabela[chave] = std::string(id);
}

std::optional<std::string> resolverVinculo(const TabelaVinculos& tabela, std::string_view valor) {
    // The value is normalized as it was when stored, so differences in case or spacing still find
    // the link.
    const auto it = tabela.find(normalizarValorLookup(valor));
    if (it == tabela.end()) return std::nullopt;
    return it->second;
}

std::string mensagemLookupNaoEncontrado(std::string_view valor, std::string_view rotuloCampo) {
    return "Não foi encontrado registro para \"" + std::string(valor) + "\" em " + std::string(rotuloCampo);
}
