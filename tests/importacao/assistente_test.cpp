// Estado do assistente: navegação, mensagens que bloqueiam cada passo, troca
// de destino (regras do destino anterior não sobrevivem), mapeamento, templates
// pelo banco local; e as regras puras: filtros, disponibilidade e alertas.
#include <gtest/gtest.h>

#include <functional>

#include "armazenamento/apoio.hpp"
#include "catalogo/embutido.hpp"
#include "importacao/assistente.hpp"
#include "importacao/configuracao_regras.hpp"

namespace {

// Builds the two-destination catalogue that most of these tests run on, and the assertions lean on
// the contrast between the two. "formandos" keeps the default endpoints, has two alternative
// natural keys and a field with a default value. "eventos" has batch and update turned off, no
// natural key, and demands a turma. Labels, field order and keys set here reappear word for word
// in expected messages, so a change here ripples into several tests.
Catalogo catalogoTeste() {
    Catalogo c;
    c.versao = "2.0.0";
    Destino completo;
    completo.chave = "formandos";
    completo.nome = "Formandos";
    completo.endpoints = montarEndpoints("formandos");
    // The outer list holds alternatives and each inner list holds fields that form one key
    // together, which is why textoIdentificacao is expected to give "CPF ou Nome + Nascimento".
    completo.chavesNaturais = {{"cpf"}, {"nome", "nascimento"}};
    // Three fields are mandatory, but situacao carries a default, so neither "Falta mapear" nor
    // the missing-column alert is expected to name it. Both list the remaining labels, and "Nome,
    // CPF" follows the order given here.
    completo.campos = {campoObrigatorio("nome", "Nome", TipoCampo::texto, {}),
                       campoObrigatorio("cpf", "CPF", TipoCampo::cpf, {}),
                       campoOpcional("nascimento", "Nascimento", TipoCampo::data, {}),
                       campoObrigatorio("situacao", "Situação", TipoCampo::texto, {}, {.padrao = std::string("ativo")})};
    Destino soCriar;
    soCriar.chave = "eventos";
    soCriar.nome = "Eventos";
    soCriar.endpoints = montarEndpoints("eventos", {.lote = false, .atualizar = false});
    soCriar.campos = {campoObrigatorio("titulo", "Título", TipoCampo::texto, {})};
    soCriar.escopo = EscopoDestino{ExigenciaTurma::obrigatorio, "turma_id"};
    c.destinos = {completo, soCriar};
    return c;
}

// The static is built on the first call and lives until the program ends, so the destination
// pointers and the catalogue address that the states hold stay valid. Returning a fresh copy would
// break the address comparison made after reiniciar.
const Catalogo& catalogo() {
    static const Catalogo c = catalogoTeste();
    return c;
}

// Passing no rows gives a grid with headers only, which the tests use to tell an empty file from
// no file at all.
std::shared_ptr<GradeOrigem> grade(std::vector<std::string> cab, LinhasGrade linhas) {
    return gradeEmMemoria(ConfigOrigem{}, std::move(cab), std::move(linhas), {});
}

}  // namespace

TEST(Assistente, NavegacaoEPassoMaximo) {
    EstadoAssistente e(catalogo());
    // Going back on the first step has to be a no-op, not an underflow of the step value.
    e.voltar();
    EXPECT_EQ(e.passo, PassoAssistente::destino);
    // Nothing has been chosen yet, and still three advances reach tratativas: avancar does not
    // consult the blocking message, so whoever calls it has to.
    e.avancar();
    e.avancar();
    e.avancar();
    EXPECT_EQ(e.passoMaximo, PassoAssistente::tratativas);
    // Two steps back from tratativas land on arquivo, while passoMaximo keeps the furthest point
    // reached.
    e.voltar();
    e.voltar();
    EXPECT_EQ(e.passo, PassoAssistente::arquivo);
    EXPECT_EQ(e.passoMaximo, PassoAssistente::tratativas);
    // Sem arquivo, o passo Arquivo bloqueia: a barra não o deixa ser pulado
    // (voltar continua livre).
    EXPECT_FALSE(e.passoClicavel(PassoAssistente::tratativas));
    EXPECT_TRUE(e.passoClicavel(PassoAssistente::destino));
    EXPECT_FALSE(e.passoClicavel(PassoAssistente::regras));
    // The jump works although passoClicavel has just refused this very step. The refusal is advice
    // for the navigation bar, and irPara does not enforce it.
    e.irPara(PassoAssistente::tratativas);
    EXPECT_EQ(e.passo, PassoAssistente::tratativas);
    // Ten advances are more than the steps left, so this checks that the step stops at execucao.
    for (int i = 0; i < 10; ++i) e.avancar();
    EXPECT_EQ(e.passo, PassoAssistente::execucao);
    EXPECT_EQ(tituloPasso(PassoAssistente::simulacao), "Simulação");
    EXPECT_EQ(passoDeChave("regras"), PassoAssistente::regras);
}

