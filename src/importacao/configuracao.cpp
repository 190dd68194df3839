/*
 * Converts the import configuration and its template form to and from JSON, and ties saved filters
 * back to the columns of a new file. Reading starts from default-constructed structures and
 * overwrites what the JSON validly supplies, so partial or malformed input falls back to defaults.
 * Rules go through mesclarRegras on every reading path, which is where numbers are clamped. A
 * template additionally carries header names: montarConfiguracaoTemplate records them when saving,
 * and religarFiltros uses them to find the filter columns again.
 */
#include "importacao/configuracao.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <unordered_map>

#include "comum/tabela_chaves.hpp"
#include "comum/texto.hpp"
#include "mapeamento/json_apoio.hpp"

namespace {

// These tables serve both directions, enum to text and text to enum. The texts are what saved JSON
// contains, so renaming one makes older configurations fall back to the value already in place. A
// new enum value needs a row here and a larger array size.
constexpr std::array<std::pair<ModoImportacao, std::string_view>, 3> kModos{{
    {ModoImportacao::criar, "criar"},
    {ModoImportacao::upsert, "upsert"},
    {ModoImportacao::atualizar, "atualizar"},
}};
constexpr std::array<std::pair<AoDuplicar, std::string_view>, 3> kAoDuplicar{{
    {AoDuplicar::ignorar, "ignorar"},
    {AoDuplicar::atualizar, "atualizar"},
    {AoDuplicar::criarAssimMesmo, "criar_assim_mesmo"},
}};
constexpr std::array<std::pair<PoliticaErro, std::string_view>, 3> kPoliticas{{
    {PoliticaErro::continuar, "continuar"},
    {PoliticaErro::pararAposN, "parar_apos_n"},
    {PoliticaErro::pararPrimeiro, "parar_primeiro"},
}};
constexpr std::array<std::pair<AcaoFiltro, std::string_view>, 2> kAcoes{{
    {AcaoFiltro::descartar, "descartar"},
    {AcaoFiltro::manter, "manter"},
}};

// Número de um membro para prender à faixa: aceita double fora de inteiro
// (arredondado para baixo), como um campo numérico da tela.
std::optional<std::int64_t> numeroParaPrender(const Json& j, const char* chave) {
    const auto it = j.find(chave);
    if (it == j.end() || !it->is_number()) return std::nullopt;
    // The integer reading is tried first, so a whole number does not take the detour through
    // double and its rounding.
    if (auto v = json_apoio::comoInteiro(*it)) return v;
    const double d = it->get<double>();
    // NaN is the one value that differs from itself. It must be caught here because it passes both
    // range tests below, and converting it to an integer is undefined.
    if (d != d) return std::nullopt;
    // Converting a double outside the int64 range is undefined, so the value is capped before the
    // cast. For paralelismo, 1e300 becomes 1e15 here and then 8 in prenderParalelismo.
    if (d > 1e15) return static_cast<std::int64_t>(1e15);
    if (d < -1e15) return static_cast<std::int64_t>(-1e15);
    // floor rounds toward minus infinity: 3.9 gives 3 and -0.5 gives -1, which the callers then
    // raise to their minimum.
    return static_cast<std::int64_t>(std::floor(d));
}

}  // namespace

std::string_view chaveModo(ModoImportacao modo) { return chaveDe(kModos, modo); }
std::string_view chaveAoDuplicar(AoDuplicar acao) { return chaveDe(kAoDuplicar, acao); }
std::string_view chavePoliticaErro(PoliticaErro politica) { return chaveDe(kPoliticas, politica); }
std::string_view chaveAcaoFiltro(AcaoFiltro acao) { return chaveDe(kAcoes, acao); }
std::optional<ModoImportacao> modoDeChave(std::string_view chave) { return valorDe(kModos, chave); }
std::optional<AoDuplicar> aoDuplicarDeChave(std::string_view chave) { return valorDe(kAoDuplicar, chave); }
std::optional<PoliticaErro> politicaErroDeChave(std::string_view chave) { return valorDe(kPoliticas, chave); }
std::optional<AcaoFiltro> acaoFiltroDeChave(std::string_view chave) { return valorDe(kAcoes, chave); }

