// `inspecionar` e `ler` sobre os exemplos: opções que sobrepõem a detecção,
// --config com um ConfigOrigem inteiro e a saída linha a linha.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "apoio/executar_cli.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "comum/json.hpp"

namespace {

using cli_teste::executar;

// The trailing slash lets each test append a bare file name to reach a sample.
const std::string kExemplos = std::string(DIR_RAIZ) + "/exemplos/";

// Splits at each '\n' and drops only the terminator: "a\nb\n" gives {"a", "b"}, since i then
// equals the size and the loop ends. A blank line in the middle stays as an empty string, and an
// empty text gives an empty vector.
std::vector<std::string> linhasDe(const std::string& texto) {
    std::vector<std::string> r;
    std::size_t i = 0;
    while (i < texto.size()) {
        auto fim = texto.find('\n', i);
        // On a last line without '\n', fim is npos and the count fim - i is huge, which substr
        // cuts at the end of the text.
        r.push_back(texto.substr(i, fim - i));
        // Must come before the increment: npos + 1 wraps to 0 and would restart the split from the
        // beginning for ever.
        if (fim == std::string::npos) break;
        i = fim + 1;
    }
    return r;
}

}  // namespace

TEST(CliOrigem, InspecionarMostraDeteccaoEDados) {
    auto s = executar({"inspecionar", kExemplos + "formandos-windows1252.csv", "--linhas", "2"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_NE(s.out.find("Delimitador: \";\"\n"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("Cabeçalho: linha 2\n"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("Colunas (8): Nome | CPF |"), std::string::npos) << s.out;
    // The total stays at 48 although --linhas 2 was given, so the option limits the rows shown and
    // not the estimate.
    EXPECT_NE(s.out.find("Linhas de dados: 48 (estimativa)\n"), std::string::npos) << s.out;

    auto j = executar({"inspecionar", kExemplos + "formandos-windows1252.csv", "--json", "--cabecalho",
                       "0", "--linhas", "1"});
    ASSERT_EQ(j.codigo, 0) << j.err;
    auto saida = Json::parse(j.out);
    EXPECT_EQ(saida["config"]["linhaCabecalho"], 0);
    EXPECT_EQ(saida["cabecalhos"][0], "Coluna 1");
    EXPECT_EQ(saida["linhas"].size(), 1u);
    EXPECT_EQ(saida["info"]["encoding"], "windows-1252");
}

TEST(CliOrigem, ConfigJsonComLayoutPosicional) {
    // One single column, one character wide at position 1, so the resulting header list can be
    // compared whole.
    const std::string config =
        R"({"formato":"txt_posicional","linhaCabecalho":0,"colunasPosicionais":[)"
        R"({"nome":"tipo","inicio":1,"tamanho":1}]})";
    auto s = executar({"inspecionar", kExemplos + "parcelas-largura-fixa.txt", "--json", "--config",
                       config});
    ASSERT_EQ(s.codigo, 0) << s.err;
    auto saida = Json::parse(s.out);
    EXPECT_EQ(saida["config"]["formato"], "txt_posicional");
    // Equality with the complete array shows that the layout given in --config is the one in use;
    // any additional detected column would fail here.
    EXPECT_EQ(saida["cabecalhos"], Json::array({"tipo"}));

    // The sample file exists, so the failure comes from the option text alone. It gives code 2,
    // whereas a file that cannot be read gives 1.
    auto ruim = executar({"inspecionar", kExemplos + "turmas.json", "--config", "{nao json"});
    EXPECT_EQ(ruim.codigo, 2);  // uso incorreto
    EXPECT_NE(ruim.err.find("JSON inválido"), std::string::npos) << ruim.err;
}

TEST(CliOrigem, LerEscreveCabecalhoETodasAsLinhas) {
    auto csv = executar({"ler", kExemplos + "formandos-windows1252.csv"});
    ASSERT_EQ(csv.codigo, 0) << csv.err;
    auto linhas = linhasDe(csv.out);
    ASSERT_FALSE(linhas.empty());
    // rfind with position 0 can only match at the very start, so this is a prefix test; columns
    // after the third are free to change.
    EXPECT_EQ(linhas[0].rfind("Nome,CPF,Data de nascimento", 0), 0u) << linhas[0];

    auto jsonl = executar({"ler", kExemplos + "contatos-utf8.csv", "--saida", "jsonl"});
    ASSERT_EQ(jsonl.codigo, 0) << jsonl.err;
    auto registros = linhasDe(jsonl.out);
    // Guards registros[0] and makes sure the loop below compares at least one data row.
    ASSERT_GE(registros.size(), 2u);
    // In jsonl output the first record is the header, so its size is the number of fields each
    // later record must have.
    auto cabecalho = Json::parse(registros[0]);
    for (std::size_t i = 1; i < registros.size(); ++i)
        EXPECT_EQ(Json::parse(registros[i]).size(), cabecalho.size()) << registros[i];

    auto json = executar({"ler", kExemplos + "turmas.json", "--saida", "jsonl"});
    EXPECT_EQ(json.codigo, 0) << json.err;

    auto faltando = executar({"ler", "/nao/existe.csv"});
    EXPECT_EQ(faltando.codigo, 1);
    // Compared whole, so both the wording and the final line break of the message are fixed by
    // this test.
    EXPECT_EQ(faltando.err, "Arquivo inacessível: arquivo ou pasta não encontrado\n");
}

TEST(CliOrigem, PlanilhaPorAbaEIntervalo) {
    // Two steps: a first run lists the sheets, and the last name found is fed back through --aba,
    // so no sheet name is written into the test.
    const std::string xls = std::string(DIR_RAIZ) + "/tests/origem/dados/planilhas/sheetjs.xls";
    auto todas = executar({"inspecionar", xls, "--json"});
    ASSERT_EQ(todas.codigo, 0) << todas.err;
    auto saida = Json::parse(todas.out);
    // Has to stop the test here, because back() below needs an array.
    ASSERT_TRUE(saida["info"]["abas"].is_array());
    const std::string ultima = saida["info"]["abas"].back();
    auto aba = executar({"inspecionar", xls, "--json", "--aba", ultima, "--intervalo", "A1:B3"});
    ASSERT_EQ(aba.codigo, 0) << aba.err;
    auto recorte = Json::parse(aba.out);
    EXPECT_EQ(recorte["config"]["aba"], ultima);
    // A1:B3 covers columns A and B, hence at most two headers; fewer are accepted.
    EXPECT_LE(recorte["cabecalhos"].size(), 2u);
    auto texto = executar({"inspecionar", xls});
    EXPECT_NE(texto.out.find("Abas ("), std::string::npos) << texto.out;
    EXPECT_NE(texto.out.find("Aba lida: "), std::string::npos) << texto.out;
}

namespace {

// Arquivo temporário com o conteúdo dado, apagado (com a pasta) no fim do teste.
struct ArquivoTemporario {
    PastaTemporaria pasta{"rozidurevo-cli"};
    std::string caminho;
    ArquivoTemporario(const std::string& nome, const std::string& conteudo)
        : caminho(pasta.escrever(nome, conteudo)) {}
};

}  // namespace

TEST(CliOrigem, LinhasInvalidasDeJsonLinesSaoAvisadas) {
    ArquivoTemporario jsonl("misto.jsonl", "{\"x\":1}\n{quebrada\n{\"x\":1e400}\n{\"x\":2}\n");
    auto ler = executar({"ler", jsonl.caminho});
    ASSERT_EQ(ler.codigo, 0) << ler.err;
    EXPECT_EQ(ler.out, "x\n1\n2\n");
    // `ler` sends the warning to the error output, which keeps the data output free of it;
    // `inspecionar` below shows it within its normal output.
    EXPECT_EQ(ler.err, "Aviso: 2 linhas inválidas de JSON Lines foram ignoradas: 2, 3.\n");
    auto insp = executar({"inspecionar", jsonl.caminho});
    ASSERT_EQ(insp.codigo, 0) << insp.err;
    EXPECT_NE(insp.out.find("Aviso: 2 linhas inválidas de JSON Lines foram ignoradas: 2, 3.\n"),
              std::string::npos)
        << insp.out;

    // Um CSV lido como JSON Lines não dá "zero linhas, tudo certo".
    auto csv = executar({"ler", kExemplos + "contatos-utf8.csv", "--formato", "jsonl"});
    // Some invalid lines still end with code 0, as above; when no line at all is valid, the
    // command fails with 1.
    EXPECT_EQ(csv.codigo, 1);
    EXPECT_EQ(csv.err.rfind("Nenhuma linha de JSON Lines válida. ", 0), 0u) << csv.err;
}

TEST(CliOrigem, NumeroAlemDoDoubleNaoDerrubaOPrograma) {
    // The largest double is about 1.8e308, so 1e400 overflows. In a plain JSON file this rejects
    // the whole document, while in JSON Lines it costs only the line that holds it.
    ArquivoTemporario json("grande.json", "[{\"x\":1e400}]");
    auto ler = executar({"ler", json.caminho});
    EXPECT_EQ(ler.codigo, 1);
    EXPECT_EQ(ler.err.rfind("JSON inválido: number overflow", 0), 0u) << ler.err;

    // Um --config que não se lê é uso incorreto (saída 2), com a mensagem do leitor de JSON.
    auto config = executar({"inspecionar", kExemplos + "turmas.json", "--config", "{\"pularFim\":1e400}"});
    EXPECT_EQ(config.codigo, 2);
    EXPECT_NE(config.err.find("JSON inválido"), std::string::npos) << config.err;
    // Dentro da faixa do double, mas não de um inteiro: ignorado como valor de tipo errado.
    auto enorme = executar({"inspecionar", kExemplos + "turmas.json", "--config", "{\"pularFim\":1e300}"});
    EXPECT_EQ(enorme.codigo, 0) << enorme.err;

    auto host = executar({"host", "arquivo_ler_linhas",
                          "{\"caminho\":\"" + json.caminho + "\",\"inicio\":1e400,\"quantidade\":1}"});
    // Unreadable arguments to `host` give 1, unlike the 2 of an unreadable --config.
    EXPECT_EQ(host.codigo, 1);
    EXPECT_EQ(host.err.rfind("JSON inválido nos argumentos: ", 0), 0u) << host.err;
}

// Um CSV de um registro só, de 32 MB: `inspecionar` (com e sem --perfil) não
// guarda cópias da linha ao mesmo tempo (a linha mostrada no início do arquivo,
// a amostra e o perfil). Antes chegava a mais de quatro vezes o registro; o teto
// é 2,5 vezes mais o que o programa ocupa sem arquivo nenhum.
TEST(CliOrigem, InspecionarLinhaEnormeNaoMultiplicaAMemoria) {
    constexpr std::size_t kRegistroMb = 32;
    // The file is antes, then 32 MB of 'y', then depois. perfil tells whether the case is also run
    // with --perfil.
    struct Caso {
        const char* nome;
        std::string antes, depois;
        bool perfil;
    } casos[] = {
        {"sem aspas", "nome,obs\nAna,", "\n", true},
        {"entre aspas", "nome,obs\nAna,\"", "\"\n", true},
        {"só o cabeçalho", "Ana,", "\n", false},
    };
    for (const auto& caso : casos) {
        // 32 << 20 is 33,554,432 filler bytes. The object lives for one turn of the loop, so each
        // big file is removed before the next case writes to the same name.
        ArquivoTemporario csv("linha-enorme.csv", caso.antes + std::string(kRegistroMb << 20, 'y') + caso.depois);
        std::vector<std::vector<std::string>> comandos = {{"inspecionar", csv.caminho}};
        if (caso.perfil) comandos.push_back({"inspecionar", csv.caminho, "--perfil"});
        for (const auto& args : comandos) {
            // All cases share the assertions below, so the trace names the one that failed. Only
            // the --perfil command has more than two arguments.
            SCOPED_TRACE(std::string(caso.nome) + (args.size() > 2 ? " --perfil" : ""));
            auto s = executar(args);
            ASSERT_EQ(s.codigo, 0) << s.err;
            // In KB: 32 * 5 / 2 is 80 MB, plus 40 MB for the program itself, times 1024 is
            // 122,880. The multiplication must come first, because 5 / 2 alone is 2 in integers
            // and would lower the limit to 104 MB.
            EXPECT_LE(s.picoKb, static_cast<long>((kRegistroMb * 5 / 2 + 40) * 1024));
        }
    }
}

// A dica de separador ou de cabeçalho vira uma linha de `inspecionar` e de
// `simular`; aceitar as opções que ela propõe a faz sumir, e um arquivo bem
// lido não tem dica.
TEST(CliOrigem, DicaDeSeparadorECabecalhoEmInspecionarESimular) {
    const std::string dados = std::string(DIR_RAIZ) + "/tests/origem/dados/dica/";
    struct Caso {
        std::vector<std::string> args;
        std::string dica;  // vazia: nenhuma linha "Dica:"
    };
    const std::vector<Caso> casos{
        {{"inspecionar", dados + "extrato-com-titulo.csv"},
         "Dica: O separador parece ser ; e o cabeçalho parece estar na linha 3 (use --delimitador \";\" --cabecalho 3)"},
        {{"inspecionar", dados + "extrato-com-titulo.csv", "--delimitador", ";", "--cabecalho", "3"}, ""},
        {{"inspecionar", dados + "cabecalho-na-linha-3.csv"},
         "Dica: O cabeçalho parece estar na linha 3 (use --cabecalho 3)"},
        {{"inspecionar", dados + "certo-titulo-e-decimais.csv"}, ""},
        {{"simular", "formandos", dados + "extrato-com-titulo.csv"},
         "Dica: O separador parece ser ; e o cabeçalho parece estar na linha 3 (use --delimitador \";\" --cabecalho 3)"},
        {{"simular", "formandos", dados + "certo-ponto-e-virgula.csv"}, ""},
    };
    const auto pastaDados =
        std::filesystem::temp_directory_path() / ("rozidurevo-dica-cli-" + std::to_string(::getpid()));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.args[0] + " " + c.args[c.args.size() > 2 && c.args[0] == "simular" ? 2 : 1]);
        auto s = executar(c.args, {.ambiente = {"ROZIDUREVO_DADOS=" + pastaDados.string()}});
        EXPECT_NE(s.codigo, 2) << s.err;
        const std::string tudo = s.out + s.err;
        if (c.dica.empty())
            EXPECT_EQ(tudo.find("Dica:"), std::string::npos) << tudo;
        else
            EXPECT_NE(tudo.find(c.dica + "\n"), std::string::npos) << tudo;
    }
    // Em JSON, a dica vem com o ajuste que um clique aplicaria.
    const auto j = Json::parse(executar({"inspecionar", dados + "cabecalho-na-linha-3.csv", "--json"}).out);
    EXPECT_EQ(j["dicaLeitura"]["tipo"], "cabecalho");
    EXPECT_EQ(j["dicaLeitura"]["ajuste"], (Json{{"linhaCabecalho", 3}}));
    EXPECT_TRUE(Json::parse(executar({"inspecionar", dados + "certo-virgula.csv", "--json"}).out)["dicaLeitura"]
                    .is_null());
    std::filesystem::remove_all(pastaDados);
}

// O exemplo de largura fixa do README (`ler exemplos/parcelas-largura-fixa.txt`)
// é lido como largura fixa: as linhas do arquivo têm todas o mesmo tamanho.
TEST(CliOrigem, ExemploDeLarguraFixaDoReadme) {
    auto s = executar({"inspecionar", kExemplos + "parcelas-largura-fixa.txt", "--json", "--linhas", "2"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    const auto saida = Json::parse(s.out);
    EXPECT_EQ(saida["config"]["formato"], "txt_posicional");
    EXPECT_EQ(saida["cabecalhos"].size(), 6u);

    auto ler = executar({"ler", kExemplos + "parcelas-largura-fixa.txt"});
    ASSERT_EQ(ler.codigo, 0) << ler.err;
    const auto linhas = linhasDe(ler.out);
    ASSERT_GE(linhas.size(), 3u);
    EXPECT_EQ(linhas[1], "CONTRATO,PARC,VENCIMENTO,VALOR,SITUACAO,FORMANDO");
    EXPECT_EQ(linhas[2], "CT19587,01,10/04/2026,\"1.280,75\",ABERTA,João Vítor D'Ávila");
}

// Contagens grandes de colunas na notação brasileira.
TEST(CliOrigem, ContagensGrandesNaNotacaoBrasileira) {
    auto s = executar({"inspecionar", std::string(DIR_RAIZ) + "/tests/origem/dados/planilhas/esparsa.xlsx",
                       "--linhas", "1"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_NE(s.out.find("1.048.576 linhas × 16.384 colunas"), std::string::npos) << s.out.substr(0, 400);
    EXPECT_NE(s.out.find("Colunas (16.384): Nome | Valor"), std::string::npos) << s.out.substr(0, 400);
}
