/*
 * Returns the rows of a corrected spreadsheet to a saved job, and writes and reads the
 * reprocessing data kept in that job's config_json. dadosReprocessamento builds the data; the
 * other readers reach it through configDoRegistro and dadosDoConfig, so missing and malformed data
 * look the same to them. aplicarPlanilhaCorrigida checks the sheet's lines against the job first,
 * then recovers the number marks, reprocesses row by row and collects the results in memory for a
 * single write at the end.
 */
#include "importacao/reenvio_corrigido.hpp"

#include <filesystem>
#include <map>
#include <set>

#include <fmt/format.h>

#include "armazenamento/celulas_origem.hpp"
#include "armazenamento/jobs.hpp"
#include "importacao/ciclo_job.hpp"
#include "importacao/planilha_corrigir.hpp"
#include "importacao/preparacao_job.hpp"
#include "origem/grade.hpp"

namespace {

constexpr const char* kChaveReprocessamento = "reprocessamento";
constexpr std::size_t kLinhasNomeadas = 10;

// Names at most kLinhasNomeadas lines and counts the rest, so a refusal over a large sheet stays
// readable: 13 numbers give the first ten and " e mais 3", exactly ten give no suffix.
std::string listaLinhas(const std::vector<std::int64_t>& linhas) {
    std::string r;
    for (std::size_t i = 0; i < linhas.size() && i < kLinhasNomeadas; ++i)
        r += (i ? ", " : "") + std::to_string(linhas[i]);
    if (linhas.size() > kLinhasNomeadas) r += fmt::format(" e mais {}", linhas.size() - kLinhasNomeadas);
    return r;
}


// Parsing runs with exceptions off: broken JSON yields a discarded value, and a missing or
// non-text column yields null. Neither is an object, so dadosDoConfig turns both into nullptr and
// callers need a single check.
Json configDoRegistro(const Registro& job) {
    const auto it = job.find("config_json");
    return it != job.end() && it->is_string() ? Json::parse(it->get<std::string>(), nullptr, false) : Json();
}

// Os dados de reprocessamento do config_json; nulo quando faltam ou não têm cabeçalhos.
const Json* dadosDoConfig(const Json& config) {
    if (!config.is_object()) return nullptr;
    const auto it = config.find(kChaveReprocessamento);
    if (it == config.end() || !it->is_object()) return nullptr;
    const auto c = it->find("cabecalhos");
    // The result points inside the config passed in, so the caller has to keep that Json in a
    // named variable for as long as it uses the pointer.
    return c != it->end() && c->is_array() ? &*it : nullptr;
}

std::vector<std::string> cabecalhosDe(const Json& dados) {
    std::vector<std::string> r;
    // A header that is not text becomes an empty string instead of being skipped: dropping it
    // would shift the later columns against the cells.
    for (const auto& h : dados.at("cabecalhos")) r.push_back(h.is_string() ? h.get<std::string>() : "");
    return r;
}

// Uma célula de número da pasta original aparece na aba "Corrigir" como texto, com o
// que o formato mostrou ("12,800.75"). Voltando sem mudança, é lida com a marca que
// tinha (senão a adivinhação leria 12.80075); um texto mudado é o que a pessoa digitou,
// e um número digitado no Excel já chega com a marca da célula de número.
void herdarMarcas(LinhaCorrecao& lida, const CelulasLinha& original) {
    if (original.marcas.empty()) return;
    // Sized to the cells first, since the loop indexes marcas by column; new positions start as
    // Adivinhar, the only value an inherited mark may replace.
    lida.marcas.resize(lida.celulas.size(), SeparadorDecimal::Adivinhar);
    for (std::size_t c = 0; c < lida.celulas.size() && c < original.celulas.size(); ++c)
        if (lida.marcas[c] == SeparadorDecimal::Adivinhar && lida.celulas[c] == original.celulas[c])
            lida.marcas[c] = original.marca(c);
}

}  // namespace

Json dadosReprocessamento(const ContextoProcessamento& contexto) {
    Json dados{{"cabecalhos", contexto.cabecalhos}, {"escopo", contexto.escopo}, {"lookups", contexto.lookups}};
    if (!contexto.preenchidosPorVinculo.empty()) dados["preenchidosPorVinculo"] = contexto.preenchidosPorVinculo;
    return dados;
}

std::vector<std::string> preenchidosPorVinculoDoJob(const Registro& job) {
    std::vector<std::string> campos;
    const Json config = configDoRegistro(job);
    const Json* dados = dadosDoConfig(config);
    if (!dados) return campos;
    if (auto it = dados->find("preenchidosPorVinculo"); it != dados->end() && it->is_array())
        for (const auto& c : *it)
            if (c.is_string()) campos.push_back(c.get<std::string>());
    return campos;
}

