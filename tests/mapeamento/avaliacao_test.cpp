// Avaliação das origens e das entradas linha a linha, dePara, fórmulas
// compiladas uma vez e religação de uma configuração salva.
#include <gtest/gtest.h>

#include "mapeamento/avaliacao.hpp"
#include "mapeamento/religar.hpp"

namespace {

// Turns a failure into text starting with "ERRO: ", so values and errors can be compared the same
// way. Headers can be left out for sources that refer to columns by position.
std::string origem(const OrigemValor& o, const std::vector<std::string>& linha,
                   const std::vector<std::string>& cabecalhos = {}) {
    auto r = avaliarOrigem(o, linha, montarContextoExpressao(linha, cabecalhos));
    return r ? *r : "ERRO: " + r.error().mensagem;
}

Mapeamento entrada(std::string campo, OrigemValor o) {
    Mapeamento m;
    m.campo = std::move(campo);
    m.origem = std::move(o);
    return m;
}

}  // namespace

TEST(AvaliarOrigem, CadaTipo) {
    const std::vector<std::string> linha{" Ana ", "", "Silva", "Silva, Ana", "pago"};
    EXPECT_EQ(origem(OrigemValor::coluna(0), linha), "Ana");
    // An index outside the row, on either side, gives empty text and not an error, so short rows
    // can be evaluated.
    EXPECT_EQ(origem(OrigemValor::coluna(99), linha), "");
    EXPECT_EQ(origem(OrigemValor::coluna(-1), linha), "");
    // Cells are trimmed but a constant is kept exactly as written, spaces included.
    EXPECT_EQ(origem(OrigemValor::constante(" x "), linha), " x ");
    // Each part is trimmed and empty parts are skipped, so the blank cell 1 does not leave a
    // double space.
    EXPECT_EQ(origem(OrigemValor::concatenar({0, 1, 2}), linha), "Ana Silva");
    // A repeated index is used twice, while the missing column 9 adds neither text nor a trailing
    // hyphen.
    EXPECT_EQ(origem(OrigemValor::concatenar({2, 2, 9}, "-"), linha), "Silva-Silva");
    // Negative positions count from the end: "Silva, Ana" splits into two parts, -1 is the trimmed
    // "Ana" and -3 falls before the first part, giving empty text.
    EXPECT_EQ(origem(OrigemValor::fatiar(3, ",", -1), linha), "Ana");
    EXPECT_EQ(origem(OrigemValor::fatiar(3, ",", 0), linha), "Silva");
    EXPECT_EQ(origem(OrigemValor::fatiar(3, ",", 5), linha), "");
    EXPECT_EQ(origem(OrigemValor::fatiar(3, ",", -3), linha), "");
    // An empty separator splits into characters after trimming: " Ana " becomes A, n, a, and
    // position 1 is "n". Without the trim it would be "A".
    EXPECT_EQ(origem(OrigemValor::fatiar(0, "", 1), linha), "n");
    EXPECT_EQ(origem(OrigemValor::fatiar(1, ",", 0), linha), "");
    // Rules are tried in order and the first match wins. Cell 4 is "pago", so the "vazio" rule
    // fails and "igual" matches "PAGO" regardless of case.
    const auto regras = std::vector<RegraCondicional>{{4, "vazio", "", "Pendente"}, {4, "igual", "PAGO", "Quitado"}};
    EXPECT_EQ(origem(OrigemValor::condicional(regras), linha), "Quitado");
    EXPECT_EQ(origem(OrigemValor::condicional(regras), {"", "", "", "", "aberto"}), "");
    EXPECT_EQ(origem(OrigemValor::condicional(regras, "Outro"), {"", "", "", "", "aberto"}), "Outro");
    // With no cells at all, column 4 counts as empty, so the first rule applies.
    EXPECT_EQ(origem(OrigemValor::condicional(regras), {}), "Pendente");
    EXPECT_EQ(origem(OrigemValor::naoImportar(), linha), "");
}

