/*
 * Builds a reconciliation report by reading the cargas and links of one space, then folding row
 * counts, invalid payloads, cross-carga repeats and link matches into a single AnaliseConciliacao.
 * A first pass over the cargas fills one ColetorBloqueios per job and an index of dedupe keys;
 * repeats are derived from that index, and a pass over the links adds to the same collectors.
 * Readiness is computed once those counters are final, and the collectors are closed last, in
 * carga order. A failed read ends the analysis with that error instead of a partial report. The
 * remaining functions turn the result into JSON, the confirmation text and the stored status.
 */
#include "conciliacao/analise.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "armazenamento/conciliacoes.hpp"
#include "armazenamento/jobs.hpp"
#include "catalogo/embutido.hpp"
#include "comum/numero_texto.hpp"

namespace {

Json vinculoParaJson(const Vinculo& v) {
    // The mandatory flag goes out as the integer 1 or 0, not as a JSON boolean, so consumers must
    // not compare it with true.
    return Json{{"id", v.id},
                {"nome", v.nome},
                {"job_dependente_id", v.jobDependenteId},
                {"campo_origem", v.campoOrigem},
                {"job_referencia_id", v.jobReferenciaId},
                {"campo_referencia", v.campoReferencia},
                {"campo_destino", v.campoDestino},
                {"obrigatorio", v.obrigatorio ? 1 : 0}};
}

// Returns a reference into the payload, so the payload must outlive its use. An absent field
// yields a shared static null, which lets the caller normalise the key without a separate branch
// for missing fields.
const Json& membro(const Json& payload, const std::string& campo) {
    static const Json nulo;
    auto it = payload.find(campo);
    return it == payload.end() ? nulo : *it;
}

}  // namespace

Json paraJson(const AnaliseConciliacao& a) {
    Json vinculos = Json::array();
    for (const auto& v : a.vinculos)
        vinculos.push_back({{"vinculo", vinculoParaJson(v.vinculo)},
                            {"total", v.total},
                            {"conciliados", v.conciliados},
                            {"ausentes", v.ausentes},
                            {"ambiguos", v.ambiguos}});
    Json bloqueios = Json::array();
    for (const auto& b : a.bloqueios) {
        Json linhas = Json::array();
        for (const auto& l : b.linhas)
            linhas.push_back({{"linha", l.linha}, {"motivo", chaveMotivoBloqueio(l.motivo)}, {"mensagem", l.mensagem}});
        // The total is sent beside the rows because the list is capped: a carga with 702 blocking
        // reasons carries 500 rows and a total of 702.
        bloqueios.push_back({{"jobId", b.jobId}, {"carga", b.carga}, {"total", b.total}, {"linhas", linhas}});
    }
    return Json{{"cargas", a.cargas},
                {"registros", a.registros},
                {"prontos", a.prontos},
                {"erros", a.erros},
                {"ignorados", a.ignorados},
                {"duplicados", a.duplicados},
                {"payloadsInvalidos", a.payloadsInvalidos},
                {"duplicadosEntreCargas", a.duplicadosEntreCargas},
                {"vinculos", vinculos},
                {"pendenciasVinculo", a.pendenciasVinculo},
                {"pronta", a.pronta},
                {"bloqueios", bloqueios},
                {"cargasComPendentes", a.cargasComPendentes}};
}

// The initialiser is positional and both fields have the same integer type, so swapping them would
// compile and quietly exchange records with cargas.
EnvioPrevisto envioPrevisto(const AnaliseConciliacao& a) { return {a.prontos, a.cargasComPendentes}; }

std::string mensagemConfirmacaoImportacao(const EnvioPrevisto& envio) {
    return fmt::format("Importar definitivamente {} registros de {} carga(s)?", formatarInteiroBr(envio.registros),
                       formatarInteiroBr(envio.cargas));
}

namespace {

// As linhas bloqueadas de uma carga. Cada fonte (linhas "erro", payloads
// inválidos, cada vínculo, repetidos) entrega suas linhas em ordem crescente,
// então basta guardar as primeiras kLimiteLinhasBloqueadas de cada uma; no fim
// elas são juntadas em ordem de linha e cortadas no limite.
struct ColetorBloqueios {
    std::vector<LinhaBloqueada> linhas;
    // Counts blocking reasons, including those whose row is not stored, so it can exceed the size
    // of the list.
    std::int64_t total = 0;
    std::size_t daFonte = 0;  // quantas a fonte atual já pôs