std::optional<std::vector<std::string>> cabecalhosDoJob(const Registro& job) {
    const Json config = configDoRegistro(job);
    const Json* dados = dadosDoConfig(config);
    if (!dados) return std::nullopt;
    return cabecalhosDe(*dados);
}

// Missing settings, a changed file or a failed read end in an empty or partial map rather than an
// error, so callers must look up each line and accept its absence.
std::map<std::int64_t, CelulasLinha> celulasDoArquivoOriginal(const Registro& job,
                                                              const std::vector<std::int64_t>& linhas) {
    std::map<std::int64_t, CelulasLinha> r;
    const Json config = configDoRegistro(job);
    const Json* dados = dadosDoConfig(config);
    if (linhas.empty() || !dados || !dados->contains("origem") || !dados->at("origem").is_object()) return r;
    const auto caminho = job.find("arquivo_caminho");
    const auto tamanho = job.find("arquivo_tamanho");
    if (caminho == job.end() || !caminho->is_string() || tamanho == job.end() || !tamanho->is_number_integer())
        return r;
    // The error_code overload reports a missing or unreadable file through ec instead of throwing;
    // the size then has to match the one stored in the job.
    std::error_code ec;
    const auto tamanhoAtual = std::filesystem::file_size(caminho->get<std::string>(), ec);
    if (ec || static_cast<std::int64_t>(tamanhoAtual) != tamanho->get<std::int64_t>()) return r;
    ConfigOrigem origem = configOrigemDeJson(dados->at("origem"));
    origem.caminho = caminho->get<std::string>();
    auto grade = abrirOrigem(origem);
    if (!grade) return r;
    // The set collapses repeated requests and keeps the largest pending line at rbegin; found
    // lines are erased, so the loop stops once nothing is pending.
    std::set<std::int64_t> pedidas(linhas.begin(), linhas.end());
    constexpr std::size_t kBloco = 2000;
    for (std::int64_t inicio = 0; !pedidas.empty() && inicio + 2 <= *pedidas.rbegin();
         inicio += static_cast<std::int64_t>(kBloco)) {
        auto bloco = (*grade)->lerBlocoMarcado(static_cast<std::size_t>(inicio), kBloco);
        if (!bloco || bloco->linhas.empty()) break;
        for (std::size_t i = 0; i < bloco->linhas.size(); ++i) {
            const std::int64_t numero = inicio + static_cast<std::int64_t>(i) + 2;  // como numeroLinha da preparação
            if (!pedidas.erase(numero)) continue;
            const auto marcas = bloco->marcas(i);
            r[numero] = CelulasLinha{numero, std::move(bloco->linhas[i]), {marcas.begin(), marcas.end()}};
        }
    }
    return r;
}

Resultado<ContextoProcessamento> contextoDoJob(const Registro& job, const Destino& destino) {
    const Json config = configDoRegistro(job);
    const Json* dados = dadosDoConfig(config);
    if (!dados)
        return falha("Este job não guardou as colunas do arquivo (foi preparado por uma versão anterior do "
                     "aplicativo): importe o arquivo corrigido de novo.");
    ContextoProcessamento c;
    // Only the address is kept, so destino has to outlive the returned context;
    // aplicarPlanilhaCorrigida holds envio for its whole run.
    c.destino = &destino;
    c.cabecalhos = cabecalhosDe(*dados);
    c.config = configuracaoDeJson(config);
    if (auto e = dados->find("escopo"); e != dados->end() && e->is_object()) c.escopo = *e;
    c.preenchidosPorVinculo = preenchidosPorVinculoDoJob(job);
    if (auto l = dados->find("lookups"); l != dados->end() && l->is_object())
        for (const auto& [campo, tabela] : l->items()) {
            if (!tabela.is_object()) continue;
            auto& t = c.lookups[campo];
            for (const auto& [valor, id] : tabela.items())
                if (id.is_string()) t[valor] = id.get<std::string>();
        }
    c.aplicarCorrecoes = c.config.regras.aplicarCorrecoes;
    return c;
}

