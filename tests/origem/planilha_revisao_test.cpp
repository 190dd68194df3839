// Regressões da revisão das planilhas: cada falha tem a sua pasta pequena em
// dados/planilhas (geradas por gerar_fixtures.py) ou o seu caso de formato.
#include <gtest/gtest.h>

#include <string>

#include "catalogo/modelo.hpp"
#include "origem/grade.hpp"
#include "origem/planilha/estilos.hpp"
#include "origem/planilha/formato_numero.hpp"
#include "planilha_apoio.hpp"
#include "valores/normalizacao.hpp"

using namespace apoio_planilha;

namespace {

std::string caminhoFixture(const std::string& nome) { return std::string(DIR_DADOS_TESTE) + "/planilhas/" + nome; }

std::unique_ptr<GradeOrigem> abrirFixture(const std::string& nome, std::optional<std::string> intervalo = {}) {
    ConfigOrigem c = configInicial(caminhoFixture(nome), 0);
    c.formato = "planilha";
    c.intervalo = std::move(intervalo);
    auto g = abrirOrigem(c);
    EXPECT_TRUE(g) << (g ? "" : g.error().mensagem);
    return g ? std::move(*g) : nullptr;
}

std::string exibir(const char* codigo, double v) { return planilha::FormatoNumero(codigo).numero(v, false); }

// Datas chegam em ISO; números com o texto do formato; o que é texto fica texto.
TEST(PlanilhaRevisao, PastaDeEscritorioBrasileiroChegaSemAmbiguidade) {
    EXPECT_EQ(ler(fixture("escritorio_br.xlsx")),
              (Matriz{{"Data14", "DataBr", "Moeda", "Pct", "Qtd", "Geral", "Milhar", "TextoNum", "TextoData",
                       "DataHora", "Hora", "Decorrido", "Iso", "Centavo"},
                      {"1996-02-04", "2025-12-31", "R$ 1,234.56", "12.50%", "1.234", "1.234", "1,234.5", "1.234,56",
                       "04/02/1996", "2025-12-31 12:00:00", "18:00", "36:00", "2026-12-31", "2.68"},
                      {"2026-08-15 18:00:00", "", "-R$ 0.05", "4.50%", "1,234.568", "1234567.891", "", "", "", "",
                       "", "", "2026-08-15 18:00:00", "0.05"}}));
}

// Do arquivo ao campo: a marca das células de número faz "1.234" valer 1,234 e o
// texto digitado "1.234,56" continuar brasileiro.
TEST(PlanilhaRevisao, CelulasDeNumeroChegamAoCampoComOSeuValor) {
    auto g = abrirFixture("escritorio_br.xlsx");
    ASSERT_TRUE(g);
    auto b = g->lerBlocoMarcado(0, 10);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->linhas.size(), 2u);
    auto valor = [&](std::size_t l, std::size_t c, TipoCampo tipo) {
        return normalizarPorTipo(b->linhas[l][c], campoOpcional("c", "C", tipo, {"c"}), b->separador(l, c));
    };
    EXPECT_EQ(valor(0, 0, TipoCampo::data), "1996-02-04");
    EXPECT_EQ(valor(0, 1, TipoCampo::data), "2025-12-31");
    EXPECT_EQ(valor(0, 2, TipoCampo::moeda), "1234.56");
    EXPECT_EQ(valor(0, 3, TipoCampo::percentual), "0.125");
    EXPECT_EQ(valor(0, 4, TipoCampo::decimal), "1.234");
    EXPECT_EQ(valor(0, 5, TipoCampo::decimal), "1.234");
    EXPECT_EQ(valor(0, 6, TipoCampo::decimal), "1234.5");
    EXPECT_EQ(valor(0, 7, TipoCampo::decimal), "1234.56");  // número guardado como texto: adivinhação
    EXPECT_EQ(valor(0, 8, TipoCampo::data), "1996-02-04");
    EXPECT_EQ(valor(0, 9, TipoCampo::datahora), "2025-12-31 12:00:00");
    EXPECT_EQ(valor(0, 10, TipoCampo::hora), "18:00:00");
    EXPECT_EQ(valor(1, 2, TipoCampo::moeda), "-0.05");
    EXPECT_EQ(valor(1, 4, TipoCampo::inteiro), "1235");
    EXPECT_EQ(b->separador(0, 4), SeparadorDecimal::Ponto);
    EXPECT_EQ(b->separador(0, 7), SeparadorDecimal::Adivinhar);
    EXPECT_EQ(b->separador(0, 0), SeparadorDecimal::Adivinhar);
    // A leitura sem marcas devolve as mesmas linhas.
    auto semMarcas = g->lerBloco(0, 10);
    ASSERT_TRUE(semMarcas);
    EXPECT_EQ(*semMarcas, b->linhas);
}

