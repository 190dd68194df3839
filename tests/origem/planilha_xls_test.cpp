// Leitura de XLS (BIFF8 e BIFF5 no contêiner OLE2). As pastas vêm de
// dados/planilhas/gerar_xls.js, que escreve os registros um a um; os textos
// esperados foram conferidos com o pacote npm "xlsx" lendo as mesmas pastas.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "origem/planilha.hpp"
#include "origem/planilha_apoio.hpp"

using namespace apoio_planilha;

namespace {

const std::string kCorrompido = "Arquivo de planilha inválido ou corrompido.";

std::string longoSst() {
    std::string s;
    for (int i = 0; i < 2500; ++i) s += "ab";
    s += "çé€";
    for (int i = 0; i < 1500; ++i) s += "xyz";
    return s;
}

std::string longoFormula() {
    std::string s;
    for (int i = 0; i < 3000; ++i) s += "ç€";
    return s;
}

const Matriz& esperadaCelulas() {
    static const Matriz m = {
        // texto compartilhado comprimido e UTF-16, LABEL, texto aparado; índice inexistente em I1 não conta
        {"Nome", "Ação ✓", "rótulo", "aparado", "", "", "", ""},
        // RK inteiro, RK /100, RK double; NUMBER com data 14, moeda, data própria, %, General longo
        {"42", "1234.5", "0.5", "2026-12-31", "R$ 1,234.50", "2026-12-31 18:00:00", "12.34%", "1.23457E+11"},
        // MULRK com estilos por célula (data e científico)
        {"1", "-2", "3.14", "2023-03-15", "1.23E+04", "", "", ""},
        // BOOLERR lógicos e erros; MULBLANK/BLANK não ocupam nada
        {"TRUE", "FALSE", "#DIV/0!", "#N/A", "", "", "", ""},
        {"", "", "", "", "", "", "", ""},
        // textos partidos entre CONTINUE: com trechos, fonético, longo que muda para UTF-16,
        // cabeçalho no fim do registro, texto no início de um CONTINUE, trechos partidos,
        // par de surrogates partido; o número dentro do gráfico embutido não entra
        {"Negrito", "かな", longoSst(), "cabeçalho no fim", "no limite", "trechos partidos", "par 😀 partido", ""},
        // A7:C7 mesclado (estilo "@"); E7:F8 com canto vazio fica vazio
        {"mesclado", "mesclado", "mesclado", "", "", "", "", ""},
        {"", "", "", "", "", "", "fim", ""},
    };
    return m;
}

}  // namespace

TEST(LerPlanilhaXls, CelulasTextosCompartilhadosEMesclagens) {
    const auto b = fixture("registros.xls");  // fluxo fragmentado (setores fora de ordem)
    EXPECT_EQ(ler(b), esperadaCelulas());
    auto abas = listarAbas(b);
    ASSERT_TRUE(abas.has_value());
    // O módulo de macro não é aba; a aba de gráfico é, e não tem células.
    EXPECT_EQ(*abas, (std::vector<std::string>{"Células", "Fórmulas ✓", "Gráfico"}));
    EXPECT_EQ(ler(b, "Gráfico"), Matriz{});
    EXPECT_EQ(ler(b, "Células", "B2:C3"), (Matriz{{"1234.5", "0.5"}, {"-2", "3.14"}}));
}

TEST(LerPlanilhaXls, FormulasPeloValorGuardado) {
    // número, texto no STRING seguinte (com SHRFMLA no meio), lógico, erro, texto vazio;
    // texto longo em STRING + CONTINUE; STRING solto depois de fórmula numérica é ignorado.
    EXPECT_EQ(ler(fixture("registros.xls"), "Fórmulas ✓"),
              (Matriz{{"2.5", "resultado", "TRUE", "#REF!", ""}, {longoFormula(), "2026-12-31", "", "", ""}}));
}

TEST(LerPlanilhaXls, Datas1904ContainerVersao4EExcel95) {
    // Setores de 4096 bytes; DATEMODE 1.
    EXPECT_EQ(ler(fixture("datas1904.xls")), (Matriz{{"1904-01-01", "2026-12-30", "1904-01-02 06:00:00"}}));
    // Fluxo "Book" em BIFF5: textos de 8 bits na página de código 1252 (0x80 = €).
    EXPECT_EQ(ler(fixture("excel95.xls")), (Matriz{{"€ ação", "1,234.6"}, {"fórmula", ""}}));
    auto abas = listarAbas(fixture("excel95.xls"));
    ASSERT_TRUE(abas.has_value());
    EXPECT_EQ(*abas, std::vector<std::string>{"Planilha1"});
}

TEST(LerPlanilhaXls, ArquivosDanificados) {
    EXPECT_EQ(erro(fixture("ciclo_fat.xls")), kCorrompido);
    EXPECT_EQ(erro(fixture("ciclo_diretorio.xls")), kCorrompido);
    EXPECT_EQ(erro(fixture("sem_workbook.xls")), "Arquivo de planilha inválido ou corrompido (pasta de trabalho ausente).");
    EXPECT_EQ(erro(fixture("biff4.xls")),
              "Planilhas XLS anteriores ao Excel 95 não são suportadas. Salve o arquivo como XLSX e tente de novo.");
}

TEST(LerPlanilhaXls, CorteEmQualquerPontoDaMensagemClara) {
    // Cortado em qualquer ponto: erro claro, ou a leitura completa quando o corte só
    // tirou o enchimento do último setor.
    const auto b = fixture("registros.xls");
    for (std::size_t n = 8; n < b.size(); n += 61) {
        const std::vector<unsigned char> cortado(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
        auto r = lerPlanilha(cortado);
        if (r) EXPECT_EQ(matriz(*r), esperadaCelulas()) << n;
        else EXPECT_EQ(r.error().mensagem, kCorrompido) << n;
    }
}

TEST(LerPlanilhaXls, BytesAlteradosNuncaDerrubam) {
    // Alterações determinísticas no cabeçalho, na FAT, no diretório e nos registros:
    // a leitura termina sempre, com a matriz ou com uma mensagem.
    const auto original = fixture("registros.xls");
    std::uint32_t semente = 12345;
    auto sortear = [&] { return semente = semente * 1103515245u + 12345u, semente >> 8; };
    for (int i = 0; i < 400; ++i) {
        auto b = original;
        const std::size_t regiao = i % 2 ? b.size() : 4096;  // metade nas estruturas do contêiner
        for (int k = 0; k < 4; ++k) b[sortear() % regiao] = static_cast<unsigned char>(sortear());
        auto r = lerPlanilha(b);
        if (!r) {
            EXPECT_FALSE(r.error().mensagem.empty());
        }
        (void)listarAbas(b);
    }
}
