// Detecção de encoding sobre amostras portuguesas geradas (cadastros de
// formandos: nomes, endereços, cursos, observações) de 64 B a 64 KiB, e vazão
// da decodificação windows-1252 ao lado do iconv(3) da glibc nos mesmos dados.
//
// Contadores, sobre as amostras com algum byte acima de 0x7F: "acerto" é a
// fração com a resposta certa pela escolha completa (UTF-8 válido, tolerando
// o corte no fim, dá "UTF-8"; senão o palpite legado), esperando "UTF-8" para
// UTF-8 e "windows-1252" para windows-1252 e ISO-8859-1; "acerto_palpite" é a
// de adivinharEncodingLegado sozinho nas amostras legadas; "acerto_uchardet",
// a do uchardet sozinho (WINDOWS-1252 ou ISO-8859-1 contam), para comparar.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <uchardet/uchardet.h>

#include <random>
#include <string>
#include <vector>

#include "comum/codificacao.hpp"

namespace {

// Accented characters in these lists must stay within U+00A0 to U+00FF, because paraWindows1252
// turns a two-byte sequence straight into one byte. The lone three-byte character it handles is
// the em dash, found in one of the observations.
const char* const kNomes[] = {"João", "Maria", "José", "Antônio", "Conceição", "Inês", "Cecília", "Lúcia", "Márcio",
                              "Vinícius", "Ângela", "Luís", "Sebastião", "Jéssica", "Mônica", "Estêvão", "Fábio",
                              "Débora", "Ítalo", "Raíssa", "Célia", "Otávio", "Flávia", "Tânia", "Gustavo", "Ana",
                              "Pedro", "Beatriz", "Rafael", "Letícia", "Patrícia", "Joaquim", "Valéria", "Simão"};
const char* const kSobrenomes[] = {"Gonçalves", "Araújo", "Magalhães", "Simões", "Conceição", "Lima", "Ribeiro",
                                   "Brandão", "Assunção", "Guimarães", "Damião", "Falcão", "Estêvez", "Júnior",
                                   "Nóbrega", "Mendonça", "Gusmão", "Leão", "Sá", "Pereira", "Silva", "Souza",
                                   "Romão", "Cardoso", "Peçanha", "Frazão", "Loureiro", "Barroso", "Vieira"};
const char* const kLogradouros[] = {"Rua São João", "Avenida Ipiranga", "Travessa da Conceição", "Praça da Sé",
                                    "Rodovia dos Imigrantes, km 12", "Alameda Santos", "Rua Marquês de Paranaguá",
                                    "Avenida Afonso Pena", "Rua Tomé de Sousa", "Estrada do Galeão",
                                    "Rua Visconde de Inhaúma", "Avenida Brigadeiro Luís Antônio"};
const char* const kCidades[] = {"São Paulo", "Belém", "Goiânia", "Florianópolis", "Maceió", "Ribeirão Preto",
                                "Niterói", "Brasília", "Vitória", "Cuiabá", "João Pessoa", "Macapá", "Jundiaí",
                                "Mossoró", "Uberlândia", "Curitiba", "Porto Alegre", "São Luís", "Teresina"};
const char* const kCursos[] = {"Administração", "Ciências Contábeis", "Educação Física", "Engenharia Elétrica",
                               "Medicina Veterinária", "Pedagogia", "Comunicação Social", "Química",
                               "Matemática", "Relações Internacionais", "Odontologia", "Gastronomia"};
const char* const kObservacoes[] = {
    "Formatura marcada para dezembro; confirmação até sexta-feira.",
    "Aluno não compareceu à colação de grau.",
    "Pagamento da 3ª parcela em atraso — negociação em andamento.",
    "Convite extra solicitado pela mãe do formando.",
    "Endereço atualizado após mudança de cidade.",
    "Beca tamanho G; entregar na secretaria até o próximo mês.",
    "Série de fotos contratada: álbum com 40 páginas.",
    "Solicitou cancelamento; aguardando aprovação da comissão.",
    "",
    "",
};

template <std::size_t N>
const char* sortear(std::mt19937& rng, const char* const (&lista)[N]) {
    // The bounds of uniform_int_distribution are inclusive, so the last index is N - 1. N is
    // deduced from the array, and a list can grow without touching any other code.
    return lista[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

const char* const kCabecalhos[] = {"Nome;Curso;Endereço;Cidade;Observação", "NOME;CPF;CURSO;CIDADE;SITUAÇÃO",
                                   "Formando;Nascimento;Endereço;Município;Observações",
                                   "nome_completo;cpf;telefone;curso;observacao"};

// Caixa alta para ASCII e o bloco Latin-1 de 2 bytes em UTF-8 (à -> À...).
std::string maiusculas(std::string s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 'a' && c <= 'z') {
            s[i] = static_cast<char>(c - 32);
        } else if (c == 0xC3 && i + 1 < s.size()) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            // Lower and upper case are 0x20 apart in the second byte: à is C3 A0 and À is C3 80.
            // B7 is the division sign, which would become a multiplication sign, and BF (ÿ) has
            // its capital outside this block, so both stay as they are.
            if (d >= 0xA0 && d <= 0xBE && d != 0xB7) s[i + 1] = static_cast<char>(d - 0x20);
            // Steps over the second byte so that it is not examined as a character of its own.
            // Sequences with other lead bytes, such as those of º and the em dash, pass through
            // unchanged, and the length of the string never changes.
            ++i;
        }
    }
    return s;
}

