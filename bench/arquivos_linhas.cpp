// Linhas de um arquivo de 1 GiB, cada medida ao lado do seu par rodado na mesma
// iteração: contagem de arquivo_info contra `wc -l`; a última janela de 5.000
// linhas contra `sed -n 'A,Bp'`; uma passada inteira em janelas contíguas de
// 5.000 linhas (o leitor que continua) contra `wc -l`, também sobre 256 MiB do
// mesmo CSV em windows-1252. Os arquivos (CSV realista de formandos) são gerados
// uma vez em /tmp. Contadores: ms nosso, ms do par, razão
// e pico de memória residente deste processo.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "nativo/arquivos.hpp"
#include "nativo/cache_continuacao.hpp"

namespace {

// The fixed path lets later runs reuse the file.
const std::string kArquivo = "/tmp/rozidurevo-bench-linhas-1gib.csv";
constexpr std::uint64_t kTamanho = 1ull << 30;
constexpr std::uint64_t kJanela = 5000;
// O mesmo conteúdo em windows-1252 (o legado típico dos usuários), 256 MiB.
const std::string kArquivo1252 = "/tmp/rozidurevo-bench-linhas-256mib-1252.csv";
constexpr std::uint64_t kTamanho1252 = 256ull << 20;

// An exact size match is the only test, so after a change to the generated content the old files
// have to be deleted by hand, or they are reused.
bool existeComTamanho(const std::string& caminho, std::uint64_t tamanho) {
    struct stat st;
    return ::stat(caminho.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) == tamanho;
}

// Converte o começo do arquivo UTF-8 (só Latin-1 e o travessão) para windows-1252.
void gerar1252SeFaltar() {
    // Reads kArquivo, so gerarSeFaltar has to run first; if that file cannot be opened the program
    // aborts.
    if (existeComTamanho(kArquivo1252, kTamanho1252)) return;
    std::FILE* in = std::fopen(kArquivo.c_str(), "rb");
    // Written under another name and renamed at the end, so an interrupted run leaves no
    // half-written file under the final name.
    const std::string temporario = kArquivo1252 + ".parcial";
    std::FILE* out = std::fopen(temporario.c_str(), "wb");
    if (!in || !out) std::abort();
    std::uint64_t escrito = 0;
    int c;
    while (escrito < kTamanho1252 && (c = std::fgetc(in)) != EOF) {
        // In UTF-8, 0xC3 followed by 0x80 to 0xBF covers U+00C0 to U+00FF, and adding 0x40 to the
        // second byte gives the single-byte code: "ã" is C3 A3 and becomes E3.
        if (c == 0xC3) {
            c = std::fgetc(in) + 0x40;
        } else if (c == 0xE2) {
            // Drops the two remaining bytes of the dash. Any character starting with 0xE2 would
            // become a dash, so the generator must not introduce others.
            std::fgetc(in);
            std::fgetc(in);
            c = 0x96;  // "–"
        }
        std::fputc(c, out);
        ++escrito;
    }
    std::fclose(in);
    std::fclose(out);
    std::rename(temporario.c_str(), kArquivo1252.c_str());
}

void gerarSeFaltar() {
    if (existeComTamanho(kArquivo, kTamanho)) return;
    const char* nomes[] = {"Ana Luíza", "João Vítor", "Maria Conceição", "José Antônio",
                           "Letícia",   "Caio César", "Thaís",           "Ângela",
                           "Raíssa",    "Gonçalo"};
    const char* sobrenomes[] = {"Gonçalves", "Araújo", "Magalhães", "Simões", "Brandão",
                                "Assunção",  "Falcão", "Peçanha",   "Câmara", "D'Ávila"};
    const char* cursos[] = {"Medicina;MED-2026.2", "Direito;DIR-2026.2", "Administração;ADM-2026.1",
                            "Engenharia Civil;ECV-2026.2", "Ciências Contábeis;CCO-2026.1"};
    const std::string temporario = kArquivo + ".parcial";
    std::FILE* f = std::fopen(temporario.c_str(), "wb");
    if (!f) std::abort();
    std::mt19937_64 g(2026);
    // The header goes out on the first pass, while escrito is still 0; random rows follow.
    std::string linha = "Nome;CPF;Nascimento;Curso;Turma;Contrato;Pago;Observação\n";
    std::uint64_t escrito = 0;
    char buf[256];
    while (escrito < kTamanho) {
        if (escrito > 0) {
            // snprintf returns the full length even when it truncates, so rows have to stay under
            // 256 bytes for the assign below to stay inside buf.
            int n = std::snprintf(
                buf, sizeof buf,
                "%s %s %s;%03u.%03u.%03u-%02u;%02u/%02u/%u;%s;%u.%03u,%02u;%u,%02u;%s\n",
                nomes[g() % 10], sobrenomes[g() % 10], sobrenomes[g() % 10], unsigned(g() % 1000),
                unsigned(g() % 1000), unsigned(g() % 1000), unsigned(g() % 100),
                unsigned(1 + g() % 28), unsigned(1 + g() % 12), unsigned(1995 + g() % 10),
                cursos[g() % 5], unsigned(1 + g() % 12), unsigned(g() % 1000), unsigned(g() % 100),
                unsigned(g() % 5000), unsigned(g() % 100),
                (g() % 4 == 0) ? "Pagamento em 10x – boleto" : "");
            linha.assign(buf, static_cast<std::size_t>(n));
        }
        // Cuts the last row so the file has exactly kTamanho bytes, the size existeComTamanho
        // looks for.
        if (escrito + linha.size() > kTamanho) linha.resize(kTamanho - escrito);
        std::fwrite(linha.data(), 1, linha.size(), f);
        escrito += linha.size();
    }
    std::fclose(f);
    std::rename(temporario.c_str(), kArquivo.c_str());
}

double agoraMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The time includes starting the shell and the tool. A failing command aborts, so its short run
// never enters the average.
double rodarPar(const std::string& comando) {
    double t0 = agoraMs();
    if (std::system(comando.c_str()) != 0) std::abort();
    return agoraMs() - t0;
}

double picoRssMb() {
    // On Linux ru_maxrss is in KiB. It is the peak since the process started and never falls, so a
    // later benchmark also shows peaks reached by earlier ones. Child processes such as wc are not
    // included.
    struct rusage uso;
    ::getrusage(RUSAGE_SELF, &uso);
    return static_cast<double>(uso.ru_maxrss) / 1024.0;
}

std::uint64_t totalLinhas() {
    // The first call generates both files, the UTF-8 one first because the other is converted from
    // it, then counts the lines. Later calls return the stored number.
    static const std::uint64_t total = [] {
        gerarSeFaltar();
        gerar1252SeFaltar();
        return *arquivoInfo(kArquivo)->linhas;
    }();
    return total;
}

// Passada inteira em janelas contíguas; devolve o número de linhas lidas.
std::uint64_t passada(const std::string& caminho, const char* encodingEsperado) {
    std::uint64_t inicio = 0, linhas = 0;
    for (;;) {
        auto j = arquivoLerLinhas(caminho, inicio, kJanela);
        // A wrong encoding aborts, so a time is never reported for a different decoding path than
        // the one intended.
        if (!j || j->encoding != encodingEsperado) std::abort();
        linhas += j->linhas.size();
        benchmark::DoNotOptimize(j->linhas[0]);
        // With 12,000 lines the windows start at 0, 5,000 and 10,000, and the last one returns
        // 2,000 lines with temMais false.
        if (!j->temMais) break;
        inicio += kJanela;
    }
    return linhas;
}

// Mede `nosso` e o par na mesma iteração; o tempo da iteração é o nosso.
template <class Nosso>
void medirComPar(benchmark::State& state, Nosso nosso, const std::string& par) {
    // Called for its side effect: the files exist and the reference count is ready before any
    // clock starts.
    totalLinhas();
    double somaNosso = 0, somaPar = 0;
    for (auto _ : state) {
        // Runs before the clock starts, so an iteration cannot profit from what the previous one
        // left in the cache.
        CacheContinuacao::global().limpar();
        double t0 = agoraMs();
        nosso();
        double t = agoraMs() - t0;
        // The library expects seconds. Only our time is given, so the paired command does not
        // affect the reported time.
        state.SetIterationTime(t / 1000.0);
        somaNosso += t;
        somaPar += rodarPar(par);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["nosso_ms"] = somaNosso / n;
    state.counters["par_ms"] = somaPar / n;
    // Ours over the pair, so below 1 means we are faster: 300 ms against 400 ms gives 0.75.
    state.counters["razao"] = somaNosso / somaPar;
    state.counters["rss_pico_MB"] = picoRssMb();
}

void BM_InfoContagemVsWc(benchmark::State& state) {
    medirComPar(
        state,
        [] {
            auto info = arquivoInfo(kArquivo);
            if (!info || *info->linhas != totalLinhas()) std::abort();
        },
        "wc -l " + kArquivo + " > /dev/null");
}

void BM_UltimaJanelaVsSed(benchmark::State& state) {
    const std::uint64_t total = totalLinhas();
    // Zero-based, while sed counts from 1, hence the + 1 below: with 12,000 lines inicio is 7,000
    // and sed prints 7,001 to 12,000.
    const std::uint64_t inicio = total - kJanela;
    medirComPar(
        state,
        [&] {
            auto j = arquivoLerLinhas(kArquivo, inicio, kJanela);
            if (!j || j->linhas.size() != kJanela || j->temMais) std::abort();
        },
        "sed -n '" + std::to_string(inicio + 1) + "," + std::to_string(total) + "p' " + kArquivo +
            " > /dev/null");
}

void BM_PassadaEmJanelasVsWc(benchmark::State& state) {
    medirComPar(
        state,
        [] {
            // The windows have to add up to the full count, which would expose lines lost or
            // repeated at a window boundary.
            if (passada(kArquivo, "UTF-8") != totalLinhas()) std::abort();
        },
        "wc -l " + kArquivo + " > /dev/null");
}

void BM_PassadaWindows1252VsWc(benchmark::State& state) {
    // The line count is ignored here, because totalLinhas refers to the UTF-8 file; the encoding
    // check inside passada still applies.
    medirComPar(
        state, [] { passada(kArquivo1252, "windows-1252"); },
        "wc -l " + kArquivo1252 + " > /dev/null");
}

}  // namespace

// UseManualTime makes the library report the value from SetIterationTime; otherwise the paired
// command would count too.
BENCHMARK(BM_InfoContagemVsWc)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UltimaJanelaVsSed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PassadaEmJanelasVsWc)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PassadaWindows1252VsWc)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
