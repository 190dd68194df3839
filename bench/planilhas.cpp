// Leitura de uma pasta XLSX grande (1.000.000 linhas × 10 colunas: números,
// datas e textos compartilhados): linhas por segundo e pico de memória.
// A pasta é gerada uma vez em /tmp. Com ROZIDUREVO_BENCH_SHEETJS=1 e o pacote
// npm "xlsx" (bench/pares.hpp), a mesma pasta é lida também pelo SheetJS.
// ROZIDUREVO_BENCH_LINHAS muda o número de linhas (pasta menor para perfilar).
// BM_LerXls64k lê um XLS de 65.535 linhas (o SheetJS leva ~8 s nele: planilhas_xls.js ler).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pares.hpp"
#include "origem/planilha.hpp"

namespace {

// atoi gives 0 for text that is not a number, so unset, "abc", "0" and "-5" all fall back to
// 1,000,000, while "50000" gives 50,000.
int linhasPedidas() {
    const char* v = std::getenv("ROZIDUREVO_BENCH_LINHAS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 1'000'000;
}
// These three globals are initialized from top to bottom and each depends on the one before, so
// their order must stay.
const int kLinhas = linhasPedidas();
// The row count is part of the name so that a file generated for one size is not reused for
// another: 50,000 rows go to /tmp/rozidurevo_bench_50000.xlsx.
const std::string kCaminhoTexto =
    kLinhas == 1'000'000 ? "/tmp/rozidurevo_bench_1M.xlsx" : "/tmp/rozidurevo_bench_" + std::to_string(kLinhas) + ".xlsx";
// Points into kCaminhoTexto, which must therefore stay unchanged while the program runs.
const char* kCaminho = kCaminhoTexto.c_str();

// libzip reads the buffer only at zip_close, when the caller's string may be gone, hence the copy.
// The final 1 hands the copy to libzip, which releases it with free(), so it has to come from
// malloc.
void adicionar(zip_t* z, const char* nome, const std::string& conteudo) {
    void* copia = std::malloc(conteudo.size());
    std::copy(conteudo.begin(), conteudo.end(), static_cast<char*>(copia));
    zip_source_t* s = zip_source_buffer(z, copia, conteudo.size(), 1);
    zip_file_add(z, nome, s, ZIP_FL_ENC_UTF_8);
}

// Gera a pasta diretamente (XML da aba em arquivo temporário, depois ZIP).
void gerarPasta() {
    // An existing file is reused as it is. After changing the generator, delete the old one from
    // /tmp or the benchmark keeps reading the previous content.
    if (std::filesystem::exists(kCaminho)) return;
    // The sheet XML goes to disk row by row instead of growing in memory, which would raise the
    // process peak reported later.
    const std::string xmlAba = std::string(kCaminho) + ".sheet.xml";
    {
        std::ofstream f(xmlAba, std::ios::binary);
        // The header takes one extra row, so 1,000,000 data rows give the range A1:J1000001.
        f << R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
          << R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><dimension ref="A1:J)"
          << kLinhas + 1 << R"("/><sheetData>)";
        f << R"(<row r="1">)";
        // t="s" means the value is an index into the shared strings; 0 to 9 are the column titles,
        // in the order of cab below.
        for (int c = 0; c < 10; ++c) f << "<c r=\"" << static_cast<char>('A' + c) << "1\" t=\"s\"><v>" << c << "</v></c>";
        f << "</row>";
        char buf[1024];
        unsigned semente = 12345;
        // Linear congruential generator with a fixed seed: the same row count gives the same data
        // on every run. Unsigned overflow wraps by definition, which the recurrence relies on.
        auto aleatorio = [&] { return semente = semente * 1103515245u + 12345u; };
        for (int r = 2; r <= kLinhas + 1; ++r) {
            // The low bits of such a generator repeat in short cycles, so they are dropped before
            // the % operations.
            const unsigned a = aleatorio() >> 8, b = aleatorio() >> 8;
            // Columns B, E and H hold shared string indexes whose ranges must match the blocks of
            // sst: 10 to 5009, 5010 to 5309 and 5310 to 105309. With a = 7003, B gets 10 + 2003 =
            // 2013, the text "Formando 2013 da Silva". The s values select formats by position in
            // styles.xml.
            const int n = std::snprintf(
                buf, sizeof buf,
                "<row r=\"%d\"><c r=\"A%d\"><v>%d</v></c><c r=\"B%d\" t=\"s\"><v>%u</v></c>"
                "<c r=\"C%d\" s=\"1\"><v>%u</v></c><c r=\"D%d\"><v>%u.%02u</v></c>"
                "<c r=\"E%d\" t=\"s\"><v>%u</v></c><c r=\"F%d\"><v>%u</v></c>"
                "<c r=\"G%d\" s=\"2\"><v>%u.%02u</v></c><c r=\"H%d\" t=\"s\"><v>%u</v></c>"
                "<c r=\"I%d\" s=\"3\"><v>%u.%04u</v></c><c r=\"J%d\" s=\"4\"><v>0.%04u</v></c></row>",
                r, r, r - 1, r, 10 + a % 5000, r, 20000 + a % 20000, r, b % 100000, b % 100, r, 5010 + b % 300, r,
                a % 1000, r, a % 100000, b % 100, r, 5310 + (a ^ b) % 100000, r, 40000 + b % 9000, a % 10000, r,
                b % 10000);
            // n is the length snprintf computed, so a row has to fit in buf; a longer format needs
            // a larger buffer.
            f.write(buf, n);
        }
        f << "</sheetData></worksheet>";
    }
    // A string's index is its position here, so the order of these loops is part of the format:
    // titles, names, cities, codes, 105,310 entries in all. Changing a limit means changing the
    // matching formula in the rows.
    std::string sst = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    const char* cab[] = {"id", "nome", "nascimento", "valor", "cidade", "quantidade", "preco", "codigo", "registro", "taxa"};
    for (auto c : cab) sst += std::string("<si><t>") + c + "</t></si>";
    for (int i = 10; i < 5010; ++i) sst += "<si><t>Formando " + std::to_string(i) + " da Silva</t></si>";
    for (int i = 5010; i < 5310; ++i) sst += "<si><t>Cidade " + std::to_string(i) + "</t></si>";
    for (int i = 5310; i < 105310; ++i) sst += "<si><t>COD-" + std::to_string(i) + "</t></si>";
    sst += "</sst>";
    int erro = 0;
    zip_t* z = zip_open(kCaminho, ZIP_CREATE | ZIP_TRUNCATE, &erro);
    adicionar(z, "[Content_Types].xml",
              R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>)");
    adicionar(z, "_rels/.rels",
              R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)");
    // r:id="rId1" must match the relationship of the same Id in workbook.xml.rels, which leads to
    // sheet1.xml.
    adicionar(z, "xl/workbook.xml",
              R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Dados" sheetId="1" r:id="rId1"/></sheets></workbook>)");
    adicionar(z, "xl/_rels/workbook.xml.rels",
              R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)");
    // The cells' s attribute counts the xf entries of cellXfs from zero: 1 is the built-in date
    // format 14, 2 the built-in format 4, 3 date with time, 4 a percentage. Reordering them
    // changes how the columns are read.
    adicionar(z, "xl/styles.xml",
              R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="2"><numFmt numFmtId="164" formatCode="dd/mm/yyyy hh:mm"/><numFmt numFmtId="165" formatCode="0.00%"/></numFmts><cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="4"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs></styleSheet>)");
    adicionar(z, "xl/sharedStrings.xml", sst);
    // Start 0 and length -1 take the whole file. It is read during zip_close, so xmlAba can be
    // removed only after that call.
    zip_source_t* s = zip_source_file(z, xmlAba.c_str(), 0, -1);
    zip_file_add(z, "xl/worksheets/sheet1.xml", s, ZIP_FL_ENC_UTF_8);
    zip_close(z);
    std::filesystem::remove(xmlAba);
}

// Loads the whole file into memory; one that cannot be opened yields an empty vector.
std::vector<unsigned char> lerArquivo(const char* caminho) {
    std::ifstream in(caminho, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Peak resident memory of this process since it started, in KiB on Linux. It never goes down, so
// it includes generating the workbook and holding its bytes.
long picoMemoriaKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Generating and loading the file happen before the loop, so the measured time is lerPlanilha plus
// the walk over the cells, without disk reads.
void BM_LerXlsx1M(benchmark::State& st) {
    gerarPasta();
    const auto bytes = lerArquivo(kCaminho);
    std::size_t linhas = 0;
    for (auto _ : st) {
        auto r = lerPlanilha(bytes);
        if (!r) {
            st.SkipWithError(r.error().mensagem.c_str());
            return;
        }
        // Percorre a matriz como o leitor de origem fará (linha a linha).
        std::size_t soma = 0;
        // Adding up the sizes makes the walk ask for every cell; DoNotOptimize then keeps the sum,
        // and with it the loop, from being removed.
        for (std::size_t l = 0; l < r->matriz.linhas(); ++l)
            for (std::size_t c = 0; c < r->matriz.colunas(); ++c) soma += r->matriz.celula(l, c).size();
        benchmark::DoNotOptimize(soma);
        linhas = r->matriz.linhas();
    }
    // kIsRate divides the total by the measured time: 1,000,000 rows in one iteration of 4 s give
    // 250,000 per second.
    st.counters["linhas_por_s"] = benchmark::Counter(static_cast<double>(linhas) * static_cast<double>(st.iterations()),
                                                     benchmark::Counter::kIsRate);
    st.counters["pico_MiB"] = static_cast<double>(picoMemoriaKb()) / 1024.0;
    st.counters["arquivo_MiB"] = static_cast<double>(bytes.size()) / 1048576.0;
}
BENCHMARK(BM_LerXlsx1M)->Unit(benchmark::kSecond)->Iterations(1);

// XLS (BIFF8) de 65.535 linhas × 10 colunas, escrito pelo SheetJS uma vez em /tmp
// (precisa de node e do pacote "xlsx", bench/pares.hpp; sem eles o caso é pulado).
void BM_LerXls64k(benchmark::State& st) {
    const char* caminho = "/tmp/rozidurevo_bench_64k.xls";
    const std::string script = std::string(DIR_RAIZ) + "/bench/planilhas_xls.js";
    if (!std::filesystem::exists(caminho)) {
        const std::string cmd = "node " + script + " gerar " + caminho;
        // The package is checked first, so node is not started without it. A missing package and a
        // failed script end in the same message.
        if (!pares::temSheetJS() || std::system(cmd.c_str()) != 0) {
            st.SkipWithError(pares::ausente("SheetJS (para gerar a pasta XLS)").c_str());
            return;
        }
    }
    const auto bytes = lerArquivo(caminho);
    std::size_t linhas = 0;
    for (auto _ : st) {
        auto r = lerPlanilha(bytes);
        if (!r) {
            st.SkipWithError(r.error().mensagem.c_str());
            return;
        }
        linhas = r->matriz.linhas();
        // Touches the tenth column of the last row, so the result is used without walking the
        // whole matrix as BM_LerXlsx1M does.
        benchmark::DoNotOptimize(r->matriz.celula(linhas - 1, 9).size());
    }
    st.counters["linhas_por_s"] = benchmark::Counter(static_cast<double>(linhas) * static_cast<double>(st.iterations()),
                                                     benchmark::Counter::kIsRate);
    st.counters["arquivo_MiB"] = static_cast<double>(bytes.size()) / 1048576.0;
}
// No fixed iteration count: the library repeats the read until the timing is stable, which is why
// the rate multiplies by iterations().
BENCHMARK(BM_LerXls64k)->Unit(benchmark::kMillisecond);

// Opt-in comparison: the variable must be exactly "1". Both checks come before gerarPasta, so a
// skipped case does not pay for generating the workbook.
void BM_SheetJsDenso(benchmark::State& st) {
    const std::string script = std::string(DIR_RAIZ) + "/bench/planilhas_sheetjs.js";
    const char* liga = std::getenv("ROZIDUREVO_BENCH_SHEETJS");
    if (!liga || std::string(liga) != "1") {
        st.SkipWithError("defina ROZIDUREVO_BENCH_SHEETJS=1 para comparar com o SheetJS");
        return;
    }
    if (!pares::temSheetJS()) {
        st.SkipWithError(pares::ausente("SheetJS").c_str());
        return;
    }
    gerarPasta();
    for (auto _ : st) {
        // The option raises V8's old-generation heap limit to 8192 MB for the large workbook. Each
        // iteration launches a new node process, so its startup is part of the elapsed time.
        const std::string cmd = "node --max-old-space-size=8192 " + script + " " + kCaminho;
        if (std::system(cmd.c_str()) != 0) st.SkipWithError("o SheetJS falhou");
    }
}
BENCHMARK(BM_SheetJsDenso)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
