// A planilha de correção de ponta a ponta, pelo rozidurevo-cli de verdade e
// contra o servidor local: importar um arquivo com linhas inválidas, gravar o
// relatório do job, corrigir parte das linhas na aba "Corrigir" como faria
// quem usa o Excel (lida e gravada de novo por outra pasta de trabalho) e
// reenviá-la com reprocessar --arquivo. Também as recusas que não mudam nada.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "api/cofre_segredos.hpp"
#include "apoio/registros_servidor.hpp"
#include "apoio/servidor_local.hpp"
#include "api/sessao.hpp"
#include "api/transporte_curl.hpp"
#include "importacao/apoio_executor.hpp"
#include "importacao/apoio_servidor.hpp"
#include "importacao/planilha_corrigir.hpp"
#include "origem/planilha.hpp"
#include "origem/planilha_escrita.hpp"

using namespace teste_executor;

namespace {

struct Ambiente : teste::AmbienteArquivos {
    using AmbienteArquivos::AmbienteArquivos;

    Registros linhasJob(std::int64_t job, const std::string& status) {
        Banco banco(dados / "rozidurevo.db");
        return *banco.consultarSql("SELECT * FROM job_linhas WHERE job_id = ? AND status = ? ORDER BY linha",
                                   {job, status});
    }
};

std::vector<unsigned char> bytesDe(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// O objeto JSON que termina a saída (stderr vem junto, antes).
Json resumoJson(const std::string& saida) {
    auto inicio = saida.rfind("\n{");
    inicio = inicio == std::string::npos ? saida.find('{') : inicio + 1;
    EXPECT_NE(inicio, std::string::npos) << saida;
    return Json::parse(saida.substr(inicio), nullptr, false);
}

// A aba "Corrigir" lida como matriz de textos (linha 1 = instrução, 2 = cabeçalho).
std::vector<std::vector<std::string>> abaCorrigirDe(const std::string& caminho) {
    auto lida = lerPlanilha(bytesDe(caminho), std::string(kAbaCorrigir));
    EXPECT_TRUE(lida) << (lida ? "" : lida.error().mensagem);
    std::vector<std::vector<std::string>> r;
    if (!lida) return r;
    for (std::size_t i = 0; i < lida->matriz.linhas(); ++i) r.push_back(lida->matriz.linha(i));
    return r;
}

// Grava as células como uma pasta nova, só com a aba "Corrigir" (o que sobra de um "Salvar como").
void gravarCelulasComoUsuario(const std::string& caminho, std::vector<std::vector<ValorCelula>> linhas) {
    AbaPlanilha aba{kAbaCorrigir, std::move(linhas), std::nullopt, std::nullopt};
    auto bytes = gerarPlanilha({aba});
    ASSERT_TRUE(bytes);
    std::ofstream(caminho, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                                   static_cast<std::streamsize>(bytes->size()));
}

// Linhas de texto em células (texto continua texto).
std::vector<std::vector<ValorCelula>> celulasDeTexto(const std::vector<std::vector<std::string>>& linhas) {
    std::vector<std::vector<ValorCelula>> r;
    for (const auto& l : linhas) {
        std::vector<ValorCelula> linha;
        for (std::size_t c = 0; c < l.size(); ++c) {
            // O Excel guarda como número o que parece número: a coluna "Linha" volta numérica.
            if (c == 0 && !l[c].empty() && std::all_of(l[c].begin(), l[c].end(), ::isdigit))
                linha.emplace_back(std::stod(l[c]));
            else
                linha.emplace_back(l[c]);
        }
        r.push_back(std::move(linha));
    }
    return r;
}

void gravarComoUsuario(const std::string& caminho, const std::vector<std::vector<std::string>>& linhas) {
    gravarCelulasComoUsuario(caminho, celulasDeTexto(linhas));
}

// Duas linhas válidas e dez com CPF inválido (linhas 4 a 13 do arquivo).
std::string csvComDezInvalidas() {
    std::string csv = "CPF;Nome completo;Email pessoal\n";
    for (int i = 0; i < 2; ++i) csv += fmt::format("{};Formando {};f{}@x.com\n", cpfValido(i), i, i);
    for (int i = 0; i < 10; ++i) csv += fmt::format("{:03};Errado {};e{}@x.com\n", i, i, i);
    return csv;
}

}  // namespace

TEST(CliCorrigir, CorrigeSeteDeDezNaPlanilhaEReenvia) {
    Ambiente a;
    const auto csv = a.arquivo("dez.csv", csvComDezInvalidas());
    auto [codigo, saida] = a.cli({"importar", "formandos", csv, "--turma", "1", "--email", teste::emailDemo, "--json"});
    ASSERT_EQ(codigo, 3) << saida;
    const Json r = resumoJson(saida);
    ASSERT_EQ(r["ok"], 2) << saida;
    ASSERT_EQ(r["erro"], 10) << saida;
    const auto job = r["jobId"].get<std::int64_t>();
    const std::string id = std::to_string(job);

    const auto relatorio = (a.pasta.caminho() / "relatorio.xlsx").string();
    auto [codigoX, saidaX] = a.cli({"relatorio", id, "--saida", relatorio, "--email", teste::emailDemo});
    ASSERT_EQ(codigoX, 0) << saidaX;
    auto linhas = abaCorrigirDe(relatorio);
    ASSERT_EQ(linhas.size(), 12u);  // instrução, cabeçalho e as dez linhas com erro
    EXPECT_EQ(linhas[0][0], kInstrucaoCorrigir);
    EXPECT_EQ(linhas[1], (std::vector<std::string>{"Linha", "CPF", "Nome completo", "Email pessoal", "Problemas"}));
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const auto& l = linhas[static_cast<std::size_t>(i) + 2];
        ASSERT_EQ(l.size(), 5u);
        EXPECT_EQ(l[0], std::to_string(i + 4));
        EXPECT_EQ(l[1], fmt::format("{:03}", i));  // exatamente como lida: os zeros à esquerda ficam
        EXPECT_EQ(l[2], fmt::format("Errado {}", i));
        EXPECT_NE(l[4].find("CPF"), std::string::npos) << l[4];
    }

