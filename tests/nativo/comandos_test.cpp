// Os seis comandos: campos do resultado, tetos de tamanho, textos de erro e as
// entradas ruins que os usuários trazem.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "nativo/arquivos.hpp"
#include "apoio/pasta_temporaria.hpp"
#include "nativo/io_posix.hpp"

namespace {
// Começo de um XLSX (zip) com dois bytes 0x0A no cabeçalho local.
constexpr char kZip[] = "PK\x03\x04\x14\x00\x06\x00\x08\x00\x00\x00!\x00\n\n\xFF\xFE";
// The length is passed explicitly because the array holds zero bytes: building from a plain char
// pointer would stop after the first 5 bytes. The "- 1" drops the terminator of the literal,
// leaving 18 bytes.
const std::string kZipInicio(kZip, sizeof kZip - 1);
}  // namespace

TEST(ArquivoInfo, FatosDeUmCsv) {
    PastaTemporaria pasta;
    const std::string c = pasta.escrever("Formandos 2026.CSV", "nome;idade\nAna;3\n");
    auto info = arquivoInfo(c);
    ASSERT_TRUE(info) << info.error().mensagem;
    EXPECT_EQ(*info, (InfoArquivo{c, "Formandos 2026.CSV", "csv", 17, "UTF-8", false, 2u, false}));
}

TEST(ArquivoInfo, NomeEExtensao) {
    EXPECT_EQ(nomeDoCaminho("/a/b/arquivo.tar.gz"), "arquivo.tar.gz");
    // A trailing slash is ignored, so a folder path still gives its last component and not an
    // empty name.
    EXPECT_EQ(nomeDoCaminho("/a/b/pasta/"), "pasta");
    EXPECT_EQ(nomeDoCaminho("/a/b/caf\xE9.csv"), "");  // nome que não é UTF-8
    EXPECT_EQ(extensaoDoNome("arquivo.tar.GZ"), "gz");
    // A leading dot marks a hidden file, not an extension; with no other dot the result is empty.
    EXPECT_EQ(extensaoDoNome(".bashrc"), "");
    EXPECT_EQ(extensaoDoNome("sem_extensao"), "");
    // Lowercasing must go beyond ASCII: É (C3 89) becomes é (C3 A9), which a byte-by-byte ASCII
    // conversion would leave unchanged.
    EXPECT_EQ(extensaoDoNome("RELAT\xC3\x93RIO.\xC3\x89XT"), "\xC3\xA9xt");
}

TEST(ArquivoInfo, PlanilhaPelaExtensaoNaoLeConteudo) {
    PastaTemporaria pasta;
    // Uma pasta com nome de planilha: ler o conteúdo falharia, mas nada é lido.
    std::filesystem::create_directory(pasta.caminho("Notas.XLSX"));
    auto info = arquivoInfo(pasta.caminho("Notas.XLSX"));
    ASSERT_TRUE(info) << info.error().mensagem;
    EXPECT_EQ(info->extensao, "xlsx");
    EXPECT_EQ(info->encoding, "binary");
    EXPECT_FALSE(info->bom);
    // An absent count means the lines were not counted. It differs from 0, which is the answer for
    // an empty text file.
    EXPECT_EQ(info->linhas, std::nullopt);
    EXPECT_TRUE(info->binario);

    // Uma planilha com nome .csv é texto: conta os bytes 0x0A como qualquer outro.
    auto csv = arquivoInfo(pasta.escrever("planilha.csv", kZipInicio));
    ASSERT_TRUE(csv);
    EXPECT_FALSE(csv->binario);
    // Two 0x0A bytes end two lines, the second of them empty, and the FF FE left after them counts
    // as a third line without a terminator.
    EXPECT_EQ(csv->linhas, 3u);
    EXPECT_NE(csv->encoding, "binary");
    auto linhas = arquivoLerLinhas(pasta.caminho("planilha.csv"), 0, 10);
    ASSERT_TRUE(linhas);
    // The count reported by arquivoInfo and the lines actually delivered by arquivoLerLinhas have
    // to agree, even on content that is not really text.
    EXPECT_EQ(linhas->linhas.size(), 3u);
}