// Each section builds on the state left by the one before it, so the order of the calls matters.
// The message is expected to follow the current step and the current data, with nullopt meaning
// that the user may go on.
TEST(Assistente, MensagensDeBloqueio) {
    EstadoAssistente e(catalogo());
    EXPECT_EQ(e.mensagemBloqueio(), "Escolha o destino da importação");
    e.selecionarDestino(acharDestino(catalogo(), "eventos"));
    EXPECT_EQ(e.mensagemBloqueio(), "Este destino exige que você selecione a turma");
    // The turma is what lifts the block: "eventos" declares it mandatory in its scope, so choosing
    // the destination alone was not enough.
    e.definirTurma("12", "Medicina 2026");
    EXPECT_EQ(e.mensagemBloqueio(), std::nullopt);

    e.irPara(PassoAssistente::arquivo);
    EXPECT_EQ(e.mensagemBloqueio(), "Escolha um arquivo válido");
    e.setOrigem(grade({"Título"}, {}));
    EXPECT_EQ(e.mensagemBloqueio(), "O arquivo não tem linhas de dados");
    e.setOrigem(grade({"Título"}, {{"Colação"}}));
    EXPECT_EQ(e.mensagemBloqueio(), std::nullopt);

    e.selecionarDestino(acharDestino(catalogo(), "formandos"));
    e.irPara(PassoAssistente::mapeamento);
    EXPECT_EQ(e.mensagemBloqueio(), "Falta mapear: Nome, CPF");
    e.escolherColuna("nome", 0);
    // An entry for cpf now exists, but an origin of type vazio still counts as not mapped.
    e.alterarMapeamento("cpf", [](Mapeamento& m) { m.origem.tipo = TipoOrigem::vazio; });
    EXPECT_EQ(e.mensagemBloqueio(), "Falta mapear: CPF");
    e.alterarMapeamento("cpf", [](Mapeamento& m) {
        m.origem = OrigemValor{.tipo = TipoOrigem::coluna, .indice = 0};
        // The column is valid this time and only the active flag is off, which isolates that
        // condition: an inactive mapping does not satisfy a mandatory field.
        m.ativo = false;
    });
    EXPECT_EQ(e.mensagemBloqueio(), "Falta mapear: CPF");
    e.alterarMapeamento("cpf", [](Mapeamento& m) { m.ativo = true; });
    EXPECT_EQ(e.mensagemBloqueio(), std::nullopt);

    e.irPara(PassoAssistente::simulacao);
    EXPECT_EQ(e.mensagemBloqueio(), "Rode a simulação antes de executar");
    // The first member is the number of valid rows. A simulation with 0 of them exists but still
    // blocks, with a different message from having none; 3 lets the user continue.
    e.setSimulacao(SimulacaoAssistente{0, {}});
    EXPECT_EQ(e.mensagemBloqueio(), "Nenhuma linha válida para importar");
    e.setSimulacao(SimulacaoAssistente{3, {}});
    EXPECT_EQ(e.mensagemBloqueio(), std::nullopt);
    // Mudar o mapeamento depois de simular descarta a simulação.
    e.alterarMapeamento("nascimento", [](Mapeamento& m) { m.origem = OrigemValor{.tipo = TipoOrigem::coluna, .indice = 0}; });
    EXPECT_EQ(e.mensagemBloqueio(), "Rode a simulação antes de executar");
}

TEST(Assistente, AlterarMapeamentoMudaOuCria) {
    EstadoAssistente e(catalogo());
    e.selecionarDestino(acharDestino(catalogo(), "formandos"));
    // There is no entry for "nome" yet, so one is created with an empty origin, no transformations
    // and active set, and the function then edits it. The JSON below shows those starting values.
    e.alterarMapeamento("nome", [](Mapeamento& m) { m.confianca = 0.8; });
    ASSERT_EQ(e.mapeamentos.size(), 1u);
    EXPECT_EQ(paraJson(e.mapeamentos[0]).dump(),
              R"({"campo":"nome","origem":{"tipo":"vazio"},"transformacoes":[],"confianca":0.8,"ativo":true})");
    e.alterarMapeamento("nome", [](Mapeamento& m) {
        m.origem = OrigemValor{.tipo = TipoOrigem::constante, .valor = "x"};
        // The field name is the key the entry is found by, so a change made inside the function
        // must be undone; otherwise the entry would be orphaned under another field.
        m.campo = "outro";  // o campo da entrada não muda
        // An absent confidence disappears from the JSON altogether instead of becoming null or 0,
        // as the expected text below shows.
        m.confianca.reset();
    });
    EXPECT_EQ(paraJson(e.mapeamentos[0]).dump(),
              R"({"campo":"nome","origem":{"tipo":"constante","valor":"x"},"transformacoes":[],"ativo":true})");
    // Choosing a column also fills in the default chain of the field type, here cpf_limpar, while
    // alterarMapeamento left the chain of "nome" empty.
    e.escolherColuna("cpf", 2);
    EXPECT_EQ(e.mapeamentos[1].transformacoes.at(0).tipo, "cpf_limpar");
    e.removerMapeamento("nome");
    EXPECT_EQ(e.mapeamentos.size(), 1u);
    EXPECT_EQ(e.config().mapeamentos.size(), 1u);
}

