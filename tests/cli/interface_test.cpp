// O rozidurevo-cli de verdade: ajuda e erros em português, códigos de saída
// (0/1/2/130), opções estritas com a lista do que vale, largura fixa pela
// linha de comando, abas e arrays JSON no inspecionar, perfil, conversões.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apoio/servidor_local.hpp"
#include "apoio/executar_cli.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "comum/json.hpp"
#include "origem/planilha_escrita.hpp"

namespace {

using cli_teste::executar;
namespace fs = std::filesystem;

const std::string kDados = DIR_DADOS_TESTE;
// Built from kDados, so it must stay below it: globals in one source file are initialised in the
// order they appear.
const std::string kDez = kDados + "/dez_linhas.csv";

bool contem(const std::string& texto, const std::string& trecho) { return texto.find(trecho) != std::string::npos; }


}  // namespace

TEST(CliInterface, AjudaEmPortuguesComPadroesECodigosDeSaida) {
    auto geral = executar({"--help"});
    ASSERT_EQ(geral.codigo, 0);
    for (const char* trecho : {"Uso: rozidurevo-cli [OPÇÕES] SUBCOMANDO", "Opções:", "Subcomandos:",
                               "Mostra esta ajuda e sai", "0 sucesso", "1 falha", "2 uso incorreto",
                               "3 importação concluída com linhas com erro", "4 importação pausada ou cancelada",
                               "130 interrompido com Ctrl-C", "ROZIDUREVO_API_URL"})
        EXPECT_TRUE(contem(geral.out, trecho)) << trecho << "\n" << geral.out;
    // These are words a command-line library prints by default, so finding one means a text was
    // left untranslated. "TEXT" would also match inside "TEXTO", which is fine for the general
    // help but would fail on the help of ler, where "TEXTO:{csv,jsonl,xlsx}" is expected.
    for (const char* ingles : {"Usage", "Options:", "Print this help", "Subcommands:", "REQUIRED", "TEXT"})
        EXPECT_FALSE(contem(geral.out, ingles)) << ingles;

    auto ler = executar({"ler", "--help"});
    ASSERT_EQ(ler.codigo, 0);
    EXPECT_TRUE(contem(ler.out, "Argumentos:")) << ler.out;
    EXPECT_TRUE(contem(ler.out, "OBRIGATÓRIO"));
    EXPECT_TRUE(contem(ler.out, "Formato da saída (padrão: csv)")) << ler.out;
    EXPECT_TRUE(contem(ler.out, "TEXTO:{csv,jsonl,xlsx}")) << ler.out;
    auto inspecionar = executar({"inspecionar", "--help"});
    EXPECT_TRUE(contem(inspecionar.out, "Quantas linhas de dados mostrar (padrão: 10)")) << inspecionar.out;
}

