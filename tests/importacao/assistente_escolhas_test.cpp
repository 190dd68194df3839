// Escolhas do assistente que não podem perder o que o usuário já fez: o mesmo
// destino de novo, a turma ao trocar de destino, o template aplicado numa área
// de conciliação, a barra de passos diante de um passo bloqueado e o
// mapeamento ao trocar de arquivo.
#include <gtest/gtest.h>

#include "armazenamento/apoio.hpp"
#include "catalogo/embutido.hpp"
#include "importacao/assistente.hpp"
#include "importacao/assistente_origem.hpp"
#include "importacao/configuracao_regras.hpp"

namespace {

const Destino* destino(const char* chave) { return acharDestino(catalogoEmbutido(), chave); }

std::shared_ptr<GradeOrigem> grade(std::vector<std::string> cab, std::size_t linhas = 2) {
    LinhasGrade l(linhas, std::vector<std::string>(cab.size(), "x"));
    return gradeEmMemoria(ConfigOrigem{}, std::move(cab), std::move(l), {});
}

}  // namespace

TEST(AssistenteEscolhas, MesmoDestinoDeNovoNaoMudaNada) {
    EstadoAssistente e(catalogoEmbutido());
    e.selecionarDestino(destino("formandos"));
    e.definirTurma("7", "Medicina 2026");
    e.setOrigem(grade({"Nome", "CPF"}));
    e.escolherColuna("nome_completo", 0);
    e.setSimulacao(SimulacaoAssistente{3, {}});
    e.selecionarDestino(destino("formandos"));
    EXPECT_EQ(e.mapeamentos.size(), 1u);
    EXPECT_TRUE(e.simulacao.has_value());
    EXPECT_EQ(e.turmaId, "7");
}

TEST(AssistenteEscolhas, TurmaSaiSoComDestinoSemEscopoDeTurma) {
    struct Caso {
        const char* para;
        bool ficaTurma;
    };
    for (const Caso c : {Caso{"contas_pagar", true}, Caso{"turmas", false}}) {
        SCOPED_TRACE(c.para);
        ASSERT_NE(destino(c.para), nullptr);
        EstadoAssistente e(catalogoEmbutido());
        e.selecionarDestino(destino("formandos"));
        e.definirTurma("7", "Medicina 2026");
        e.selecionarDestino(destino(c.para));
        EXPECT_EQ(e.turmaId.has_value(), c.ficaTurma);
        EXPECT_EQ(e.turmaNome.has_value(), c.ficaTurma);
    }
}

TEST(AssistenteEscolhas, BarraNaoPulaPassoBloqueadoMasVoltaSemRevalidar) {
    EstadoAssistente e(catalogoEmbutido());
    e.selecionarDestino(destino("formandos"));
    e.definirTurma("7", "Medicina 2026");
    e.setOrigem(grade({"Nome", "CPF"}));
    e.irPara(PassoAssistente::regras);
    e.irPara(PassoAssistente::arquivo);
    ASSERT_EQ(e.passoMaximo, PassoAssistente::regras);
    // Mapeamento sem os obrigatórios bloqueia: a barra não deixa pulá-lo.
    ASSERT_TRUE(e.mensagemBloqueio(PassoAssistente::mapeamento).has_value());
    EXPECT_FALSE(e.passoClicavel(PassoAssistente::regras));
    EXPECT_TRUE(e.passoClicavel(PassoAssistente::mapeamento));
    // Com os obrigatórios mapeados, volta direto ao mais adiante.
    for (const CampoDestino* c : obrigatoriosSemColuna(*e.destino, e.mapeamentos)) e.escolherColuna(c->campo, 0);
    EXPECT_TRUE(e.passoClicavel(PassoAssistente::regras));
    EXPECT_FALSE(e.passoClicavel(PassoAssistente::simulacao));  // além do mais adiante
    // Sem arquivo, o passo Arquivo bloqueia tudo além dele; voltar continua livre.
    e.setOrigem(nullptr);
    EXPECT_FALSE(e.passoClicavel(PassoAssistente::mapeamento));
    EXPECT_TRUE(e.passoClicavel(PassoAssistente::arquivo));
    EXPECT_TRUE(e.passoClicavel(PassoAssistente::destino));
}