TEST(ArquivoInfo, VazioEMarcas) {
    PastaTemporaria pasta;
    auto vazio = arquivoInfo(pasta.escrever("vazio.csv", ""));
    ASSERT_TRUE(vazio);
    EXPECT_EQ(vazio->tamanho, 0u);
    EXPECT_EQ(vazio->linhas, 0u);
    EXPECT_EQ(vazio->encoding, "UTF-8");
    // Asking for zero lines of an empty file is a valid request: it succeeds with an empty window
    // and says there is nothing more to read.
    auto j = arquivoLerLinhas(pasta.caminho("vazio.csv"), 0, 0);
    ASSERT_TRUE(j);
    EXPECT_FALSE(j->temMais);
    EXPECT_TRUE(j->linhas.empty());

    // The literal is split after the mark because a hex escape takes every hex digit that follows
    // it: "\xBFa" would be read as one oversized escape.
    auto bom = arquivoInfo(pasta.escrever("bom.csv",
                                          "\xEF\xBB\xBF"
                                          "a\n"),
                           OpcoesLeitura{"latin1"});
    ASSERT_TRUE(bom);
    // The mark is reported as a fact about the bytes, independently of the encoding chosen, so
    // both expectations hold together.
    EXPECT_TRUE(bom->bom);
    EXPECT_EQ(bom->encoding, "windows-1252");  // o rótulo vence a marca na escolha
}

TEST(Comandos, ErrosDoSistemaComOTextoDeCadaComando) {
    PastaTemporaria pasta;
    const std::string falta = pasta.caminho("nao-existe.csv");
    const std::string semPasta = pasta.caminho("nao-existe/saida.xlsx");
    const std::string pastaCaminho = pasta.caminho("pasta.csv");
    std::filesystem::create_directory(pastaCaminho);
    const std::string enoent = "arquivo ou pasta não encontrado";
    const std::string eisdir = "é uma pasta, não um arquivo";
    const unsigned char um[] = {1};

    // The same system error gets a different prefix depending on the command, so each command is
    // checked against its own full text.
    EXPECT_EQ(arquivoInfo(falta).error().mensagem, "Arquivo inacessível: " + enoent);
    EXPECT_EQ(arquivoLerLinhas(falta, 0, 1).error().mensagem,
              "Não foi possível abrir o arquivo: " + enoent);
    EXPECT_EQ(arquivoLerTexto(falta).error().mensagem, "Arquivo inacessível: " + enoent);
    EXPECT_EQ(arquivoLerBytes(falta).error().mensagem, "Arquivo inacessível: " + enoent);
    EXPECT_EQ(arquivoAmostraBruta(falta).error().mensagem,
              "Não foi possível abrir o arquivo: " + enoent);
    EXPECT_EQ(arquivoSalvarBytes(semPasta, um).error().mensagem, "Falha ao salvar: " + enoent);
    EXPECT_FALSE(std::filesystem::exists(pasta.caminho("nao-existe")));  // pasta não é criada

    // Uma pasta: os metadados existem; abrir também; ler falha.
    EXPECT_EQ(arquivoInfo(pastaCaminho).error().mensagem, "Falha ao ler: " + eisdir);
    EXPECT_EQ(arquivoLerLinhas(pastaCaminho, 0, 1).error().mensagem, "Falha ao ler: " + eisdir);
    EXPECT_EQ(arquivoLerTexto(pastaCaminho).error().mensagem, "Falha ao ler: " + eisdir);
    EXPECT_EQ(arquivoLerBytes(pastaCaminho).error().mensagem, "Falha ao ler: " + eisdir);
    EXPECT_EQ(arquivoAmostraBruta(pastaCaminho).error().mensagem, "Falha ao ler: " + eisdir);
    EXPECT_EQ(arquivoSalvarBytes(pastaCaminho, um).error().mensagem, "Falha ao salvar: " + eisdir);
}

