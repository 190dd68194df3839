/*
 * Checks the guess made for bytes whose legacy encoding is unknown. The first tests hand raw or
 * converted strings to the guesser through one thin wrapper and compare the name it returns.
 * Portuguese samples are written as UTF-8 literals, so they are first turned into single-byte
 * windows-1252 text. The other languages come from sample files under the test data folder, cut to
 * a short prefix before the guess.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "comum/codificacao.hpp"
#include "comum/json.hpp"

namespace {

// Reinterprets the characters as unsigned bytes without copying them. The length travels with the
// pointer, so an empty view or one with embedded zeros keeps its real size.
std::string palpite(std::string_view bytes) {
    return adivinharEncodingLegado({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
}

// UTF-8 -> windows-1252 para os caracteres dos exemplos (Latin-1, travessão, aspas).
std::string em1252(std::string_view u) {
    // Input must be well-formed UTF-8 made of sequences of one to three bytes, as the samples are.
    // The lead byte decides how far the index moves.
    std::string r;
    for (std::size_t i = 0; i < u.size();) {
        unsigned char c = static_cast<unsigned char>(u[i]);
        if (c < 0x80) {
            r.push_back(static_cast<char>(c));
            ++i;
        } else if ((c & 0xE0) == 0xC0) {
            // Latin-1 letters have the same number in Unicode and in windows-1252, so the decoded
            // code point is the output byte. For "ç", bytes C3 A7 give (3 << 6) | 0x27 = 0xE7.
            r.push_back(static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(u[i + 1]) & 0x3F)));
            i += 2;
        } else {
            // Punctuation from the 0x80-0x9F range of windows-1252 has no such numeric match and
            // needs this table. A three-byte character outside it becomes '?'.
            std::string_view tres = u.substr(i, 3);
            r.push_back(tres == "—" ? '\x97' : tres == "“" ? '\x93' : tres == "”" ? '\x94' : '?');
            i += 3;
        }
    }
    return r;
}

TEST(Palpite, SemByteAltoEhAsciiOuIso2022Jp) {
    EXPECT_EQ(palpite(""), "windows-1252");
    EXPECT_EQ(palpite("Nome;CPF\nJoao;123"), "windows-1252");
    // These inputs are plain 7-bit text, so the answer hangs on the escape sequence: ESC $ B, ESC
    // $ @ or ESC ( J. An ESC followed by '[' must not be enough.
    EXPECT_EQ(palpite("\x1B$B$3$s$K$A$O\x1B(B"), "ISO-2022-JP");
    EXPECT_EQ(palpite("abc \x1B$@xx"), "ISO-2022-JP");
    EXPECT_EQ(palpite("\x1B(Jabc"), "ISO-2022-JP");
    EXPECT_EQ(palpite("\x1B[1mnegrito\x1B[0m"), "windows-1252");  // escape de terminal não é japonês
}

// Amostras curtas de cadastros em windows-1252/ISO-8859-1. Várias enganam o
// uchardet (que responde windows-1250, ISO-8859-2/3/10/13, VISCII,
// windows-1258...), inclusive com nomes estrangeiros no meio.
TEST(Palpite, CadastroPortuguesEhSempreWindows1252) {
    const char* amostras[] = {
        "Mônica Guimarães Romão;Pedagogia",
        "nome_completo;cpf;telefone;curso;observacao\nInês Mendonça;445.82",
        "Vinícius Pereira;412.567.356-51;(20) 91718-2479;Engenharia Elétr",
        "CÉLIA JÚNIOR;017.795",
        "Tânia Peçanha Lima;5",
        "BEATRIZ SÁ PEREIRA;987.071.468-26;28/10/1985;(22) 95261-1877;EDU",
        "João Ribeiro;908.139.690-95;10/4/1910;Gastronomia;R$ 1.141,68;Ro",
        "Avenida Ipiranga, nº 2900;Curitiba;Formatura marcada para dezembro",
        "MARIA BRANDÃO Peña;774.612.221-42;2/11/1969;(07) 99150-6965",
        "LETÍCIA Chloé Ørsted JÚNIOR PEREIRA;045.802.540-99",
        "DÉBORA Zoë FALCÃO SÁ;022.827.209-50;24/3/1936",
        "Simão Barroso;667. Muñoz720.868-30;10/2/1972",
        "Pagamento da 3ª parcela em atraso — negociação em andamento.",
        "Observação: “aluno” não compareceu à colação de grau.",
        "AÇÃO;CONCEIÇÃO;MAGALHÃES;ÂNGELA;SEBASTIÃO;CORAÇÃO;LEÃO",
    };
    for (const char* a : amostras) EXPECT_EQ(palpite(em1252(a)), "windows-1252") << a;
}

TEST(Palpite, UnicodeNuncaEhResposta) {
    // The bytes go in as UTF-8, without em1252, and the answer must still be a legacy name.
    EXPECT_EQ(palpite("João da Conceição, São Paulo — formandos de 2024"), "windows-1252");  // UTF-8
}

std::string lerArquivo(const std::filesystem::path& p) {
    // Binary mode and the stream-buffer iterator keep bytes and whitespace untouched. A file that
    // can't be opened yields an empty string, which the caller has to check.
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Textos de outras línguas seguem reconhecidos (o começo de cada exemplo, como
// faria uma amostra pequena). Encodings irmãos que o detector não separa numa
// amostra curta contam como acerto.
TEST(Palpite, OutrasLinguasContinuamReconhecidas) {
    const std::pair<const char*, std::set<std::string>> casos[] = {
        {"texto_windows-1251.txt", {"windows-1251"}},
        {"texto_koi8-r.txt", {"KOI8-R"}},
        {"texto_ibm866.txt", {"IBM866"}},
        {"texto_iso-8859-5.txt", {"ISO-8859-5"}},
        {"texto_x-mac-cyrillic.txt", {"x-mac-cyrillic"}},
        {"texto_windows-1253.txt", {"windows-1253", "ISO-8859-7"}},
        {"texto_iso-8859-7.txt", {"windows-1253", "ISO-8859-7"}},
        {"texto_windows-1255.txt", {"windows-1255", "ISO-8859-8", "ISO-8859-8-I"}},
        {"texto_windows-1256.txt", {"windows-1256"}},
        {"texto_iso-8859-6.txt", {"ISO-8859-6"}},
        {"texto_windows-874.txt", {"windows-874"}},
        {"texto_windows-1250.txt", {"windows-1250", "ISO-8859-2"}},  // polonês e tcheco
        {"texto_windows-1254.txt", {"windows-1254"}},
        {"texto_windows-1258.txt", {"windows-1258"}},
        {"texto_shift-jis.txt", {"Shift_JIS"}},
        {"texto_euc-jp.txt", {"EUC-JP"}},
        {"texto_iso-2022-jp.txt", {"ISO-2022-JP"}},
        {"texto_gbk.txt", {"GBK", "gb18030"}},
        {"texto_big5.txt", {"Big5"}},
        {"texto_euc-kr.txt", {"EUC-KR"}},
    };
    const std::filesystem::path pasta = std::filesystem::path(DIR_DADOS_TESTE) / "codificacoes";
    for (const auto& [arquivo, aceitos] : casos) {
        const std::string texto = lerArquivo(pasta / arquivo);
        // An empty text would be guessed as windows-1252, and a missing sample would then look
        // like a wrong guess. Stopping here names the file instead.
        ASSERT_FALSE(texto.empty()) << arquivo;
        // The cut is in bytes, so it may split a multibyte character at the end; the guess has to
        // tolerate that. A shorter file is used whole.
        const std::string resposta = palpite(std::string_view(texto).substr(0, 64));
        EXPECT_TRUE(aceitos.count(resposta)) << arquivo << " -> " << resposta;
    }
}

}  // namespace