TEST(Assistente, TrocaDeDestinoNaoLevaRegrasDoAnterior) {
    EstadoAssistente e(catalogo());
    e.selecionarDestino(acharDestino(catalogo(), "formandos"));
    // The values differ from those asserted after the switch, so a rule that wrongly survives
    // shows up. The parallelism of 6 is the exception, since it is expected to be kept.
    e.alterarRegras([](RegrasImportacao& r) {
        r.modo = ModoImportacao::upsert;
        r.aoDuplicar = AoDuplicar::atualizar;
        r.usarLote = false;
        r.camposAtualizaveis = std::vector<std::string>{"cpf"};
        r.verificarExistentes = false;
        r.paralelismo = 6;
    });
    e.escolherColuna("nome", 0);
    e.lookups["x"] = {{"a", "1"}};
    e.setJobId(9);
    e.selecionarDestino(acharDestino(catalogo(), "eventos"));
    EXPECT_FALSE(e.regras.camposAtualizaveis);
    EXPECT_EQ(e.regras.modo, ModoImportacao::criar);
    EXPECT_EQ(e.regras.aoDuplicar, AoDuplicar::ignorar);
    // The rule returns to true even though "eventos" has no batch endpoint. The stored value and
    // what the destination allows are separate matters, the latter being answered by
    // disponibilidadeRegras.
    EXPECT_TRUE(e.regras.usarLote);
    EXPECT_TRUE(e.regras.verificarExistentes);
    // Parallelism does not depend on what a destination can do, so it outlives the switch.
    EXPECT_EQ(e.regras.paralelismo, 6);
    EXPECT_TRUE(e.mapeamentos.empty());
    EXPECT_TRUE(e.lookups.empty());
    EXPECT_FALSE(e.jobId);

    // Para um destino que permite tudo, só camposAtualizaveis volta a null.
    e.alterarRegras([](RegrasImportacao& r) {
        r.camposAtualizaveis = std::vector<std::string>{"titulo"};
        r.usarLote = false;
    });
    e.selecionarDestino(acharDestino(catalogo(), "formandos"));
    EXPECT_FALSE(e.regras.camposAtualizaveis);
    // "formandos" supports batches, so the user's choice of false is legitimate there and is
    // carried over, unlike in the switch to "eventos".
    EXPECT_FALSE(e.regras.usarLote);
}

TEST(Assistente, ReiniciarGuardaSoOCatalogo) {
    EstadoAssistente e(catalogo());
    e.selecionarDestino(acharDestino(catalogo(), "formandos"));
    e.setOrigem(grade({"A"}, {{"1"}}));
    e.setFiltros({FiltroLinha{}});
    e.alterarRegras([](RegrasImportacao& r) { r.paralelismo = 12; });  // além do limite: fica 8
    EXPECT_EQ(e.regras.paralelismo, 8);
    e.definirTemplate(3, "T");
    e.irPara(PassoAssistente::regras);
    // A second shared_ptr keeps the grid alive after the state lets go of its own. That makes it
    // possible to see that reiniciar closes the grid itself and does not merely drop a reference.
    auto origem = e.origem;
    e.reiniciar();
    EXPECT_EQ(e.catalogo, &catalogo());
    EXPECT_EQ(e.passo, PassoAssistente::destino);
    EXPECT_EQ(e.passoMaximo, PassoAssistente::destino);
    EXPECT_FALSE(e.destino);
    EXPECT_FALSE(e.origem);
    EXPECT_TRUE(e.filtros.empty());
    // Back to the default of 3, not to the 8 that the request for 12 was capped at.
    EXPECT_EQ(e.regras.paralelismo, 3);
    EXPECT_FALSE(e.templateId);
    // A grade fechada não devolve mais linhas.
    EXPECT_TRUE(origem->lerBloco(0, 10).value().empty());
}

// Puts the database tests under a suite name of their own, with banco_ taken from BancoTeste. They
// count the stored templates exactly, so each one relies on starting with none.
class AssistenteTemplates : public BancoTeste {};

// Follows a template through its whole cycle: saved from one state, updated, read back from the
// database, applied to a second state and reconnected to a file whose columns differ.
TEST_F(AssistenteTemplates, SalvarAplicarEReligarPorNome) {
    EstadoAssistente e(catalogo());
    e.selecionarDestino(acharDestino(catalogo(), "formandos"));
    ConfigOrigem co;
    co.formato = "csv";
    co.delimitador = ";";
    co.nome = "alunos.csv";
    e.setConfigOrigem(co);
    e.setOrigem(grade({"Nome", "CPF", "Obs"}, {{"Ana", "123", ""}}));
    e.escolherColuna("nome", 0);
    e.escolherColuna("cpf", 1);
    e.alterarRegras([](RegrasImportacao& r) { r.modo = ModoImportacao::upsert; });
    e.setFiltros({FiltroLinha{.indice = 2, .operador = "preenchido", .acao = AcaoFiltro::manter}});
    // With no template applied, the suggestion joins the destination name and the file name. After
    // saving, it becomes the name of the saved template.
    EXPECT_EQ(nomeSugeridoTemplate(e), "Formandos  alunos.csv");
    // A name made only of spaces is refused, and the list of size 1 further down confirms that
    // nothing was stored for it.
    EXPECT_FALSE(salvarComoTemplate(e, banco_, "   ", "", std::nullopt));
    // The name is trimmed, so " Mensal " is later suggested as "Mensal". Saving also records the
    // id in the state, and that is what makes the next save an update.
    auto id = salvarComoTemplate(e, banco_, " Mensal ", " da secretaria ", 42);
    ASSERT_TRUE(id) << id.error().mensagem;
    EXPECT_EQ(e.templateId, *id);
    EXPECT_EQ(nomeSugeridoTemplate(e), "Mensal");
    // Salvar de novo atualiza o mesmo template.
    EXPECT_EQ(salvarComoTemplate(e, banco_, "Mensal 2", "", 42).value(), *id);

    auto lista = listarTemplatesGuardados(banco_).value();
    ASSERT_EQ(lista.size(), 1u);
    const TemplateGuardado t = lista[0];
    EXPECT_EQ(t.nome, "Mensal 2");
    EXPECT_EQ(t.versaoCatalogo, "2.0.0");
    const Json config = Json::parse(t.configJson);
    // The comparison is on the exact text, so it also shows that the file name set in co.nome is
    // not stored with the reading options.
    EXPECT_EQ(config["origem"].dump(), R"({"formato":"csv","delimitador":";"})");
    // The header text is stored with the mapping because an index only makes sense for the file it
    // came from.
    EXPECT_EQ(config["mapeamentos"][1]["nomeColuna"], "CPF");

    EstadoAssistente outro(catalogo());
    // The database is passed so that this application is counted as a use, checked at the end as
    // 1. Other tests pass nullptr and still get the template applied.
    const auto r = aplicarTemplate(outro, t, &banco_);
    ASSERT_TRUE(r.aplicado);
    EXPECT_FALSE(r.configIlegivel);
    EXPECT_EQ(outro.passo, PassoAssistente::arquivo);
    EXPECT_EQ(outro.templateId, t.id);
    EXPECT_EQ(outro.regras.modo, ModoImportacao::upsert);
    EXPECT_EQ(outro.filtros.size(), 1u);
    // Mappings wait in mapeamentosPendentes until a file is open, since their columns cannot be
    // resolved before that. Rules and filters are already in place.
    EXPECT_TRUE(outro.mapeamentos.empty());
    ASSERT_TRUE(outro.mapeamentosPendentes);
    // Arquivo novo com as colunas em outra ordem e sem «Nome».
    outro.setOrigem(grade({"cpf ", "Outra"}, {{"1", "2"}}));
    // Must come after setOrigem, because it matches stored names against the headers of the new
    // grid. "CPF" finds "cpf " despite case and the trailing space, so its index goes from 1 to 0;
    // "Nome" has no match and makes semColuna 1.
    const auto religado = outro.consumirPendentes();
    ASSERT_TRUE(religado);
    EXPECT_EQ(religado->semColuna, 1u);
    ASSERT_EQ(outro.mapeamentos.size(), 1u);
    EXPECT_EQ(outro.mapeamentos[0].origem.indice, 0);
    EXPECT_EQ(listarTemplatesGuardados(banco_).value()[0].usos, 1);
}