TEST(Comandos, SemPermissaoDeLeitura) {
    // Root bypasses the permission bits, so the calls below would succeed and reading their error
    // would be invalid. The skip also leaves the test at once.
    if (::geteuid() == 0) GTEST_SKIP() << "root lê arquivos sem permissão de leitura";
    PastaTemporaria pasta;
    const std::string c = pasta.escrever("fechado.csv", "a\n");
    ::chmod(c.c_str(), 0);
    const std::string eacces = "permissão negada";
    // Metadata can be read without read permission on the file, so arquivoInfo gets past the
    // "Arquivo inacessível" stage and fails only when opening.
    EXPECT_EQ(arquivoInfo(c).error().mensagem, "Não foi possível abrir o arquivo: " + eacces);
    EXPECT_EQ(arquivoLerLinhas(c, 0, 1).error().mensagem,
              "Não foi possível abrir o arquivo: " + eacces);
    EXPECT_EQ(arquivoLerTexto(c).error().mensagem, "Não foi possível abrir: " + eacces);
    EXPECT_EQ(arquivoLerBytes(c).error().mensagem, "Não foi possível abrir: " + eacces);
    EXPECT_EQ(arquivoAmostraBruta(c).error().mensagem,
              "Não foi possível abrir o arquivo: " + eacces);
}

TEST(ArquivoLerTexto, TetoPadraoDe64MiB) {
    PastaTemporaria pasta;
    auto acima = arquivoLerTexto(pasta.esparso("grande.json", 70ull << 20));
    ASSERT_FALSE(acima);
    EXPECT_EQ(acima.error().mensagem,
              "Arquivo com 70.0 MB excede o limite de 64 MB para leitura completa. Use a leitura "
              "por blocos.");
    // The limit is inclusive: exactly 64 MiB passes, and only a larger size is refused.
    auto exato = arquivoLerTexto(pasta.esparso("exato.json", 64ull << 20));
    ASSERT_TRUE(exato) << exato.error().mensagem;
    EXPECT_EQ(exato->size(), 64u << 20);
}

TEST(ArquivoLerTexto, TetoInformadoEMarcaVenceORotulo) {
    PastaTemporaria pasta;
    // 1,048,576 + 52,429 bytes is just over 1.05 MB, so the one-decimal text rounds up to 1.1
    // without depending on how an exact tie is rounded.
    const std::string c = pasta.esparso("meio.json", (1u << 20) + 52429);  // 1.05 MB
    // The limit is 524,288 bytes, shown as 0.5 MB. Whole limits are written without decimals (0,
    // 64), while the file size keeps one decimal even when whole (70.0).
    EXPECT_EQ(arquivoLerTexto(c, 1u << 19).error().mensagem,
              "Arquivo com 1.1 MB excede o limite de 0.5 MB para leitura completa. Use a leitura "
              "por blocos.");
    // Zero is a real limit, not a way of saying "no limit".
    EXPECT_EQ(arquivoLerTexto(c, 0).error().mensagem,
              "Arquivo com 1.1 MB excede o limite de 0 MB para leitura completa. Use a leitura "
              "por blocos.");
    const std::string vazio = pasta.escrever("vazio.json", "");
    // An empty file fits even a limit of zero, because 0 does not exceed 0.
    EXPECT_EQ(arquivoLerTexto(vazio, 0), std::string());

    // UTF-16LE mark followed by "{" and "}" at two bytes each. The explicit length of 6 keeps the
    // embedded zeros.
    const std::string le = pasta.escrever("le.json", std::string("\xFF\xFE{\0}\0", 6));
    // The label says utf-8, but the mark wins when decoding and disappears from the text. In
    // arquivoInfo the opposite holds: there the label decides the reported encoding.
    auto t = arquivoLerTexto(le, std::nullopt, OpcoesLeitura{"utf-8"});
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, "{}");
    auto w = arquivoLerTexto(pasta.escrever("w.json", "{\"cidade\":\"S\xE3o Paulo\"}"), 100,
                             OpcoesLeitura{"iso-8859-1"});
    ASSERT_TRUE(w);
    EXPECT_EQ(*w, "{\"cidade\":\"S\xC3\xA3o Paulo\"}");
}