    // Must be called before a new source starts adding. Otherwise the new source inherits the
    // previous quota, and its low line numbers could be dropped in favour of higher ones already
    // kept.
    void novaFonte() { daFonte = 0; }
    template <typename Mensagem>
    void add(std::int64_t linha, MotivoBloqueio motivo, Mensagem&& mensagem) {
        // Counting comes before the limit check so that the total stays exact. The message arrives
        // as a callable and is formatted just for rows that are kept, which spares the work on
        // large cargas.
        ++total;
        if (daFonte >= kLimiteLinhasBloqueadas) return;
        ++daFonte;
        linhas.push_back({linha, motivo, fmt::format("Linha {}: {}", linha, mensagem())});
    }
    void fechar() {
        // The stable sort keeps reasons for the same line in the order their sources ran: row
        // error, invalid payload, unlinked field, repeat, then the links.
        std::stable_sort(linhas.begin(), linhas.end(),
                         [](const LinhaBloqueada& a, const LinhaBloqueada& b) { return a.linha < b.linha; });
        if (linhas.size() > kLimiteLinhasBloqueadas) linhas.resize(kLimiteLinhasBloqueadas);
    }
};

struct PrimeiraDaCarga {
    std::int64_t jobId = 0;
    std::int64_t linha = 0;
};

}  // namespace

std::string_view chaveMotivoBloqueio(MotivoBloqueio m) {
    switch (m) {
        case MotivoBloqueio::erro: return "erro";
        case MotivoBloqueio::payloadInvalido: return "payload_invalido";
        case MotivoBloqueio::repetidoEntreCargas: return "repetido_entre_cargas";
        case MotivoBloqueio::semCorrespondencia: return "sem_correspondencia";
        case MotivoBloqueio::ambiguo: return "ambiguo";
        case MotivoBloqueio::semVinculo: return "sem_vinculo";
    }
    // Reached only by a value outside the enumerators. With no default case in the switch, a
    // compiler can warn when a new reason lacks its key.
    return "";
}