TEST_F(AssistenteTemplates, EscolhaManualViraAliasDoProximoRemapeamento) {
    EstadoAssistente e(catalogo());
    // With neither destination nor file there is nothing to match, so the call reports failure.
    EXPECT_FALSE(e.remapearAutomaticamente(banco_));
    e.selecionarDestino(acharDestino(catalogo(), "formandos"));
    e.setOrigem(grade({"Aluno", "Documento do aluno"}, {{"Ana", "123"}}));
    ASSERT_TRUE(e.remapearAutomaticamente(banco_));
    // The header "Documento do aluno" is not recognised as cpf by itself. Without this check, the
    // later match would not prove that anything was learned.
    EXPECT_FALSE(acharMapeamento(e.mapeamentos, "cpf"));
    ASSERT_TRUE(e.escolherColunaEAprender(banco_, "cpf", 1));
    // Emptying the list removes the manual choice from the state, so the match found next can only
    // come from what was written to the database.
    e.setMapeamentos({});
    ASSERT_TRUE(e.remapearAutomaticamente(banco_));
    const auto* cpf = acharMapeamento(e.mapeamentos, "cpf");
    ASSERT_TRUE(cpf);
    EXPECT_EQ(cpf->origem.indice, 1);
    // A learned name counts as certain, hence full confidence.
    EXPECT_EQ(cpf->confianca, 1.0);
    EXPECT_EQ(cpf->transformacoes.at(0).tipo, "cpf_limpar");
    // A entrada constante do padrão vem depois das colunas.
    EXPECT_EQ(e.mapeamentos.back().campo, "situacao");
}

// The two failures are treated differently. An unknown destination rejects the template and leaves
// the state alone, while an unreadable configuration still switches the destination, falls back to
// default rules and raises configIlegivel.
TEST_F(AssistenteTemplates, DestinoSumidoOuConfigEstragada) {
    TemplateGuardado t;
    t.id = 1;
    t.destino = "nao_existe";
    t.configJson = "{}";
    EstadoAssistente e(catalogo());
    e.selecionarDestino(acharDestino(catalogo(), "eventos"));
    EXPECT_FALSE(aplicarTemplate(e, t, nullptr).aplicado);
    EXPECT_EQ(e.destino->chave, "eventos");  // nada mudou

    t.destino = "formandos";
    t.configJson = "{não é json";
    const auto r = aplicarTemplate(e, t, nullptr);
    EXPECT_TRUE(r.aplicado);
    EXPECT_TRUE(r.configIlegivel);
    EXPECT_EQ(e.destino->chave, "formandos");
    EXPECT_EQ(paraJson(e.regras), paraJson(RegrasImportacao{}));
}

TEST(ConfiguracaoRegras, Filtros) {
    // The second cell has spaces around it on purpose: the filters below compare with "x" and
    // still match, so values are trimmed first.
    const std::vector<std::string> linha{"ok", " x "};
    // No action is given here, and the outcome shows that discarding is the default.
    const FiltroLinha descartaOk{.indice = 0, .operador = "igual", .valor = "ok"};
    const FiltroLinha manterX{.indice = 1, .operador = "igual", .valor = "x", .acao = AcaoFiltro::manter};
    const FiltroLinha manterY{.indice = 1, .operador = "igual", .valor = "y", .acao = AcaoFiltro::manter};
    // Index 9 lies beyond the two cells of the row. A missing cell reads as empty, so "vazio"
    // matches and the row is discarded instead of the access failing.
    const FiltroLinha vazioAlem{.indice = 9, .operador = "vazio"};
    EXPECT_TRUE(linhaPassaFiltros(linha, {}));
    // Discarding wins: manterX matches the second cell, but the first one already triggers
    // descartaOk.
    EXPECT_FALSE(linhaPassaFiltros(linha, {descartaOk, manterX}));
    // Keep filters are alternatives. manterY fails and manterX matches, which is enough; with
    // manterY alone the row is dropped.
    EXPECT_TRUE(linhaPassaFiltros(linha, {manterY, manterX}));
    EXPECT_FALSE(linhaPassaFiltros(linha, {manterY}));
    EXPECT_FALSE(linhaPassaFiltros(linha, {vazioAlem}));
}

