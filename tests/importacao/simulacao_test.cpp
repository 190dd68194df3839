// Simulação sobre grades em memória e arquivos: contagens, grupos, repetidos,
// correções, limite, cancelamento e arquivo alterado no meio.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "apoio/pasta_temporaria.hpp"
#include "apoio_executor.hpp"
#include "apoio_preparacao.hpp"
#include "importacao/simulacao.hpp"

namespace {

// The tests run simularImportacao over in-memory grids and CSV files and check the Simulacao it
// returns: row counts, problem groups, corrections, samples and repeated keys. The helpers supply
// the formandos destination, a processing context and a lookup of a group by its code. Where no
// fixed answer is written down, the expected result is computed by processing each row on its own,
// or by a run with the default key memory. The file-backed fixture writes a fresh CSV before its
// test, because a limit, a stop request and a change made during reading need several blocks.
const Destino& formandos() { return teste::destino("formandos"); }

ContextoProcessamento ctx() { return teste::contextoFormandos(); }

// The pointer refers to an element of s.grupos, so it must not outlive the simulation. Null means
// that no row raised that code, which the corrections test uses to prove that a warning is gone.
const GrupoProblema* grupo(const Simulacao& s, std::string_view codigo) {
    for (const auto& g : s.grupos)
        if (g.codigo == codigo) return &g;
    return nullptr;
}

}  // namespace

TEST(Simulacao, ContagensGruposERepetidos) {
    auto g = teste::grade({"cpf", "nome", "email"}, {{"52998224725", "Ana", "ana@gmail.con"},
                                                    {"111.111.111-11", "Bia", "bia@x.com"},
                                                    {"529.982.247-25", "Ana de novo", "ana@y.com"},
                                                    {"", "", "c@x.com"}});
    auto s = simularImportacao(*g, ctx());
    ASSERT_TRUE(s) << s.error().mensagem;
    EXPECT_EQ(s->total, 4);
    // Valid and error rows split the total, 2 + 2 = 4. The warning count overlaps that split and
    // must not be added to it.
    EXPECT_EQ(s->validas, 2);  // a repetida conta como válida
    EXPECT_EQ(s->comAviso, 1);
    EXPECT_EQ(s->comErro, 2);
    EXPECT_EQ(s->duplicadasNoArquivo, 1);
    // Erros primeiro, depois avisos; por ocorrências.
    ASSERT_GE(s->grupos.size(), 4u);
    EXPECT_EQ(s->grupos[0].severidade, Severidade::erro);
    EXPECT_EQ(s->grupos.back().severidade, Severidade::aviso);
    const auto* dup = grupo(*s, "duplicado_arquivo");
    ASSERT_TRUE(dup);
    // A repeat belongs to the key of the whole row and not to one column, so its group carries a
    // pseudo-field and a label of its own.
    EXPECT_EQ(dup->campo, "__dedupe");
    EXPECT_EQ(dup->rotulo, "Registro duplicado");
    EXPECT_EQ(dup->mensagem, "Registro repetido na planilha (primeira ocorrência na linha 2)");
    EXPECT_EQ(dup->exemplos, std::vector<std::string>{"52998224725"});
    EXPECT_EQ(dup->linhas, std::vector<std::int64_t>{4});
    const auto* dominio = grupo(*s, "email_dominio");
    ASSERT_TRUE(dominio);
    EXPECT_EQ(dominio->corrigiveis, 1);
    ASSERT_EQ(s->linhasComErro.size(), 2u);
    EXPECT_EQ(s->linhasComErro[0].linha, 3);
    // The list is not made unique: both valid rows leave their key, and the two error rows leave
    // none.
    EXPECT_EQ(s->chavesDedupe, (std::vector<std::string>{"cpf:52998224725", "cpf:52998224725"}));
    // The sample takes rows with errors as well, so all four rows are in it.
    EXPECT_EQ(s->amostra.size(), 4u);
    EXPECT_TRUE(std::ranges::any_of(s->alertas, [](const auto& a) { return a.tipo == "duplicado_arquivo"; }));
}

TEST(Simulacao, CorrecoesAplicadasContam) {
    auto c = ctx();
    // With this flag off, the same kind of address ends up as a correctable email_dominio group,
    // as in the previous test. With it on, the value is corrected and that group disappears.
    c.aplicarCorrecoes = true;
    auto g = teste::grade({"cpf", "nome", "email"},
                          {{"52998224725", "Ana", "ana@gmail.con"}, {"11144477735", "Bia", "bia@hotmail.con"}});
    auto s = simularImportacao(*g, c);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->totalCorrecoes, 2);
    EXPECT_EQ(s->linhasCorrigidas, 2);
    // Both corrections fall on the same field, so they share one entry with two examples, while
    // the totals still count 2 corrections and 2 rows.
    ASSERT_EQ(s->correcoes.size(), 1u);
    EXPECT_EQ(s->correcoes[0].rotulo, acharCampo(formandos(), "email_pessoal")->rotulo);
    EXPECT_EQ(s->correcoes[0].exemplos.size(), 2u);
    EXPECT_EQ(grupo(*s, "email_dominio"), nullptr);
}

