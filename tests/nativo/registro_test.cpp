// A ponte chamarHost: nomes e tipos dos argumentos conferidos antes de o comando
// rodar, e os registros de resultado com os campos na ordem da interface.
#include <gtest/gtest.h>

#include "nativo/registro_comandos.hpp"
#include "apoio/pasta_temporaria.hpp"

namespace {

// Host que só anota as chamadas: prova que um argumento ruim não deixa nada rodar.
class HostAnotador final : public HostArquivos {
  public:
    // One entry per call, in call order, with the arguments as they reached the host. An absent
    // optional is written as "-", which keeps it distinct from a limit of 0.
    std::vector<std::string> chamadas;
    Resultado<InfoArquivo> info(const std::string& c, const OpcoesLeitura& o) override {
        chamadas.push_back("info " + c + " " + o.encoding.value_or("-"));
        // Apart from the path, the values are fixed, so the JSON expected by the tests can be
        // written out in full.
        return InfoArquivo{c, "x.csv", "csv", 1, "UTF-8", false, 1u, false};
    }
    Resultado<JanelaLinhas> lerLinhas(const std::string& c, std::uint64_t i, std::uint64_t q,
                                      const OpcoesLeitura&) override {
        chamadas.push_back("linhas " + c + " " + std::to_string(i) + " " + std::to_string(q));
        return JanelaLinhas{{"a", "b"}, i, true, "UTF-8"};
    }
    Resultado<std::string> lerTexto(const std::string& c, std::optional<std::uint64_t> l,
                                    const OpcoesLeitura&) override {
        chamadas.push_back("texto " + c + " " + (l ? std::to_string(*l) : "-"));
        return std::string("{}");
    }
    Resultado<std::vector<unsigned char>> lerBytes(const std::string& c,
                                                   std::optional<std::uint64_t>) override {
        chamadas.push_back("bytes " + c);
        // The two ends of the byte range, which would show a sign error: 255 must not come out as
        // -1.
        return std::vector<unsigned char>{0, 255};
    }
    Resultado<void> salvarBytes(const std::string& c, std::span<const unsigned char> b) override {
        chamadas.push_back("salvar " + c + " " + std::to_string(b.size()));
        // An empty Resultado<void> means success, which the bridge has to turn into some JSON
        // value.
        return {};
    }
    Resultado<std::string> amostraBruta(const std::string& c,
                                        std::optional<std::uint64_t> b) override {
        chamadas.push_back("amostra " + c + " " + (b ? std::to_string(*b) : "-"));
        // This command fails on every call, which lets a test follow an error raised by the host
        // itself, as opposed to one raised while checking arguments.
        return falha("Não foi possível abrir o arquivo: No such file or directory");
    }
};

}  // namespace

TEST(ChamarHost, RegistroTemOsSeisComandos) {
    // Vector equality covers the order and the number of names, so adding, removing or moving a
    // command requires changing this list.
    EXPECT_EQ(comandosHost(),
              (std::vector<std::string_view>{"arquivo_info", "arquivo_ler_linhas",
                                             "arquivo_ler_texto", "arquivo_ler_bytes",
                                             "arquivo_salvar_bytes", "arquivo_amostra_bruta"}));
}

