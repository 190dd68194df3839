/*
 * Runs each row of a source through the same preparation as an import, block by block, and gathers
 * what came out without recording any row. A row goes from the block to the PreparadorLinhas,
 * which fills one reused result. From there its key goes to the set of keys already seen, its
 * problems and corrections to the Agrupador, and its counts and samples to the Simulacao.
 * Unparsable JSON lines are added after the loop, then the groups are sorted and the alerts made,
 * since both depend on the final counts. paraJson turns the finished Simulacao into the JSON
 * answer.
 */
#include "importacao/simulacao.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <unordered_map>

#include <fmt/format.h>

#include "importacao/conjunto_chaves.hpp"
#include "origem/json_origem.hpp"
#include "importacao/vigia_arquivo.hpp"

namespace {

// Ceilings of the lists kept in memory. The counters go on past them: a group with 400 occurrences
// still lists 25 rows and says 400.
constexpr std::size_t kLinhasPorGrupo = 25;
constexpr std::size_t kExemplosPorGrupo = 5;
constexpr std::size_t kAmostra = 50;
constexpr std::size_t kPendentesPorCampo = 300;
constexpr std::size_t kLinhasComErro = 5000;
constexpr std::size_t kChavesDedupe = 100000;
constexpr std::size_t kAmostraComparacao = 1000;

// Parte da chave entre o primeiro e o segundo ":" (os valores, sem os nomes).
std::string valoresDaChave(std::string_view chave) {
    // "a:b:c" gives "b" and "a:b" gives "b" too, since without a second ":" the rest is taken. A
    // key with no ":" comes back whole.
    auto a = chave.find(':');
    if (a == std::string_view::npos) return std::string(chave);
    auto b = chave.find(':', a + 1);
    return std::string(chave.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1));
}

// Junta problemas e correções em grupos pela chave (código, campo), na ordem
// em que cada grupo apareceu.
class Agrupador {
public:
    // The map holds positions in the list, not references, because push_back may move the groups.
    // For a new pair the position is the size before the push, which is exactly where the new
    // group lands.
    void problema(const Problema& p, std::int64_t linha) {
        auto [it, novo] = grupos_.try_emplace({p.codigo, p.campo}, lista_.size());
        // Label, severity and message are those of the first occurrence. Later ones with the same
        // code and field only add to the counts and lists, even if their message differs.
        if (novo) lista_.push_back({p.codigo, p.campo, p.rotulo, p.severidade, p.mensagem, 0, {}, {}, 0});
        GrupoProblema& g = lista_[it->second];
        ++g.ocorrencias;
        if (g.linhas.size() < kLinhasPorGrupo) g.linhas.push_back(linha);
        // Empty values are no use as examples. The linear search stays cheap because the list has
        // at most 5 items.
        if (!p.valor.empty() && g.exemplos.size() < kExemplosPorGrupo &&
            std::ranges::find(g.exemplos, p.valor) == g.exemplos.end())
            g.exemplos.push_back(p.valor);
        if (p.correcao) ++g.corrigiveis;
    }

    // Works like problema, with its own map and list. Examples are distinct by original value, so
    // the first replacement seen for a given `de` is the one shown.
    void correcao(const CorrecaoAplicada& c, const std::string& rotulo) {
        auto [it, novo] = correcoes_.try_emplace({c.codigo, c.campo}, listaCorrecoes_.size());
        if (novo) listaCorrecoes_.push_back({c.campo, rotulo, c.codigo, 0, {}});
        GrupoCorrecao& g = listaCorrecoes_[it->second];
        ++g.ocorrencias;
        if (g.exemplos.size() < kExemplosPorGrupo &&
            std::ranges::none_of(g.exemplos, [&](const auto& e) { return e.first == c.de; }))
            g.exemplos.emplace_back(c.de, c.para);
    }

    // Errors come first, then the larger counts; the stable sort leaves ties in order of
    // appearance. Errors with 2 and 7 occurrences and a warning with 90 come out as 7, 2, 90. Call
    // it once, after the last problema: sorting breaks the positions held in the map, and the list
    // is moved out.
    std::vector<GrupoProblema> grupos() {
        std::ranges::stable_sort(lista_, [](const GrupoProblema& a, const GrupoProblema& b) {
            if (a.severidade != b.severidade) return a.severidade == Severidade::erro;
            return a.ocorrencias > b.ocorrencias;
        });
        return std::move(lista_);
    }