Resultado<ResultadoCorrecao> aplicarPlanilhaCorrigida(Banco& banco, std::int64_t jobId, const std::string& caminho,
                                                      const Catalogo& catalogo) {
    auto job = lerJob(banco, jobId);
    if (!job) return std::unexpected(job.error());
    auto envio = configDoJob(banco, *job, catalogo);
    if (!envio) return std::unexpected(envio.error());
    auto contexto = contextoDoJob(*job, envio->destino);
    if (!contexto) return std::unexpected(contexto.error());
    auto lidas = lerPlanilhaCorrigir(caminho, contexto->cabecalhos);
    if (!lidas) return std::unexpected(lidas.error());
    if (lidas->empty()) return falha("A planilha corrigida não tem nenhuma linha para reenviar.");

    std::vector<std::int64_t> numeros;
    for (const auto& l : *lidas) numeros.push_back(l.linha);
    auto status = statusDasLinhas(banco, jobId, numeros);
    if (!status) return std::unexpected(status.error());
    // Both lists are filled over the whole sheet before refusing, so one message covers it instead
    // of one refusal per line.
    std::vector<std::int64_t> foraDoJob, jaImportadas;
    for (auto n : numeros) {
        const auto s = status->find(n);
        if (s == status->end()) foraDoJob.push_back(n);
        else if (s->second == "ok") jaImportadas.push_back(n);
    }
    if (!foraDoJob.empty())
        return falha(fmt::format("{} {} não {} deste job: confira a coluna \"Linha\" da planilha. Nada foi mudado.",
                                 foraDoJob.size() == 1 ? "A linha" : "As linhas", listaLinhas(foraDoJob),
                                 foraDoJob.size() == 1 ? "é linha" : "são linhas"));
    if (!jaImportadas.empty())
        return falha(fmt::format("{} {} já {} importada{}: tire-{} da planilha corrigida. Nada foi mudado.",
                                 jaImportadas.size() == 1 ? "A linha" : "As linhas", listaLinhas(jaImportadas),
                                 jaImportadas.size() == 1 ? "foi" : "foram", jaImportadas.size() == 1 ? "" : "s",
                                 jaImportadas.size() == 1 ? "a" : "as"));

    // As células que a planilha de correção mostrou, para as marcas de escrita de número.
    auto originais = lerCelulasOrigem(banco, jobId, numeros);
    if (!originais) return std::unexpected(originais.error());
    std::vector<std::int64_t> semCelulas;
    for (auto n : numeros)
        if (!originais->contains(n)) semCelulas.push_back(n);
    // merge adds only absent keys, so cells stored in the database win over those in the file.
    // With nothing missing, celulasDoArquivoOriginal returns before touching the file.
    originais->merge(celulasDoArquivoOriginal(*job, semCelulas));
    for (auto& lida : *lidas)
        if (const auto o = originais->find(lida.linha); o != originais->end()) herdarMarcas(lida, o->second);

    // Mesmo caminho da preparação, linha a linha, com a chave conferida contra o job e a própria planilha.
    const PreparadorLinhas preparador(*contexto);
    ResultadoCorrecao r;
    std::vector<LinhaCorrigida> gravar;
    std::map<std::string, std::int64_t> chavesDaPlanilha;
    for (auto& lida : *lidas) {
        ResultadoLinha l = preparador.processar(lida.celulas, lida.linha - 2, lida.marcas);
        ++r.lidas;
        LinhaCorrigida c;
        c.linha = lida.linha;
        c.celulas = std::move(lida.celulas);
        c.marcas = std::move(lida.marcas);
        std::optional<std::int64_t> repetida;
        // Only a row that would otherwise be sent takes part in the key check. A row with errors
        // does not claim its key, so it does not hold back a later good row that has the same one.
        if (!l.ignorada && l.chaveDedupe && !l.temErro()) {
            if (auto [it, nova] = chavesDaPlanilha.emplace(*l.chaveDedupe, lida.linha); !nova) repetida = it->second;
            if (!repetida) {
                auto outra = linhaComChave(banco, jobId, *l.chaveDedupe, numeros);
                if (!outra) return std::unexpected(outra.error());
                repetida = *outra;
            }
        }
        if (l.ignorada) {
            c.status = StatusLinha::ignorado;
            c.estagio = EstagioLinha::filtro;
            c.erro = "Linha descartada pelo filtro configurado";
            ++r.ignoradas;
        } else if (repetida) {
            c.status = StatusLinha::duplicado;
            c.estagio = EstagioLinha::validacao;
            c.erro = fmt::format("Registro repetido na própria planilha (mesma chave da linha {})", *repetida);
            c.chaveDedupe = std::move(l.chaveDedupe);
            ++r.duplicadas;
        } else if (l.temErro()) {
            c.status = StatusLinha::erro;
            // validacao stands in when the row has errors but no recorded stage.
            c.estagio = estagioDaLinha(l.estagioErro.value_or(EstagioErro::validacao));
            c.erro = textoErroLinha(l);
            c.payload = std::move(l.payload);
            c.chaveDedupe = std::move(l.chaveDedupe);
            ++r.comErro;
        } else {
            c.status = StatusLinha::pendente;
            c.payload = std::move(l.payload);
            c.chaveDedupe = std::move(l.chaveDedupe);
            ++r.prontas;
        }
        gravar.push_back(std::move(c));
    }
    // No corrected row has been saved up to here, so a key lookup that fails midway returns
    // without leaving half the sheet applied.
    if (auto ok = gravarLinhasCorrigidas(banco, jobId, gravar); !ok) return std::unexpected(ok.error());
    (void)registrarLog(banco, jobId, "info",
                       fmt::format("Planilha corrigida aplicada: {} linha(s) lida(s), {} pronta(s) para envio, {} "
                                   "ainda com erro.",
                                   r.lidas, r.prontas, r.comErro));
    return r;
}