// Each case pairs a bad call with its exact message, which names the command and the argument. The
// host must stay untouched, since a command such as arquivo_salvar_bytes would otherwise write
// before the mistake was noticed.
TEST(ChamarHost, ArgumentosRuinsSaoRecusadosSemRodarNada) {
    struct Caso {
        std::string comando;
        Json argumentos;
        std::string erro;
    };
    // Null arguments count as an empty record, so the complaint is about the missing caminho,
    // while a list is refused as a whole. Numbers are not converted: "0", true, -1 and even 1.0
    // are refused where an unsigned integer is expected. In conteudo a single value outside 0 to
    // 255, such as the 256 in {1, 2, 256}, refuses the whole list.
    const Caso casos[] = {
        {"arquivo_apagar", Json::object(), "Comando desconhecido: arquivo_apagar"},
        {"", Json::object(), "Comando desconhecido: "},
        {"arquivo_info", Json::object(), "Argumento ausente em arquivo_info: caminho"},
        {"arquivo_info", nullptr, "Argumento ausente em arquivo_info: caminho"},
        {"arquivo_info", Json::array({"/a"}),
         "Argumentos inválidos para arquivo_info: esperado um registro de argumentos nomeados"},
        {"arquivo_info",
         {{"caminho", 12}},
         "Argumento inválido em arquivo_info: caminho deve ser texto"},
        {"arquivo_info",
         {{"caminho", "/a"}, {"opcoes", "utf-8"}},
         "Argumento inválido em arquivo_info: opcoes deve ser um registro"},
        {"arquivo_info",
         {{"caminho", "/a"}, {"opcoes", {{"encoding", 1252}}}},
         "Argumento inválido em arquivo_info: opcoes.encoding deve ser texto"},
        {"arquivo_ler_linhas",
         {{"caminho", "/a"}, {"quantidade", 5}},
         "Argumento ausente em arquivo_ler_linhas: inicio"},
        {"arquivo_ler_linhas",
         {{"caminho", "/a"}, {"inicio", -1}, {"quantidade", 5}},
         "Argumento inválido em arquivo_ler_linhas: inicio deve ser um inteiro sem sinal"},
        {"arquivo_ler_linhas",
         {{"caminho", "/a"}, {"inicio", "0"}, {"quantidade", 5}},
         "Argumento inválido em arquivo_ler_linhas: inicio deve ser um inteiro sem sinal"},
        {"arquivo_ler_linhas",
         {{"caminho", "/a"}, {"inicio", 0}, {"quantidade", 2.5}},
         "Argumento inválido em arquivo_ler_linhas: quantidade deve ser um inteiro sem sinal"},
        {"arquivo_ler_texto",
         {{"caminho", "/a"}, {"limiteBytes", true}},
         "Argumento inválido em arquivo_ler_texto: limiteBytes deve ser um inteiro sem sinal"},
        {"arquivo_ler_bytes",
         {{"caminho", "/a"}, {"limiteBytes", -5}},
         "Argumento inválido em arquivo_ler_bytes: limiteBytes deve ser um inteiro sem sinal"},
        {"arquivo_salvar_bytes",
         {{"caminho", "/a"}},
         "Argumento ausente em arquivo_salvar_bytes: conteudo"},
        {"arquivo_salvar_bytes",
         {{"caminho", "/a"}, {"conteudo", {1, 2, 256}}},
         "Argumento inválido em arquivo_salvar_bytes: conteudo deve ser uma lista de inteiros de 0 "
         "a 255"},
        {"arquivo_salvar_bytes",
         {{"caminho", "/a"}, {"conteudo", {-1}}},
         "Argumento inválido em arquivo_salvar_bytes: conteudo deve ser uma lista de inteiros de 0 "
         "a 255"},
        {"arquivo_salvar_bytes",
         {{"caminho", "/a"}, {"conteudo", "AAEC"}},
         "Argumento inválido em arquivo_salvar_bytes: conteudo deve ser uma lista de inteiros de 0 "
         "a 255"},
        {"arquivo_amostra_bruta",
         {{"caminho", "/a"}, {"bytes", 1.0}},
         "Argumento inválido em arquivo_amostra_bruta: bytes deve ser um inteiro sem sinal"},
    };
    for (const auto& c : casos) {
        // A new host for each case, so an empty call list speaks for this case alone.
        HostAnotador host;
        auto r = chamarHost(host, c.comando, c.argumentos);
        ASSERT_FALSE(r) << c.comando << " " << c.argumentos.dump();
        EXPECT_EQ(r.error().mensagem, c.erro);
        EXPECT_TRUE(host.chamadas.empty()) << c.comando << " " << c.argumentos.dump();
    }
}