int prenderParalelismo(std::int64_t valor) {
    // Clamping happens in 64 bits and the narrowing to int comes afterwards, so 5000000000 gives 8
    // instead of a wrapped number.
    return static_cast<int>(std::clamp<std::int64_t>(valor, kParalelismoMinimo, kParalelismoMaximo));
}
int prenderTamanhoLote(std::int64_t valor) {
    return static_cast<int>(std::clamp<std::int64_t>(valor, kTamanhoLoteMinimo, kTamanhoLoteMaximo));
}
// There is a lower bound but no upper one, so a very large limit is kept as a 64-bit value.
std::int64_t prenderLimiteErros(std::int64_t valor) { return std::max<std::int64_t>(valor, kLimiteErrosMinimo); }

Json paraJson(const RegrasImportacao& r) {
    Json j = Json::object();
    j["modo"] = chaveModo(r.modo);
    j["aoDuplicar"] = chaveAoDuplicar(r.aoDuplicar);
    j["verificarExistentes"] = r.verificarExistentes;
    j["politicaErro"] = chavePoliticaErro(r.politicaErro);
    j["limiteErros"] = r.limiteErros;
    j["aplicarCorrecoes"] = r.aplicarCorrecoes;
    j["naoSobrescreverComVazio"] = r.naoSobrescreverComVazio;
    // null and [] mean different things and must both survive a round trip: null is no list at
    // all, while [] is a list that lets no field be updated.
    j["camposAtualizaveis"] = r.camposAtualizaveis ? Json(*r.camposAtualizaveis) : Json(nullptr);
    j["camposNaoAtualizaveis"] = r.camposNaoAtualizaveis;
    j["paralelismo"] = r.paralelismo;
    j["usarLote"] = r.usarLote;
    j["tamanhoLote"] = r.tamanhoLote;
    return j;
}

void mesclarRegras(RegrasImportacao& r, const Json& j) {
    if (!j.is_object()) return;
    // The enum members pass two gates: the value must be text and must be a known key. If either
    // fails, the rule already in r remains.
    if (auto v = json_apoio::texto(j, "modo"))
        if (auto m = modoDeChave(*v)) r.modo = *m;
    if (auto v = json_apoio::texto(j, "aoDuplicar"))
        if (auto a = aoDuplicarDeChave(*v)) r.aoDuplicar = *a;
    if (auto v = json_apoio::booleano(j, "verificarExistentes")) r.verificarExistentes = *v;
    if (auto v = json_apoio::texto(j, "politicaErro"))
        if (auto p = politicaErroDeChave(*v)) r.politicaErro = *p;
    if (auto v = numeroParaPrender(j, "limiteErros")) r.limiteErros = prenderLimiteErros(*v);
    if (auto v = json_apoio::booleano(j, "aplicarCorrecoes")) r.aplicarCorrecoes = *v;
    if (auto v = json_apoio::booleano(j, "naoSobrescreverComVazio")) r.naoSobrescreverComVazio = *v;
    // Three outcomes: a missing member or one of another type leaves the list as it was, null
    // removes it, and an array replaces it. Items that are not text are dropped, so ["nome", 5]
    // gives ["nome"], and an array without any text gives a present but empty list.
    if (const auto it = j.find("camposAtualizaveis"); it != j.end()) {
        if (it->is_null()) {
            r.camposAtualizaveis.reset();
        } else if (it->is_array()) {
            std::vector<std::string> campos;
            for (const auto& c : *it)
                if (c.is_string()) campos.push_back(c.get<std::string>());
            r.camposAtualizaveis = std::move(campos);
        }
    }
    // Unlike camposAtualizaveis, null has no meaning here and changes nothing; an empty array is
    // what clears the list.
    if (const auto it = j.find("camposNaoAtualizaveis"); it != j.end() && it->is_array()) {
        // Clearing first makes the incoming list replace the old one, where merging would
        // otherwise accumulate fields.
        r.camposNaoAtualizaveis.clear();
        for (const auto& c : *it)
            if (c.is_string()) r.camposNaoAtualizaveis.push_back(c.get<std::string>());
    }
    if (auto v = numeroParaPrender(j, "paralelismo")) r.paralelismo = prenderParalelismo(*v);
    if (auto v = json_apoio::booleano(j, "usarLote")) r.usarLote = *v;
    if (auto v = numeroParaPrender(j, "tamanhoLote")) r.tamanhoLote = prenderTamanhoLote(*v);
}