// ODS guarda o texto na convenção de quem salvou; a marca vem do texto conferido
// contra o valor (vírgula decimal num LibreOffice brasileiro).
TEST(PlanilhaRevisao, OdsBrasileiroMarcaVirgulaDecimal) {
    auto g = abrirFixture("escritorio_br.ods");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->cabecalhos(), (std::vector<std::string>{"1996-02-04", "2026-08-15 18:00:00", "R$ 1.234,56", "12,50%",
                                                         "1,234", "1.000", "1.5", "36:00:00", "1.234"}));
    ConfigOrigem config = configInicial(caminhoFixture("escritorio_br.ods"), 0);
    config.formato = "planilha";
    config.linhaCabecalho = 0;
    auto sem = abrirOrigem(config);
    ASSERT_TRUE(sem);
    auto b = (*sem)->lerBlocoMarcado(0, 1);
    ASSERT_TRUE(b);
    auto valor = [&](std::size_t c, TipoCampo tipo) {
        return normalizarPorTipo(b->linhas[0][c], campoOpcional("c", "C", tipo, {"c"}), b->separador(0, c));
    };
    EXPECT_EQ(valor(2, TipoCampo::moeda), "1234.56");
    EXPECT_EQ(valor(3, TipoCampo::percentual), "0.125");
    EXPECT_EQ(valor(4, TipoCampo::decimal), "1.234");
    EXPECT_EQ(valor(5, TipoCampo::decimal), "1000");
    EXPECT_EQ(valor(6, TipoCampo::decimal), "1.5");
    EXPECT_EQ(b->separador(0, 4), SeparadorDecimal::Virgula);
    EXPECT_EQ(b->separador(0, 6), SeparadorDecimal::Ponto);
    EXPECT_EQ(b->separador(0, 8), SeparadorDecimal::Adivinhar);
}

// Como nas planilhas: 15 algarismos significativos antes das casas do formato;
// o General continua com a sua regra.
TEST(PlanilhaRevisao, ArredondaComQuinzeAlgarismos) {
    struct Caso {
        const char* codigo;
        double v;
        const char* esperado;
    } casos[] = {
        {"0.00", 2.675, "2.68"},      {"0.00", 0.045, "0.05"},           {"0.00", -2.675, "-2.68"},
        {"0.00%", 0.00045, "0.05%"},  {"\"R$ \"#,##0.00", 1.005, "R$ 1.01"}, {"#,##0.00", 1234.565, "1,234.57"},
        {"0.00E+00", 2.675, "2.68E+00"}, {"0.0", 0.05, "0.1"},          {"0", 0.5, "1"},
        {"#,##0.000", 1.0005, "1.001"}, {"0.00", 1e20, "100000000000000000000.00"},
    };
    for (const auto& c : casos) EXPECT_EQ(exibir(c.codigo, c.v), c.esperado) << c.codigo << " " << c.v;
    EXPECT_EQ(exibir("General", 2.675), "2.675");
}

// Um formato com 500 casas ("0." e 500 zeros) dava bytes não inicializados.
TEST(PlanilhaRevisao, FormatoComQuinhentasCasasEDeterministico) {
    const std::string codigo = "0." + std::string(500, '0');
    const std::string a = exibir(codigo.c_str(), 1.5), b = exibir(codigo.c_str(), 1.5);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, "1." + std::string(1, '5') + std::string(499, '0'));
    const std::string comLiteral = "0.0" + std::string(500, '0') + "\" kg\"";
    EXPECT_EQ(exibir(comLiteral.c_str(), 2), "2." + std::string(501, '0') + " kg");
}

// Denominador fixo gigante ("# ?/999…9", 309 noves): não lança nem mostra "inf -nan";
// acima de 15 algarismos a seção mostra o General.
TEST(PlanilhaRevisao, DenominadorDeFracaoGiganteNaoAborta) {
    EXPECT_EQ(exibir("# ?/999", 1.5), "1 500/999");
    EXPECT_EQ(exibir(("# ?/" + std::string(15, '9')).c_str(), 1.5), "1 500000000000000/999999999999999");
    for (std::size_t n : {16u, 308u, 309u, 400u}) {
        std::string r;
        EXPECT_NO_THROW(r = exibir(("# ?/" + std::string(n, '9')).c_str(), 1.5)) << n;
        EXPECT_EQ(r, "1.5") << n;
    }
}

// Formato redefinido depois dos estilos (dxfs, BrtFmt tardio, embutido reescrito):
// o estilo já criado continua com o formato que tinha.
TEST(PlanilhaRevisao, FormatoRedefinidoNaoLiberaOQueOEstiloUsa) {
    planilha::Estilos e(false);
    e.adicionarEstilo(14);
    e.definirFormato(164, "0.0");
    e.adicionarEstilo(164);
    e.definirFormato(14, "0.00");
    e.definirFormato(164, "0.000");
    e.adicionarEstilo(14);
    EXPECT_EQ(e.exibir(0u, 46022).first, "2025-12-31");
    EXPECT_EQ(e.exibir(1u, 1.5).first, "1.5");
    EXPECT_EQ(e.exibir(2u, 1.5).first, "1.50");
    EXPECT_EQ(ler(fixture("formato_redefinido.xlsx")), (Matriz{{"2025-12-31", "1.5"}}));
}