TEST(ArquivoLerBytes, TetoEConteudo) {
    PastaTemporaria pasta;
    EXPECT_EQ(
        arquivoLerBytes(pasta.esparso("enorme.xlsx", (300ull << 20) + (1u << 19))).error().mensagem,
        "Planilha com 300.5 MB excede o limite suportado.");
    const std::string c = pasta.escrever("p.xlsx", kZipInicio);
    // A limit one byte below the size must already refuse. The 18 bytes are a tiny fraction of a
    // megabyte, hence the "0.0 MB" in the text.
    EXPECT_EQ(arquivoLerBytes(c, kZipInicio.size() - 1).error().mensagem,
              "Planilha com 0.0 MB excede o limite suportado.");
    auto bytes = arquivoLerBytes(c, kZipInicio.size());
    ASSERT_TRUE(bytes);
    // Bytes come back raw: zeros, line breaks and the final FF FE must survive without any
    // decoding.
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), kZipInicio);
}

TEST(ArquivoSalvarBytes, CriaESubstitui) {
    PastaTemporaria pasta;
    const std::string c = pasta.caminho("relatorio.xlsx");
    // The short content is written over the long one so that a leftover tail would show in the
    // comparison. Its 0, 255 and 10 would also expose any treatment of the data as text.
    const std::vector<unsigned char> longo(100000, 0xAB), curto = {0, 255, 10};
    ASSERT_TRUE(arquivoSalvarBytes(c, longo));
    EXPECT_EQ(std::filesystem::file_size(c), longo.size());
    ASSERT_TRUE(arquivoSalvarBytes(c, curto));
    EXPECT_EQ(*arquivoLerBytes(c), curto);
    // Empty content is still a valid save: the file stays, with size zero.
    ASSERT_TRUE(arquivoSalvarBytes(c, {}));
    EXPECT_EQ(std::filesystem::file_size(c), 0u);
}

TEST(ArquivoAmostraBruta, TamanhoPadraoECorteNoMeioDeCaractere) {
    PastaTemporaria pasta;
    std::string conteudo;
    while (conteudo.size() < 20000) conteudo += "Jo\xC3\xA3o;";
    const std::string c = pasta.escrever("a.csv", conteudo);
    auto padrao = arquivoAmostraBruta(c);
    ASSERT_TRUE(padrao);
    // The default sample is 8192 bytes: 1365 repetitions of 6 bytes plus 2, so it stops right
    // after "Jo".
    EXPECT_EQ(*padrao, conteudo.substr(0, 8192));  // 8.192 bytes terminam entre caracteres
    // "João;" tem 6 bytes: 3 bytes pedidos cortam o "ã" (C3 A3) ao meio.
    auto corte = arquivoAmostraBruta(c, 3);
    ASSERT_TRUE(corte);
    // The lone C3 becomes U+FFFD (EF BF BD), so a sample cut inside a character is still valid
    // UTF-8.
    EXPECT_EQ(*corte, "Jo\xEF\xBF\xBD");
    auto zero = arquivoAmostraBruta(c, 0);
    ASSERT_TRUE(zero);
    EXPECT_EQ(*zero, "");
    auto enorme = arquivoAmostraBruta(c, 1ull << 60);  // não aloca o pedido
    ASSERT_TRUE(enorme);
    EXPECT_EQ(*enorme, conteudo);
    // Latin-1 sem rótulo: decodificada pelo palpite.
    auto l1 =
        arquivoAmostraBruta(pasta.escrever("l1.csv", "Concei\xE7\xE3o;Gon\xE7\x61lves\n"), 100);
    ASSERT_TRUE(l1);
    // Each Latin-1 accented byte grows to two: E7 becomes C3 A7 and E3 becomes C3 A3.
    EXPECT_EQ(*l1,
              "Concei\xC3\xA7\xC3\xA3o;Gon\xC3\xA7"
              "alves\n");
}

TEST(Comandos, ArquivoWindows1252QueTerminaEmLetraAcentuadaNaoViraUtf8) {
    PastaTemporaria pasta;
    const std::string c = pasta.escrever("fim.csv", "nome\nJos\xE9");
    // E9 could open a three-byte UTF-8 sequence, but the file ends there and has no complete
    // multibyte character before it, so it counts as a windows-1252 é.
    EXPECT_EQ(arquivoInfo(c)->encoding, "windows-1252");
    auto janela = arquivoLerLinhas(c, 0, 10);
    ASSERT_TRUE(janela);
    EXPECT_EQ(janela->linhas[1], "José");
    EXPECT_EQ(*arquivoLerTexto(c), "nome\nJosé");
    // The file is far smaller than the default sample, so the sample also reaches the end and must
    // make the same choice as the other commands.
    EXPECT_EQ(*arquivoAmostraBruta(c), "nome\nJosé");
}