RegrasImportacao regrasDeJson(const Json& j) {
    RegrasImportacao r;
    mesclarRegras(r, j);
    return r;
}

Json paraJson(const FiltroLinha& f) {
    Json j{{"indice", f.indice}, {"operador", f.operador}, {"valor", f.valor}, {"acao", chaveAcaoFiltro(f.acao)}};
    // The key is left out when there is no name, and filtroLinhaDeJson is expected to give back
    // nullopt for it.
    if (f.nomeColuna) j["nomeColuna"] = *f.nomeColuna;
    return j;
}

FiltroLinha filtroLinhaDeJson(const Json& j) {
    FiltroLinha f;
    if (!j.is_object()) return f;
    if (auto v = json_apoio::inteiro(j, "indice")) f.indice = *v;
    if (auto v = json_apoio::texto(j, "operador")) f.operador = std::move(*v);
    if (auto v = json_apoio::texto(j, "valor")) f.valor = std::move(*v);
    if (auto v = json_apoio::texto(j, "acao"))
        if (auto a = acaoFiltroDeChave(*v)) f.acao = *a;
    f.nomeColuna = json_apoio::texto(j, "nomeColuna");
    return f;
}

std::vector<FiltroLinha> filtrosDeJson(const Json& j) {
    std::vector<FiltroLinha> filtros;
    if (!j.is_array()) return filtros;
    for (const auto& item : j)
        if (item.is_object()) filtros.push_back(filtroLinhaDeJson(item));
    return filtros;
}

ResultadoReligacaoFiltros religarFiltros(const std::vector<FiltroLinha>& salvos,
                                         const std::vector<std::string>& cabecalhos) {
    std::unordered_map<std::string, std::int64_t> posicoes;
    // Walking backwards makes the lowest index the last one written: with "Nome", "CPF", "nome ",
    // the key "nome" gets 2 and then 0. The condition tests before it decrements, so the unsigned
    // counter covers size-1 down to 0 and an empty list runs no iteration.
    for (std::size_t i = cabecalhos.size(); i-- > 0;)  // o primeiro de nomes repetidos fica
        posicoes[minusculas(aparar(cabecalhos[i]))] = static_cast<std::int64_t>(i);
    ResultadoReligacaoFiltros r;
    for (const auto& salvo : salvos) {
        FiltroLinha f = salvo;
        if (f.nomeColuna) {
            const auto it = posicoes.find(minusculas(aparar(*f.nomeColuna)));
            if (it == posicoes.end()) {
                // The name is reported as it was saved, not in the trimmed lowercase form used for
                // the search.
                r.semColuna.push_back(*f.nomeColuna);
                continue;
            }
            f.indice = it->second;
            // Once the index is resolved the name is dropped, leaving a purely positional filter.
            // Running the result through this function again would therefore keep its positions.
            f.nomeColuna.reset();
        }
        r.filtros.push_back(std::move(f));
    }
    return r;
}

namespace {

Json filtrosParaJson(const std::vector<FiltroLinha>& filtros) {
    Json j = Json::array();
    for (const auto& f : filtros) j.push_back(paraJson(f));
    return j;
}

}  // namespace

Json paraJson(const ConfiguracaoImportacao& c) {
    Json j = Json::object();
    j["mapeamentos"] = paraJson(c.mapeamentos);
    j["filtros"] = filtrosParaJson(c.filtros);
    j["regras"] = paraJson(c.regras);
    return j;
}

ConfiguracaoImportacao configuracaoDeJson(const Json& j) {
    ConfiguracaoImportacao c;
    if (!j.is_object()) return c;
    if (const auto it = j.find("mapeamentos"); it != j.end()) c.mapeamentos = mapeamentosDeJson(*it);
    if (const auto it = j.find("filtros"); it != j.end()) c.filtros = filtrosDeJson(*it);
    // Merges into c.regras, which already holds the defaults, so a partial rules object overrides
    // just the members it names.
    if (const auto it = j.find("regras"); it != j.end()) mesclarRegras(c.regras, *it);
    return c;
}