    // Sete linhas corrigidas (uma delas também muda o nome); três ficam erradas.
    for (int i = 0; i < 7; ++i) linhas[static_cast<std::size_t>(i) + 2][1] = cpfValido(100 + i);
    linhas[2][2] = "Nome Corrigido";
    linhas[11][3] = "sem-arroba";  // a linha 13 continua errada e ganha um problema novo
    const auto corrigido = (a.pasta.caminho() / "corrigido.xlsx").string();
    gravarComoUsuario(corrigido, linhas);

    auto [codigoR, saidaR] = a.cli({"reprocessar", id, "--arquivo", corrigido, "--email", teste::emailDemo, "--json"});
    EXPECT_EQ(codigoR, 3) << saidaR;  // concluído, três ainda com erro
    EXPECT_NE(saidaR.find("Planilha corrigida: 10 linha(s) lida(s) · 7 pronta(s) para envio · 3 ainda com erro."),
              std::string::npos)
        << saidaR;
    const Json rr = resumoJson(saidaR);
    EXPECT_EQ(rr["ok"], 9) << saidaR;
    EXPECT_EQ(rr["erro"], 3);
    EXPECT_EQ(rr["pendente"], 0);
    EXPECT_EQ(a.noServidor(), 9u);

    const auto erros = a.linhasJob(job, "erro");
    ASSERT_EQ(erros.size(), 3u);
    for (std::size_t i = 0; i < erros.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(erros[i]["linha"], 11 + static_cast<int>(i));
        EXPECT_NE(erros[i]["erro"].get<std::string>().find("CPF"), std::string::npos) << erros[i].dump();
    }
    EXPECT_EQ(erros[1]["erro"].get<std::string>().find("E-mail inválido"), std::string::npos) << erros[1].dump();
    EXPECT_NE(erros[2]["erro"].get<std::string>().find("E-mail inválido: sem-arroba"), std::string::npos) << erros[2].dump();
    const auto oks = a.linhasJob(job, "ok");
    ASSERT_EQ(oks.size(), 9u);
    const Json payload = Json::parse(oks[2]["payload_json"].get<std::string>());  // a linha 4, corrigida
    EXPECT_EQ(oks[2]["linha"], 4);
    EXPECT_EQ(payload["nome_completo"], "Nome Corrigido") << payload.dump();
    EXPECT_EQ(payload["cpf"], cpfValido(100)) << payload.dump();

    // O relatório seguinte mostra só as três que faltam, com o que foi tentado por último.
    auto [codigoX2, saidaX2] = a.cli({"relatorio", id, "--saida", relatorio, "--sobrescrever", "--email", teste::emailDemo});
    ASSERT_EQ(codigoX2, 0) << saidaX2;
    const auto depois = abaCorrigirDe(relatorio);
    ASSERT_EQ(depois.size(), 5u);
    EXPECT_EQ(depois[2][0], "11");
    EXPECT_EQ(depois[2][1], "007");
}