TEST(ConfiguracaoRegras, DisponibilidadeEIdentificacao) {
    const Destino& f = *acharDestino(catalogo(), "formandos");
    const Destino& ev = *acharDestino(catalogo(), "eventos");
    RegrasImportacao r;
    auto d = disponibilidadeRegras(f, r);
    EXPECT_TRUE(d.modosDeAtualizacao && d.aoDuplicarEditavel && d.usarLoteEditavel && d.verificarEditavel);
    // Upsert locks the duplicate and batch options even on a destination that supports both, so
    // availability depends on the mode as well as on the destination.
    r.modo = ModoImportacao::upsert;
    d = disponibilidadeRegras(f, r);
    EXPECT_FALSE(d.aoDuplicarEditavel || d.usarLoteEditavel);
    d = disponibilidadeRegras(ev, RegrasImportacao{});
    EXPECT_FALSE(d.modosDeAtualizacao || d.aoDuplicarEditavel || d.verificarEditavel || d.usarLoteEditavel);
    EXPECT_EQ(textoIdentificacao(f), "Registros são identificados por: CPF ou Nome + Nascimento");
    EXPECT_EQ(textoIdentificacao(ev), std::nullopt);
}

TEST(ConfiguracaoRegras, AlertasNaOrdem) {
    const Destino& f = *acharDestino(catalogo(), "formandos");
    ConfiguracaoImportacao c;
    // Each entry serves a purpose: nome is covered by an expression, cpf has a column but is
    // inactive, and nascimento reads column 2 through a slice. The confidences fall on both sides
    // of the low-confidence limit.
    c.mapeamentos = {{.campo = "nome", .origem = OrigemValor::deExpressao("{A}"), .confianca = 0.95},
                     {.campo = "cpf", .origem = OrigemValor::coluna(1), .confianca = 0.74, .ativo = false},
                     {.campo = "nascimento", .origem = OrigemValor::fatiar(2, "/", 0), .confianca = 0.5}};
    std::vector<std::string> cab{"A", "B", "C"};
    for (int i = 0; i < 20; ++i) cab.push_back("X" + std::to_string(i));
    const auto alertas = gerarAlertas(f, cab, c, colunasLidas(c.mapeamentos), 4);
    ASSERT_EQ(alertas.size(), 4u);
    EXPECT_EQ(alertas[0].tipo, "obrigatorio_sem_coluna");
    EXPECT_EQ(alertas[0].mensagem, "1 campo(s) obrigatório(s) sem coluna definida");
    // Only CPF is missing: its mapping is inactive, Nome has an expression, and Situação has a
    // default.
    EXPECT_EQ(alertas[0].detalhe, "CPF");
    EXPECT_EQ(alertas[1].tipo, "coluna_ignorada");
    EXPECT_EQ(alertas[1].mensagem, "22 coluna(s) do arquivo não serão importadas");
    // The message counts all 22 columns, but the detail stops after 12 names: A, B and X0 to X9. B
    // is listed although a mapping points to it, because that mapping is inactive.
    EXPECT_EQ(alertas[1].detalhe, "A, B, X0, X1, X2, X3, X4, X5, X6, X7, X8, X9");
    EXPECT_EQ(alertas[2].mensagem, "2 mapeamento(s) sugeridos automaticamente com baixa confiança");
    // 0.74 and 0.5 count as low and 0.95 does not. The inactive cpf entry is included, and this
    // detail shows field keys where the first alert shows labels.
    EXPECT_EQ(alertas[2].detalhe, "cpf, nascimento");
    EXPECT_EQ(alertas[3].mensagem, "4 linha(s) repetida(s) dentro da própria planilha");
    const Destino& ev = *acharDestino(catalogo(), "eventos");
    const auto semChave = gerarAlertas(ev, {}, ConfiguracaoImportacao{}, {}, 0);
    // "eventos" has no natural key, so repeated records cannot be recognised. The check looks at
    // the last alert because others, such as the unmapped title, may come before it.
    EXPECT_EQ(semChave.back().tipo, "sem_chave_dedupe");
    // Contagens grandes na notação brasileira.
    const auto muitos = gerarAlertas(f, cab, c, colunasLidas(c.mapeamentos), 99967);
    EXPECT_EQ(muitos.back().mensagem, "99.967 linha(s) repetida(s) dentro da própria planilha");
}

