// Contagem e janelas de linhas: os casos de borda, UTF-16, linhas maiores que o
// buffer e a continuação entre janelas comparada a uma leitura ingênua.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <thread>

#include "nativo/arquivos.hpp"
#include "nativo/cache_continuacao.hpp"
#include "nativo/encoding_host.hpp"
#include "apoio/pasta_temporaria.hpp"

namespace {

// Copies the window's lines into plain strings, so EXPECT_EQ can compare them with a literal list
// and print both sides on failure.
std::vector<std::string> vetor(const JanelaLinhas& j) {
    return j.linhas.paraVetor();
}

// Referência ingênua: corta em 0x0A, tira 0x0A/0x0D finais e decodifica cada linha.
std::vector<std::string> linhasReferencia(const std::string& bytes, const std::string& enc) {
    std::vector<std::string> linhas;
    std::size_t ini = 0;
    // The loop stops when the bytes run out, so a final newline adds no empty line: "a\nb\n" and
    // "a\nb" both give two lines, and empty input gives none.
    while (ini < bytes.size()) {
        std::size_t fim = bytes.find('\n', ini);
        // fim is one past the newline, or the end of the data for a last line without one. Keeping
        // the newline inside the slice makes the next start simply fim.
        fim = fim == std::string::npos ? bytes.size() : fim + 1;
        std::string_view l(bytes.data() + ini, fim - ini);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.remove_suffix(1);
        // Each line is decoded separately, after the cut on raw bytes, so a truncated sequence
        // such as 0xC3 right before a newline cannot absorb the break or spill into the next line.
        linhas.push_back(decodificarHost(
            Bytes(reinterpret_cast<const unsigned char*>(l.data()), l.size()), enc));
        ini = fim;
    }
    return linhas;
}

}  // namespace

// A line is what a 0x0A ends, plus whatever non-empty rest follows the last one. That is why
// "\r\r" counts as one line, and "a\nb" counts the same as "a\nb\n".
TEST(ContagemLinhas, QuebrasFinaisECr) {
    PastaTemporaria pasta;
    struct Caso {
        std::string conteudo;
        std::uint64_t linhas;
    };
    // The case with NUL bytes passes its length, because a plain literal would stop at the first
    // NUL. Its five bytes give "a\0b" and a last line holding only a NUL, and the file must still
    // not be reported as binary.
    const Caso casos[] = {{"a\nb\n", 2},
                          {"a\nb", 2},
                          {"", 0},
                          {"\n", 1},
                          {"a\r\nb", 2},
                          {"\r\r", 1},
                          {std::string("a\0b\n\0", 5), 2},
                          {"\n\n\n", 3}};
    for (const auto& c : casos) {
        auto info = arquivoInfo(pasta.escrever("t.csv", c.conteudo));
        ASSERT_TRUE(info) << info.error().mensagem;
        EXPECT_EQ(info->linhas, c.linhas) << testing::PrintToString(c.conteudo);
        EXPECT_FALSE(info->binario);
    }
}

// The file has three lines: "a", an empty one and "b". temMais must equal inicio + quantidade < 3
// even when nothing is asked for: {0, 0} gives true, while {3, 0} gives false. A start past the
// end is a success with no lines.
TEST(JanelaLinhas, CrLfQuantidadeEFim) {
    PastaTemporaria pasta;
    const std::string c = pasta.escrever("crlf.txt", "a\r\n\r\nb");
    struct Caso {
        std::uint64_t inicio, quantidade;
        std::vector<std::string> linhas;
        bool temMais;
    };
    const Caso casos[] = {
        {0, 10, {"a", "", "b"}, false},
        {0, 2, {"a", ""}, true},
        {0, 0, {}, true},
        {2, 1, {"b"}, false},
        {3, 5, {}, false},
        {3, 0, {}, false},
        {99, 1, {}, false},
        {1, 1, {""}, true},
    };
    for (int volta = 0; volta < 2; ++volta) {  // segunda volta: com o que a primeira deixou
        for (const auto& k : casos) {
            auto j = arquivoLerLinhas(c, k.inicio, k.quantidade);
            ASSERT_TRUE(j) << j.error().mensagem;
            EXPECT_EQ(vetor(*j), k.linhas) << k.inicio << "+" << k.quantidade;
            EXPECT_EQ(j->temMais, k.temMais) << k.inicio << "+" << k.quantidade;
            EXPECT_EQ(j->inicio, k.inicio);
            EXPECT_EQ(j->encoding, "UTF-8");
        }
    }
    // Vários CR antes da quebra somem todos; CR no meio fica.
    auto j = arquivoLerLinhas(pasta.escrever("cr.txt", "a\rb\r\r\n"), 0, 5);
    ASSERT_TRUE(j);
    EXPECT_EQ(vetor(*j), (std::vector<std::string>{"a\rb"}));
}