TEST(AvaliarOrigem, Expressao) {
    const std::vector<std::string> cab{"Nome", "Valor", "Nome"};
    // Two columns are called Nome, and the reference takes the last one: " b ", trimmed, and not
    // "a".
    EXPECT_EQ(origem(OrigemValor::deExpressao("{Nome}"), {"a", "1", " b "}, cab), "b");
    const auto r = origem(OrigemValor::deExpressao("{Nome"), {"a"}, cab);
    // Only the prefix is checked, so the wording of the parser's message can change freely.
    EXPECT_EQ(r.rfind("ERRO: ", 0), 0u) << r;
}

TEST(AvaliarMapeamentos, DeParaErrosEInativas) {
    const std::vector<std::string> cab{"Situação", "Nome", "Valor"};
    std::vector<Mapeamento> lista{entrada("situacao", OrigemValor::coluna(0)),
                                  entrada("nome", OrigemValor::coluna(1)),
                                  entrada("calc", OrigemValor::deExpressao("SOMA({Valor}")),
                                  entrada("dobro", OrigemValor::deExpressao("{Valor} * 2")),
                                  entrada("desligado", OrigemValor::constante("x"))};
    // Keys are compared trimmed and without case, so " ativo " and "ATIVO" are the same key and
    // the earlier pair wins: the cell " ATIVO " becomes "aprovado", not "segundo".
    lista[0].dePara = TabelaDePara{{"Inativo", "reprovado"}, {" ativo ", "aprovado"}, {"ATIVO", "segundo"}};
    lista[4].ativo = false;
    const MapeamentosCompilados compilados(lista, cab);
    // The unclosed parenthesis is reported when the object is built, before any row is read, and
    // the other entries stay usable.
    ASSERT_EQ(compilados.errosDeCompilacao().size(), 1u);
    EXPECT_EQ(compilados.errosDeCompilacao()[0].campo, "calc");

    auto r = compilados.avaliar({" ATIVO ", "Ana", "21"});
    // Five entries give four values because the inactive one is left out altogether. Its lookup
    // returns null, whereas the broken formula has an empty value plus an error.
    ASSERT_EQ(r.valores.size(), 4u);
    EXPECT_EQ(*r.valor("situacao"), "aprovado");
    EXPECT_EQ(*r.valor("nome"), "Ana");
    EXPECT_EQ(*r.valor("calc"), "");
    EXPECT_EQ(*r.valor("dobro"), "42");
    EXPECT_EQ(r.valor("desligado"), nullptr);
    // The compilation error is reported again with the row, under the same message, so a caller
    // that looks only at row results still sees it.
    ASSERT_EQ(r.erros.size(), 1u);
    EXPECT_EQ(r.erros[0].campo, "calc");
    EXPECT_EQ(r.erros[0].mensagem, compilados.errosDeCompilacao()[0].mensagem);

    // Vazio continua vazio; valor sem par fica como está; reaproveitar a saída.
    compilados.avaliar({"", "Bia", "1"}, r);
    // An empty cell skips the translation table.
    EXPECT_EQ(*r.valor("situacao"), "");
    compilados.avaliar({"Trancado", "Bia", "1"}, r);
    EXPECT_EQ(*r.valor("situacao"), "Trancado");
    EXPECT_EQ(*r.valor("dobro"), "2");
    // Still four values after three uses of the same output, so earlier results are replaced and
    // not appended to.
    EXPECT_EQ(r.valores.size(), 4u);

    // O atalho de uma linha dá o mesmo.
    const auto um = avaliarMapeamentos({" ATIVO ", "Ana", "21"}, cab, lista);
    EXPECT_EQ(*um.valor("situacao"), "aprovado");
    // A entrada isolada (amostra de vínculos) também traduz.
    EXPECT_EQ(*compilados.avaliarEntrada(0, {"ativo"}), "aprovado");
    // The index is the position in the list, so 2 is the broken formula, and here the error comes
    // back directly as the result.
    EXPECT_FALSE(compilados.avaliarEntrada(2, {"ativo"}));
}