// Salvar com um nome que o destino já tem atualiza aquele template (favorito e
// usos ficam); o template aplicado só é atualizado se for do mesmo destino.
TEST_F(AssistenteTemplates, SalvarComONomeDoDestinoAtualizaNoLugar) {
    // Each call gives a fresh state with no template applied, so a match on saving can only come
    // from the destination and the name.
    const auto novoEstado = [](const char* destino) {
        auto e = std::make_unique<EstadoAssistente>(catalogo());
        e->selecionarDestino(acharDestino(catalogo(), destino));
        e->setOrigem(grade({"Nome", "CPF"}, {{"Ana", "1"}}));
        return e;
    };
    auto primeiro = novoEstado("formandos");
    primeiro->escolherColuna("nome", 0);
    const auto id = salvarComoTemplate(*primeiro, banco_, "Mensal", "", std::nullopt).value();
    // The mark is set between the two saves. If the second one deleted and recreated the row, the
    // favourite would be lost and the check at the end would fail.
    ASSERT_TRUE(marcarFavorito(banco_, id, true));

    // Outro arquivo, nenhum template aplicado, mesmo nome e destino: o mesmo id.
    auto segundo = novoEstado("formandos");
    segundo->escolherColuna("cpf", 1);
    EXPECT_EQ(salvarComoTemplate(*segundo, banco_, " Mensal ", "nova", std::nullopt).value(), id);
    // O mesmo nome noutro destino é outro template.
    auto eventos = novoEstado("eventos");
    const auto idEventos = salvarComoTemplate(*eventos, banco_, "Mensal", "", std::nullopt).value();
    EXPECT_NE(idEventos, id);

    // Aplicado o de formandos e trocado o destino, salvar cria um novo em vez de mudar o aplicado.
    auto lista = listarTemplatesGuardados(banco_, std::string("formandos")).value();
    ASSERT_EQ(lista.size(), 1u);
    EstadoAssistente trocado(catalogo());
    // Applying leaves the id of the "formandos" template in the state, which is the precondition
    // for the next steps: without it, the save after the switch would create a new template
    // anyway.
    ASSERT_TRUE(aplicarTemplate(trocado, lista[0], nullptr).aplicado);
    trocado.selecionarDestino(acharDestino(catalogo(), "eventos"));
    const auto idTrocado = salvarComoTemplate(trocado, banco_, "Eventos do mês", "", std::nullopt).value();
    EXPECT_NE(idTrocado, id);
    EXPECT_NE(idTrocado, idEventos);

    lista = listarTemplatesGuardados(banco_, std::string("formandos")).value();
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0].nome, "Mensal");
    EXPECT_EQ(lista[0].descricao, "nova");
    EXPECT_TRUE(lista[0].favorito);
    EXPECT_EQ(Json::parse(lista[0].configJson)["mapeamentos"][0]["campo"], "cpf");  // a configuração nova
    // The three are "Mensal" for "formandos", "Mensal" for "eventos" and "Eventos do mês".
    EXPECT_EQ(listarTemplatesGuardados(banco_).value().size(), 3u);
}

// O template guarda todas as opções de leitura e, com cada filtro, o nome da
// sua coluna; aplicado a um arquivo com as colunas em outra ordem, os filtros
// voltam à coluna de mesmo nome, e o de uma coluna que sumiu sai com aviso.
TEST_F(AssistenteTemplates, OpcoesDeLeituraEFiltrosPeloNomeDaColuna) {
    EstadoAssistente e(catalogo());
    e.selecionarDestino(acharDestino(catalogo(), "formandos"));
    ConfigOrigem co;
    co.formato = "txt_posicional";
    // Set only to show that the path stays out of the template, as checked on the stored JSON
    // below.
    co.caminho = "/tmp/alunos.txt";
    co.aspas = "'";
    co.aspasDobradas = false;
    co.ignorarVazias = false;
    co.filtroRegistro = FiltroRegistro{1, 2, "01"};
    co.colunasPosicionais = std::vector<ColunaPosicional>{{"nome", 1, 10, {}, {}}};
    e.setConfigOrigem(co);
    e.setOrigem(grade({"Nome", "CPF", "Obs", "Turma"}, {{"Ana", "1", "x", "A"}}));
    e.escolherColuna("nome", 0);
    // Each filter meets a different fate in the new file: "Obs" changes position, "Turma" no
    // longer exists, and index 9 had no header to begin with.
    e.setFiltros({FiltroLinha{.indice = 2, .operador = "preenchido", .acao = AcaoFiltro::manter},
                  FiltroLinha{.indice = 3, .operador = "igual", .valor = "B"},
                  FiltroLinha{.indice = 9, .operador = "vazio"}});  // além dos cabeçalhos: fica pela posição
    const auto id = salvarComoTemplate(e, banco_, "Posicional", "", std::nullopt).value();

    const TemplateGuardado t = listarTemplatesGuardados(banco_).value().at(0);
    const Json config = Json::parse(t.configJson);
    EXPECT_EQ(config["origem"]["aspas"], "'");
    EXPECT_EQ(config["origem"]["aspasDobradas"], false);
    EXPECT_EQ(config["origem"]["ignorarVazias"], false);
    EXPECT_EQ(config["origem"]["filtroRegistro"]["valor"], "01");
    EXPECT_FALSE(config["origem"].contains("caminho"));
    EXPECT_EQ(config["filtros"][0]["nomeColuna"], "Obs");
    // The grid has four headers, so index 9 has no name to store, and the key is left out.
    EXPECT_FALSE(config["filtros"][2].contains("nomeColuna"));

    EstadoAssistente outro(catalogo());
    ASSERT_TRUE(aplicarTemplate(outro, t, nullptr).aplicado);
    EXPECT_EQ(outro.templateId, id);
    ASSERT_TRUE(outro.leituraTemplate);
    EXPECT_EQ(outro.leituraTemplate->ignorarVazias, false);
    EXPECT_EQ(outro.leituraTemplate->formato, "txt_posicional");
    outro.setOrigem(grade({"obs ", "Nome", "CPF"}, {{"x", "Ana", "1"}}));
    // "Obs" matches "obs " and moves from index 2 to 0, "Turma" is dropped and reported by name,
    // and the filter at index 9 passes through untouched, leaving two filters.
    const auto religado = outro.consumirPendentes();
    ASSERT_TRUE(religado);
    EXPECT_EQ(religado->filtrosSemColuna, (std::vector<std::string>{"Turma"}));
    ASSERT_EQ(outro.filtros.size(), 2u);
    EXPECT_EQ(outro.filtros[0].indice, 0);  // "Obs" agora é a primeira coluna
    // Once reconnected, the filter is identified by its index alone, and the stored name has
    // served its purpose.
    EXPECT_FALSE(outro.filtros[0].nomeColuna);
    EXPECT_EQ(outro.filtros[1].indice, 9);
    // Trocar de destino esquece as opções de leitura do template.
    outro.selecionarDestino(acharDestino(catalogo(), "eventos"));
    EXPECT_FALSE(outro.leituraTemplate);
}