TEST(JanelaLinhas, DecodificaPorLinhaComAEscolhaDoArquivo) {
    PastaTemporaria pasta;
    // Latin-1 sem rótulo: palpite windows-1252; 0x80 é o euro.
    auto j = arquivoLerLinhas(pasta.escrever("l1.csv", "Jo\xE3o;S\xE3o Paulo\n\x80 10,00\n"), 0, 5);
    ASSERT_TRUE(j);
    // The bytes 0xE3 followed by "o" are not valid UTF-8, so the choice falls to the single-byte
    // encoding. It is made for the file and applied to both lines.
    EXPECT_EQ(j->encoding, "windows-1252");
    EXPECT_EQ(vetor(*j),
              (std::vector<std::string>{"Jo\xC3\xA3o;S\xC3\xA3o Paulo", "\xE2\x82\xAC 10,00"}));
    // Rótulo explícito; desconhecido é ignorado.
    OpcoesLeitura latin1{"latin1"};
    auto r = arquivoLerLinhas(pasta.escrever("u.csv", "caf\xC3\xA9\n"), 0, 5, latin1);
    ASSERT_TRUE(r);
    // The label latin1 is reported under the name windows-1252, the encoding it stands for in the
    // web's encoding standard.
    EXPECT_EQ(r->encoding, "windows-1252");
    // The label wins over valid UTF-8 content when there is no mark: 0xC3 and 0xA9 are read as two
    // characters, which take the four bytes C3 83 C2 A9 in the output.
    EXPECT_EQ(vetor(*r), (std::vector<std::string>{"caf\xC3\x83\xC2\xA9"}));
    auto d = arquivoLerLinhas(pasta.caminho("u.csv"), 0, 5, OpcoesLeitura{"nada-disso"});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->encoding, "UTF-8");
    // UTF-8 malformado e NUL: U+FFFD e NUL preservado, nada quebra.
    auto m = arquivoLerLinhas(pasta.escrever("m.csv", std::string("ok\n\xC3(\0x\n", 7)), 0, 5,
                              OpcoesLeitura{"utf-8"});
    ASSERT_TRUE(m);
    // Only the 0xC3 is replaced, since "(" is not a continuation byte and must survive. The length
    // 6 counts three bytes of U+FFFD, "(", the NUL and "x".
    EXPECT_EQ(vetor(*m), (std::vector<std::string>{"ok", std::string("\xEF\xBF\xBD(\0x", 6)}));
    // Marca UTF-8 some da primeira linha.
    auto b = arquivoLerLinhas(pasta.escrever("bom.csv", "\xEF\xBB\xBFnome;idade\nAna;3\n"), 0, 5);
    ASSERT_TRUE(b);
    EXPECT_EQ(vetor(*b), (std::vector<std::string>{"nome;idade", "Ana;3"}));
}

namespace {
// Writes each 16-bit unit as two bytes in the requested order, adding no mark of its own. U+010A
// becomes 0A 01 in little endian and 01 0A in big endian.
std::string utf16(std::u16string_view texto, bool bigEndian) {
    std::string s;
    for (char16_t u : texto) {
        unsigned char alto = static_cast<unsigned char>(u >> 8), baixo = u & 0xFF;
        s.push_back(static_cast<char>(bigEndian ? alto : baixo));
        s.push_back(static_cast<char>(bigEndian ? baixo : alto));
    }
    return s;
}
}  // namespace

