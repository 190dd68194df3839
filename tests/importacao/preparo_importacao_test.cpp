// O preparo do motor, sem a CLI: recusas como Erro, avisos como dados (nada
// impresso), a proposta automática, a turma no escopo e a leitura que quem
// chama monta sobre as opções do template.
#include <gtest/gtest.h>

#include <fstream>

#include "apoio/pasta_temporaria.hpp"
#include "catalogo/embutido.hpp"
#include "importacao/preparo_importacao.hpp"
#include "origem/config_resolvida.hpp"

namespace {

// Members are built in this order and destroyed in reverse: the database and the CSV path need the
// folder first, and the database closes before the folder object goes away.
struct Cenario {
    PastaTemporaria pasta{"rozidurevo-preparo"};
    Banco banco{pasta.caminho() / "rozidurevo.db"};
    std::string csv = (pasta.caminho() / "alunos.csv").string();

    Cenario() {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before anything measures or reads it.
        std::ofstream(csv) << "CPF;Nome completo;Email pessoal\n529.982.247-25;Ana Souza;ana@x.com\n";
    }

    PedidoPreparo pedido(const std::string& destino = "formandos") const {
        PedidoPreparo p;
        p.destino = destino;
        // A copy of the path is captured, so the reader does not depend on the Cenario staying
        // alive.
        const std::string caminho = csv;
        // The preparation calls this with the template's options, if there are any, and they are
        // passed on as the base for resolving how to read the file.
        p.leitura = [caminho](const std::optional<ConfigOrigem>& doTemplate) -> Resultado<ConfigOrigem> {
            auto r = resolverConfigOrigem(caminho, static_cast<std::int64_t>(std::filesystem::file_size(caminho)), {},
                                          doTemplate);
            if (!r) return std::unexpected(r.error());
            return r->config;
        };
        return p;
    }
};

// Only a mapping fed by a column counts; the same field filled by an expression gives false.
bool temCampo(const ContextoProcessamento& c, const std::string& campo) {
    for (const auto& m : c.config.mapeamentos)
        if (m.campo == campo && m.origem.tipo == TipoOrigem::coluna) return true;
    return false;
}

}  // namespace

TEST(PreparoImportacao, RecusasVoltamComoErroSemAbrirNada) {
    Cenario c;
    struct Caso {
        const char* nome;
        PedidoPreparo pedido;
        const char* mensagem;
    };
    auto semTemplate = c.pedido();
    semTemplate.templateNome = "Mensal";
    auto semLeitura = c.pedido();
    // Leaves the request with no reader to call.
    semLeitura.leitura = nullptr;
    auto leituraFalha = c.pedido();
    // Fails without touching a file, which shows that the reader's own message comes back
    // unchanged.
    leituraFalha.leitura = [](const std::optional<ConfigOrigem>&) -> Resultado<ConfigOrigem> {
        return falha("Arquivo não encontrado: x.csv");
    };
    // Each request is valid except for one thing, so each message can be tied to a single cause.
    const Caso casos[] = {
        {"destino", c.pedido("nao_existe"), "O destino \"nao_existe\" não existe no catálogo."},
        {"template", semTemplate, "Template \"Mensal\" não encontrado para o destino formandos."},
        {"sem leitura", semLeitura, "Falta dizer como ler o arquivo."},
        {"leitura", leituraFalha, "Arquivo não encontrado: x.csv"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        auto r = prepararImportacao(c.banco, catalogoEmbutido(), caso.pedido);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().mensagem, caso.mensagem);
    }
}

TEST(PreparoImportacao, PropostaTurmaEAvisosComoDados) {
    Cenario c;
    auto pedido = c.pedido();
    pedido.turmaId = "7";
    pedido.turmaNome = "Medicina 2026";
    // The capture is closed before the first ASSERT, so an early return cannot leave stderr
    // redirected.
    testing::internal::CaptureStderr();
    auto p = prepararImportacao(c.banco, catalogoEmbutido(), pedido);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // o motor não imprime
    ASSERT_TRUE(p) << p.error().mensagem;
    EXPECT_EQ(p->destino->chave, "formandos");
    EXPECT_TRUE(temCampo(p->contexto, "cpf"));
    EXPECT_TRUE(temCampo(p->contexto, "nome_completo"));
    EXPECT_EQ(p->contexto.cabecalhos, (std::vector<std::string>{"CPF", "Nome completo", "Email pessoal"}));
    EXPECT_EQ(p->turmaId, Json(7));  // só dígitos: número, como o servidor guarda
    // Searches the scope as text, so the check does not depend on which key holds the class.
    EXPECT_NE(p->contexto.escopo.dump().find("7"), std::string::npos) << p->contexto.escopo.dump();
    EXPECT_TRUE(p->avisos.empty());
    const DadosJob dados = dadosJobDoPreparo(*p, 1);
    EXPECT_EQ(dados.destino, "formandos");
    EXPECT_EQ(dados.turmaNome, "Medicina 2026");
    // Only the file name is kept, without its folder.
    EXPECT_EQ(dados.arquivoNome, "alunos.csv");

    // Uma configuração dada no lugar da proposta; a fórmula que não compila é aviso.
    ConfiguracaoImportacao config;
    Mapeamento formula;
    formula.campo = "nome_completo";
    formula.origem.tipo = TipoOrigem::expressao;
    // The closing parenthesis is missing, so the formula cannot compile; the preparation still
    // succeeds and reports it as a warning.
    formula.origem.expressao = "MAIUSCULAS({Nome completo}";
    config.mapeamentos.push_back(formula);
    pedido.configuracao = config;
    auto comConfig = prepararImportacao(c.banco, catalogoEmbutido(), pedido);
    ASSERT_TRUE(comConfig) << comConfig.error().mensagem;
    // The supplied configuration replaces the automatic proposal instead of being merged with it,
    // so the cpf mapping found earlier is gone.
    EXPECT_FALSE(temCampo(comConfig->contexto, "cpf"));
    ASSERT_EQ(comConfig->avisos.size(), 1u);
    // Searching from position 0 tests only the beginning, since the compiler's detail after the
    // colon may vary.
    EXPECT_EQ(comConfig->avisos[0].rfind("A fórmula do campo \"nome_completo\" não compila: ", 0), 0u)
        << comConfig->avisos[0];
}
