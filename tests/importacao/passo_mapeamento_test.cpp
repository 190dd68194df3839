// Regras do passo Mapeamento sem tela: linhas listadas e sua ordem, o filtro e
// "Mostrar só os não mapeados", o campo da turma escolhida, as contagens, o
// selo de confiança e quando a proposta automática entra (e quando não).
#include <gtest/gtest.h>

#include "importacao/passo_mapeamento.hpp"

namespace {

Catalogo catalogoTeste() {
    Catalogo c;
    c.versao = "2.0.0";
    Destino d;
    d.chave = "formandos";
    d.nome = "Formandos";
    d.endpoints = montarEndpoints("formandos");
    d.campos = {campoOpcional("apelido", "Apelido", TipoCampo::texto, {}),
                campoObrigatorio("nome", "Nome", TipoCampo::texto, {}),
                campoOpcional("email", "E-mail", TipoCampo::email, {}),
                campoObrigatorio("cpf", "CPF", TipoCampo::cpf, {}),
                campoOpcional("codigo_antigo", "Código antigo", TipoCampo::texto, {}, {.auxiliar = true}),
                campoObrigatorio("codigo_busca", "Código de busca", TipoCampo::texto, {}, {.auxiliar = true}),
                campoObrigatorio("turma_id", "Turma", TipoCampo::texto, {}),
                campoObrigatorio("situacao", "Situação", TipoCampo::texto, {}, {.padrao = std::string("ativo")})};
    d.escopo = EscopoDestino{ExigenciaTurma::opcional, "turma_id"};
    c.destinos = {d};
    return c;
}

const Catalogo& catalogo() {
    static const Catalogo c = catalogoTeste();
    return c;
}

EstadoAssistente comArquivo() {
    EstadoAssistente e(catalogo());
    e.selecionarDestino(&catalogo().destinos[0]);
    e.setOrigem(gradeEmMemoria(ConfigOrigem{}, {"Nome", "CPF", "Email"},
                               {{"", "", ""}, {"Ana", "123", ""}, {"Bia", "456", "b@x.com"}, {"", "", "c@x.com"}}, {}));
    e.setAmostra(LinhasGrade{{"", "", ""}, {"Ana", "123", ""}, {"Bia", "456", "b@x.com"}, {"", "", "c@x.com"}});
    return e;
}

std::vector<std::string> chaves(const std::vector<const CampoDestino*>& v) {
    std::vector<std::string> r;
    for (const auto* c : v) r.push_back(c->campo);
    return r;
}

}  // namespace