TEST(CliCorrigir, RecusasNaoMudamNada) {
    Ambiente a;
    const auto csv = a.arquivo("dez.csv", csvComDezInvalidas());
    auto [codigo, saida] = a.cli({"importar", "formandos", csv, "--turma", "1", "--email", teste::emailDemo, "--json"});
    ASSERT_EQ(codigo, 3) << saida;
    const std::string id = std::to_string(resumoJson(saida)["jobId"].get<std::int64_t>());
    const auto relatorio = (a.pasta.caminho() / "relatorio.xlsx").string();
    ASSERT_EQ(a.cli({"relatorio", id, "--saida", relatorio, "--email", teste::emailDemo}).first, 0);
    const auto original = abaCorrigirDe(relatorio);
    ASSERT_EQ(original.size(), 12u);
    const std::vector<std::string> cabecalho = original[1];

    auto comLinhas = [&](std::vector<std::vector<std::string>> corpo) {
        corpo.insert(corpo.begin(), {original[0], cabecalho});
        return corpo;
    };
    auto linhaValida = [&](const std::string& n) {
        return std::vector<std::string>{n, cpfValido(500), "Alguém", "a@x.com", ""};
    };
    std::vector<std::string> cabecalhoMudado = cabecalho;
    cabecalhoMudado[1] = "Documento";
    struct Caso {
        const char* nome;
        std::vector<std::vector<std::string>> linhas;
        std::string mensagem;
    };
    const std::vector<Caso> casos{
        {"linha de fora do job", comLinhas({linhaValida("4"), linhaValida("99")}),
         "A linha 99 não é linha deste job"},
        {"linha já importada", comLinhas({linhaValida("2"), linhaValida("3"), linhaValida("5")}),
         "As linhas 2, 3 já foram importadas"},
        {"linha repetida", comLinhas({linhaValida("4"), linhaValida("4")}),
         "A linha 4 do arquivo aparece mais de uma vez"},
        {"sem número", comLinhas({linhaValida("quatro")}), "A linha 3 da planilha não tem um número válido"},
        {"cabeçalho mudado", {original[0], cabecalhoMudado, linhaValida("4")},
         "A coluna 2 da aba \"Corrigir\" deveria ser \"CPF\" e é \"Documento\""},
        {"sem linhas", comLinhas({}), "não tem nenhuma linha para reenviar"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto caminho = (a.pasta.caminho() / "recusa.xlsx").string();
        gravarComoUsuario(caminho, c.linhas);
        auto [codigoR, saidaR] = a.cli({"reprocessar", id, "--arquivo", caminho}, false);
        EXPECT_EQ(codigoR, 1) << saidaR;
        EXPECT_NE(saidaR.find(c.mensagem), std::string::npos) << saidaR;
        EXPECT_EQ(a.linhasJob(std::stoll(id), "erro").size(), 10u);
        EXPECT_EQ(a.linhasJob(std::stoll(id), "ok").size(), 2u);
    }
    // Um arquivo que não é planilha também é recusado antes de pedir a senha.
    auto [codigoC, saidaC] = a.cli({"reprocessar", id, "--arquivo", csv}, false);
    EXPECT_EQ(codigoC, 1) << saidaC;
    EXPECT_NE(saidaC.find("não é uma planilha"), std::string::npos) << saidaC;
}

// Uma linha que o servidor recusa no envio não teve as células guardadas na
// preparação: o relatório as relê do arquivo original, que ainda está lá, e a
// linha reenviada pela planilha entra. Com o arquivo apagado, ela fica fora da aba.
TEST(CliCorrigir, LinhaRecusadaPeloServidorVemDoArquivoOriginal) {
    // O lote é recusado e, reenviado linha a linha, a primeira linha também.
    Ambiente a({"--roteiro", "422,422"});
    const auto csv = a.arquivo("tres.csv", csvFormandos(3));
    auto [codigo, saida] = a.cli(
        {"importar", "formandos", csv, "--turma", "1", "--paralelismo", "1", "--email", teste::emailDemo, "--json"});
    ASSERT_EQ(codigo, 3) << saida;
    const auto job = resumoJson(saida)["jobId"].get<std::int64_t>();
    const std::string id = std::to_string(job);
    const auto erros = a.linhasJob(job, "erro");
    ASSERT_EQ(erros.size(), 1u);
    const auto linha = erros[0]["linha"].get<std::int64_t>();

    const auto relatorio = (a.pasta.caminho() / "relatorio.xlsx").string();
    ASSERT_EQ(a.cli({"relatorio", id, "--saida", relatorio, "--email", teste::emailDemo}).first, 0);
    const auto linhas = abaCorrigirDe(relatorio);
    ASSERT_EQ(linhas.size(), 3u);
    const int i = static_cast<int>(linha) - 2;
    EXPECT_EQ(linhas[2], (std::vector<std::string>{std::to_string(linha), cpfValido(i), fmt::format("Formando {}", i),
                                                   fmt::format("f{}@x.com", i), erros[0]["erro"].get<std::string>()}));

    // Reenviada como está (o servidor agora aceita): o job termina sem erros.
    auto [codigoR, saidaR] = a.cli({"reprocessar", id, "--arquivo", relatorio, "--email", teste::emailDemo, "--json"});
    EXPECT_EQ(codigoR, 0) << saidaR;
    EXPECT_EQ(resumoJson(saidaR)["ok"], 3) << saidaR;
    EXPECT_EQ(a.noServidor(), 3u);

    // Sem o arquivo original, uma linha sem células guardadas não entra na aba.
    Ambiente b({"--roteiro", "422,422"});
    const auto csvB = b.arquivo("tres.csv", csvFormandos(3));
    auto [codigoB, saidaB] = b.cli({"importar", "formandos", csvB, "--turma", "1", "--paralelismo", "1",
                                    "--email", teste::emailDemo, "--json"});
    ASSERT_EQ(codigoB, 3) << saidaB;
    std::filesystem::remove(csvB);
    const auto relatorioB = (b.pasta.caminho() / "relatorio.xlsx").string();
    ASSERT_EQ(b.cli({"relatorio", std::to_string(resumoJson(saidaB)["jobId"].get<std::int64_t>()), "--saida",
                     relatorioB, "--email", teste::emailDemo})
                  .first,
              0);
    EXPECT_EQ(abaCorrigirDe(relatorioB).size(), 2u);  // instrução e cabeçalho
}

// A chave de dedupe das linhas corrigidas é conferida contra as outras linhas
// do job e contra a própria planilha: quem repete fica "duplicado" e não é enviado.
TEST(CliCorrigir, LinhaCorrigidaQueRepeteUmaChaveFicaDuplicada) {
    Ambiente a;
    const auto csv = a.arquivo("dez.csv", csvComDezInvalidas());
    auto [codigo, saida] = a.cli({"importar", "formandos", csv, "--turma", "1", "--email", teste::emailDemo, "--json"});
    ASSERT_EQ(codigo, 3) << saida;
    const auto job = resumoJson(saida)["jobId"].get<std::int64_t>();
    const std::string id = std::to_string(job);
    const auto relatorio = (a.pasta.caminho() / "relatorio.xlsx").string();
    ASSERT_EQ(a.cli({"relatorio", id, "--saida", relatorio, "--email", teste::emailDemo}).first, 0);
    auto linhas = abaCorrigirDe(relatorio);
    linhas.resize(5);                // instrução, cabeçalho e as linhas 4, 5 e 6
    linhas[2][1] = cpfValido(0);     // o CPF da linha 2, já importada
    linhas[3][1] = cpfValido(300);   // as linhas 5 e 6 com o mesmo CPF novo
    linhas[4][1] = cpfValido(300);
    const auto corrigido = (a.pasta.caminho() / "corrigido.xlsx").string();
    gravarComoUsuario(corrigido, linhas);

    auto [codigoR, saidaR] = a.cli({"reprocessar", id, "--arquivo", corrigido, "--email", teste::emailDemo, "--json"});
    EXPECT_EQ(codigoR, 3) << saidaR;
    EXPECT_NE(saidaR.find("3 linha(s) lida(s) · 1 pronta(s) para envio · 0 ainda com erro · 2 repetida(s)."),
              std::string::npos)
        << saidaR;
    const auto duplicadas = a.linhasJob(job, "duplicado");
    ASSERT_EQ(duplicadas.size(), 2u);
    EXPECT_EQ(duplicadas[0]["linha"], 4);
    EXPECT_NE(duplicadas[0]["erro"].get<std::string>().find("linha 2"), std::string::npos) << duplicadas[0].dump();
    EXPECT_EQ(duplicadas[1]["linha"], 6);
    EXPECT_NE(duplicadas[1]["erro"].get<std::string>().find("linha 5"), std::string::npos) << duplicadas[1].dump();
    EXPECT_EQ(a.linhasJob(job, "ok").size(), 3u);
    EXPECT_EQ(a.noServidor(), 3u);
}

// Os números de uma pasta de trabalho fazem a volta pela aba "Corrigir" com a
// sua escrita: a célula de número sob "#,##0.00" aparece "12,800.75" e, mandada
// de volta sem mudança, chega ao servidor como 12800.75 (não 12.80075), venham as
// células do que a preparação guardou ou relidas do arquivo original. Um número
// digitado no Excel no lugar de outro também chega como foi digitado.
TEST(CliCorrigir, NumerosDaPastaVoltamComoOArquivoDiz) {
    const auto pastaNumeros = std::filesystem::path(DIR_DADOS_TESTE) / "numeros";
    for (const bool guardadas : {true, false}) {
        SCOPED_TRACE(guardadas ? "células guardadas na preparação" : "células relidas do arquivo");
        Ambiente a;
        // As cinco linhas de sem_regime.xlsx falham: "Regime tributario" está vazio.
        const auto arquivo = (a.pasta.caminho() / "sem_regime.xlsx").string();
        std::filesystem::copy_file(pastaNumeros / "sem_regime.xlsx", arquivo);
        auto [codigo, saida] = a.cli({"importar", "regras_fiscais", arquivo, "--email", teste::emailDemo, "--json"});
        ASSERT_EQ(codigo, 3) << saida;
        const auto job = resumoJson(saida)["jobId"].get<std::int64_t>();
        const std::string id = std::to_string(job);
        if (!guardadas) {
            Banco banco(a.dados / "rozidurevo.db");
            ASSERT_TRUE(banco.executarSql("DELETE FROM job_linhas_origem WHERE job_id = ?", {job}));
        }

        const auto relatorio = (a.pasta.caminho() / "relatorio.xlsx").string();
        auto [codigoX, saidaX] = a.cli({"relatorio", id, "--saida", relatorio, "--email", teste::emailDemo});
        ASSERT_EQ(codigoX, 0) << saidaX;
        auto linhas = abaCorrigirDe(relatorio);
        ASSERT_EQ(linhas.size(), 7u) << saidaX;  // instrução, cabeçalho e as cinco linhas
        ASSERT_EQ(linhas[2].size(), 7u);
        EXPECT_EQ(linhas[2][1], "Milhar");
        EXPECT_EQ(linhas[2][3], "12,800.75");  // como a pasta mostra a célula
        // Só o regime é preenchido; os números ficam como estão, menos o faturamento
        // da linha "Geral", que se digita de novo como número.
        for (std::size_t i = 2; i < linhas.size(); ++i) linhas[i][2] = "simples";
        auto celulas = celulasDeTexto(linhas);
        ASSERT_EQ(linhas[3][1], "Geral");
        celulas[3][3] = 4321.5;
        const auto corrigido = (a.pasta.caminho() / "corrigido.xlsx").string();
        gravarCelulasComoUsuario(corrigido, celulas);

        auto [codigoR, saidaR] =
            a.cli({"reprocessar", id, "--arquivo", corrigido, "--email", teste::emailDemo, "--json"});
        EXPECT_EQ(codigoR, 0) << saidaR;
        std::map<std::string, Json> gravados;
        for (auto& [idServidor, dados] : teste::registrosNoServidor(a.servidor, "regras_fiscais")) {
            Json v = Json::object();
            for (const char* campo : {"faturamento_12_meses", "aliquota_iss", "faixa_simples"})
                if (dados.contains(campo)) v[campo] = dados[campo];
            gravados[dados.value("nome", std::string())] = std::move(v);
        }
        auto valores = [](double faturamento, double aliquota, double faixa) {
            return Json{{"faturamento_12_meses", faturamento}, {"aliquota_iss", aliquota}, {"faixa_simples", faixa}};
        };
        const std::map<std::string, Json> esperados{
            {"Milhar", valores(12800.75, 0.125, 1234)},  {"Geral", valores(4321.5, 0.05, 7)},
            {"DuasCasas", valores(72.5, 0.0325, 12)},     {"Embutido4", valores(1234567.89, 1, 2)},
            {"Moeda", valores(1234.5, 0.2, 3)},
        };
        EXPECT_EQ(gravados, esperados) << saidaR;
    }
}
