// O caminho de uma linha: ordem das etapas, vínculos, correções, chaves,
// escopo da turma e linhas malformadas.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "apoio_preparacao.hpp"
#include "catalogo/embutido.hpp"
#include "importacao/preparo_importacao.hpp"
#include "importacao/simulacao.hpp"

namespace {

const Destino& formandos() { return teste::destino("formandos"); }

// The order here is a contract: the column indexes in ctxFormandos, the filter index 4 used for
// cidade and the cells of the rows built on this header follow it, so moving one name means moving
// them all.
const std::vector<std::string> kCab{"cpf", "nome", "email", "cep", "cidade"};

// Returns a fresh context by value, so a test can clear, replace or append mappings without
// touching the others. It sets no scope, so a test that expects codigo_turma_id must set escopo
// itself.
ContextoProcessamento ctxFormandos() {
    return teste::contexto(formandos(), kCab,
                           teste::colunas(formandos(), {{"cpf", 0}, {"nome_completo", 1}, {"email_pessoal", 2},
                                                        {"cep", 3}, {"cidade", 4}}));
}

// True as soon as one problem has the code, whatever else is in the list. Tests that need a row
// with no problems check problemas.empty() instead.
bool temCodigo(const ResultadoLinha& r, std::string_view codigo) {
    return std::ranges::any_of(r.problemas, [&](const Problema& p) { return p.codigo == codigo; });
}

}  // namespace

TEST(ProcessarLinha, CaminhoCompletoDeUmaLinhaBoa) {
    auto ctx = ctxFormandos();
    // No column feeds codigo_turma_id, so the 12 expected in the payload can come only from this
    // scope.
    ctx.escopo = montarEscopo(formandos(), Json(12));
    auto r = processarLinha({"529.982.247-25", "  Ana   Souza ", "ANA@Exemplo.com", "01310-100", "Santos"}, 0, ctx);
    EXPECT_EQ(r.numeroLinha, 2);
    EXPECT_FALSE(r.temErro()) << paraJson(r, formandos()).dump();
    EXPECT_EQ(r.payload["cpf"], "52998224725");
    EXPECT_EQ(r.payload["nome_completo"], "Ana Souza");
    EXPECT_EQ(r.payload["email_pessoal"], "ana@exemplo.com");
    EXPECT_EQ(r.payload["codigo_turma_id"], 12);
    // The key is built from the normalised CPF, so 529.982.247-25 and 52998224725 count as the
    // same person.
    EXPECT_EQ(r.chaveDedupe, "cpf:52998224725");
}

TEST(ProcessarLinha, CorrecoesLigadasEDesligadas) {
    auto ctx = ctxFormandos();
    // Sem a cadeia padrão do e-mail, que já troca o domínio: sobra para a validação.
    acharMapeamento(ctx.config.mapeamentos, "email_pessoal")->transformacoes.clear();
    ctx.escopo = montarEscopo(formandos(), Json(12));
    // One row with two correctable faults: a name of 300 characters and a mistyped e-mail domain.
    // The same row goes through twice and only aplicarCorrecoes changes, so any difference comes
    // from that flag.
    const std::vector<std::string> linha{"52998224725", std::string(300, 'x'), "ana@gmail.con", "", ""};
    auto sem = processarLinha(linha, 0, ctx);
    EXPECT_TRUE(temCodigo(sem, "truncamento"));
    EXPECT_TRUE(temCodigo(sem, "email_dominio"));
    EXPECT_TRUE(sem.correcoes.empty());
    EXPECT_FALSE(sem.temErro());  // avisos não bloqueiam

    ctx.aplicarCorrecoes = true;
    auto com = processarLinha(linha, 0, ctx);
    EXPECT_TRUE(com.problemas.empty()) << paraJson(com, formandos()).dump();
    // One correction is the domain and the other the name, cut from 300 to 255 characters. Once
    // corrected, neither is still listed as a problem.
    ASSERT_EQ(com.correcoes.size(), 2u);
    EXPECT_EQ(com.payload["email_pessoal"], "ana@gmail.com");
    EXPECT_EQ(com.payload["nome_completo"].get<std::string>().size(), 255u);
}

TEST(ProcessarLinha, FormulaQueFalhaAfetaSoSeuCampo) {
    auto ctx = ctxFormandos();
    Mapeamento cidade;
    cidade.campo = "cidade";
    // The division lacks its right operand, so the formula cannot be evaluated.
    cidade.origem = OrigemValor::deExpressao("1 / ");
    // Replaces the last mapping instead of adding one, so that cidade has a single source. This
    // relies on cidade being last in ctxFormandos.
    ctx.config.mapeamentos.back() = cidade;
    auto r = processarLinha({"52998224725", "Ana", "a@b.com", "", "Santos"}, 3, ctx);
    ASSERT_TRUE(temCodigo(r, "expressao"));
    EXPECT_EQ(r.estagioErro, EstagioErro::mapeamento);
    EXPECT_EQ(r.payload["nome_completo"], "Ana");
    // The failed field is absent from the payload, not stored as an empty value, while
    // nome_completo keeps its own.
    EXPECT_FALSE(r.payload.contains("cidade"));
}