TEST(JanelaLinhas, Utf16CortaNasPropriasUnidades) {
    PastaTemporaria pasta;
    // U+010A tem o byte 0x0A em LE; U+0A41 tem 0x0A em BE: nenhum é quebra.
    const std::u16string texto = u"\uFEFFnome;cidade\r\n\u010Aa;\u0A41\nS\u00E3o\n";
    // Expected text in UTF-8, without the mark and without the CR. The second literal is split
    // after \x8A because the following "a" would otherwise be read as another hex digit of the
    // escape.
    const std::vector<std::string> esperado = {"nome;cidade",
                                               "\xC4\x8A"
                                               "a;\xE0\xA9\x81",
                                               "S\xC3\xA3o"};
    for (bool be : {false, true}) {
        const std::string c = pasta.escrever(be ? "be.txt" : "le.txt", utf16(texto, be));
        auto info = arquivoInfo(c);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->encoding, be ? "UTF-16BE" : "UTF-16LE");
        EXPECT_TRUE(info->bom);
        // Counting raw 0x0A bytes would give five, as U+010A and U+0A41 hold one each. Only the
        // three whole units equal to U+000A count.
        EXPECT_EQ(info->linhas, 3u);
        auto j = arquivoLerLinhas(c, 0, 10);
        ASSERT_TRUE(j);
        EXPECT_EQ(vetor(*j), esperado);
        // A window starting at the second line does not contain the mark, so the byte order must
        // come from the file and not from the window's own bytes.
        auto meio = arquivoLerLinhas(c, 1, 1);
        ASSERT_TRUE(meio);
        EXPECT_EQ(vetor(*meio), std::vector<std::string>{esperado[1]});
        EXPECT_TRUE(meio->temMais);
    }
    // Pelo rótulo, sem marca; byte ímpar no fim vira U+FFFD na última linha.
    const std::string semMarca = utf16(u"a\nb", false) + "\x41";
    const std::string c = pasta.escrever("rotulo.txt", semMarca);
    auto info = arquivoInfo(c, OpcoesLeitura{"utf-16le"});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->linhas, 2u);
    EXPECT_FALSE(info->bom);
    // The label without a byte order is taken as little endian, so it must cut and decode just
    // like the utf-16le used above.
    auto j = arquivoLerLinhas(c, 0, 10, OpcoesLeitura{"utf-16"});
    ASSERT_TRUE(j);
    EXPECT_EQ(j->encoding, "UTF-16LE");
    EXPECT_EQ(vetor(*j), (std::vector<std::string>{"a", "b\xEF\xBF\xBD"}));
}

// The UTF-8 mark decides how the bytes are decoded, while the label only decides the name
// reported. The second line matters most: it carries no mark itself, yet must not come out as
// windows-1252.
TEST(JanelaLinhas, MarcaDoArquivoDecodificaTodasAsLinhasMesmoComRotulo) {
    PastaTemporaria pasta;
    const std::string c = pasta.escrever("bom-rotulo.csv", "\xEF\xBB\xBFS\xC3\xA3o\nJo\xC3\xA3o\n");
    auto j = arquivoLerLinhas(c, 0, 5, OpcoesLeitura{"windows-1252"});
    ASSERT_TRUE(j);
    EXPECT_EQ(j->encoding, "windows-1252");  // o escolhido é o que se informa
    EXPECT_EQ(vetor(*j), (std::vector<std::string>{"S\xC3\xA3o", "Jo\xC3\xA3o"}));
    // Reading the whole text follows the same rule as reading by lines: the mark beats the label
    // and is removed, but here the newlines stay.
    auto texto = arquivoLerTexto(c, std::nullopt, OpcoesLeitura{"windows-1252"});
    ASSERT_TRUE(texto);
    EXPECT_EQ(*texto, "S\xC3\xA3o\nJo\xC3\xA3o\n");
}