// O campo da turma de um destino ligado a turma vem da turma escolhida: "Falta
// mapear" só o pede quando nenhuma turma foi escolhida.
TEST(Assistente, FaltaMapearNaoPedeOCampoDaTurmaEscolhida) {
    EstadoAssistente e(catalogoEmbutido());
    e.selecionarDestino(acharDestino(catalogoEmbutido(), "formandos"));
    e.setOrigem(grade({"CPF", "Nome", "Email"}, {{"529.982.247-25", "Ana", "ana@x.com"}}));
    e.irPara(PassoAssistente::mapeamento);
    // These three columns cover the other mandatory fields, so the turma field is the only one
    // left for the message to name.
    e.escolherColuna("cpf", 0);
    e.escolherColuna("nome_completo", 1);
    e.escolherColuna("email_pessoal", 2);
    // The label is read from the catalogue so that rewording it there does not break the expected
    // message.
    const std::string rotuloTurma = acharCampo(*e.destino, "codigo_turma_id")->rotulo;
    EXPECT_EQ(e.mensagemBloqueio(), "Falta mapear: " + rotuloTurma);
    e.definirTurma("1", "Medicina 2026");
    EXPECT_EQ(e.mensagemBloqueio(), std::nullopt);
}

// A planilha de números (numeros/regras.xlsx) aberta no destino regras_fiscais,
// com a amostra lida com as marcas de escrita.
void abrirPlanilhaDeRegras(EstadoAssistente& e) {
    ConfigOrigem config;
    config.caminho = std::string(DIR_DADOS_TESTE) + "/numeros/regras.xlsx";
    config.formato = "planilha";
    auto aberta = abrirOrigem(config);
    // A failed ASSERT returns only from this helper, not from the calling test. Callers therefore
    // wrap it in ASSERT_NO_FATAL_FAILURE, or they would go on with a state that has no file.
    ASSERT_TRUE(aberta) << aberta.error().mensagem;
    e.selecionarDestino(acharDestino(catalogoEmbutido(), "regras_fiscais"));
    // Ownership of the grid passes to the state here, so the sample below is read through e.origem
    // and no longer through aberta.
    e.setOrigem(std::shared_ptr<GradeOrigem>(std::move(*aberta)));
    // The marks tell number cells from typed text. Read without them, "12,800.75" would be open to
    // the guessing meant for Brazilian notation.
    e.setAmostra(*e.origem->lerBlocoMarcado(0, 200));
}

// A prévia do editor de campo lê cada célula de número pela sua marca, com a
// cadeia padrão do campo (moeda: "remover_moeda" + "numero_br"), como a preparação;
// e um texto digitado por brasileiro continua adivinhado.
TEST(Assistente, PreviaDoCampoLeAsCelulasDeNumeroPelaMarca) {
    EstadoAssistente e(catalogoEmbutido());
    ASSERT_NO_FATAL_FAILURE(abrirPlanilhaDeRegras(e));
    e.escolherColuna("faturamento_12_meses", 2);
    e.escolherColuna("aliquota_iss", 3);
    using V = EstadoAssistente::ValorPrevia;
    // Turns the preview into plain pairs so that a whole list can be compared at once and printed
    // when it differs.
    auto pares = [](const std::vector<V>& v) {
        std::vector<std::pair<std::string, std::string>> r;
        for (const auto& x : v) r.emplace_back(x.origem, x.resultado);
        return r;
    };
    using Pares = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(pares(e.previaDoCampo("faturamento_12_meses")),
              (Pares{{"12,800.75", "12800.75"}, {"2500.5", "2500.5"}, {"72.50", "72.5"}, {"1,234,567.89", "1234567.89"}}));
    // Percentages come out as fractions: "12.50%" gives 0.125 and "100.00%" gives 1.
    EXPECT_EQ(pares(e.previaDoCampo("aliquota_iss")),
              (Pares{{"12.50%", "0.125"}, {"5.00%", "0.05"}, {"3.25%", "0.0325"}, {"100.00%", "1"}}));
    EXPECT_TRUE(e.previaDoCampo("nome").empty());  // sem entrada

    // O mesmo campo sobre um CSV brasileiro.
    e.setOrigem(grade({"Nome", "Regime", "Faturamento"}, {{"a", "s", "1.234,56"}, {"b", "s", "72,5"}}));
    // The preview works from the sample, so replacing the grid alone would not be enough. These
    // cells carry no mark, and "1.234,56" is read in Brazilian notation as 1234.56, with the
    // mapping chosen earlier still in force.
    e.setAmostra(LinhasGrade{{"a", "s", "1.234,56"}, {"b", "s", "72,5"}});
    EXPECT_EQ(pares(e.previaDoCampo("faturamento_12_meses")), (Pares{{"1.234,56", "1234.56"}, {"72,5", "72.5"}}));
}