class AssistenteTemplate : public BancoTeste {};

TEST_F(AssistenteTemplate, AplicarMantemAAreaDeConciliacao) {
    EstadoAssistente e(catalogoEmbutido());
    e.selecionarDestino(destino("formandos"));
    e.definirTurma("7", "Medicina 2026");
    auto id = salvarComoTemplate(e, banco_, "Mensal", "", std::nullopt);
    ASSERT_TRUE(id) << id.error().mensagem;
    auto t = acharTemplatePorNome(banco_, "Mensal");
    ASSERT_TRUE(t && *t);

    EstadoAssistente alvo(catalogoEmbutido());
    alvo.definirConciliacao(42, "Fechamento de março");
    ASSERT_TRUE(aplicarTemplate(alvo, **t, &banco_).aplicado);
    EXPECT_EQ(alvo.conciliacaoId, 42);
    EXPECT_EQ(alvo.conciliacaoNome, "Fechamento de março");
    EXPECT_EQ(alvo.templateId, *id);
    // "Nova importação" é que desliga da área.
    alvo.reiniciar();
    EXPECT_FALSE(alvo.conciliacaoId.has_value());
}

TEST(AssistenteEscolhas, OutroArquivoReligaOMapeamentoPeloNomeDaColuna) {
    EstadoAssistente e(catalogoEmbutido());
    e.selecionarDestino(destino("formandos"));
    auto primeira = grade({"Nome", "CPF", "Email"});
    auto r0 = publicarOrigem(e, ConfigOrigem{}, primeira, BlocoGrade{{{"a", "b", "c"}}, {}}, {});
    EXPECT_FALSE(r0.has_value());
    e.escolherColuna("nome_completo", 0);
    e.escolherColuna("cpf", 1);
    e.escolherColuna("email_pessoal", 2);
    const auto cab = e.cabecalhos();
    e.setSimulacao(SimulacaoAssistente{1, {}});

    // O arquivo novo troca a ordem e não tem mais "Email".
    auto r = publicarOrigem(e, ConfigOrigem{}, grade({"CPF", "Nome"}), BlocoGrade{{{"1", "Ana"}}, {}}, cab);
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(e.simulacao.has_value());
    ASSERT_EQ(e.mapeamentos.size(), 2u);
    auto indice = [&](const char* campo) { return acharMapeamento(e.mapeamentos, campo)->origem.indice; };
    EXPECT_EQ(indice("nome_completo"), 1);
    EXPECT_EQ(indice("cpf"), 0);
    EXPECT_EQ(r->camposSemColuna, std::vector<std::string>{"email_pessoal"});
    EXPECT_EQ(avisoReligacao(*r, e.destino),
              "Campos sem coluna no arquivo novo: " + acharCampo(*e.destino, "email_pessoal")->rotulo);

    // As mesmas colunas de novo: o mapeamento fica como está (os cabeçalhos
    // anteriores podem ser os da grade que está saindo).
    EXPECT_FALSE(publicarOrigem(e, ConfigOrigem{}, grade({"CPF", "Nome"}), BlocoGrade{}, e.cabecalhos()).has_value());

    // Uma abertura que falha tira grade e amostra, e guarda as opções.
    ConfigOrigem opcoes;
    opcoes.caminhoArray = "dados.x";
    publicarFalhaOrigem(e, opcoes);
    EXPECT_EQ(e.origem, nullptr);
    EXPECT_TRUE(e.amostra.empty());
    EXPECT_EQ(e.configOrigem->caminhoArray, "dados.x");
    EXPECT_EQ(e.mapeamentos.size(), 2u);
}