TEST(JanelaLinhas, LinhaSemQuebraMaiorQueOBuffer) {
    PastaTemporaria pasta;
    // Alguns MB sem quebra nenhuma, e linhas que atravessam a borda do buffer.
    std::string grande(3 << 20, 'x');
    // 3 << 20 is 3,145,728 bytes in a single line, so the reader has to join several blocks before
    // it can return anything.
    const std::string c = pasta.escrever("sem-quebra.csv", grande);
    auto info = arquivoInfo(c);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->linhas, 1u);
    auto j = arquivoLerLinhas(c, 0, 1);
    ASSERT_TRUE(j);
    ASSERT_EQ(j->linhas.size(), 1u);
    EXPECT_EQ(j->linhas[0].size(), grande.size());
    EXPECT_FALSE(j->temMais);
    // Asking for the line after the only one has to go through the whole file without finding a
    // newline, and ends in an empty window instead of an error.
    auto depois = arquivoLerLinhas(c, 1, 1);
    ASSERT_TRUE(depois);
    EXPECT_TRUE(depois->linhas.empty());
}

// Compares windows of generated files with linhasReferencia, in sequence and at random. The fixed
// seed produces the same files on every run, so a failure can be repeated.
TEST(JanelaLinhas, JanelasEmQualquerOrdemIguaisALeituraIngenua) {
    PastaTemporaria pasta;
    std::mt19937 gerador(42);
    // Pedaços que exercitam o caminho rápido (ASCII, sequências de 2 bytes) e o
    // lento (3 e 4 bytes, U+FEFF, bytes inválidos, sobrelongos, surrogates, Latin-1).
    const std::string_view comuns[] = {"a",
                                       "b",
                                       ";",
                                       "\xC3\xA9",
                                       "\r",
                                       "\n",
                                       "\n",
                                       "12,5",
                                       "Concei\xC3\xA7\xC3\xA3o;Gon\xC3\xA7"
                                       "alves;1.234,56;"};
    // The last piece puts an unfinished sequence right before a newline, where decoding must not
    // swallow the break. F4 90 80 80 would be a code point above U+10FFFF.
    const std::string_view raros[] = {
        "\xE2\x80\x93", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF",     "\xC3",  "\xED\xA0\x80", "\xC0\xAF",
        "\xE9",         "\xE0\x80\x80",     "\xF4\x90\x80\x80", "\xC3\n"};
    struct Caso {
        std::size_t tamanho;
        int raridade;  // 1 em N pedaços é raro
        const char* rotulo;
        const char* encoding;
    };
    const Caso casos[] = {{200, 5, "utf-8", "UTF-8"},
                          {700000, 400, nullptr, "UTF-8"},  // passa de 256 KiB
                          {700000, 50, "utf-8", "UTF-8"},
                          {300000, 30, "latin1", "windows-1252"}};
    int arquivo = 0;
    for (const auto& caso : casos) {
        std::string bytes;
        while (bytes.size() < caso.tamanho) {
            // The run has up to 299,999 bytes, so some lines can be longer than 256 KiB (262,144
            // bytes).
            if (gerador() % 500 == 0) bytes.append(gerador() % 300000, 'L');  // linha longa
            if (gerador() % caso.raridade == 0)
                bytes.append(raros[gerador() % std::size(raros)]);
            else
                bytes.append(comuns[gerador() % std::size(comuns)]);
        }
        // Files with an odd index get a final newline, while the others end wherever the last
        // random piece leaves them, so both endings are exercised.
        if (arquivo % 2) bytes.push_back('\n');
        const std::string c = pasta.escrever("dif" + std::to_string(arquivo++) + ".csv", bytes);
        OpcoesLeitura opcoes;
        if (caso.rotulo) opcoes.encoding = caso.rotulo;
        auto info = arquivoInfo(c, opcoes);
        ASSERT_TRUE(info);
        if (caso.rotulo) {
            EXPECT_EQ(info->encoding, caso.encoding);
        }
        // The reference decodes with the encoding arquivoInfo reported, so without a label both
        // sides follow the same detection.
        const auto ref = linhasReferencia(bytes, info->encoding);
        EXPECT_EQ(info->linhas, ref.size());

        // Checks one window against the same slice of the reference. ASSERT leaves only this
        // lambda, so the remaining windows are still checked after a failure.
        auto conferir = [&](std::uint64_t inicio, std::uint64_t quantidade) {
            auto j = arquivoLerLinhas(c, inicio, quantidade, opcoes);
            ASSERT_TRUE(j) << j.error().mensagem;
            const std::size_t ini = std::min<std::size_t>(inicio, ref.size());
            const std::size_t fim = std::min<std::size_t>(ini + quantidade, ref.size());
            ASSERT_EQ(j->linhas.size(), fim - ini) << "janela " << inicio << "+" << quantidade;
            // The lines are compared with == inside ASSERT_TRUE, and the message shows 200 bytes
            // of each, because ASSERT_EQ would print lines of hundreds of thousands of bytes in
            // full.
            for (std::size_t k = 0; k < j->linhas.size(); ++k)
                ASSERT_TRUE(j->linhas[k] == ref[ini + k])
                    << "arquivo " << arquivo << " linha " << ini + k << ": "
                    << testing::PrintToString(std::string(j->linhas[k].substr(0, 200)))
                    << " em vez de " << testing::PrintToString(ref[ini + k].substr(0, 200));
            EXPECT_EQ(j->temMais, inicio + quantidade < ref.size());
        };
        // Blocos contíguos do começo ao fim, depois saltos para qualquer lado.
        for (std::uint64_t i = 0; i <= ref.size(); i += 997) conferir(i, 997);
        // Starts go up to two lines past the end and sizes from 0 to 2499, so empty windows and
        // windows beyond the file also come up.
        for (int k = 0; k < 40; ++k) conferir(gerador() % (ref.size() + 3), gerador() % 2500);
    }
}