// Every case must end with code 2, name the problem, point to --help and print nothing on standard
// output.
TEST(CliInterface, UsoIncorretoSai2ComMensagemEmPortugues) {
    struct Caso {
        std::vector<std::string> args;
        std::string erro;
    };
    // Some messages are given only up to the part that matters, since contem looks for a fragment.
    // Not every error is visible in the arguments alone: kDez has 10 lines, so "--cabecalho 99"
    // can be rejected only once the file has been examined, and it still counts as incorrect use.
    const Caso casos[] = {
        {{}, "Informe um subcomando: "},
        {{"nao-existe"}, "Subcomando desconhecido: nao-existe. Subcomandos: "},
        {{"ler"}, "Falta o argumento obrigatório: arquivo."},
        {{"ler", kDez, "--cabecalho", "abc"}, "--cabecalho: \"abc\" não é um número inteiro."},
        {{"ler", kDez, "--saida", "xml"}, "--saida: valor inválido \"xml\". Valores válidos: csv, jsonl, xlsx."},
        {{"ler", kDez, "--saida"}, "--saida: falta o valor."},
        {{"ler", kDez, "--opcao-que-nao-ha"}, "Opção desconhecida: --opcao-que-nao-ha."},
        {{"ler", kDez, "--formato", "xml"},
         "--formato: valor inválido \"xml\". Valores válidos: csv, txt_delimitado, txt_posicional, planilha, "
         "json, jsonl."},
        {{"ler", kDez, "--encoding", "xyz"}, "--encoding: codificação desconhecida \"xyz\". Use auto ou um rótulo"},
        {{"ler", kDez, "--delimitador", "xx"},
         "--delimitador: \"xx\" não é um delimitador. Use auto, tab, virgula, ponto-e-virgula, pipe"},
        {{"ler", kDez, "--cabecalho", "99"}, "--cabecalho 99: o arquivo tem 10 linha(s); use de 0 a 10."},
        {{"ler", kDez, "--pular-fim", "-1"}, "--pular-fim: \"-1\" é negativo: use 0 ou mais."},
        {{"inspecionar", kDez, "--linhas", "-3"}, "--linhas: \"-3\" é negativo: use 0 ou mais."},
        {{"ler", kDez, "--colunas", "nome:1-x"}, "--colunas: \"nome:1-x\" não está no formato"},
        {{"ler", kDez, "--excel", "--saida", "jsonl"}, "--excel vale só com --saida csv."},
        {{"ler", kDez, "--saida", "xlsx"}, "--saida xlsx precisa de --arquivo"},
    };
    for (const auto& c : casos) {
        auto s = executar(c.args);
        // The first case has no arguments, so args[0] must not be read for it.
        EXPECT_EQ(s.codigo, 2) << (c.args.empty() ? "" : c.args[0]) << " " << s.err;
        EXPECT_TRUE(contem(s.err, c.erro)) << "esperado: " << c.erro << "\nveio: " << s.err;
        EXPECT_TRUE(contem(s.err, "--help")) << s.err;
        EXPECT_EQ(s.out, "");
    }
}

TEST(CliInterface, DelimitadorPorNome) {
    const std::string tsv = "a\tb\n1\t2\n";
    PastaTemporaria pasta;
    const auto arquivo = pasta / "t.txt";
    std::ofstream(arquivo) << tsv;
    // Three spellings of the same delimiter: the name, a backslash followed by the letter t as a
    // shell would pass it, and a real tab character.
    for (const char* nome : {"tab", "\\t", "\t"}) {
        auto s = executar({"ler", arquivo, "--delimitador", nome});
        ASSERT_EQ(s.codigo, 0) << nome << s.err;
        EXPECT_EQ(s.out, "a,b\n1,2\n") << nome;
    }
    auto pv = executar({"ler", kDez, "--delimitador", "ponto-e-virgula", "--linhas", "1"});
    EXPECT_EQ(pv.codigo, 2);  // --linhas é do inspecionar
    auto ok = executar({"ler", kDez, "--delimitador", "ponto-e-virgula"});
    ASSERT_EQ(ok.codigo, 0) << ok.err;
    // 17 characters cover the header and the first row: "nome,valor" with its newline is 11 and
    // "Ana,1" with its newline is 6.
    EXPECT_EQ(ok.out.substr(0, 17), "nome,valor\nAna,1\n");
}