TEST(PassoMapeamento, LinhasListadasFiltroEOrdem) {
    struct Caso {
        const char* nome;
        std::string filtro;
        bool soNaoMapeados;
        bool comTurma;
        std::vector<std::string> esperado;
    };
    const std::vector<Caso> casos = {
        // Obrigatórios primeiro, depois os que têm entrada (E-mail), depois o resto; o
        // auxiliar opcional não é listado, o obrigatório é.
        {"tudo", "", false, false, {"nome", "cpf", "codigo_busca", "turma_id", "situacao", "email", "apelido"}},
        {"filtro no rótulo, sem caixa e aparado", "  E-MAIL ", false, false, {"email"}},
        {"filtro na chave", "codigo", false, false, {"codigo_busca"}},
        // Nome está mapeado e E-mail também: saem; o padrão de Situação não é origem.
        {"só os não mapeados", "", true, false, {"cpf", "codigo_busca", "turma_id", "situacao", "apelido"}},
        // O campo que a turma escolhida preenche nunca aparece entre os não mapeados.
        {"só os não mapeados com turma", "", true, true, {"cpf", "codigo_busca", "situacao", "apelido"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto e = comArquivo();
        if (c.comTurma) e.definirTurma("t1", "Turma 1");
        e.escolherColuna("nome", 0);
        e.escolherColuna("email", 2);
        EXPECT_EQ(chaves(camposVisiveis(e, c.filtro, c.soNaoMapeados)), c.esperado);
    }
}

TEST(PassoMapeamento, EscolherColunaTiraALinhaDosNaoMapeados) {
    auto e = comArquivo();
    ASSERT_EQ(chaves(camposVisiveis(e, "", true)).front(), "nome");
    e.escolherColuna("nome", 0);
    EXPECT_EQ(chaves(camposVisiveis(e, "", true)).front(), "cpf");
    // Desligada ou com origem "vazio", a entrada volta a contar como não mapeada.
    e.alterarMapeamento("nome", [](Mapeamento& m) { m.ativo = false; });
    EXPECT_EQ(chaves(camposVisiveis(e, "", true)).front(), "nome");
}

TEST(PassoMapeamento, SubtituloEPendentes) {
    auto e = comArquivo();
    auto r = resumirMapeamento(e);
    // Situação tem padrão; o auxiliar opcional conta no total de campos.
    EXPECT_EQ(subtituloMapeamento(r), "0 de 8 campos mapeados · 4 obrigatório(s) pendente(s)");
    EXPECT_EQ(rotulosPendentes(r), "Nome, CPF, Código de busca, Turma");
    e.definirTurma("t1", "Turma 1");
    e.escolherColuna("nome", 0);
    e.escolherColuna("cpf", 1);
    e.alterarMapeamento("codigo_busca",
                        [](Mapeamento& m) { m.origem = OrigemValor{.tipo = TipoOrigem::constante, .valor = "X"}; });
    r = resumirMapeamento(e);
    EXPECT_EQ(subtituloMapeamento(r), "3 de 8 campos mapeados");
    EXPECT_EQ(e.mensagemBloqueio(PassoAssistente::mapeamento), std::nullopt);
    EXPECT_TRUE(campoDaTurma(e, *acharCampo(*e.destino, "turma_id")));
    EXPECT_FALSE(campoDaTurma(e, *acharCampo(*e.destino, "nome")));
}

TEST(PassoMapeamento, SeloDeConfiancaEBotaoDeRegras) {
    struct Caso {
        double valor;
        const char* texto;
        CorConfianca cor;
    };
    // A cor segue o valor, não o texto arredondado.
    for (const auto& c : {Caso{0.895, "90%", CorConfianca::ambar}, Caso{0.9, "90%", CorConfianca::verde},
                          Caso{0.8, "80%", CorConfianca::ambar}, Caso{0.7999, "80%", CorConfianca::vermelho},
                          Caso{1.0, "100%", CorConfianca::verde}, Caso{0.005, "1%", CorConfianca::vermelho}}) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(textoConfianca(c.valor), c.texto);
        EXPECT_EQ(corConfianca(c.valor), c.cor);
    }
    Mapeamento m;
    EXPECT_EQ(textoBotaoRegras(nullptr), "Configurar");
    EXPECT_EQ(textoBotaoRegras(&m), "Configurar");
    m.transformacoes = {Tratativa{"trim"}, Tratativa{"maiusculas"}};
    EXPECT_EQ(textoBotaoRegras(&m), "2 regra(s)");
}

TEST(PassoMapeamento, AmostraDaColunaNasTresPrimeirasLinhas) {
    auto e = comArquivo();
    EXPECT_EQ(amostraDaColuna(e, 0), "Ana");
    EXPECT_EQ(amostraDaColuna(e, 2), "b@x.com");
    e.setAmostra(LinhasGrade{{""}, {""}, {""}, {"tarde"}});
    EXPECT_EQ(amostraDaColuna(e, 0), "");  // só as três primeiras contam
    EXPECT_EQ(amostraDaColuna(e, 9), "");
    EXPECT_EQ(amostraDaColuna(e, -1), "");
}

TEST(PassoMapeamento, PreenchimentoAutomaticoSoNoPrimeiroEncontroDoPar) {
    auto e = comArquivo();
    EXPECT_TRUE(precisaPreenchimentoAutomatico(e));
    e.parPreenchido = chaveParMapeamento(e);
    e.escolherColuna("nome", 0);
    // Tirar a última entrada deixa a lista vazia e o passo bloqueado: nada a preencher de novo.
    e.removerMapeamento("nome");
    EXPECT_TRUE(e.mapeamentos.empty());
    EXPECT_FALSE(precisaPreenchimentoAutomatico(e));
    EXPECT_EQ(e.mensagemBloqueio(PassoAssistente::mapeamento),
              std::optional<std::string>("Falta mapear: Nome, CPF, Código de busca, Turma"));
    // Outro arquivo (outros cabeçalhos) é um par novo.
    e.setOrigem(gradeEmMemoria(ConfigOrigem{}, {"Nome completo"}, {{"Ana"}}, {}));
    EXPECT_TRUE(precisaPreenchimentoAutomatico(e));
}

TEST(PassoMapeamento, ListaDoTemplateEsvaziadaNaoEhRefeita) {
    auto e = comArquivo();
    // A lista chegou cheia (um template religado): o encontro marca o par mesmo assim.
    e.escolherColuna("nome", 0);
    EXPECT_FALSE(encontrarParMapeamento(e));
    e.removerMapeamento("nome");
    EXPECT_FALSE(encontrarParMapeamento(e));
    EXPECT_TRUE(e.mapeamentos.empty());
    // Num par novo, com a lista vazia, a proposta entra uma vez.
    e.setOrigem(gradeEmMemoria(ConfigOrigem{}, {"Nome completo"}, {{"Ana"}}, {}));
    EXPECT_TRUE(encontrarParMapeamento(e));
    EXPECT_FALSE(encontrarParMapeamento(e));
    // Sem destino nada é marcado.
    EstadoAssistente semDestino(catalogo());
    EXPECT_FALSE(encontrarParMapeamento(semDestino));
    EXPECT_FALSE(semDestino.parPreenchido.has_value());
}

TEST(PassoMapeamento, MensagemDoTemplateAplicado) {
    ResultadoReligacao r;
    EXPECT_EQ(mensagemTemplateAplicado(r), "");
    r.mapeamentos.resize(4);
    EXPECT_EQ(mensagemTemplateAplicado(r), "Template aplicado: 4 campo(s) recuperado(s).");
    r.semColuna = 1;
    EXPECT_EQ(mensagemTemplateAplicado(r),
              "Template aplicado: 4 campo(s) recuperado(s), 1 sem coluna correspondente neste arquivo.");
}

TEST(PassoMapeamento, EtiquetasDasOrigensForaDoSeletor) {
    EXPECT_EQ(etiquetaOrigem(TipoOrigem::constante), "Valor fixo");
    EXPECT_EQ(etiquetaOrigem(TipoOrigem::concat), "Junção");
    EXPECT_EQ(etiquetaOrigem(TipoOrigem::fatia), "Divisão");
    EXPECT_EQ(etiquetaOrigem(TipoOrigem::expressao), "Expressão");
    EXPECT_EQ(etiquetaOrigem(TipoOrigem::condicional), "Condicional");
    Mapeamento m;
    EXPECT_TRUE(origemNoSeletor(nullptr));
    EXPECT_TRUE(origemNoSeletor(&m));
    m.origem = OrigemValor::constante("x");
    EXPECT_FALSE(origemNoSeletor(&m));
}
