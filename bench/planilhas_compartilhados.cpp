// Pasta XLSX com uma tabela de textos compartilhados grande: 200.000 linhas × 20
// colunas, 1,4 milhão de textos únicos (sete colunas de texto único por linha),
// escrita uma vez em /tmp pelo libxlsxwriter. Mede o caminho inteiro do
// assistente: abrir a grade (lerPlanilhaOrigem) e ler todos os blocos de 2.000
// linhas, em linhas por segundo e pico de memória (RSS máximo de um processo filho
// que só faz isso). Na mesma execução, o SheetJS em modo denso lê a mesma pasta
// (bench/planilhas_sheetjs.js; precisa de node e do pacote "xlsx", bench/pares.hpp).
// BM_CliContraSheetJsCompartilhados mede, na mesma execução, o processo inteiro
// de `rozidurevo-cli ler --saida csv` da pasta e o do SheetJS, e o quociente
// dos picos (meta: no máximo 0,1×) e dos tempos.
// ROZIDUREVO_BENCH_LINHAS muda o número de linhas.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "../tests/apoio/processo.hpp"
#include "pares.hpp"
#include "origem/config_origem.hpp"
#include "origem/grade.hpp"

namespace {

// An unset variable, text that is not a number, zero and a negative value all end as n <= 0 and
// fall back to 200,000, because atoi returns 0 for text without leading digits. "50000" gives
// 50,000 rows.
int linhasPedidas() {
    const char* v = std::getenv("ROZIDUREVO_BENCH_LINHAS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : 200'000;
}
// Declared before kCaminho, which needs its value: within one file, globals are initialised in
// order of declaration. Both are fixed before main runs, so the variable has to be set when the
// process starts.
const int kLinhas = linhasPedidas();
// The row count is part of the name, so runs of different sizes keep separate files, such as
// rozidurevo_bench_sst_50000.xlsx. After changing the cells written below, delete the old file,
// since gerarPasta reuses whatever already has this name.
const std::string kCaminho = "/tmp/rozidurevo_bench_sst_" + std::to_string(kLinhas) + ".xlsx";

// Escreve a pasta num processo filho (o libxlsxwriter guarda a tabela inteira em
// memória e não deve pesar no pico medido depois).
bool gerarPasta() {
    if (std::filesystem::exists(kCaminho)) return true;
    const pid_t filho = fork();
    if (filho == 0) {
        // Written under a temporary name and renamed only after a successful close. A run stopped
        // halfway leaves a .parcial file, which the exists check above does not take for a
        // finished workbook.
        const std::string tmp = kCaminho + ".parcial";
        lxw_workbook* wb = workbook_new(tmp.c_str());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Dados");
        lxw_format* data = workbook_add_format(wb);
        format_set_num_format_index(data, 14);
        lxw_format* moeda = workbook_add_format(wb);
        format_set_num_format(moeda, "\"R$\" #,##0.00");
        const char* cab[20] = {"id", "nome", "email", "cpf", "endereco", "observacao", "codigo", "contrato",
                               "cidade", "uf", "curso", "turma", "valor", "parcelas", "nascimento", "taxa",
                               "quantidade", "ativo", "desconto", "pontos"};
        // The header takes row 0, so the data loop starts at row 1 and r is both the row index and
        // the record number.
        for (int c = 0; c < 20; ++c) worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), cab[c], nullptr);
        static const char* cidades[] = {"Maceió", "São Paulo", "Recife", "Curitiba", "Belém", "Goiânia"};
        char buf[128];
        // Most text columns from 1 to 7 print r itself, which keeps adding new entries to the
        // shared string table. Columns 8 to 11 cycle through at most 150 texts and mostly point
        // back to existing entries.
        for (int r = 1; r <= kLinhas; ++r) {
            const auto l = static_cast<lxw_row_t>(r);
            worksheet_write_number(ws, l, 0, r, nullptr);
            std::snprintf(buf, sizeof buf, "Formando %d da Silva Souza", r);
            worksheet_write_string(ws, l, 1, buf, nullptr);
            std::snprintf(buf, sizeof buf, "formando%d@exemplo.com.br", r);
            worksheet_write_string(ws, l, 2, buf, nullptr);
            // Built from remainders of r, padded to the CPF layout: r = 1001 gives 001.007.013-31.
            // The check digits are not computed, so this is only text with the right shape.
            std::snprintf(buf, sizeof buf, "%03d.%03d.%03d-%02d", r % 1000, (r * 7) % 1000, (r * 13) % 1000, r % 97);
            worksheet_write_string(ws, l, 3, buf, nullptr);
            std::snprintf(buf, sizeof buf, "Rua das Flores, %d, apto %d", r, r % 300);
            worksheet_write_string(ws, l, 4, buf, nullptr);
            std::snprintf(buf, sizeof buf, "Observação do registro %d", r);
            worksheet_write_string(ws, l, 5, buf, nullptr);
            std::snprintf(buf, sizeof buf, "COD-%08d", r);
            worksheet_write_string(ws, l, 6, buf, nullptr);
            std::snprintf(buf, sizeof buf, "CT%d/2026", r);
            worksheet_write_string(ws, l, 7, buf, nullptr);
            worksheet_write_string(ws, l, 8, cidades[r % 6], nullptr);
            worksheet_write_string(ws, l, 9, r % 2 ? "AL" : "SP", nullptr);
            worksheet_write_string(ws, l, 10, r % 3 ? "Medicina" : "Direito", nullptr);
            std::snprintf(buf, sizeof buf, "Turma %d", r % 150);
            worksheet_write_string(ws, l, 11, buf, nullptr);
            // Ranges from 1000.00 to 1049.99; r = 4321 gives 1043.21. Dividing by 100.0 keeps the
            // cents, which an integer division would drop.
            worksheet_write_number(ws, l, 12, 1000 + (r % 5000) / 100.0, moeda);
            worksheet_write_number(ws, l, 13, r % 24 + 1, nullptr);
            // The cell holds a plain number from 32000 to 40999. Only the cell format makes it a
            // date, so a reader has to consult the styles to show it as one.
            worksheet_write_number(ws, l, 14, 32000 + r % 9000, data);
            worksheet_write_number(ws, l, 15, (r % 1000) / 1000.0, nullptr);
            worksheet_write_number(ws, l, 16, r % 17, nullptr);
            worksheet_write_boolean(ws, l, 17, r % 2, nullptr);
            worksheet_write_number(ws, l, 18, (r % 50) / 10.0, nullptr);
            worksheet_write_number(ws, l, 19, r * 3, nullptr);
        }
        // The file is assembled and written here, not during the loop, so this return value is
        // what tells whether the workbook reached the disk.
        const bool ok = workbook_close(wb) == LXW_NO_ERROR;
        if (ok) std::filesystem::rename(tmp, kCaminho);
        // _exit skips the exit handlers and the stdio flush inherited from the parent, so output
        // the parent had buffered is not printed twice.
        _exit(ok ? 0 : 1);
    }
    int estado = 0;
    waitpid(filho, &estado, 0);
    // A child killed by a signal, for example for lack of memory, did not exit normally and counts
    // as a failure, just like exit code 1.
    return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

// Crosses the pipe as raw bytes between two processes of the same binary, so it must hold only
// plain values. A pointer or std::string member would arrive pointing into the child's memory.
// Zero rows means the reading failed.
struct Medida {
    long linhas = 0;
    double segundos = 0;
};

void BM_LerGradeCompartilhados(benchmark::State& st) {
    if (!gerarPasta()) {
        st.SkipWithError("não consegui gerar a pasta com o libxlsxwriter");
        return;
    }
    for (auto _ : st) {
        int tubo[2];
        if (pipe(tubo) != 0) return;
        const pid_t filho = fork();
        if (filho == 0) {
            close(tubo[0]);
            // The clock starts inside the child and before the workbook is opened, so opening
            // counts and the cost of fork does not.
            const auto t0 = std::chrono::steady_clock::now();
            ConfigOrigem c = configInicial(kCaminho, 0);
            c.formato = "planilha";
            Medida m;
            if (auto g = abrirOrigem(c)) {
                // The row count is not known beforehand: blocks are requested until one comes back
                // empty or with an error. With 5,000 rows the starts are 0, 2000 and 4000, and the
                // request at 6000 ends the loop.
                for (std::size_t i = 0;; i += 2000) {
                    auto b = (*g)->lerBlocoMarcado(i, 2000);
                    if (!b || b->linhas.empty()) break;
                    m.linhas += static_cast<long>(b->linhas.size());
                }
            }
            m.segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            // The struct is far smaller than the pipe's buffer, so the child can write and exit
            // without waiting for the parent to read.
            if (write(tubo[1], &m, sizeof m) != sizeof m) _exit(1);
            _exit(0);
        }
        // The parent must drop its own writing end before reading. Otherwise a child that died
        // without writing would leave the pipe with an open writer, and read would wait forever.
        close(tubo[1]);
        Medida m;
        // Blocks until the child sends its result or ends. In the second case read returns 0, the
        // size does not match and lida stays false.
        const bool lida = read(tubo[0], &m, sizeof m) == sizeof m;
        close(tubo[0]);
        int estado = 0;
        rusage uso{};
        // wait4 returns the usage of this child alone. getrusage with RUSAGE_CHILDREN would give
        // the maximum over all finished children, including the one that wrote the workbook.
        wait4(filho, &estado, 0, &uso);
        if (!lida || m.linhas == 0) {
            st.SkipWithError("a leitura da pasta falhou");
            return;
        }
        st.SetIterationTime(m.segundos);
        st.counters["linhas"] = static_cast<double>(m.linhas);
        st.counters["linhas_por_s"] = static_cast<double>(m.linhas) / m.segundos;
        // Linux reports ru_maxrss in KiB, so 524288 becomes 512 MiB.
        st.counters["pico_MiB"] = static_cast<double>(uso.ru_maxrss) / 1024.0;
    }
    st.counters["arquivo_MiB"] = static_cast<double>(std::filesystem::file_size(kCaminho)) / 1048576.0;
}
// UseManualTime makes the library report the value passed to SetIterationTime, leaving out fork,
// pipe and wait. One iteration is set because each one reads the whole workbook.
BENCHMARK(BM_LerGradeCompartilhados)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

// Uma leitura da pasta pelo SheetJS (modo denso, texto exibido de cada célula).
struct MedidaSheetJs {
    long linhas = 0, porS = 0, pico = 0;  // pico em MiB
    double segundos = 0;
};
std::optional<MedidaSheetJs> rodarSheetJs() {
    const std::string script = std::string(DIR_RAIZ) + "/bench/planilhas_sheetjs.js";
    const std::string cmd = "node --max-old-space-size=8192 " + script + " " + kCaminho;
    FILE* p = popen(cmd.c_str(), "r");
    char linha[512] = {};
    const bool leu = p && std::fgets(linha, sizeof linha, p);
    const int fim = p ? pclose(p) : -1;
    MedidaSheetJs m;
    if (!leu || fim != 0 ||
        std::sscanf(linha, "SheetJS denso: %ld linhas em %lf s (%ld linhas/s), pico RSS ~%ld MiB", &m.linhas,
                    &m.segundos, &m.porS, &m.pico) != 4)
        return std::nullopt;
    return m;
}

// O par: SheetJS na mesma pasta.
void BM_SheetJsDensoCompartilhados(benchmark::State& st) {
    if (!pares::temSheetJS()) {
        st.SkipWithError(pares::ausente("SheetJS").c_str());
        return;
    }
    if (!gerarPasta()) {
        st.SkipWithError("não consegui gerar a pasta com o libxlsxwriter");
        return;
    }
    for (auto _ : st) {
        auto m = rodarSheetJs();
        if (!m) {
            st.SkipWithError("o SheetJS falhou");
            return;
        }
        const auto [linhas, porS, pico, s] = *m;
        st.SetIterationTime(s);
        st.counters["linhas"] = static_cast<double>(linhas);
        st.counters["linhas_por_s"] = static_cast<double>(porS);
        st.counters["pico_MiB"] = static_cast<double>(pico);
    }
}
BENCHMARK(BM_SheetJsDensoCompartilhados)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

// O processo inteiro da CLI (ler a pasta e escrever o CSV, descartado) contra o
// do SheetJS, um depois do outro na mesma execução: picos, tempos e quocientes.
void BM_CliContraSheetJsCompartilhados(benchmark::State& st) {
    if (!pares::temSheetJS()) {
        st.SkipWithError(pares::ausente("SheetJS").c_str());
        return;
    }
    if (!gerarPasta()) {
        st.SkipWithError("não consegui gerar a pasta com o libxlsxwriter");
        return;
    }
    for (auto _ : st) {
        const auto t0 = std::chrono::steady_clock::now();
        auto cli = apoio_teste::rodarProcesso({ROZIDUREVO_CLI, "ler", kCaminho, "--saida", "csv"},
                                              {.saida = apoio_teste::DestinoSaida::Descartar,
                                               .erros = apoio_teste::DestinoSaida::Capturar,
                                               .prazo = std::chrono::minutes(10)});
        const double nosso = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (cli.codigo != 0) {
            st.SkipWithError(("a CLI falhou: " + cli.err.substr(0, 300)).c_str());
            return;
        }
        const auto t1 = std::chrono::steady_clock::now();
        auto par = rodarSheetJs();
        const double dele = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
        if (!par) {
            st.SkipWithError("o SheetJS falhou");
            return;
        }
        const double picoNosso = static_cast<double>(cli.picoKb) / 1024.0;
        const auto picoPar = static_cast<double>(par->pico);
        st.SetIterationTime(nosso);
        st.counters["pico_cli_MiB"] = picoNosso;
        st.counters["pico_sheetjs_MiB"] = picoPar;
        st.counters["pico_razao"] = picoNosso / picoPar;
        st.counters["tempo_razao"] = nosso / dele;
        std::fprintf(stderr,
                     "CLI ler: pico %.0f MiB, %.1f s; SheetJS: pico %.0f MiB, %.1f s (processo inteiro); "
                     "pico %.3fx, tempo %.3fx\n",
                     picoNosso, nosso, picoPar, dele, picoNosso / picoPar, nosso / dele);
    }
}
BENCHMARK(BM_CliContraSheetJsCompartilhados)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