TEST(JanelaLinhas, ArquivoMudadoNaoUsaPontoVelho) {
    PastaTemporaria pasta;
    const std::string c = pasta.escrever("muda.csv", "1\n2\n3\n4\n");
    ASSERT_TRUE(arquivoLerLinhas(c, 0, 2));
    pasta.escrever("muda.csv", "um\ndois\ntres\nquatro\ncinco\n");
    auto j = arquivoLerLinhas(c, 2, 2);
    ASSERT_TRUE(j);
    EXPECT_EQ(vetor(*j), (std::vector<std::string>{"tres", "quatro"}));
    // Outro arquivo no mesmo caminho, do mesmo tamanho, com as linhas em outras
    // posições: a identidade (inode, mtime) muda e o ponto velho não vale.
    const std::string outro = pasta.escrever("outro.csv", "UMAS\nDOIS\nTRE\nQUATRO\nCINC\n");
    std::filesystem::rename(outro, c);
    auto k = arquivoLerLinhas(c, 2, 2);
    ASSERT_TRUE(k);
    EXPECT_EQ(vetor(*k), (std::vector<std::string>{"TRE", "QUATRO"}));
}

TEST(JanelaLinhas, VariasThreadsEmArquivosDiferentesEIguais) {
    PastaTemporaria pasta;
    std::vector<std::string> caminhos;
    std::vector<std::vector<std::string>> refs;
    for (int a = 0; a < 3; ++a) {
        std::string bytes;
        for (int i = 0; i < 30000; ++i)
            bytes += "arq" + std::to_string(a) + ";" + std::to_string(i) + "\n";
        caminhos.push_back(pasta.escrever("t" + std::to_string(a) + ".csv", bytes));
        refs.push_back(linhasReferencia(bytes, "UTF-8"));
    }
    // The threads only count mismatches, and the single check runs on the main thread after all of
    // them have been joined.
    std::atomic<int> erros{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            // Threads t and t + 3 share a file but use different steps, such as 700 and 739 lines,
            // so their windows on it drift apart while both read. t is captured by value because
            // the loop goes on changing it.
            const std::size_t a = t % 3;
            const std::uint64_t passo = 700 + 13 * t;
            for (std::uint64_t i = 0; i < refs[a].size(); i += passo) {
                auto j = arquivoLerLinhas(caminhos[a], i, passo);
                const std::size_t fim = std::min<std::size_t>(i + passo, refs[a].size());
                if (!j || vetor(*j) !=
                              std::vector<std::string>(refs[a].begin() + i, refs[a].begin() + fim))
                    ++erros;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(erros, 0);
}