// Células t="d": serial formatado pelo estilo, ou a data padrão sem estilo.
TEST(PlanilhaRevisao, DataIsoViraDataDoEstilo) {
    EXPECT_EQ(planilha::serialDeIso("2026-12-31T00:00:00", false), 46387.0);
    EXPECT_EQ(planilha::serialDeIso("1900-01-01", false), 1.0);
    EXPECT_EQ(planilha::serialDeIso("1900-03-01", false), 61.0);
    EXPECT_EQ(planilha::serialDeIso("1904-01-02", true), 1.0);
    EXPECT_EQ(planilha::serialDeIso("2026-08-15T18:00:00.000Z", false), 46249.75);
    EXPECT_FALSE(planilha::serialDeIso("31/12/2026", false));
    EXPECT_FALSE(planilha::serialDeIso("2026-12-31T25:00", false));
    EXPECT_EQ(planilha::textoDataIso(46249.75, false), "2026-08-15 18:00:00");
    EXPECT_EQ(planilha::textoDataIso(46249.0 + 0.4999 / 86400, false), "2026-08-15");
    EXPECT_EQ(planilha::textoDataIso(0, false), "");
}

// Intervalo fora das células usadas: os nomes das colunas do intervalo, sem linhas.
TEST(PlanilhaRevisao, IntervaloForaDasCelulasUsadasDaNomesESemLinhas) {
    const auto b = fixture("variada.xlsx");
    auto r = lerPlanilha(b, std::string("Dados"), std::string("H20:J22"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->matriz.linhas(), 0u);
    EXPECT_EQ(r->matriz.colunas(), 3u);
    for (const char* intervalo : {"H20:J22", "H1:J3"}) {
        auto g = abrirFixture("variada.xlsx", std::string(intervalo));
        ASSERT_TRUE(g);
        EXPECT_EQ(g->cabecalhos(), (std::vector<std::string>{"Coluna 1", "Coluna 2", "Coluna 3"})) << intervalo;
        EXPECT_EQ(g->info().totalLinhas, 0) << intervalo;
        EXPECT_TRUE(g->amostra(5)->empty());
    }
}

// Aba esparsa: A1 e XFD1048576 custam o que têm, não 16.384 × 1.048.576.
TEST(PlanilhaRevisao, AbaEsparsaCustaAsCelulasPresentes) {
    auto g = abrirFixture("esparsa.xlsx");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->cabecalhos().size(), 16384u);
    EXPECT_EQ(g->cabecalhos()[0], "Nome");
    EXPECT_EQ(g->cabecalhos()[7], "Coluna 8");
    EXPECT_EQ(g->info().totalLinhas, 2);
    auto linhas = g->lerBloco(0, 10);
    ASSERT_TRUE(linhas);
    ASSERT_EQ(linhas->size(), 2u);
    EXPECT_EQ((*linhas)[0][0], "Ana");
    EXPECT_EQ((*linhas)[1][16383], "9");
    // Sem a célula perdida, a largura vai até a última célula da linha 1 (H1).
    auto sem = abrirFixture("esparsa.xlsx", std::string("A1:Z10"));
    ASSERT_TRUE(sem);
    EXPECT_EQ(sem->cabecalhos().size(), 8u);
    EXPECT_EQ(sem->info().totalLinhas, 1);
}

TEST(PlanilhaRevisao, GradeLargaEsparsaERecusadaComMensagem) {
    ConfigOrigem c = configInicial(caminhoFixture("esparsa_larga.xlsx"), 0);
    c.formato = "planilha";
    auto g = abrirOrigem(c);
    ASSERT_FALSE(g);
    EXPECT_NE(g.error().mensagem.find("16384 colunas"), std::string::npos) << g.error().mensagem;
    EXPECT_NE(g.error().mensagem.find("intervalo"), std::string::npos);
    c.intervalo = "A1:B2000";
    auto estreita = abrirOrigem(c);
    ASSERT_TRUE(estreita);
    EXPECT_EQ((*estreita)->info().totalLinhas, 1999);
}

// Parte declarada em ISO-8859-1 com um comentário de 8 MB: lida inteira e decodificada.
TEST(PlanilhaRevisao, ParteEmLatin1ComComentarioEnorme) {
    EXPECT_EQ(ler(fixture("comentario_latin1.xlsx")), (Matriz{{"José"}}));
}

}  // namespace