ConfiguracaoImportacao lerConfigJob(std::string_view configJson) {
    // With exceptions off, a syntax error yields a discarded value instead of a throw; empty text
    // takes that path too. Valid JSON that is not an object goes on to configuracaoDeJson, which
    // returns the defaults.
    const Json j = Json::parse(configJson, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return {};
    return configuracaoDeJson(j);
}

ConfigOrigem opcoesLeituraTemplate(const ConfigOrigem& c) {
    ConfigOrigem o = c;
    // These three members identify one particular file. The function is applied when a template is
    // built, written and read, so a path present in stored JSON does not reach the loaded template
    // either.
    o.caminho.reset();
    o.nome.reset();
    o.tamanho.reset();
    return o;
}

ConfiguracaoTemplate montarConfiguracaoTemplate(const std::string& destino, const std::optional<ConfigOrigem>& origem,
                                                const ConfiguracaoImportacao& config,
                                                const std::vector<std::string>& cabecalhos) {
    ConfiguracaoTemplate t;
    t.destino = destino;
    if (origem) t.origem = opcoesLeituraTemplate(*origem);
    t.mapeamentos.reserve(config.mapeamentos.size());
    for (const auto& m : config.mapeamentos) t.mapeamentos.push_back(mapeamentoParaTemplate(m, cabecalhos));
    t.filtros = config.filtros;
    for (auto& f : t.filtros) {
        // Any name carried over is cleared first, so a filter whose index is outside the headers
        // ends up without one. With 5 headers, index 7 stays unnamed and religarFiltros later
        // leaves it at position 7.
        f.nomeColuna.reset();
        // The sign is tested before the cast, since a negative index converted to size_t would
        // become a huge number.
        if (f.indice >= 0 && static_cast<std::size_t>(f.indice) < cabecalhos.size())
            f.nomeColuna = cabecalhos[static_cast<std::size_t>(f.indice)];
    }
    t.regras = config.regras;
    t.cabecalhos = cabecalhos;
    return t;
}

Json paraJson(const ConfiguracaoTemplate& t) {
    Json j = Json::object();
    j["destino"] = t.destino;
    j["origem"] = t.origem ? paraJson(opcoesLeituraTemplate(*t.origem)) : Json(nullptr);
    Json mapeamentos = Json::array();
    // Mappings use paraJsonSalvo here, whereas the job configuration uses paraJson; the reader
    // calls mapeamentosDeJson for both.
    for (const auto& m : t.mapeamentos) mapeamentos.push_back(paraJsonSalvo(m));
    j["mapeamentos"] = std::move(mapeamentos);
    j["filtros"] = filtrosParaJson(t.filtros);
    j["regras"] = paraJson(t.regras);
    j["cabecalhos"] = t.cabecalhos;
    return j;
}

ConfiguracaoTemplate configuracaoTemplateDeJson(const Json& j) {
    ConfiguracaoTemplate t;
    if (!j.is_object()) return t;
    if (auto v = json_apoio::texto(j, "destino")) t.destino = std::move(*v);
    // A null origem, which is what paraJson writes when no source was chosen, fails the object
    // test and leaves the member as nullopt.
    if (const auto it = j.find("origem"); it != j.end() && it->is_object())
        t.origem = opcoesLeituraTemplate(configOrigemDeJson(*it));
    if (const auto it = j.find("mapeamentos"); it != j.end()) t.mapeamentos = mapeamentosDeJson(*it);
    if (const auto it = j.find("filtros"); it != j.end()) t.filtros = filtrosDeJson(*it);
    if (const auto it = j.find("regras"); it != j.end()) mesclarRegras(t.regras, *it);
    // Templates without this member load with an empty header list. Items that are not text are
    // skipped, which shifts the position of the headers after them.
    if (const auto it = j.find("cabecalhos"); it != j.end() && it->is_array())
        for (const auto& c : *it)
            if (c.is_string()) t.cabecalhos.push_back(c.get<std::string>());
    return t;
}