TEST(Comandos, ArquivoUtf8CortadoDentroDoUltimoCaractereContinuaUtf8) {
    PastaTemporaria pasta;
    const std::string c = pasta.escrever("cortado.csv", "Nome;Cidade\nZo\xC3\xA9;Macei\xC3\xB3\nAna;Jos\xC3");
    // The complete é and ó earlier in the file are evidence of UTF-8, so the final C3 is taken as
    // a truncated character and not as a windows-1252 letter.
    EXPECT_EQ(arquivoInfo(c)->encoding, "UTF-8");
    auto janela = arquivoLerLinhas(c, 0, 10);
    ASSERT_TRUE(janela);
    EXPECT_EQ(janela->linhas[1], "Zoé;Maceió");
    EXPECT_EQ(janela->linhas[2], "Ana;Jos\xEF\xBF\xBD");
    EXPECT_EQ(*arquivoLerTexto(c), "Nome;Cidade\nZoé;Maceió\nAna;Jos\xEF\xBF\xBD");
}

namespace {

// Roda a chamada numa thread à parte e devolve o que ela devolveu, ou "TRAVOU"
// se não voltar em 5 s: uma regressão falha em vez de prender o teste.
std::string semTravar(std::function<std::string()> chamada) {
    // The promise is shared because the thread may outlive this function: after a timeout it still
    // needs somewhere valid to store its result.
    auto promessa = std::make_shared<std::promise<std::string>>();
    auto futuro = promessa->get_future();
    // Detached on purpose: joining, or the destructor of a future from std::async, would wait for
    // the stuck call and defeat the time limit.
    std::thread([promessa, chamada = std::move(chamada)] { promessa->set_value(chamada()); }).detach();
    if (futuro.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return "TRAVOU";
    return futuro.get();
}

}  // namespace

// Um FIFO sem escritor prenderia o open para sempre; /dev/zero nunca acaba.
// Cada comando de leitura recusa os dois antes de abrir (arquivo_ler_bytes abre
// pelo mesmo abrirLeitura que arquivo_ler_texto).
TEST(Comandos, ArquivoQueNaoEhComumEhRecusadoSemTravar) {
    PastaTemporaria pasta;
    const std::string fifo = pasta.caminho("fila.csv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string naoComum = "não é um arquivo comum (pipe, soquete ou dispositivo)";
    const std::string amostra = "Não foi possível abrir o arquivo: " + naoComum;
    const std::string inteiro = "Não foi possível abrir: " + naoComum;
    for (const std::string& c : {fifo, std::string("/dev/zero")}) {
        // The path is captured by value because a stuck thread keeps running after the loop
        // variable is gone.
        EXPECT_EQ(semTravar([c] { return arquivoInfo(c).error().mensagem; }), amostra) << c;
        EXPECT_EQ(semTravar([c] { return arquivoLerLinhas(c, 0, 1).error().mensagem; }), amostra) << c;
        EXPECT_EQ(semTravar([c] { return arquivoLerTexto(c).error().mensagem; }), inteiro) << c;
        EXPECT_EQ(semTravar([c] { return arquivoAmostraBruta(c).error().mensagem; }), amostra) << c;
    }
}

// Nunca sobre um banco SQLite (nem os -wal, -shm e -journal dele), nunca sobre
// um arquivo existente quando não é para substituir; a recusa não toca nada.
TEST(ArquivoSalvarBytes, RecusaBancoEArquivoExistente) {
    PastaTemporaria pasta;
    // SQLite files start with this text and a zero byte: 15 + 1 + 8 = 24 bytes. Without the
    // explicit length the string would end before the zero.
    const std::string banco = pasta.escrever("dados.db", std::string("SQLite format 3\0conteudo", 24));
    const std::string existente = pasta.escrever("relatorio.xlsx", "antigo");
    const std::string marcado = pasta.caminho("local.db");  // marcado antes de existir
    protegerArquivoDeBanco(marcado);
    // A hard link gives the same database a harmless-looking name, so the refusal cannot depend on
    // the extension or on the path alone.
    ASSERT_EQ(::link(banco.c_str(), pasta.caminho("apelido.xlsx").c_str()), 0);
    const unsigned char novo[] = {'n', 'o', 'v', 'o'};
    // Order matters: the existing file is first refused with substituir false, while it still
    // holds "antigo", and only the last case replaces it. An absent erro means the save must
    // succeed.
    const struct {
        std::string caminho;
        bool substituir;
        std::optional<std::string> erro;
    } casos[] = {
        {banco, true, mensagemSalvarSobreBanco(banco)},
        {banco + "-wal", true, mensagemSalvarSobreBanco(banco + "-wal")},
        {banco + "-shm", true, mensagemSalvarSobreBanco(banco + "-shm")},
        {banco + "-journal", true, mensagemSalvarSobreBanco(banco + "-journal")},
        {pasta.caminho("apelido.xlsx"), true, mensagemSalvarSobreBanco(pasta.caminho("apelido.xlsx"))},
        {marcado, true, mensagemSalvarSobreBanco(marcado)},
        {marcado + "-wal", true, mensagemSalvarSobreBanco(marcado + "-wal")},
        {existente, false, "O arquivo " + existente + " já existe."},
        {pasta.caminho("novo.xlsx"), false, std::nullopt},
        {existente, true, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caminho);
        const bool existia = std::filesystem::exists(c.caminho);
        const std::string antes = existia ? *arquivoLerTexto(c.caminho) : "";
        auto r = arquivoSalvarBytes(c.caminho, novo, OpcoesSalvar{.substituir = c.substituir});
        if (c.erro) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error().mensagem, *c.erro);
            // A refusal must not create anything either: paths such as the "-wal" one do not exist
            // before the call and must still not exist after it.
            EXPECT_EQ(std::filesystem::exists(c.caminho), existia);
            if (existia) {
                EXPECT_EQ(*arquivoLerTexto(c.caminho), antes);
            }
        } else {
            ASSERT_TRUE(r) << r.error().mensagem;
            EXPECT_EQ(*arquivoLerTexto(c.caminho), "novo");
        }
    }
    // The iterator already skips "." and "..", so any name starting with a dot is something the
    // saves left behind.
    for (const auto& e : std::filesystem::directory_iterator(pasta.caminho("")))
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
}