TEST(Simulacao, PrimeiraLinhaDeDadosELinha2MesmoComTituloAntesDoCabecalho) {
    ConfigOrigem config = configInicial(std::string(DIR_DADOS_TESTE) + "/com_titulo.csv", 0);
    config.linhaCabecalho = 3;
    auto g = abrirOrigem(config);
    ASSERT_TRUE(g) << g.error().mensagem;
    auto s = simularImportacao(**g, ctx());
    ASSERT_TRUE(s);
    ASSERT_FALSE(s->amostra.empty());
    EXPECT_EQ(s->amostra[0].numeroLinha, 2);
    EXPECT_EQ(s->amostra[0].payload["nome_completo"], "Ana Souza");
}

class SimulacaoArquivo : public ::testing::Test {
protected:
    // The stream closes at the end of this method, which flushes the 5000 rows before abrir()
    // measures and opens the file. The CPFs are plain consecutive numbers, which is enough because
    // the test looks at totals and not at validity.
    void SetUp() override {
        std::ofstream f(caminho_);
        f << "cpf;nome;email\n";
        for (int i = 0; i < 5000; ++i) f << 10000000000LL + i << ";Pessoa " << i << ";p" << i << "@x.com\n";
    }
    // Each call opens a new grid, so one run does not depend on how far another has read. It
    // throws because the fatal gtest assertions can only be used in functions that return void.
    std::unique_ptr<GradeOrigem> abrir() {
        auto g = abrirOrigem(configInicial(caminho_.string(), static_cast<std::int64_t>(std::filesystem::file_size(caminho_))));
        if (!g) throw std::runtime_error(g.error().mensagem);
        return std::move(*g);
    }
    // This must stay declared before caminho_, whose initializer calls it; members are built in
    // declaration order.
    PastaTemporaria pasta_{"rozidurevo-sim"};
    std::filesystem::path caminho_ = pasta_.caminho() / "formandos.csv";
};

TEST_F(SimulacaoArquivo, LimiteCancelamentoEArquivoAlterado) {
    auto g = abrir();
    // The limit is smaller than the block, so it has to cut inside the first block: 10 rows and
    // not 2000.
    auto limitada = simularImportacao(*g, ctx(), {.blocoLeitura = 2000, .limite = 10});
    ASSERT_TRUE(limitada);
    EXPECT_EQ(limitada->total, 10);

    // The stop is requested from inside the progress callback after the first block. The run must
    // notice it before the second, hence one report of 1000. A cancelled run still returns a value
    // with its partial counts, not an error. A limit of 0 means no limit, or no row would be read.
    std::stop_source parar;
    std::vector<std::int64_t> progresso;
    auto g2 = abrir();
    auto cancelada = simularImportacao(*g2, ctx(), {.blocoLeitura = 1000, .limite = 0, .cancelar = parar.get_token(),
                                                   .onProgresso = [&](auto feitas, auto) {
                                                       progresso.push_back(feitas);
                                                       parar.request_stop();
                                                   }});
    ASSERT_TRUE(cancelada);
    EXPECT_TRUE(cancelada->cancelada);
    EXPECT_EQ(cancelada->total, 1000);
    EXPECT_EQ(progresso, std::vector<std::int64_t>{1000});

    auto g3 = abrir();
    // The callback appends a row to the watched file between blocks. Unlike a cancellation, this
    // gives an error and no partial result.
    auto alterada = simularImportacao(*g3, ctx(), {.blocoLeitura = 1000, .limite = 0, .cancelar = {},
                                                  .onProgresso = [&](auto, auto) {
                                                      std::ofstream(caminho_, std::ios::app) << "1;x;y\n";
                                                  },
                                                  .caminhoVigiado = caminho_.string()});
    ASSERT_FALSE(alterada);
    EXPECT_NE(alterada.error().mensagem.find("foi alterado durante a leitura"), std::string::npos);
}