// A null optional behaves like an absent one, and an unknown name such as "x" is ignored instead
// of refused. The calls recorded by the host show what actually got through.
TEST(ChamarHost, OpcionaisAusentesOuNulosEArgumentosAMaisIgnorados) {
    HostAnotador host;
    ASSERT_TRUE(chamarHost(host, "arquivo_info", {{"caminho", "/a"}, {"opcoes", nullptr}}));
    ASSERT_TRUE(chamarHost(host, "arquivo_info",
                           {{"caminho", "/a"}, {"opcoes", {{"encoding", "latin1"}}}, {"x", 1}}));
    ASSERT_TRUE(
        chamarHost(host, "arquivo_ler_texto", {{"caminho", "/a"}, {"limiteBytes", nullptr}}));
    ASSERT_TRUE(chamarHost(host, "arquivo_ler_texto", {{"caminho", "/a"}, {"limiteBytes", 10}}));
    // An empty list is valid content and must reach the host as zero bytes, unlike a missing
    // conteudo, which is refused.
    ASSERT_TRUE(
        chamarHost(host, "arquivo_salvar_bytes", {{"caminho", "/a"}, {"conteudo", Json::array()}}));
    auto amostra = chamarHost(host, "arquivo_amostra_bruta", {{"caminho", "/a"}});
    ASSERT_FALSE(amostra);  // o erro do comando passa inalterado
    EXPECT_EQ(amostra.error().mensagem,
              "Não foi possível abrir o arquivo: No such file or directory");
    // The same host served all the calls, so this list also proves that each one ran exactly once
    // and in order, including the one that failed.
    EXPECT_EQ(host.chamadas,
              (std::vector<std::string>{"info /a -", "info /a latin1", "texto /a -", "texto /a 10",
                                        "salvar /a 0", "amostra /a -"}));
}

TEST(ChamarHost, ResultadosComOsCamposNaOrdem) {
    HostAnotador host;
    auto info = chamarHost(host, "arquivo_info", {{"caminho", "/a"}});
    ASSERT_TRUE(info);
    // Comparing the dumped text checks the order of the fields and their spelling as well as the
    // values.
    EXPECT_EQ(info->dump(),
              R"({"caminho":"/a","nome":"x.csv","extensao":"csv","tamanho":1,"encoding":"UTF-8",)"
              R"("bom":false,"linhas":1,"binario":false})");
    auto janela = chamarHost(host, "arquivo_ler_linhas",
                             {{"caminho", "/a"}, {"inicio", 7}, {"quantidade", 2}});
    ASSERT_TRUE(janela);
    // The field temMais goes out as tem_mais, and inicio is the 7 that was requested, passed
    // through the host and back.
    EXPECT_EQ(janela->dump(),
              R"({"linhas":["a","b"],"inicio":7,"tem_mais":true,"encoding":"UTF-8"})");
    EXPECT_EQ(chamarHost(host, "arquivo_ler_bytes", {{"caminho", "/a"}})->dump(), "[0,255]");
    // The text "{}" looks like JSON but must come back as a quoted string, not parsed into a
    // record.
    EXPECT_EQ(chamarHost(host, "arquivo_ler_texto", {{"caminho", "/a"}})->dump(), R"("{}")");
    EXPECT_EQ(
        chamarHost(host, "arquivo_salvar_bytes", {{"caminho", "/a"}, {"conteudo", {1}}})->dump(),
        "null");

    // A file without a line count must give null for linhas, so the caller can tell "not counted"
    // from a count of zero.
    InfoArquivo planilha{"/p.xlsx", "p.xlsx", "xlsx", 9, "binary", false, std::nullopt, true};
    EXPECT_EQ(paraJson(planilha)["linhas"], nullptr);
}

// These calls pass no host, so they work on real files: one command writes and the others read
// back what it left on disk.
TEST(ChamarHost, NoDiscoDeVerdade) {
    PastaTemporaria pasta;
    const std::string c = pasta.caminho("saida.bin");
    // The numbers 104, 105 and 10 are the bytes of "hi\n", which explains the single line and the
    // three bytes expected below.
    ASSERT_TRUE(chamarHost("arquivo_salvar_bytes", {{"caminho", c}, {"conteudo", {104, 105, 10}}}));
    auto info = chamarHost("arquivo_info", {{"caminho", c}});
    ASSERT_TRUE(info) << info.error().mensagem;
    EXPECT_EQ((*info)["linhas"], 1);
    // The limit equals the file size, an edge where the text must still come back whole, with its
    // newline.
    auto texto = chamarHost("arquivo_ler_texto", {{"caminho", c}, {"limiteBytes", 3}});
    ASSERT_TRUE(texto);
    EXPECT_EQ(*texto, "hi\n");
    // Argumento ruim: o arquivo não é tocado.
    ASSERT_FALSE(chamarHost("arquivo_salvar_bytes", {{"caminho", c}, {"conteudo", {1, 300}}}));
    // The size is still 3, so the valid 1 that came before the 300 was not written either: the
    // list is checked completely before the file is opened for writing.
    EXPECT_EQ(std::filesystem::file_size(c), 3u);
}