// A simulação guardada tem de descrever o que vai rodar: cada mudança que muda
// o resultado a descarta; o que só diz como entregar, ou repetir o que já está, não.
TEST(Assistente, MudancaDepoisDaSimulacaoDescartaOuNao) {
    struct Caso {
        const char* nome;
        std::function<void(EstadoAssistente&)> mudar;
        bool descarta;
    };
    // The cases start from "eventos" with turma 12, three valid rows, and no filters or links.
    // That is why setting an empty list counts as repeating what is there and must keep the
    // simulation.
    const std::vector<Caso> casos{
        {"outra turma", [](EstadoAssistente& e) { e.definirTurma("13", "Direito 2026"); }, true},
        {"sem turma", [](EstadoAssistente& e) { e.definirTurma({}, {}); }, true},
        {"a mesma turma", [](EstadoAssistente& e) { e.definirTurma("12", "Medicina 2026"); }, false},
        {"filtros", [](EstadoAssistente& e) { e.setFiltros({FiltroLinha{.indice = 0, .valor = "x"}}); }, true},
        {"os mesmos filtros", [](EstadoAssistente& e) { e.setFiltros({}); }, false},
        {"ação de um filtro", [](EstadoAssistente& e) {
             e.setFiltros({FiltroLinha{.valor = "x"}});
             // Adding the filter has already discarded the simulation, so it is put back here.
             // Only then does the next call test the change of action alone.
             e.setSimulacao(SimulacaoAssistente{3, {}});
             e.setFiltros({FiltroLinha{.valor = "x", .acao = AcaoFiltro::manter}});
         }, true},
        {"repetidos", [](EstadoAssistente& e) { e.alterarRegras([](RegrasImportacao& r) { r.aoDuplicar = AoDuplicar::atualizar; }); }, true},
        {"coluna vazia", [](EstadoAssistente& e) { e.alterarRegras([](RegrasImportacao& r) { r.naoSobrescreverComVazio = false; }); }, true},
        {"envio em lote", [](EstadoAssistente& e) { e.alterarRegras([](RegrasImportacao& r) { r.usarLote = false; }); }, false},
        {"vínculo manual", [](EstadoAssistente& e) { e.vincular("titulo", "Colação", "7"); }, true},
        {"vínculos trocados", [](EstadoAssistente& e) { e.setLookups({{"titulo", {{"colacao", "7"}}}}); }, true},
        {"os mesmos vínculos", [](EstadoAssistente& e) { e.setLookups({}); }, false},
        {"correções", [](EstadoAssistente& e) { e.alterarRegras([](RegrasImportacao& r) { r.aplicarCorrecoes = true; }); }, true},
        {"modo", [](EstadoAssistente& e) { e.alterarRegras([](RegrasImportacao& r) { r.modo = ModoImportacao::atualizar; }); }, true},
        {"o mesmo modo", [](EstadoAssistente& e) { e.alterarRegras([](RegrasImportacao& r) { r.modo = ModoImportacao::criar; }); }, false},
        {"paralelismo", [](EstadoAssistente& e) { e.alterarRegras([](RegrasImportacao& r) { r.paralelismo = 5; }); }, false},
        {"tamanho do lote", [](EstadoAssistente& e) { e.alterarRegras([](RegrasImportacao& r) { r.tamanhoLote = 50; }); }, false},
        {"lista de mapeamentos", [](EstadoAssistente& e) { e.setMapeamentos({}); }, true},
    };
    // A new state per case keeps one change from hiding another, and the trace puts the case name
    // in the failure output.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EstadoAssistente e(catalogo());
        e.selecionarDestino(acharDestino(catalogo(), "eventos"));
        e.definirTurma("12", "Medicina 2026");
        // Has to come after the destination and the turma, since choosing a turma would discard
        // it.
        e.setSimulacao(SimulacaoAssistente{3, {}});
        caso.mudar(e);
        EXPECT_EQ(!e.simulacao.has_value(), caso.descarta);
    }
}

// A prévia de uma fórmula vê o número das células de número, como a preparação:
// "12,800.75" * 2 é 25601.5, e o resultado não é lido de novo pela adivinhação.
TEST(Assistente, PreviaDeFormulaVeONumeroDaCelula) {
    EstadoAssistente e(catalogoEmbutido());
    ASSERT_NO_FATAL_FAILURE(abrirPlanilhaDeRegras(e));
    e.escolherColuna("faturamento_12_meses", 2);
    e.escolherColuna("faixa_simples", 4);
    // Only the origin is replaced, so the chain that escolherColuna filled in stays on the entry.
    // This lets the test show that the chain does not reinterpret the computed number.
    for (auto& m : e.mapeamentos) {
        if (m.campo == "faturamento_12_meses") m.origem = OrigemValor::deExpressao("{Faturamento 12 meses} * 2");
        // A number in braces refers to a column by position counted from 1: {5} is the column
        // chosen above with index 4.
        if (m.campo == "faixa_simples") m.origem = OrigemValor::deExpressao("{5} + 1");
    }
    std::vector<std::string> faturamento, faixa;
    for (const auto& v : e.previaDoCampo("faturamento_12_meses")) faturamento.push_back(v.resultado);
    for (const auto& v : e.previaDoCampo("faixa_simples")) faixa.push_back(v.resultado);
    // The inputs are the cells of the earlier preview, doubled: 2500.5 gives 5001, 72.5 gives 145
    // and 1234567.89 gives 2469135.78.
    EXPECT_EQ(faturamento, (std::vector<std::string>{"25601.5", "5001", "145", "2469135.78"}));
    EXPECT_EQ(faixa, (std::vector<std::string>{"1235", "8", "13", "3"}));
}