// Disco cheio no meio (teto de tamanho de arquivo do processo): o arquivo
// antigo fica intacto e o temporário não fica para trás.
TEST(ArquivoSalvarBytes, FalhaNoMeioDeixaOArquivoAntigo) {
    PastaTemporaria pasta;
    const std::string c = pasta.escrever("relatorio.xlsx", "versão anterior");
    ::chmod(c.c_str(), 0640);
    rlimit antes{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
    // By default SIGXFSZ kills the process when a write passes the limit. Ignored, it lets the
    // write fail with EFBIG, which the command can report.
    auto sinalAntes = std::signal(SIGXFSZ, SIG_IGN);
    rlimit teto = antes;
    // Only the soft limit is lowered; with the hard limit untouched, an unprivileged process can
    // raise it back.
    teto.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &teto), 0);
    const std::vector<unsigned char> grande(100000, 0x55);
    // The limit applies to the whole process, so it and the signal are restored right after this
    // call, before any check that could leave the test early.
    auto r = arquivoSalvarBytes(c, grande);
    ::setrlimit(RLIMIT_FSIZE, &antes);
    std::signal(SIGXFSZ, sinalAntes);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem, "Falha ao salvar: " + textoErroSistema(EFBIG));
    EXPECT_EQ(*arquivoLerTexto(c), "versão anterior");
    // The folder must hold the old file and nothing else, whatever name a temporary might have.
    for (const auto& e : std::filesystem::directory_iterator(pasta.caminho("")))
        EXPECT_EQ(e.path().filename(), "relatorio.xlsx");
    // Substituído, o arquivo mantém as permissões.
    ASSERT_TRUE(arquivoSalvarBytes(c, grande));
    struct stat st;
    ASSERT_EQ(::stat(c.c_str(), &st), 0);
    // The mask drops the file type bits. 0640 was set before the failed save, so a replacement
    // created with default permissions would normally show up here as a different mode.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}