TEST(ProcessarLinha, LinhasMaisCurtasOuLongasQueOCabecalho) {
    auto ctx = ctxFormandos();
    ctx.config.mapeamentos.push_back(teste::colunas(formandos(), {{"curso", 40}}).front());  // além da última coluna
    // Cells missing at the end of a row read as empty, hence the required-field problem. The key
    // still comes out because the CPF cell is there.
    auto curta = processarLinha({"52998224725"}, 0, ctx);
    EXPECT_TRUE(temCodigo(curta, "obrigatorio"));
    EXPECT_EQ(curta.chaveDedupe, "cpf:52998224725");
    auto longa = processarLinha({"52998224725", "Ana", "a@b.com", "", "", "extra", "mais"}, 0, ctx);
    EXPECT_FALSE(longa.payload.contains("curso"));
}

TEST(ProcessarLinha, SegundaChaveNaturalEValorDaTurma) {
    const Destino& turmas = teste::destino("turmas");
    auto ctx = teste::contexto(turmas, {"nome", "ano"}, teste::colunas(turmas, {{"nome_turma", 0}, {"ano_formatura", 1}}));
    // A key of two fields joins the names with + and the values with |, in lower case: "Turma A"
    // and "2026" give "turma a|2026".
    EXPECT_EQ(processarLinha({"Turma A", "2026"}, 0, ctx).chaveDedupe, "nome_turma+ano_formatura:turma a|2026");

    const Destino& subturmas = teste::destino("subturmas");
    auto sub = teste::contexto(subturmas, {"nome"}, teste::colunas(subturmas, {{"nome", 0}}));
    // The parent class comes from the scope, not from a column, and still takes part in the key:
    // the number 7 becomes the text before the bar.
    sub.escopo = montarEscopo(subturmas, Json(7));
    auto r = processarLinha({"Sala B"}, 0, sub);
    EXPECT_EQ(r.payload["turma_id"], 7);
    EXPECT_EQ(r.chaveDedupe, "turma_id+nome:7|sala b");
}

TEST(ProcessarLinha, VinculoObrigatorioEOpcional) {
    Destino d;
    d.chave = "teste_vinculo";
    d.campos = {campoObrigatorio("turma", "Turma", TipoCampo::lookup, {}, {.lookup = LookupCampo{"turmas", {}}}),
                campoOpcional("plano", "Plano", TipoCampo::lookup, {}, {.lookup = LookupCampo{"planos", {}}})};
    auto ctx = teste::contexto(d, {"turma", "plano"}, teste::colunas(d, {{"turma", 0}, {"plano", 1}}));
    // The link is stored as "Medicina 2026" and the row says "MEDICINA 2026", so the match must
    // ignore case. The payload then carries the id "31", not the typed text.
    definirVinculo(ctx.lookups["turma"], "Medicina 2026", "31");
    auto ligado = processarLinha({"MEDICINA 2026", "Ouro"}, 0, ctx);
    EXPECT_EQ(ligado.payload["turma"], "31");
    EXPECT_FALSE(ligado.payload.contains("plano"));  // opcional sem vínculo: fora, sem problema
    EXPECT_TRUE(ligado.problemas.empty());
    // The unlinked optional text raises no problem but is still listed as pending, so it is not
    // lost silently.
    ASSERT_EQ(ligado.lookupsPendentes.size(), 1u);
    EXPECT_EQ(ligado.lookupsPendentes[0], (LookupPendente{"plano", "Ouro"}));

    auto semVinculo = processarLinha({"Direito", ""}, 0, ctx);
    ASSERT_TRUE(temCodigo(semVinculo, "lookup_nao_encontrado"));
    EXPECT_EQ(semVinculo.problemas[0].mensagem, "Não foi encontrado registro para \"Direito\" em Turma");
    EXPECT_EQ(semVinculo.estagioErro, EstagioErro::lookup);
}

TEST(ProcessarLinha, FiltroDescartaAntesDeTudo) {
    auto ctx = ctxFormandos();
    ctx.config.filtros.push_back({4, "igual", "Santos", AcaoFiltro::descartar});
    // The CPF "x" and the empty name would both fail validation. An empty problem list therefore
    // shows that the filter dropped the row before validation ran.
    auto r = processarLinha({"x", "", "", "", "Santos"}, 0, ctx);
    EXPECT_TRUE(r.ignorada);
    EXPECT_TRUE(r.problemas.empty());
    EXPECT_TRUE(r.payload.empty());
}