std::string numero(std::mt19937& rng, int digitos) {
    std::string r;
    for (int i = 0; i < digitos; ++i) r.push_back(static_cast<char>('0' + rng() % 10));
    return r;
}

// Um arquivo de cadastro em UTF-8 com pelo menos `tamanho` bytes: cabeçalho
// opcional, linhas com nome, documentos, datas, valores, curso, endereço e
// observação; às vezes tudo em caixa alta, como sai de sistemas antigos.
std::string gerarCadastro(std::mt19937& rng, std::size_t tamanho, bool comTipografia) {
    // Drawn once per file, so one sample in three or so has all its records in capitals. The
    // header is added before the loop and keeps its own case.
    const bool caixaAlta = rng() % 3 == 0;
    std::string s;
    if (rng() % 3 != 0) s = std::string(sortear(rng, kCabecalhos)) + "\n";
    // Whole lines are appended until the target is reached, so the result always ends in a newline
    // and may exceed tamanho by part of a line.
    while (s.size() < tamanho) {
        std::string l = sortear(rng, kNomes);
        l += ' ';
        l += sortear(rng, kSobrenomes);
        if (rng() % 2) {
            l += ' ';
            l += sortear(rng, kSobrenomes);
        }
        l += ';' + numero(rng, 3) + '.' + numero(rng, 3) + '.' + numero(rng, 3) + '-' + numero(rng, 2);
        if (rng() % 2) l += ";" + std::to_string(rng() % 28 + 1) + "/" + std::to_string(rng() % 12 + 1) + "/19" + numero(rng, 2);
        if (rng() % 2) l += ";(" + numero(rng, 2) + ") 9" + numero(rng, 4) + "-" + numero(rng, 4);
        l += ';';
        l += sortear(rng, kCursos);
        if (rng() % 2) l += ";R$ " + std::to_string(rng() % 9 + 1) + "." + numero(rng, 3) + "," + numero(rng, 2);
        l += ';';
        l += sortear(rng, kLogradouros);
        l += ", nº ";
        l += std::to_string(rng() % 3000 + 1);
        l += ';';
        l += sortear(rng, kCidades);
        l += ';';
        std::string_view obs = sortear(rng, kObservacoes);
        // With comTipografia false the dash becomes a plain hyphen. The search is by bytes and the
        // dash takes three in UTF-8, which is why the rest of the text resumes at p + 3.
        if (std::size_t p = obs.find("—"); !comTipografia && p != std::string_view::npos) {
            // O ISO-8859-1 não tem o travessão.
            l += obs.substr(0, p);
            l += '-';
            l += obs.substr(p + 3);
        } else {
            l += obs;
        }
        // Capitals are applied to the finished line, so fixed pieces such as ", nº " are covered
        // too.
        s += caixaAlta ? maiusculas(l) : l;
        s += '\n';
    }
    return s;
}

// UTF-8 -> windows-1252 (só os caracteres que o gerador usa).
std::string paraWindows1252(const std::string& u) {
    std::string r;
    // Expects complete UTF-8: the byte after a two-byte lead is read without a bounds check.
    // Callers therefore convert the whole text first and cut it to sample size afterwards.
    for (std::size_t i = 0; i < u.size();) {
        unsigned char c = static_cast<unsigned char>(u[i]);
        if (c < 0x80) {
            r.push_back(static_cast<char>(c));
            ++i;
        } else if ((c & 0xE0) == 0xC0) {
            // Rebuilds the code point, which from U+00A0 to U+00FF equals the windows-1252 byte.
            // For ç, C3 A7 gives (3 << 6) | 0x27 = 0xE7.
            r.push_back(static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(u[i + 1]) & 0x3F)));
            i += 2;
        } else {  // três bytes: só o travessão (U+2014) aparece
            r.push_back(static_cast<char>(0x97));
            i += 3;
        }
    }
    return r;
}