Resultado<AnaliseConciliacao> analisarConciliacao(Banco& banco, std::int64_t conciliacaoId,
                                                  const Catalogo* catalogo) {
    const Catalogo& cat = catalogo ? *catalogo : catalogoEmbutido();
    auto cargas = lerCargas(banco, conciliacaoId);
    if (!cargas) return std::unexpected(cargas.error());
    auto vinculos = lerVinculos(banco, conciliacaoId);
    if (!vinculos) return std::unexpected(vinculos.error());

    AnaliseConciliacao a;
    a.cargas = static_cast<std::int64_t>(cargas->size());
    std::map<std::int64_t, ColetorBloqueios> bloqueios;  // job -> suas linhas bloqueadas
    // Filled in the carga pass and read in the link pass, where it turns an optional link into a
    // mandatory one.
    std::map<std::int64_t, std::set<std::string>> porVinculo;  // job -> campos que só um vínculo preenche
    // (destino, chave) -> a primeira linha de cada carga que a tem, na ordem das cargas.
    std::map<std::pair<std::string, std::string>, std::vector<PrimeiraDaCarga>> chaves;
    for (const auto& c : *cargas) {
        auto resumo = resumoJob(banco, c.jobId);
        if (!resumo) return std::unexpected(resumo.error());
        a.registros += resumo->total;
        a.prontos += resumo->pendente;
        if (resumo->pendente > 0) ++a.cargasComPendentes;
        a.erros += resumo->erro;
        a.ignorados += resumo->ignorado;
        a.duplicados += resumo->duplicado;
        // Creates the entry even for a carga without problems, so the later lookup by job
        // separates cargas of this space from jobs outside it.
        ColetorBloqueios& coletor = bloqueios[c.jobId];
        if (resumo->erro > 0) {
            auto comErro = linhasPorStatus(banco, c.jobId, StatusLinha::erro,
                                           static_cast<std::int64_t>(kLimiteLinhasBloqueadas));
            if (!comErro) return std::unexpected(comErro.error());
            coletor.novaFonte();
            for (const auto& l : *comErro)
                coletor.add(l.linha, MotivoBloqueio::erro,
                            [&] { return l.erro && !l.erro->empty() ? *l.erro : std::string("linha com erro"); });
            // The query returns at most the limit, so the rest is added as a bare number. With 700
            // error rows, 500 pass through add and the other 200 are summed here.
            coletor.total += resumo->erro - static_cast<std::int64_t>(comErro->size());
        }
        auto payloads = lerPayloadsValidos(banco, c.jobId);
        if (!payloads) return std::unexpected(payloads.error());
        a.payloadsInvalidos += payloads->invalidos;
        coletor.novaFonte();
        for (const std::int64_t linha : payloads->linhasInvalidas)
            coletor.add(linha, MotivoBloqueio::payloadInvalido, [] { return "JSON inválido"; });
        // Campos que só um vínculo preenche: sem ele, cada linha iria sem o id.
        {
            const Destino* destino = acharDestino(cat, c.destino);
            for (const auto& campo : camposDaCargaPorVinculo(c)) {
                porVinculo[c.jobId].insert(campo);
                // A link counts when it fills this field on this same job. Its rows are then
                // judged one by one in the link pass, so skipping here avoids counting them twice.
                const bool temVinculo = std::ranges::any_of(*vinculos, [&](const Vinculo& v) {
                    return v.jobDependenteId == c.jobId && v.campoDestino == campo;
                });
                if (temVinculo) continue;
                const CampoDestino* definicao = destino ? acharCampo(*destino, campo) : nullptr;
                // Falls back to the raw field key when the catalogue does not know the destination
                // or the field, so the message still names something.
                const std::string rotulo = definicao ? definicao->rotulo : campo;
                coletor.novaFonte();
                for (const auto& p : payloads->validos) {
                    // Counts per row and per field: ten valid rows with two unlinked fields add
                    // twenty pending items.
                    ++a.pendenciasVinculo;
                    coletor.add(p.linha, MotivoBloqueio::semVinculo, [&] {
                        return fmt::format("“{}” vem de outra carga, e nenhum vínculo o preenche", rotulo);
                    });
                }
            }
        }
        for (const auto& p : payloads->validos) {
            // Rows without a dedupe key cannot be compared and stay out of the repeat check.
            if (!p.chaveDedupe || p.chaveDedupe->empty()) continue;
            auto& donos = chaves[{c.destino, *p.chaveDedupe}];
            if (donos.empty() || donos.back().jobId != c.jobId) donos.push_back({c.jobId, p.linha});
        }
    }
    std::map<std::int64_t, const Carga*> cargaDoJob;
    for (const auto& c : *cargas) cargaDoJob[c.jobId] = &c;
    std::map<std::int64_t, std::vector<std::pair<std::int64_t, std::string>>> repetidas;  // job -> (linha, mensagem)
    for (const auto& [chave, donos] : chaves) {
        // The first carga keeps the record and the later ones count as repeats, so a key found in
        // three cargas adds two.
        a.duplicadosEntreCargas += static_cast<std::int64_t>(donos.size()) - 1;
        for (std::size_t i = 1; i < donos.size(); ++i) {
            const Carga& primeira = *cargaDoJob.at(donos[0].jobId);
            repetidas[donos[i].jobId].emplace_back(
                donos[i].linha, fmt::format("registro repetido na carga {} ({}), linha {}", primeira.ordem,
                                            primeira.nome(), donos[0].linha));
        }
    }
    for (auto& [job, linhas] : repetidas) {
        // The index is walked in key order, not line order. Without this sort the collector's
        // quota could keep high lines and discard lower ones.
        std::sort(linhas.begin(), linhas.end());
        ColetorBloqueios& coletor = bloqueios[job];
        coletor.novaFonte();
        for (auto& [linha, mensagem] : linhas)
            coletor.add(linha, MotivoBloqueio::repetidoEntreCargas, [&] { return std::move(mensagem); });
    }

    for (const auto& v : *vinculos) {
        AnaliseVinculo av{v, 0, 0, 0, 0};
        const auto campos = porVinculo.find(v.jobDependenteId);
        // Decides whether a missing reference blocks the row. An ambiguous one blocks it in either
        // case.
        const bool obrigatorio =
            v.obrigatorio || (campos != porVinculo.end() && campos->second.contains(v.campoDestino));
        {
            auto referencias = lerPayloadsValidos(banco, v.jobReferenciaId);
            if (!referencias) return std::unexpected(referencias.error());
            std::unordered_map<std::string, std::int64_t> contagem;
            for (const auto& p : referencias->validos) {
                std::string chave = normalizarChaveVinculo(membro(p.payload, v.campoReferencia));
                // Blank references are left out of the index, so two empty values do not make a
                // match.
                if (!chave.empty()) ++contagem[std::move(chave)];
            }
            auto dependentes = lerPayloadsValidos(banco, v.jobDependenteId);
            if (!dependentes) return std::unexpected(dependentes.error());
            // Um vínculo cuja dependente saiu do espaço não bloqueia linha nenhuma dele.
            ColetorBloqueios* coletor = nullptr;
            if (auto it = bloqueios.find(v.jobDependenteId); it != bloqueios.end()) coletor = &it->second;
            if (coletor) coletor->novaFonte();
            for (const auto& p : dependentes->validos) {
                ++av.total;
                const std::string chave = normalizarChaveVinculo(membro(p.payload, v.campoOrigem));
                // An empty key is treated as no match without a lookup, and so is reported as
                // missing when the link is mandatory.
                const auto it = chave.empty() ? contagem.end() : contagem.find(chave);
                const std::int64_t n = it == contagem.end() ? 0 : it->second;
                if (n == 1) {
                    ++av.conciliados;
                } else if (n > 1) {
                    ++av.ambiguos;
                    if (coletor)
                        coletor->add(p.linha, MotivoBloqueio::ambiguo, [&] {
                            return fmt::format("mais de uma correspondência para o vínculo “{}”", v.nome);
                        });
                } else if (obrigatorio) {
                    // For an optional link, an unmatched row raises only the total, so the total
                    // may exceed the sum of matched, missing and ambiguous.
                    ++av.ausentes;
                    if (coletor)
                        coletor->add(p.linha, MotivoBloqueio::semCorrespondencia,
                                     [&] { return fmt::format("sem correspondência para o vínculo “{}”", v.nome); });
                }
            }
        }
        a.pendenciasVinculo += av.ausentes + av.ambiguos;
        a.vinculos.push_back(std::move(av));
    }
    a.pronta = a.cargas > 0 && a.prontos > 0 && a.erros == 0 && a.payloadsInvalidos == 0 &&
               a.duplicadosEntreCargas == 0 && a.pendenciasVinculo == 0;
    // Walks the cargas instead of the collector map, which is ordered by job id, so the report
    // follows the order of the space.
    for (const auto& c : *cargas) {
        ColetorBloqueios& coletor = bloqueios[c.jobId];
        if (coletor.total == 0) continue;
        coletor.fechar();
        a.bloqueios.push_back({c.jobId, c.nome(), std::move(coletor.linhas), coletor.total});
    }
    return a;
}

Resultado<AnaliseConciliacao> analisarEAtualizarStatus(Banco& banco, std::int64_t conciliacaoId,
                                                       const Catalogo* catalogo) {
    auto espaco = lerConciliacao(banco, conciliacaoId);
    if (!espaco) return std::unexpected(espaco.error());
    auto analise = analisarConciliacao(banco, conciliacaoId, catalogo);
    if (!analise) return analise;
    // A status that is not a string becomes empty, matches neither state below and is left
    // untouched.
    const std::string atual = (*espaco)["status"].is_string() ? (*espaco)["status"].get<std::string>() : "";
    if (atual == "rascunho" || atual == "pronta") {
        const std::string_view novo =
            chaveStatusConciliacao(analise->pronta ? StatusConciliacao::pronta : StatusConciliacao::rascunho);
        // Writes only on a real change. If the write fails, the error is returned in place of the
        // finished analysis.
        if (atual != novo)
            if (auto r = atualizarConciliacao(banco, conciliacaoId, Json{{"status", novo}}); !r)
                return std::unexpected(r.error());
    }
    return analise;
}