    std::vector<GrupoCorrecao> correcoes() {
        std::ranges::stable_sort(listaCorrecoes_, std::greater<>(), &GrupoCorrecao::ocorrencias);
        return std::move(listaCorrecoes_);
    }

private:
    std::map<std::pair<std::string, std::string>, std::size_t> grupos_, correcoes_;
    std::vector<GrupoProblema> lista_;
    std::vector<GrupoCorrecao> listaCorrecoes_;
};

}  // namespace

// A read failure, a changed file or a failure of the key set ends the call with that error and
// drops the partial result. Cancelling is not an error: it returns what was counted so far. At
// each return of a result, total equals validas + comErro + ignoradas.
Resultado<Simulacao> simularImportacao(GradeOrigem& origem, const ContextoProcessamento& contexto,
                                       const OpcoesSimulacao& opcoes) {
    const auto inicio = std::chrono::steady_clock::now();
    const Destino& destino = *contexto.destino;
    PreparadorLinhas preparador(contexto);
    // Must be created before the first read, because it notes the file's size and date now and
    // compares later blocks with them.
    VigiaArquivo vigia(opcoes.caminhoVigiado);
    Simulacao s;
    s.cabecalhos = contexto.cabecalhos;
    Agrupador agrupador;
    ConjuntoChaves vistas(opcoes.memoriaChaves);
    std::vector<PendentesCampo> pendentes;
    std::vector<std::set<std::string>> valoresPendentes;
    std::unordered_map<std::string, std::string> rotulos;
    for (const auto& c : destino.campos) rotulos.emplace(c.campo, c.rotulo);
    // A field that is not in the destination is shown by its own name.
    auto rotuloDe = [&](const std::string& campo) {
        auto it = rotulos.find(campo);
        return it == rotulos.end() ? campo : it->second;
    };

    // A limit above the size of the source has no effect: 100 over 80 rows processes 80. Zero or a
    // negative limit means all rows.
    std::int64_t aProcessar = origem.info().totalLinhas;
    if (opcoes.limite > 0 && opcoes.limite < aProcessar) aProcessar = opcoes.limite;
    // A block size of 0 would ask for no rows at each read, so at least 1 is used.
    const std::size_t tamanhoBloco = std::max<std::size_t>(opcoes.blocoLeitura, 1);

    // O bloco e o resultado de uma linha são reaproveitados de volta em volta: as
    // células, os textos e as listas de cada linha não são alocados de novo.
    BlocoGrade blocoLido;
    ResultadoLinha r;
    // The position advances inside the inner loop, one step per row, ignored rows included.
    for (std::int64_t posicao = 0; posicao < aProcessar;) {
        if (opcoes.cancelar.stop_requested()) {
            s.cancelada = true;
            break;
        }
        // The last request shrinks to what is left: 4500 rows in blocks of 2000 are asked for as
        // 2000, 2000 and 500.
        const auto pedir = static_cast<std::size_t>(std::min<std::int64_t>(tamanhoBloco, aProcessar - posicao));
        auto lido = origem.lerBlocoMarcadoEm(static_cast<std::size_t>(posicao), pedir, blocoLido);
        // Uma leitura que falha porque o arquivo mudou ou sumiu diz isso ao usuário.
        if (auto ok = vigia.conferir(); !ok) return std::unexpected(ok.error());
        if (!lido) return std::unexpected(lido.error());
        const BlocoGrade* bloco = &blocoLido;
        // An empty block would leave the position where it is and the loop would not end.
        if (bloco->linhas.empty()) break;
        for (std::size_t i = 0; i < bloco->linhas.size(); ++i) {
            const auto& celulas = bloco->linhas[i];
            // O payload só vai para as amostras. Enquanto a amostra enche, toda linha o
            // monta; depois, só a que entra na amostra de comparação (válida, com chave),
            // processada de novo com ele: no máximo kAmostraComparacao linhas.
            const std::int64_t indice = posicao++;
            preparador.processar(celulas, indice, bloco->marcas(i), s.amostra.size() < kAmostra, r);
            // The sample size does not change until the end of this turn, so a row entering the
            // comparison sample below has its payload from one call or the other.
            if (s.amostra.size() >= kAmostra && s.amostraComparacao.size() < kAmostraComparacao && !r.ignorada &&
                r.chaveDedupe && !r.temErro())
                preparador.processar(celulas, indice, bloco->marcas(i), true, r);
            ++s.total;
            // A filtered row leaves before its key is looked at, so it cannot become the "first
            // occurrence" of a later row.
            if (r.ignorada) {
                ++s.ignoradas;
                for (const auto& p : r.problemas) agrupador.problema(p, r.numeroLinha);  // a linha de exemplo
                continue;
            }
            // The outer result says whether the key set worked; the inner optional holds the row
            // where the key was first seen, and is empty for a new key. Rows with errors register
            // their keys too.
            if (r.chaveDedupe) {
                auto primeira = vistas.registrar(*r.chaveDedupe, r.numeroLinha);
                if (!primeira) return std::unexpected(primeira.error());
                if (*primeira) {
                    ++s.duplicadasNoArquivo;
                    // This warning goes to the groups only, not to r.problemas. A row whose sole
                    // finding is the repetition is therefore valid and is not counted in comAviso.
                    agrupador.problema({"__dedupe", "Registro duplicado", Severidade::aviso, "duplicado_arquivo",
                                        fmt::format("Registro repetido na planilha (primeira ocorrência na linha {})",
                                                    **primeira),
                                        valoresDaChave(*r.chaveDedupe), std::nullopt},
                                       r.numeroLinha);
                }
            }
            for (const auto& p : r.problemas) agrupador.problema(p, r.numeroLinha);
            if (!r.correcoes.empty()) {
                ++s.linhasCorrigidas;
                s.totalCorrecoes += static_cast<std::int64_t>(r.correcoes.size());
                for (const auto& c : r.correcoes) agrupador.correcao(c, rotuloDe(c.campo));
            }
            // The two vectors run in parallel: the set at position i holds the distinct values of
            // the field at position i.
            for (const auto& p : r.lookupsPendentes) {
                auto it = std::ranges::find(pendentes, p.campo, &PendentesCampo::campo);
                if (it == pendentes.end()) {
                    pendentes.push_back({p.campo, {}});
                    valoresPendentes.emplace_back();
                    // push_back may have invalidated the iterator, so it is taken again.
                    it = pendentes.end() - 1;
                }
                auto& conjunto = valoresPendentes[static_cast<std::size_t>(it - pendentes.begin())];
                if (conjunto.size() < kPendentesPorCampo) conjunto.insert(p.valor);
            }
            const bool erro = r.temErro();
            if (erro) {
                ++s.comErro;
                // The cells are copied because the block's buffers are used again for the next
                // read.
                if (s.linhasComErro.size() < kLinhasComErro) s.linhasComErro.push_back({r.numeroLinha, r.mensagensErro(), celulas});
            } else {
                if (!r.problemas.empty()) ++s.comAviso;
                ++s.validas;
                // Repeated rows get here as well, so a key can occur more than once in these
                // lists.
                if (r.chaveDedupe) {
                    if (s.chavesDedupe.size() < kChavesDedupe) s.chavesDedupe.push_back(*r.chaveDedupe);
                    if (s.amostraComparacao.size() < kAmostraComparacao)
                        s.amostraComparacao.push_back({r.numeroLinha, *r.chaveDedupe, r.payload});
                }
            }
            // Must be the last use of r in the turn, since its contents are moved away; the next
            // processar fills it again.
            if (s.amostra.size() < kAmostra) s.amostra.push_back(std::move(r));
        }
        if (opcoes.onProgresso) opcoes.onProgresso(posicao, aProcessar);
        // Fewer rows than asked for means the source has ended.
        if (bloco->linhas.size() < pedir) break;
    }

    // As linhas de JSON Lines que não são JSON contam como linhas com erro
    // (quando o arquivo foi simulado inteiro), e o aviso é o mesmo de ler.
    const auto& invalidas = origem.info().linhasInvalidas;
    // With a limit that cuts the source, or after a cancel, these lines stay out of the counts.
    // Their numbers follow the grid's: 10 rows are numbered 2 to 11, so the first invalid line
    // gets 12. The start is computed once, before the loop changes total.
    if (!s.cancelada && aProcessar == origem.info().totalLinhas) {
        for (const auto& invalida : resultadosLinhasInvalidas(invalidas, s.total + 2)) {
            ++s.total;
            ++s.comErro;
            for (const auto& p : invalida.problemas) agrupador.problema(p, invalida.numeroLinha);
            if (s.linhasComErro.size() < kLinhasComErro)
                s.linhasComErro.push_back({invalida.numeroLinha, invalida.mensagensErro()});
        }
    }
    // The sets give the values distinct and in order. Under the ceiling they are the first 300
    // found, not the 300 smallest.
    for (std::size_t i = 0; i < pendentes.size(); ++i)
        pendentes[i].valores.assign(valoresPendentes[i].begin(), valoresPendentes[i].end());
    s.lookupsPendentes = std::move(pendentes);
    s.grupos = agrupador.grupos();
    s.correcoes = agrupador.correcoes();
    s.alertas = gerarAlertas(destino, contexto.cabecalhos, contexto.config, colunasLidas(contexto.config.mapeamentos),
                             s.duplicadasNoArquivo, contexto.escopo);
    // The alert does not depend on the condition above: it is given for a limited or cancelled run
    // too.
    if (!invalidas.empty()) s.alertas.push_back({"linhas_invalidas", avisoLinhasInvalidas(invalidas), std::nullopt});
    s.duracaoMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio)
                      .count();
    return s;
}