// The values serve both as benchmark arguments and as part of the random seed, so renumbering them
// changes the generated samples.
enum Origem { kUtf8 = 0, kWindows1252 = 1, kIso88591 = 2 };

struct Amostras {
    std::vector<std::string> bytes;
};

Amostras gerarAmostras(Origem origem, std::size_t tamanho, int quantidade) {
    // Each pair of origin and size gets its own repeatable sequence: for 64 bytes, windows-1252 is
    // seeded with 64 * 31 + 1 = 1985 and ISO-8859-1 with 1986. Runs can thus be compared with one
    // another.
    std::mt19937 rng(static_cast<unsigned>(tamanho * 31 + static_cast<std::size_t>(origem)));
    Amostras a;
    for (int k = 0; k < quantidade; ++k) {
        // ISO-8859-1 samples are generated without the em dash; the other two origins may contain
        // it.
        std::string u = gerarCadastro(rng, tamanho + 64, origem != kIso88591);
        std::string b = origem == kUtf8 ? u : paraWindows1252(u);
        // The cut can fall in the middle of a UTF-8 character, a case escolher has to accept.
        // Conversion to one byte per character shortens the text, so a legacy sample may hold
        // fewer than tamanho bytes; substr then returns all there is.
        a.bytes.push_back(b.substr(0, tamanho));  // o começo do arquivo, como a amostra de detecção
    }
    return a;
}

std::string escolher(const std::string& s) {
    Bytes b(reinterpret_cast<const unsigned char*>(s.data()), s.size());
    // The order matters: UTF-8 is tested first, and the legacy guess is consulted only when that
    // fails. Passing true accepts a sequence truncated at the end of the sample.
    return utf8Valido(b, true) ? std::string("UTF-8") : adivinharEncodingLegado(b);
}

std::string uchardetSozinho(const std::string& s) {
    uchardet_t ud = uchardet_new();
    uchardet_handle_data(ud, s.data(), s.size());
    uchardet_data_end(ud);
    // The name belongs to the detector, so it is copied into a std::string before uchardet_delete.
    // It is read only after uchardet_data_end, which closes the input and settles the answer.
    std::string r = uchardet_get_charset(ud);
    uchardet_delete(ud);
    return r;
}

