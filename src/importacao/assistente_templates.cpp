// Templates do assistente: leitura tipada das linhas guardadas, aplicação e
// gravação da configuração atual.
#include <fmt/format.h>

#include "comum/texto.hpp"
#include "importacao/assistente.hpp"

namespace {

// A missing key, a null and a value of another type all give nullopt. The type check comes before
// get, which would throw on a mismatch.
std::optional<std::string> textoOpcional(const Registro& r, const char* chave) {
    const auto it = r.find(chave);
    if (it == r.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Only a JSON integer counts: 3 is read, while 3.0, "3" and true give nullopt.
std::optional<std::int64_t> inteiroOpcional(const Registro& r, const char* chave) {
    const auto it = r.find(chave);
    if (it == r.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
}

}  // namespace

// A bad or missing column never rejects the row. Required fields fall back to 0 or empty text,
// while the optional ones stay unset, so callers can still tell an absent description from an
// empty one.
TemplateGuardado templateDeRegistro(const Registro& r) {
    TemplateGuardado t;
    t.id = inteiroOpcional(r, "id").value_or(0);
    t.nome = textoOpcional(r, "nome").value_or("");
    t.destino = textoOpcional(r, "destino").value_or("");
    t.tenantId = inteiroOpcional(r, "tenant_id");
    t.descricao = textoOpcional(r, "descricao");
    t.versaoCatalogo = textoOpcional(r, "versao_catalogo");
    t.configJson = textoOpcional(r, "config_json").value_or("");
    t.favorito = inteiroOpcional(r, "favorito").value_or(0) != 0;
    t.usos = inteiroOpcional(r, "usos").value_or(0);
    t.usadoEm = textoOpcional(r, "usado_em");
    t.criadoEm = textoOpcional(r, "criado_em").value_or("");
    t.atualizadoEm = textoOpcional(r, "atualizado_em").value_or("");
    return t;
}

Resultado<std::vector<TemplateGuardado>> listarTemplatesGuardados(Banco& banco, const std::optional<std::string>& destino) {
    auto linhas = listarTemplates(banco, destino);
    if (!linhas) return std::unexpected(linhas.error());
    std::vector<TemplateGuardado> lista;
    lista.reserve(linhas->size());
    for (const auto& r : *linhas) lista.push_back(templateDeRegistro(r));
    return lista;
}

// The name is compared exactly, so case and spaces count. When several templates share it, the
// lowest id wins whatever the list order: ids 7, 3 and 5 give 3. No match is a success holding
// nullopt, distinct from a database error.
Resultado<std::optional<TemplateGuardado>> acharTemplatePorNome(Banco& banco, std::string_view nome,
                                                                const std::optional<std::string>& destino) {
    auto lista = listarTemplatesGuardados(banco, destino);
    if (!lista) return std::unexpected(lista.error());
    std::optional<TemplateGuardado> achado;
    for (auto& t : *lista)
        if (t.nome == nome && (!achado || t.id < achado->id)) achado = std::move(t);
    return achado;
}

// An unknown destination returns before the state is touched, with aplicado still false. After
// that point the template is applied even if its config can't be read or its use can't be
// recorded; r reports both cases.
ResultadoAplicacao aplicarTemplate(EstadoAssistente& estado, const TemplateGuardado& modelo, Banco* banco) {
    ResultadoAplicacao r;
    const Destino* destino = acharDestino(*estado.catalogo, modelo.destino);
    if (!destino) return r;
    Json config = Json::parse(modelo.configJson, nullptr, /*allow_exceptions=*/false);
    if (config.is_discarded() || !config.is_object()) {
        // Unreadable text and valid JSON that is not an object, such as [], end up the same: an
        // empty object, so the lookups below find nothing and the destination is still selected.
        r.configIlegivel = true;
        config = Json::object();
    }
    // O template recomeça o assistente, mas a área de conciliação que a
    // importação alimenta continua: só "Nova importação" a desliga.
    const auto conciliacaoId = estado.conciliacaoId;
    const auto conciliacaoNome = estado.conciliacaoNome;
    estado.reiniciar();
    estado.definirConciliacao(conciliacaoId, conciliacaoNome);
    estado.selecionarDestino(destino);
    estado.definirTemplate(modelo.id, modelo.nome);
    // Rules are merged into those left by the reset and the choice of destination, while filters
    // replace the list whole. Both must come after reiniciar and selecionarDestino. A section of
    // the wrong type is skipped.
    if (const auto it = config.find("regras"); it != config.end() && it->is_object()) mesclarRegras(estado.regras, *it);
    if (const auto it = config.find("filtros"); it != config.end() && it->is_array()) estado.filtros = filtrosDeJson(*it);
    // The mappings can't be tied to columns until a file is opened, so they wait here and
    // publicarOrigem consumes them when it publishes a source.
    if (const auto it = config.find("mapeamentos"); it != config.end())
        estado.mapeamentosPendentes = mapeamentosDeJson(*it);
    estado.cabecalhosTemplate = configuracaoTemplateDeJson(config).cabecalhos;
    if (const auto it = config.find("origem"); it != config.end() && it->is_object())
        estado.leituraTemplate = opcoesLeituraTemplate(configOrigemDeJson(*it));
    if (banco) {
        // Failing to count the use does not undo the application; the message only travels in
        // erroUso.
        if (auto uso = registrarUsoTemplate(*banco, modelo.id); !uso) r.erroUso = uso.error().mensagem;
    }
    estado.irPara(PassoAssistente::arquivo);
    r.aplicado = true;
    return r;
}

Resultado<std::int64_t> salvarComoTemplate(EstadoAssistente& estado, Banco& banco, std::string_view nome,
                                           std::string_view descricao, std::optional<std::int64_t> tenantId) {
    const std::string nomeAparado(aparar(nome));
    if (nomeAparado.empty()) return falha("Informe o nome do template.");
    if (!estado.destino) return falha("Escolha o destino da importação");
    TemplateSalvo modelo;
    // O template aplicado (ou salvo antes) só é atualizado se for deste destino.
    if (estado.templateId) {
        auto atual = buscarTemplate(banco, *estado.templateId);
        if (!atual) return std::unexpected(atual.error());
        // The outer check is the database result and the inner one is whether the row exists. A
        // template deleted meanwhile, or one for another destination, leaves modelo.id empty and
        // falls through to the search by name.
        if (*atual && templateDeRegistro(**atual).destino == estado.destino->chave) modelo.id = estado.templateId;
    }
    if (!modelo.id) {
        auto mesmoNome = acharTemplatePorNome(banco, nomeAparado, estado.destino->chave);
        if (!mesmoNome) return std::unexpected(mesmoNome.error());
        if (*mesmoNome) modelo.id = (*mesmoNome)->id;
    }
    modelo.nome = nomeAparado;
    modelo.destino = estado.destino->chave;
    modelo.tenantId = tenantId;
    const std::string descricaoAparada(aparar(descricao));
    // A description that is blank after trimming stays unset instead of being stored as empty
    // text.
    if (!descricaoAparada.empty()) modelo.descricao = descricaoAparada;
    modelo.versaoCatalogo = kVersaoCatalogoTemplate;
    modelo.config = paraJson(montarConfiguracaoTemplate(estado.destino->chave, estado.configOrigem, estado.config(),
                                                        estado.cabecalhos()));
    auto id = salvarTemplate(banco, modelo);
    if (!id) return id;
    // Only after a successful save does the state point to this row, so the next save for the same
    // destination updates it.
    estado.definirTemplate(*id, nomeAparado);
    return id;
}

// A template already in the state lends its name. Otherwise destination and file are joined by two
// spaces: "Clientes" and "a.csv" give "Clientes  a.csv", and with no file name the trim drops the
// trailing spaces.
std::string nomeSugeridoTemplate(const EstadoAssistente& estado) {
    if (estado.templateNome) return *estado.templateNome;
    const std::string destino = estado.destino ? estado.destino->nome : "Importação";
    const std::string arquivo = estado.configOrigem && estado.configOrigem->nome ? *estado.configOrigem->nome : "";
    return std::string(aparar(destino + "  " + arquivo));
}

// One warning for each item, grouped as lost fields, fields read by position and then removed
// filters. An empty list means there is nothing to tell the user.
std::vector<std::string> avisosReligacao(const ResultadoReligacao& r) {
    std::vector<std::string> avisos;
    for (const auto& campo : r.camposSemColuna)
        avisos.push_back(
            fmt::format("O campo \"{}\" do template não achou sua coluna neste arquivo e ficou sem mapeamento.", campo));
    for (const auto& p : r.porPosicao)
        avisos.push_back(fmt::format("O campo \"{}\" ({}) lê colunas pela posição salva no template: confira se elas "
                                     "continuam no mesmo lugar.",
                                     p.campo, rotuloTipoOrigem(p.tipo)));
    for (const auto& coluna : r.filtrosSemColuna)
        avisos.push_back(
            fmt::format("O filtro da coluna \"{}\" do template não achou a coluna neste arquivo e foi retirado.", coluna));
    return avisos;
}