// The headers and the cells of the rows with errors are left out of the JSON; they stay available
// in the Simulacao itself.
Json paraJson(const Simulacao& s, const Destino& destino) {
    Json grupos = Json::array(), alertas = Json::array(), amostra = Json::array(), pendentes = Json::array(),
         linhas = Json::array(), correcoes = Json::array(), comparacao = Json::array();
    for (const auto& g : s.grupos)
        grupos.push_back({{"codigo", g.codigo},
                          {"campo", g.campo},
                          {"rotulo", g.rotulo},
                          {"severidade", chaveSeveridade(g.severidade)},
                          {"mensagem", g.mensagem},
                          {"ocorrencias", g.ocorrencias},
                          {"linhas", g.linhas},
                          {"exemplos", g.exemplos},
                          {"corrigiveis", g.corrigiveis}});
    for (const auto& a : s.alertas) {
        Json j{{"tipo", a.tipo}, {"mensagem", a.mensagem}};
        // The key is absent, not null, when there is no detail.
        if (a.detalhe) j["detalhe"] = *a.detalhe;
        alertas.push_back(std::move(j));
    }
    for (const auto& r : s.amostra) amostra.push_back(paraJson(r, destino));
    for (const auto& p : s.lookupsPendentes) pendentes.push_back({{"campo", p.campo}, {"valores", p.valores}});
    for (const auto& l : s.linhasComErro) linhas.push_back({{"linha", l.linha}, {"erros", l.erros}});
    for (const auto& c : s.correcoes) {
        Json exemplos = Json::array();
        for (const auto& [de, para] : c.exemplos) exemplos.push_back({{"de", de}, {"para", para}});
        correcoes.push_back({{"campo", c.campo},
                             {"rotulo", c.rotulo},
                             {"codigo", c.codigo},
                             {"ocorrencias", c.ocorrencias},
                             {"exemplos", std::move(exemplos)}});
    }
    for (const auto& a : s.amostraComparacao)
        comparacao.push_back({{"numeroLinha", a.numeroLinha}, {"chaveDedupe", a.chaveDedupe}, {"payload", a.payload}});
    return {{"total", s.total},
            {"validas", s.validas},
            {"comAviso", s.comAviso},
            {"comErro", s.comErro},
            {"ignoradas", s.ignoradas},
            {"duplicadasNoArquivo", s.duplicadasNoArquivo},
            {"grupos", std::move(grupos)},
            {"alertas", std::move(alertas)},
            {"amostra", std::move(amostra)},
            {"lookupsPendentes", std::move(pendentes)},
            {"linhasComErro", std::move(linhas)},
            {"correcoes", std::move(correcoes)},
            {"totalCorrecoes", s.totalCorrecoes},
            {"linhasCorrigidas", s.linhasCorrigidas},
            {"chavesDedupe", s.chavesDedupe},
            {"amostraComparacao", std::move(comparacao)},
            {"duracaoMs", s.duracaoMs},
            {"cancelada", s.cancelada}};
}