TEST(CliInterface, LarguraFixaPelaLinhaDeComando) {
    const std::string arquivo = kDados + "/posicional.txt";
    // Positions start at 1 and include both ends, so cpf:33-43 is 11 characters wide. The third
    // part of valor:44-55:2 gives the decimal places, which is why the output shows "123,45". The
    // filter keeps the records whose first two characters are 01.
    auto s = executar({"ler", arquivo, "--colunas", "tipo:1-2,nome:3-32,cpf:33-43,valor:44-55:2",
                       "--filtro-registro", "1-2=01"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    // The decimal comma is also the separator of the output, so these values must be quoted to
    // remain one field.
    EXPECT_EQ(s.out,
              "tipo,nome,cpf,valor\n01,Ana Maria,12345678909,\"123,45\"\n01,Bruno Souza,98765432100,\"1,50\"\n");
    // A filter without the start-end=value form is incorrect use, code 2, even with the format
    // named explicitly.
    auto semLayout = executar({"ler", arquivo, "--formato", "txt_posicional", "--filtro-registro", "x"});
    EXPECT_EQ(semLayout.codigo, 2);
    EXPECT_TRUE(contem(semLayout.err, "--filtro-registro: \"x\" não está no formato início-fim=valor")) << semLayout.err;
}

TEST(CliInterface, ErrosDoSistemaEmPortugues) {
    auto ausente = executar({"ler", "/nao/existe.csv"});
    // The command line is well formed and the failure comes from the system, so the code is 1 and
    // not 2.
    EXPECT_EQ(ausente.codigo, 1);
    EXPECT_EQ(ausente.err, "Arquivo inacessível: arquivo ou pasta não encontrado\n");
}

TEST(CliInspecionar, ArraysJsonAninhadosComCaminho) {
    const std::string arquivo = kDados + "/registros_aninhados.json";
    auto s = executar({"inspecionar", arquivo});
    // The command fails for lack of records at the top level, but still prints the arrays it found
    // with their paths. The user can then pass one of them to --caminho-array, as the second run
    // does.
    EXPECT_EQ(s.codigo, 1);
    EXPECT_TRUE(contem(s.out, "Arquivo:  registros_aninhados.json")) << s.out;
    EXPECT_TRUE(contem(s.out, "  resposta.pagina.itens: 2 itens, 2 registros\n")) << s.out;
    // Items and records are counted separately: this array has three items and none of them counts
    // as a record.
    EXPECT_TRUE(contem(s.out, "  resposta.avisos: 3 itens, 0 registros\n")) << s.out;
    EXPECT_TRUE(contem(s.err, "Nenhum array de registros encontrado")) << s.err;

    auto certo = executar({"ler", arquivo, "--caminho-array", "resposta.pagina.itens"});
    ASSERT_EQ(certo.codigo, 0) << certo.err;
    EXPECT_EQ(certo.out, "id,nome\n1,Ana\n2,Bia\n");
}

TEST(CliInspecionar, AbasComTamanhoEAbaLidaNoStderr) {
    PastaTemporaria pasta;
    const auto arquivo = pasta / "duas.xlsx";
    std::vector<AbaPlanilha> abas = {
        {"Resumo", {{std::string("total")}, {1.0}}, std::nullopt},
        {"Dados", {{std::string("nome"), std::string("valor")}, {std::string("Ana"), 1.0}, {std::string("Bia"), 2.0}},
         std::nullopt}};
    auto bytes = gerarPlanilha(abas);
    ASSERT_TRUE(bytes.has_value());
    // write expects char pointers, hence the cast. The temporary stream closes at the end of the
    // statement, before the program opens the workbook.
    std::ofstream(arquivo, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                                   static_cast<std::streamsize>(bytes->size()));

    auto s = executar({"inspecionar", arquivo});
    ASSERT_EQ(s.codigo, 0) << s.err;
    // The sizes include the header row: Dados has one header and two people, so 3 lines.
    EXPECT_TRUE(contem(s.out, "Abas (2):\n  Resumo: 2 linhas × 1 colunas\n  Dados: 3 linhas × 2 colunas\n")) << s.out;
    EXPECT_TRUE(contem(s.out, "Aba lida: Resumo\n")) << s.out;

    auto errada = executar({"ler", arquivo, "--aba", "Inexistente"});
    // An unknown sheet name is not fatal: the first sheet is read instead, and the notice goes to
    // the error stream so that standard output remains plain CSV.
    ASSERT_EQ(errada.codigo, 0) << errada.err;
    EXPECT_EQ(errada.err,
              "Aba \"Inexistente\" não encontrada; lida a primeira, \"Resumo\". Abas: \"Resumo\", \"Dados\".\n");
    EXPECT_EQ(errada.out, "total\n1\n");
    auto certa = executar({"ler", arquivo, "--aba", "Dados"});
    // When the sheet exists there is nothing to warn about, so the error stream must be empty.
    EXPECT_EQ(certa.err, "");
    EXPECT_EQ(certa.out, "nome,valor\nAna,1\nBia,2\n");
}

TEST(CliInspecionar, PerfilDasColunas) {
    auto s = executar({"inspecionar", std::string(DIR_RAIZ) + "/exemplos/contatos-utf8.csv", "--perfil", "--json"});
    ASSERT_EQ(s.codigo, 0) << s.err;
    auto j = Json::parse(s.out);
    ASSERT_TRUE(j.contains("perfil"));
    const auto& perfil = j["perfil"];
    EXPECT_GT(perfil["linhas"].get<int>(), 0);
    // The profile has one entry per header, so a column can't be missing or repeated unnoticed.
    ASSERT_EQ(perfil["colunas"].size(), j["cabecalhos"].size());
    for (const auto& c : perfil["colunas"]) {
        // Each data row counts as either filled or empty in a column, so the two numbers must add
        // up to the row count.
        EXPECT_EQ(c["preenchidas"].get<int>() + c["vazias"].get<int>(), perfil["linhas"].get<int>()) << c.dump();
        EXPECT_LE(c["exemplos"].size(), 3u);
    }
    auto texto = executar({"inspecionar", kDez, "--perfil"});
    ASSERT_EQ(texto.codigo, 0) << texto.err;
    // kDez has 10 lines and the first is the header, which leaves 9 data rows.
    EXPECT_TRUE(contem(texto.out, "Perfil das colunas (9 linhas de dados):\n  nome\n    preenchidas 9, vazias 0, "
                                  "distintas 9\n    tipo: texto\n    exemplos: Ana | Bia | Caio\n"))
        << texto.out;
    EXPECT_TRUE(contem(texto.out, "  valor\n    preenchidas 9, vazias 0, distintas 9\n    tipo: número inteiro\n"))
        << texto.out;
}

TEST(CliLer, CsvEscapaSoOndePrecisaEGravaEmArquivo) {
    const std::string arquivo = kDados + "/escapes.csv";
    auto s = executar({"ler", arquivo});
    ASSERT_EQ(s.codigo, 0) << s.err;
    // Quotes appear only around values holding a comma, a quote or a line break, and inner quotes
    // are doubled. The text "=SOMA(A1)" passes unchanged here, unlike with --excel.
    EXPECT_EQ(s.out, "nome,obs,valor\n\"Silva, Ana\",\"disse \"\"oi\"\"\",1.5\nBia,\"linha1\nlinha2\",-2\n"
                     "Caio,=SOMA(A1),3\n");
    PastaTemporaria pasta;
    auto gravado = executar({"ler", arquivo, "--saida", "jsonl", "--arquivo", pasta / "s.jsonl"});
    ASSERT_EQ(gravado.codigo, 0) << gravado.err;
    // With --arquivo the data goes to the file, so standard output stays empty.
    EXPECT_EQ(gravado.out, "");
    // Each JSONL line is an array and the header is the first one. Values read from a CSV remain
    // strings, so 1.5 is written as "1.5".
    EXPECT_EQ(cli_teste::lerArquivo(pasta / "s.jsonl"),
              "[\"nome\",\"obs\",\"valor\"]\n[\"Silva, Ana\",\"disse \\\"oi\\\"\",\"1.5\"]\n"
              "[\"Bia\",\"linha1\\nlinha2\",\"-2\"]\n[\"Caio\",\"=SOMA(A1)\",\"3\"]\n");
}

TEST(CliLer, CsvParaOExcel) {
    // Origem JSON: números com ponto viram vírgula; texto que seria fórmula ganha apóstrofo.
    auto j = executar({"ler", kDados + "/numeros.json", "--excel"});
    ASSERT_EQ(j.codigo, 0) << j.err;
    // The output begins with the UTF-8 byte order mark and uses semicolons. A number such as -0,25
    // gets no apostrophe although it starts with a sign. In this literal a hex escape takes in
    // every hex digit that follows, so it works because "p" is not one; a header starting with a
    // to f would need a split string.
    EXPECT_EQ(j.out, "\xEF\xBB\xBFproduto;preco;qtd\nCaneta;1234,5;3\n'=cmd;-0,25;10\n");
    // Origem CSV: os números ficam como o arquivo os escreve.
    auto c = executar({"ler", kDados + "/escapes.csv", "--excel"});
    ASSERT_EQ(c.codigo, 0) << c.err;
    // With a semicolon as separator, "Silva, Ana" no longer needs quotes, while the values with a
    // quote or a line break still do.
    EXPECT_EQ(c.out, "\xEF\xBB\xBFnome;obs;valor\nSilva, Ana;\"disse \"\"oi\"\"\";1.5\nBia;\"linha1\nlinha2\";-2\n"
                     "Caio;'=SOMA(A1);3\n");
}

TEST(CliLer, XlsxTextoContinuaTexto) {
    PastaTemporaria pasta;
    const auto saida = pasta / "saida.xlsx";
    auto s = executar({"ler", kDados + "/escapes.csv", "--saida", "xlsx", "--arquivo", saida});
    ASSERT_EQ(s.codigo, 0) << s.err;
    // Relida pelo próprio leitor: as células voltam como foram escritas.
    auto relida = executar({"ler", saida});
    ASSERT_EQ(relida.codigo, 0) << relida.err;
    // Text beginning with "=" must come back as the same text, which shows that it was not stored
    // as a formula.
    EXPECT_EQ(relida.out, "nome,obs,valor\n\"Silva, Ana\",\"disse \"\"oi\"\"\",1.5\nBia,\"linha1\nlinha2\",-2\n"
                          "Caio,=SOMA(A1),3\n");
}

// Checks that an interruption in mid-output leaves no broken row and that the reported count
// equals what was really written.
TEST(CliLer, CtrlCTerminaALinhaESai130) {
    PastaTemporaria pasta;
    const auto grande = pasta / "grande.csv";
    {
        // The inner block closes the file before the program reads it. The output of 300,000 rows
        // is far larger than a pipe's buffer, so the program is still waiting to write when the
        // signal arrives.
        std::ofstream f(grande);
        f << "a;b;c\n";
        for (int i = 0; i < 300'000; ++i) f << i << ";texto " << i << ";\"x;y\"\n";
    }
    // A saída é um pipe que só é lido depois do Ctrl-C: o sinal chega no meio.
    auto s = executar({"ler", grande}, {.sinal = SIGINT, .sinalAposMs = 1500});
    ASSERT_EQ(s.codigo, 130) << s.err;
    EXPECT_TRUE(contem(s.err, "Interrompido: ")) << s.err;
    EXPECT_TRUE(contem(s.err, "linha(s) de dados gravada(s), todas inteiras.")) << s.err;
    const std::string& escrito = s.out;
    ASSERT_FALSE(escrito.empty());
    // This must be fatal for the loop below to be sound only in one sense: each row found there is
    // expected to end in a newline, the last one included.
    EXPECT_EQ(escrito.back(), '\n');
    // Toda linha gravada está inteira: três campos, o último "x;y".
    std::size_t linhas = 0, inicio = escrito.find('\n') + 1;
    // Starts after the header and moves one line at a time. The closing newline checked above
    // guarantees that find succeeds for the last row too.
    while (inicio < escrito.size()) {
        auto fim = escrito.find('\n', inicio);
        const std::string linha = escrito.substr(inicio, fim - inicio);
        // The output separator is a comma, so the field x;y needs no quotes and appears bare at
        // the end of the row.
        ASSERT_TRUE(linha.ends_with(",x;y")) << linha;
        ++linhas;
        inicio = fim + 1;
    }
    EXPECT_GT(linhas, 0u);
    // Fewer rows than the file holds proves that the signal really cut the output short, and the
    // check above proves that some rows had already been written.
    EXPECT_LT(linhas, 300'000u);
    std::string contagem = std::to_string(linhas);  // com o ponto de milhar
    // Inserts a dot every three digits from the right: "1234567" becomes "1234.567" at index 4 and
    // "1.234.567" at index 1. The index is signed because a count of two digits starts at -1 and
    // must skip the loop; an unsigned value would wrap to a huge number.
    for (auto i = static_cast<std::ptrdiff_t>(contagem.size()) - 3; i > 0; i -= 3)
        contagem.insert(static_cast<std::size_t>(i), ".");
    EXPECT_TRUE(contem(s.err, "Interrompido: " + contagem + " linha(s)")) << s.err << " linhas=" << linhas;
}

TEST(CliModelo, RecusaSobrescreverEExtensaoErrada) {
    PastaTemporaria pasta;
    const auto arquivo = pasta / "m.xlsx";
    // The first run creates the file that the next two runs meet, so it has to succeed.
    ASSERT_EQ(executar({"modelo", "parcelas", "--saida", arquivo}).codigo, 0);
    auto de_novo = executar({"modelo", "parcelas", "--saida", arquivo});
    EXPECT_EQ(de_novo.codigo, 1);
    EXPECT_TRUE(contem(de_novo.err, "já existe. Use --sobrescrever")) << de_novo.err;
    EXPECT_EQ(executar({"modelo", "parcelas", "--saida", arquivo, "--sobrescrever"}).codigo, 0);

    auto csv = executar({"modelo", "parcelas", "--saida", pasta / "m.csv"});
    EXPECT_EQ(csv.codigo, 2);
    EXPECT_TRUE(contem(csv.err, "termina em .csv. Use um nome terminado em .xlsx.")) << csv.err;
    // A rejected extension must not leave a file behind.
    EXPECT_FALSE(fs::exists(pasta / "m.csv"));
    auto semExtensao = executar({"modelo", "parcelas", "--saida", pasta / "sem"});
    EXPECT_EQ(semExtensao.codigo, 0) << semExtensao.err;
    // A name without an extension is accepted and gets .xlsx added.
    EXPECT_TRUE(fs::exists(pasta / "sem.xlsx"));
}

TEST(CliCatalogo, BuscaDobradaESugestaoDeChave) {
    auto acento = executar({"catalogo", "--buscar", "Patrimônio"});
    auto sem = executar({"catalogo", "--buscar", "patrimonio"});
    // The bytes CC 82 are the combining circumflex U+0302, so this is the accented word in
    // capitals with the letter and its accent as separate characters. It must find the same
    // entries as the plain spelling.
    auto decomposto = executar({"catalogo", "--buscar", "PATRIMO\xCC\x82NIO"});
    ASSERT_EQ(acento.codigo, 0);
    EXPECT_EQ(acento.out, sem.out);
    EXPECT_EQ(decomposto.out, sem.out);
    EXPECT_TRUE(contem(sem.out, "bens_patrimoniais")) << sem.out;
    auto quase = executar({"catalogo", "formando"});
    EXPECT_EQ(quase.codigo, 1);
    // A key that is nearly right still fails with code 1, but the message offers the closest one.
    EXPECT_TRUE(contem(quase.err, "Destino não encontrado: formando\nVocê quis dizer: formandos")) << quase.err;
}

// Um argumento obrigatório não mostra o valor inicial da variável como padrão.
TEST(CliInterface, ArgumentoObrigatorioSemPadrao) {
    // These commands all take a required job number, whose help must not suggest that 0 is a
    // usable default.
    for (const char* comando : {"retomar", "reprocessar", "desfazer", "relatorio"}) {
        SCOPED_TRACE(comando);
        auto s = executar({comando, "--help"});
        ASSERT_EQ(s.codigo, 0);
        EXPECT_TRUE(contem(s.out, "JOB INTEIRO OBRIGATÓRIO")) << s.out;
        EXPECT_FALSE(contem(s.out, "(padrão: 0)")) << s.out;
    }
    // Uma opção com padrão de verdade continua a mostrá-lo.
    EXPECT_TRUE(contem(executar({"inspecionar", "--help"}).out, "(padrão: 10)"));
}

// O servidor local também fala português na ajuda e nos erros de uso.
TEST(CliInterface, ServidorLocalEmPortugues) {
    // args is taken by value, so putting the program's path in front changes a copy and leaves the
    // caller's list alone.
    const auto rodarServidor = [](std::vector<std::string> args) {
        args.insert(args.begin(), ROZIDUREVO_SERVIDOR);
        return teste::rodar(args);
    };
    auto [codigo, ajuda] = rodarServidor({"--help"});
    EXPECT_EQ(codigo, 0);
    for (const char* trecho : {"Uso: rozidurevo-servidor [OPÇÕES] [SUBCOMANDO]", "Opções:", "Subcomandos:",
                               "Mostra esta ajuda e sai", "--porta INTEIRO", "2 uso incorreto"})
        EXPECT_TRUE(contem(ajuda, trecho)) << trecho << "\n" << ajuda;
    // The space after "TEXT" matters: without it the check would match the translated "TEXTO".
    for (const char* ingles : {"Usage", "Options:", "Print this help", "Subcommands:", "TEXT ", "FLOAT", "in ["})
        EXPECT_FALSE(contem(ajuda, ingles)) << ingles << "\n" << ajuda;
    auto [codigoSemear, ajudaSemear] = rodarServidor({"semear", "--help"});
    EXPECT_EQ(codigoSemear, 0);
    EXPECT_TRUE(contem(ajudaSemear, "--dados TEXTO OBRIGATÓRIO")) << ajudaSemear;

    // The numeric cases lie just outside or well above the limits quoted in their messages: 65535
    // for the port and 1 for the failure rate.
    const std::pair<std::vector<std::string>, const char*> erros[] = {
        {{"--porta", "70000"}, "--porta: \"70000\" está fora do intervalo: use de 0 a 65535."},
        {{"--falhas", "2"}, "--falhas: \"2\" está fora do intervalo: use de 0 a 1."},
        {{"--nao-ha"}, "Opção desconhecida: --nao-ha."},
        {{"semear"}, "Falta a opção obrigatória --dados."},
    };
    for (const auto& [args, mensagem] : erros) {
        SCOPED_TRACE(mensagem);
        auto [c, saida] = rodarServidor(args);
        EXPECT_EQ(c, 2);
        EXPECT_TRUE(contem(saida, mensagem)) << saida;
        EXPECT_TRUE(contem(saida, "Para ver as opções: rozidurevo-servidor")) << saida;
    }
}

// Uma linha com milhões de colunas para na coluna 16.385 em todo comando que
// lê o arquivo: a mensagem diz a linha, e a memória fica perto da de um
// arquivo comum (antes, cada coluna virava um texto guardado).
TEST(CliOrigem, ColunasDemaisEmTodoComando) {
    PastaTemporaria pasta;
    const auto csv = pasta / "largo.csv";
    {
        std::ofstream f(csv);
        f << "a;b\n";
        for (int i = 0; i < 2'000'000; ++i) f << "x;";
        f << "\n";
    }
    const std::vector<std::vector<std::string>> comandos = {
        {"ler", csv}, {"inspecionar", csv}, {"simular", "formandos", csv, "--turma", "1"}, {"mapear", "formandos", csv}};
    for (const auto& args : comandos) {
        SCOPED_TRACE(args[0]);
        cli_teste::Opcoes o;
        // The data folder is inside the temporary one, so commands that open the local database
        // don't touch the user's. In the next line / binds tighter than +, so the path is built
        // before the prefix is joined.
        o.ambiente = {"ROZIDUREVO_DADOS=" + pasta / "dados"};
        auto s = executar(args, o);
        EXPECT_EQ(s.codigo, 1) << s.err;
        EXPECT_TRUE(contem(s.err, "O arquivo tem colunas demais (mais de 16.384) na linha 2")) << s.err;
        // The input is only about 4 MB, but storing a separate text for each of its columns would
        // cost many times that. The limit catches a reader that collects the whole row before
        // checking its width.
        EXPECT_LT(s.picoKb, 120'000) << "pico de memória em KB";
    }
}

// O relatório da simulação nunca cai sobre o banco local, nem antes de ele
// existir, nem com --sobrescrever.
TEST(CliSimular, RelatorioNuncaSobreOBancoLocal) {
    PastaTemporaria pasta;
    const fs::path dados = pasta / "dados";
    const std::string banco = (dados / "rozidurevo.db").string();
    // The folder must exist beforehand, so that a missing directory is not the reason the report
    // fails.
    fs::create_directories(dados);
    // The -wal file belongs to the SQLite database and can hold changes not yet copied into it, so
    // overwriting it would damage data as well.
    for (const std::string& alvo : {banco, banco + "-wal"}) {
        // The four runs share one folder, so later ones may find a database left by earlier ones.
        // --sobrescrever must make no difference to the refusal.
        for (bool sobrescrever : {false, true}) {
            SCOPED_TRACE(alvo + (sobrescrever ? " --sobrescrever" : ""));
            std::vector<std::string> args{"simular", "formandos", kDez, "--turma", "1", "--relatorio", alvo};
            if (sobrescrever) args.push_back("--sobrescrever");
            cli_teste::Opcoes o;
            o.ambiente = {"ROZIDUREVO_DADOS=" + dados.string()};
            auto s = executar(args, o);
            EXPECT_EQ(s.codigo, 1) << s.err;
            EXPECT_TRUE(contem(s.err, "Não é possível salvar sobre um banco de dados (" + alvo + "): escolha outro arquivo."))
                << s.err;
            // O banco (que a simulação abre) segue sendo um banco.
            if (fs::exists(banco)) {
                // A SQLite file starts with this text followed by a zero byte. Taking 15
                // characters leaves that byte out, so the comparison with the literal works.
                EXPECT_EQ(cli_teste::lerArquivo(banco).substr(0, 15), "SQLite format 3");
            }
        }
    }
}