TEST(AvaliarMapeamentos, DeParaGrandeEPrimeiraChaveVence) {
    Mapeamento m = entrada("codigo", OrigemValor::coluna(0));
    TabelaDePara tabela;
    for (int i = 0; i < 100000; ++i) tabela.emplace_back("k" + std::to_string(i), "v" + std::to_string(i));
    // Differs from "k5" only in case and comes last, so it must lose to the earlier pair: "k5"
    // still gives "v5".
    tabela.emplace_back("K5", "repetida");
    m.dePara = std::move(tabela);
    const MapeamentosCompilados c({m}, {"Código"});
    EXPECT_EQ(*c.avaliar({"K99999"}).valor("codigo"), "v99999");
    EXPECT_EQ(*c.avaliar({"k5"}).valor("codigo"), "v5");
    EXPECT_EQ(*c.avaliar({"outro"}).valor("codigo"), "outro");
}

TEST(ReligarMapeamentos, PorNomeDeCabecalho) {
    // The saved index 3 is out of date on purpose: the new headers have " e-mail " at 1, and the
    // name decides, ignoring case and outer spaces.
    Mapeamento email = entrada("email", OrigemValor::coluna(3));
    email.nomeColuna = "E-mail";
    email.dePara = TabelaDePara{{"a", "b"}};
    email.confianca = 0.8;
    Mapeamento sumiu = entrada("fone", OrigemValor::coluna(1));
    sumiu.nomeColuna = "Telefone";
    // Index 0 exists in the new headers, but without a saved name nothing confirms that it is the
    // same column, so the entry is dropped.
    Mapeamento semNome = entrada("x", OrigemValor::coluna(0));
    Mapeamento nome = entrada("nome", OrigemValor::concatenar({0, 1, 2}));
    nome.nomesColunas = std::vector<std::string>{"Nome", "Meio", "Sobrenome"};
    Mapeamento concatSemNomes = entrada("y", OrigemValor::concatenar({4}));
    Mapeamento fatia = entrada("z", OrigemValor::fatiar(2, ",", 0));
    Mapeamento formula = entrada("w", OrigemValor::deExpressao("{Nome}"));

    // Of the seven entries, fone and x are dropped and five remain in their original order.
    const auto r = religarMapeamentos({email, sumiu, semNome, nome, concatSemNomes, fatia, formula},
                                      {"Sobrenome", " e-mail ", "Nome", "nome"});
    ASSERT_EQ(r.mapeamentos.size(), 5u);
    EXPECT_EQ(r.semColuna, 2u);
    EXPECT_EQ(r.camposSemColuna, (std::vector<std::string>{"fone", "x"}));
    // Only the position changes; the translation table and the confidence are carried over.
    EXPECT_EQ(r.mapeamentos[0].origem.indice, 1);
    EXPECT_EQ(r.mapeamentos[0].dePara, email.dePara);
    EXPECT_EQ(r.mapeamentos[0].confianca, 0.8);
    // Repetido: a última posição vence; nomes que faltam ficam de fora.
    EXPECT_EQ(r.mapeamentos[1].origem.indices, (std::vector<std::int64_t>{3, 0}));
    // A concatenation saved without names keeps its positions untouched, even though index 4 is
    // past the four new headers.
    EXPECT_EQ(r.mapeamentos[2].origem.indices, (std::vector<std::int64_t>{4}));
    // Lists the kept entries that still depend on position, so a caller can point them out. The
    // formula is not among them because it refers to its column by name.
    ASSERT_EQ(r.porPosicao.size(), 2u);
    EXPECT_EQ(r.porPosicao[0].campo, "y");
    EXPECT_EQ(r.porPosicao[1].tipo, TipoOrigem::fatia);

    Mapeamento nenhum = entrada("n", OrigemValor::concatenar({0}));
    nenhum.nomesColunas = std::vector<std::string>{"Q"};
    // A concatenation that finds none of its names counts as having no column, unlike the one
    // above that lost only "Meio".
    EXPECT_EQ(religarMapeamentos({nenhum}, {"A"}).semColuna, 1u);
}