// A simulação só monta o payload de quem o guarda: as linhas da amostra e as da
// amostra de comparação, que precisam levar o mesmo payload que a linha teria
// sozinha, mesmo depois de a amostra encher e mesmo quando as válidas são raras.
// Um e-mail em branco a cada três linhas: nada da linha anterior fica na seguinte.
TEST(Simulacao, AmostrasLevamOPayloadDaLinha) {
    struct Caso {
        const char* nome;
        int linhas;
        int aCadaErro;  // 0: nenhuma linha com erro; k: uma linha com CPF inválido a cada k
    };
    // By the error pattern, the valid rows are 1100, 1050 and 0. The first two exceed the 1000
    // kept for comparison and the last leaves that sample empty.
    const Caso casos[] = {
        {"todas válidas", 1100, 0},
        {"metade com erro", 2100, 2},
        {"nenhuma válida", 1600, 1},  // a comparação fica vazia
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        LinhasGrade linhas;
        for (int i = 0; i < caso.linhas; ++i) {
            // The test for k > 0 has to come first, since i % 0 is undefined. With k = 2 rows 0,
            // 2, 4 fail; with k = 1 every row does.
            const bool erro = caso.aCadaErro > 0 && i % caso.aCadaErro == 0;
            linhas.push_back({erro ? "111.111.111-11" : teste_executor::cpfValido(i),
                              fmt::format("Pessoa {}", i), i % 3 == 1 ? "" : fmt::format("p{}@x.com", i)});
        }
        const auto c = ctx();
        int validas = 0;
        // Valid rows are counted one at a time here, so the size expected below does not come from
        // the simulation under test.
        for (std::size_t i = 0; i < linhas.size(); ++i)
            validas += processarLinha(linhas[i], static_cast<std::int64_t>(i), c).temErro() ? 0 : 1;
        auto g = teste::grade({"cpf", "nome", "email"}, linhas);
        auto s = simularImportacao(*g, c);
        ASSERT_TRUE(s) << s.error().mensagem;
        ASSERT_EQ(s->amostra.size(), 50u);
        for (const auto& r : s->amostra)
            EXPECT_EQ(r.payload, processarLinha(linhas[static_cast<std::size_t>(r.indice)], r.indice, c).payload)
                << "linha " << r.numeroLinha;
        ASSERT_EQ(s->amostraComparacao.size(), static_cast<std::size_t>(std::min(validas, 1000)));
        for (const auto& a : s->amostraComparacao) {
            const auto esperado = processarLinha(linhas[static_cast<std::size_t>(a.numeroLinha - 2)], a.numeroLinha - 2, c);
            EXPECT_EQ(a.payload, esperado.payload) << "linha " << a.numeroLinha;
            // Equality alone would also pass if both payloads were empty.
            EXPECT_FALSE(a.payload.empty()) << "linha " << a.numeroLinha;
            EXPECT_EQ(a.chaveDedupe, esperado.chaveDedupe.value_or("")) << "linha " << a.numeroLinha;
        }
    }
}


// As repetidas no arquivo (contagem, linhas, exemplos e a linha da primeira
// ocorrência na mensagem) são as mesmas com as chaves já vistas em memória, no
// disco desde a primeira ou indo para o disco no meio do arquivo.
TEST(Simulacao, RepetidasIguaisComAsChavesNoDisco) {
    LinhasGrade linhas;
    for (int i = 0; i < 3000; ++i) {
        // Repetidas de perto, de longe (da primeira metade) e de antes da ida ao disco.
        const int pessoa = i % 7 == 3 ? i / 2 : (i % 101 == 50 ? 5 : i);
        linhas.push_back({teste_executor::cpfValido(pessoa), fmt::format("Pessoa {}", i), fmt::format("p{}@x.com", i)});
    }
    auto simular = [&](std::size_t memoriaChaves) {
        auto g = teste::grade({"cpf", "nome", "email"}, linhas);
        auto s = simularImportacao(*g, ctx(), {.blocoLeitura = 500, .memoriaChaves = memoriaChaves});
        if (!s) throw std::runtime_error(s.error().mensagem);
        return std::move(*s);
    };
    // Flattens the counts and groups into text, so one comparison also covers the order of the
    // groups, lines and examples.
    auto resumo = [](const Simulacao& s) {
        std::vector<std::string> r{fmt::format("{} repetidas, {} válidas", s.duplicadasNoArquivo, s.validas)};
        for (const auto& g : s.grupos)
            r.push_back(fmt::format("{} {} {}: {} {} {}", g.codigo, g.campo, g.ocorrencias, g.mensagem,
                                    fmt::join(g.linhas, ","), fmt::join(g.exemplos, ",")));
        return r;
    };
    const auto esperado = resumo(simular(ConjuntoChaves::kLimiteMemoriaPadrao));
    ASSERT_GT(esperado.size(), 1u);
    // The match must not be at position 0: "0 repetidas" starts there only when the count is
    // exactly zero, while "10 repetidas" has it at position 1.
    EXPECT_NE(esperado[0].find("0 repetidas"), 0u);
    for (std::size_t memoria : {std::size_t{0}, std::size_t{30'000}}) {
        SCOPED_TRACE(fmt::format("{} bytes de chaves", memoria));
        EXPECT_EQ(resumo(simular(memoria)), esperado);
    }
}