bool soAscii(const std::string& s) {
    // The loop variable must be unsigned: where char is signed, bytes from 0x80 up would be
    // negative and the comparison would never hold.
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

void BM_Deteccao(benchmark::State& state) {
    const auto origem = static_cast<Origem>(state.range(0));
    const auto tamanho = static_cast<std::size_t>(state.range(1));
    // Fewer samples at larger sizes keep the data near 4 MB: 1000 of 4096 bytes, 200 of 16384 or
    // 60 of 65536.
    const int quantidade = tamanho <= 4096 ? 1000 : (tamanho <= 16384 ? 200 : 60);
    const Amostras a = gerarAmostras(origem, tamanho, quantidade);
    // ISO-8859-1 also expects "windows-1252", because the two agree on every character these
    // samples contain.
    const std::string esperado = origem == kUtf8 ? "UTF-8" : "windows-1252";

    // Amostras só com ASCII decodificam igual em qualquer resposta: ficam de fora.
    int contadas = 0, acertos = 0, acertosPalpite = 0, acertosUchardet = 0;
    // Accuracy is computed in a separate pass before the timed loop, so neither uchardet nor the
    // comparisons weigh on the time reported for escolher.
    for (const auto& s : a.bytes) {
        if (soAscii(s)) continue;
        ++contadas;
        acertos += escolher(s) == esperado;
        Bytes b(reinterpret_cast<const unsigned char*>(s.data()), s.size());
        if (origem != kUtf8) acertosPalpite += adivinharEncodingLegado(b) == esperado;
        std::string u = uchardetSozinho(s);
        if (origem == kUtf8)
            acertosUchardet += u == "UTF-8";
        else
            acertosUchardet += u == "WINDOWS-1252" || u == "ISO-8859-1";
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(escolher(a.bytes[i]));
        // Cycles through the samples so that the time is an average over different texts. The pure
        // ASCII ones, left out of the accuracy count, are timed here as well.
        i = (i + 1) % a.bytes.size();
    }
    // Being a double, it makes the divisions below fractional, and the fallback to 1 avoids 0 / 0
    // when every sample is pure ASCII.
    const double n = contadas > 0 ? contadas : 1;
    state.counters["acerto"] = acertos / n;
    if (origem != kUtf8) state.counters["acerto_palpite"] = acertosPalpite / n;
    state.counters["acerto_uchardet"] = acertosUchardet / n;
    state.counters["amostras"] = contadas;
    state.SetLabel(origem == kUtf8 ? "UTF-8" : origem == kWindows1252 ? "windows-1252" : "ISO-8859-1");
}
BENCHMARK(BM_Deteccao)
    ->ArgsProduct({{kUtf8, kWindows1252, kIso88591}, {64, 256, 1024, 4096, 16384, 65536}})
    ->ArgNames({"origem", "bytes"})
    ->Unit(benchmark::kMicrosecond);

// Dados da vazão: ~16 MiB de cadastro em windows-1252, em linhas.
const std::string& dados1252() {
    // Built on first use and then shared by the four throughput benchmarks, so all of them convert
    // identical bytes. The 16 MiB target applies to the UTF-8 text; the converted string is
    // somewhat smaller because each accent shrinks to one byte.
    static const std::string d = [] {
        std::mt19937 rng(7);
        return paraWindows1252(gerarCadastro(rng, 16u << 20, true));
    }();
    return d;
}

// The views point into the static string of dados1252, which outlives them. Newlines are dropped,
// and the final one leaves p at d.size(), so no extra line is produced at the end.
std::vector<std::string_view> linhas1252() {
    std::vector<std::string_view> ls;
    std::string_view d = dados1252();
    for (std::size_t p = 0; p < d.size();) {
        std::size_t q = d.find('\n', p);
        if (q == std::string_view::npos) q = d.size();
        ls.push_back(d.substr(p, q - p));
        p = q + 1;
    }
    return ls;
}

void BM_Decodificar1252_Bloco(benchmark::State& state) {
    const std::string& d = dados1252();
    Decodificador dec("windows-1252");
    std::string saida;
    for (auto _ : state) {
        // Clearing inside the loop starts each pass with an empty output while reusing the same
        // string object.
        saida.clear();
        dec.decodificar({reinterpret_cast<const unsigned char*>(d.data()), d.size()}, saida);
        benchmark::DoNotOptimize(saida.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.size()));
}
BENCHMARK(BM_Decodificar1252_Bloco)->Unit(benchmark::kMillisecond);

void BM_Decodificar1252_PorLinha(benchmark::State& state) {
    const auto ls = linhas1252();
    // One decoder serves all lines, so the difference from the block version is the cost per call
    // rather than that of construction.
    Decodificador dec("windows-1252");
    std::string saida;
    for (auto _ : state) {
        for (auto l : ls) {
            saida.clear();
            dec.decodificar({reinterpret_cast<const unsigned char*>(l.data()), l.size()}, saida);
            benchmark::DoNotOptimize(saida.data());
        }
    }
    // The size counts the newlines although they are not decoded here, which keeps the base equal
    // to that of the block benchmarks.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dados1252().size()));
}
BENCHMARK(BM_Decodificar1252_PorLinha)->Unit(benchmark::kMillisecond);

void converterIconv(iconv_t cd, std::string_view entrada, std::string& saida) {
    // Three bytes is the longest UTF-8 form of a windows-1252 character (€ is E2 82 AC), so the
    // output always fits in one call. Bytes added by resize are zero-filled, and that work is part
    // of the measured time.
    saida.resize(entrada.size() * 3 + 4);
    char* in = const_cast<char*>(entrada.data());
    std::size_t inLeft = entrada.size();
    char* out = saida.data();
    std::size_t outLeft = saida.size();
    // A call with null buffers returns the descriptor to its initial state, so that one conversion
    // cannot affect the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    iconv(cd, &in, &inLeft, &out, &outLeft);
    // Keeps only what was written. A 10-byte line with two accents gets a 34-byte buffer, leaves
    // 22 unused and ends with 34 - 22 = 12 bytes.
    saida.resize(saida.size() - outLeft);
}

void BM_Iconv1252_Bloco(benchmark::State& state) {
    const std::string& d = dados1252();
    iconv_t cd = iconv_open("UTF-8", "CP1252");
    std::string saida;
    for (auto _ : state) {
        converterIconv(cd, d, saida);
        benchmark::DoNotOptimize(saida.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.size()));
}
BENCHMARK(BM_Iconv1252_Bloco)->Unit(benchmark::kMillisecond);

void BM_Iconv1252_PorLinha(benchmark::State& state) {
    const auto ls = linhas1252();
    // Opened once, outside the loop, to match the single Decodificador of
    // BM_Decodificar1252_PorLinha.
    iconv_t cd = iconv_open("UTF-8", "CP1252");
    std::string saida;
    for (auto _ : state) {
        for (auto l : ls) {
            converterIconv(cd, l, saida);
            benchmark::DoNotOptimize(saida.data());
        }
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dados1252().size()));
}
BENCHMARK(BM_Iconv1252_PorLinha)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