// Quem processa muitas linhas reaproveita o mesmo ResultadoLinha: cada linha sai
// igual à que seria processada sozinha, sem nada da anterior (o campo cujo valor
// fica longo demais não leva o texto da linha de antes, a filtrada não leva
// textos, a vazia volta ao padrão).
TEST(ProcessarLinha, ResultadoReaproveitadoIgualAoNovo) {
    auto c = ctxFormandos();
    c.config.filtros.push_back({1, "igual", "Descartar", AcaoFiltro::descartar});
    // 100 caracteres de máscara por caractere: um CPF de 10.750 caracteres passa de 1 MB.
    auto& cadeiaCpf = acharMapeamento(c.config.mapeamentos, "cpf")->transformacoes;
    cadeiaCpf.insert(cadeiaCpf.begin(), {"mascarar", Json{{"manter", 4}, {"caractere", std::string(100, '#')}}, true});
    const std::vector<std::vector<std::string>> linhas{
        {"529.982.247-25", "Ana", "ana@x.com", "01310-100", "São Paulo"},
        {std::string(10'750, '7'), "Bia", "bia@x.com", "", ""},
        {"1", "Descartar", "", "", ""},
        {"111.444.777-35", "", "", "", ""},
        {"", "", "", "", ""},
        {"529.982.247-25", "Ana", "ana@gmail.con", "01310100", "Santos"},
    };
    const PreparadorLinhas p(c);
    for (bool comPayload : {true, false}) {
        ResultadoLinha reaproveitado;
        for (std::size_t i = 0; i < linhas.size(); ++i) {
            SCOPED_TRACE(fmt::format("linha {}, payload {}", i, comPayload));
            p.processar(linhas[i], static_cast<std::int64_t>(i), {}, comPayload, reaproveitado);
            const ResultadoLinha novo = p.processar(linhas[i], static_cast<std::int64_t>(i), {}, comPayload);
            EXPECT_EQ(paraJson(reaproveitado, formandos()), paraJson(novo, formandos()));
        }
        EXPECT_TRUE(temCodigo(p.processar(linhas[1], 1), "valor_longo"));
    }
}

// Numa carga de conciliação, a turma nova ainda não tem id: o campo da turma
// leva o código do arquivo (aparado, sem forma normal do tipo) para o vínculo
// casar com a carga de turmas, e nem a validação do tipo nem a cobrança de
// obrigatório o reprovam. Fora da conciliação, o mesmo código é um erro.
TEST(ProcessarLinha, CampoQueUmVinculoDeConciliacaoPreenche) {
    EXPECT_EQ(camposPreenchidosPorVinculo(formandos(), Json::object()), std::vector<std::string>{"codigo_turma_id"});
    EXPECT_TRUE(camposPreenchidosPorVinculo(formandos(), montarEscopo(formandos(), Json(12))).empty());
    EXPECT_TRUE(camposPreenchidosPorVinculo(teste::destino("turmas"), Json::object()).empty());

    auto ctx = teste::contexto(formandos(), {"cpf", "nome", "email", "turma"},
                               teste::colunas(formandos(), {{"cpf", 0}, {"nome_completo", 1}, {"email_pessoal", 2},
                                                            {"codigo_turma_id", 3}}));
    const struct {
        const char* turma;
        Json esperado;  // null: fora do payload
    } casos[] = {{"  T1 ", "T1"}, {"0012", "0012"}, {"", nullptr}};
    for (const bool naConciliacao : {true, false}) {
        ctx.preenchidosPorVinculo = naConciliacao ? camposPreenchidosPorVinculo(formandos(), ctx.escopo)
                                                  : std::vector<std::string>();
        for (const auto& c : casos) {
            SCOPED_TRACE(fmt::format("{} · «{}»", naConciliacao ? "conciliação" : "importação", c.turma));
            auto r = processarLinha({"529.982.247-25", "Ana", "ana@x.com", c.turma}, 0, ctx);
            if (!naConciliacao) {
                EXPECT_EQ(r.temErro(), std::string_view(c.turma) != "0012");
                continue;
            }
            EXPECT_FALSE(r.temErro()) << paraJson(r, formandos()).dump();
            if (c.esperado.is_null()) EXPECT_FALSE(r.payload.contains("codigo_turma_id"));
            else EXPECT_EQ(r.payload["codigo_turma_id"], c.esperado);
            EXPECT_EQ(r.chaveDedupe, "cpf:52998224725");
        }
    }
}

// O assistente aberto a partir de uma conciliação deixa a turma para o
// vínculo: não exige escolhê-la e põe o campo dela no contexto das linhas.
TEST(ProcessarLinha, AssistenteDaConciliacaoDeixaATurmaParaOVinculo) {
    for (const bool naConciliacao : {false, true}) {
        SCOPED_TRACE(naConciliacao ? "conciliação" : "importação");
        EstadoAssistente e(catalogoEmbutido());
        if (naConciliacao) e.definirConciliacao(7, "Turma nova");
        e.selecionarDestino(&formandos());
        const auto bloqueio = e.mensagemBloqueio(PassoAssistente::destino);
        const ContextoProcessamento ctx = contextoDoAssistente(e, std::nullopt);
        if (naConciliacao) {
            EXPECT_EQ(bloqueio, std::nullopt);
            EXPECT_EQ(ctx.preenchidosPorVinculo, std::vector<std::string>{"codigo_turma_id"});
        } else {
            EXPECT_EQ(bloqueio, "Este destino exige que você selecione a turma");
            EXPECT_TRUE(ctx.preenchidosPorVinculo.empty());
        }
        // Com a turma escolhida, ela vem do escopo também na conciliação.
        EXPECT_TRUE(contextoDoAssistente(e, Json(12)).preenchidosPorVinculo.empty());
    }
}
