// Mapeamento: sugerirMapeamento de um arquivo de 300 colunas contra o maior
// destino do catálogo embutido; e avaliarMapeamentos (20 campos, com as
// cadeias padrão) sobre 1.000.000 de linhas de formandos, ao lado do custo de
// só ler as mesmas linhas com lerBloco, na mesma execução.
// Linhas: ROZIDUREVO_BENCH_LINHAS (padrão 1000000). O arquivo fica em /tmp.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "catalogo/embutido.hpp"
#include "mapeamento/avaliacao.hpp"
#include "mapeamento/sugestao.hpp"
#include "origem/grade.hpp"
#include "valores/tratativas.hpp"

namespace {

namespace fs = std::filesystem;

// An unset variable gives 1,000,000. The value is unsigned, so a negative number wraps round to a
// huge row count instead of being rejected.
std::uint64_t linhasAlvo() {
    const char* v = std::getenv("ROZIDUREVO_BENCH_LINHAS");
    return v ? std::strtoull(v, nullptr, 10) : 1000000;
}

// The same strings are the header line of the CSV and the labels of the fields in
// destinoFormandos, which gives the automatic mapping identical text to match. Their order has to
// follow both the row writer and the list of fields.
const char* const kCabecalhos[20] = {"Nome do formando", "CPF", "Data de nascimento", "Valor do contrato", "Curso",
                                     "Turma", "Endereço", "Cidade", "UF", "CEP", "Telefone", "E-mail",
                                     "Observações", "Situação", "Parcelas", "Valor da parcela", "Valor pago",
                                     "Quitado", "Ano de formatura", "Fim"};

// Um CSV de formandos com 20 colunas separadas por ";" (gerado uma vez).
std::string arquivoFormandos() {
    const auto n = linhasAlvo();
    // The row count is part of the name, so runs of different sizes keep separate files. A change
    // to the row layout needs the old file deleted, because an existing one is returned as it is.
    const fs::path p = fs::temp_directory_path() / ("rozidurevo_mapeamento_" + std::to_string(n) + ".csv");
    if (fs::exists(p)) return p.string();
    const char* nomes[] = {"João", "Maria", "José", "Conceição", "Antônio", "Lúcia", "Sebastião", "Inês"};
    const char* sobrenomes[] = {"da Silva", "Gonçalves", "Araújo", "Simões", "Brandão", "Magalhães"};
    const char* cursos[] = {"Administração", "Engenharia Elétrica", "Educação Física", "Música", "Psicologia"};
    // The seed fixes the sequence of draws. Which snprintf argument receives which draw is left to
    // the compiler, since C++ does not set the order in which arguments are evaluated.
    std::mt19937_64 rng(42);
    std::ofstream out(p.string() + ".tmp", std::ios::binary);
    for (int c = 0; c < 20; ++c) out << (c ? ";" : "") << kCabecalhos[c];
    out << '\n';
    char tmp[96];
    std::string linha;
    for (std::uint64_t i = 0; i < n; ++i) {
        linha.clear();
        linha += nomes[rng() % 8];
        linha += ' ';
        linha += sobrenomes[rng() % 6];
        // Writes the CPF, date and amount, for example ";123.456.789-01;05/03/1998;4.250,75;". The
        // field widths are bounded, so the text is 36 characters long and fits tmp with room to
        // spare. The last two CPF digits are random, not computed from the others.
        std::snprintf(tmp, sizeof tmp, ";%03u.%03u.%03u-%02u;%02u/%02u/%04u;%u.%03u,%02u;",
                      unsigned(rng() % 1000), unsigned(rng() % 1000), unsigned(rng() % 1000), unsigned(rng() % 100),
                      unsigned(rng() % 28 + 1), unsigned(rng() % 12 + 1), unsigned(1970 + rng() % 40),
                      unsigned(rng() % 9 + 1), unsigned(rng() % 1000), unsigned(rng() % 100));
        linha += tmp;
        linha += cursos[rng() % 5];
        linha += ";Turma 2026/" + std::to_string(rng() % 9 + 1);
        linha += ";rua das Acácias, " + std::to_string(rng() % 1000);
        // These columns repeat one value, apart from the number in the e-mail. The lower-case
        // "sp", the mixed-case domain and the formatted phone leave work for the standard chains.
        linha += ";São Paulo;sp;01310-100;(11) 98765-4321;Formando" + std::to_string(i) + "@Exemplo.com.br";
        linha += i % 7 == 0 ? ";Pago em parcela única" : ";sem observações";
        linha += ";ativo;12;1.500,00;R$ 325,50;não;2026;fim\n";
        out << linha;
    }
    out.close();
    // The final name appears only after the file is closed, so an interrupted generation is not
    // picked up by the exists check of a later run.
    fs::rename(p.string() + ".tmp", p);
    return p.string();
}

// Os 20 campos dos cabeçalhos acima, com tipos que pedem as cadeias padrão.
Destino destinoFormandos() {
    Destino d;
    d.chave = "formandos_bench";
    const std::pair<const char*, TipoCampo> campos[20] = {
        {"nome", TipoCampo::texto}, {"cpf", TipoCampo::cpf}, {"data_nascimento", TipoCampo::data},
        {"valor_contrato", TipoCampo::moeda}, {"curso", TipoCampo::texto}, {"turma", TipoCampo::texto},
        {"endereco", TipoCampo::texto}, {"cidade", TipoCampo::texto}, {"uf", TipoCampo::uf},
        {"cep", TipoCampo::cep}, {"telefone", TipoCampo::telefone}, {"email", TipoCampo::email},
        {"observacoes", TipoCampo::textoLongo}, {"situacao", TipoCampo::texto}, {"parcelas", TipoCampo::inteiro},
        {"valor_parcela", TipoCampo::moeda}, {"valor_pago", TipoCampo::decimal}, {"quitado", TipoCampo::booleano},
        {"ano_formatura", TipoCampo::inteiro}, {"fim", TipoCampo::texto}};
    // Entry i of campos takes header i as its label, so both arrays must keep the same order and
    // the same 20 entries.
    for (int i = 0; i < 20; ++i) d.campos.push_back(campoOpcional(campos[i].first, kCabecalhos[i], campos[i].second, {}));
    return d;
}


// Fixes the delimiter to ";" instead of relying on the initial configuration. A failed open comes
// back as a null pointer, which percorrer checks before use.
std::unique_ptr<GradeOrigem> abrir(const std::string& caminho) {
    ConfigOrigem c = configInicial(caminho, static_cast<std::int64_t>(fs::file_size(caminho)));
    c.delimitador = ";";
    auto g = abrirOrigem(c);
    return g ? std::move(*g) : nullptr;
}

// Lê todas as linhas em blocos de 2.000 e passa cada bloco a `porBloco`.
template <class F>
void percorrer(benchmark::State& state, F&& porBloco) {
    // The file is generated, if needed, before the first iteration, so that cost stays out of the
    // measurement.
    const auto caminho = arquivoFormandos();
    for (auto _ : state) {
        auto grade = abrir(caminho);
        if (!grade) {
            state.SkipWithError("não abriu o arquivo");
            return;
        }
        std::size_t linhas = 0;
        // Opening is left out of linhas_s, while the time spent in porBloco is included. That is
        // what lets the benchmarks built on this loop be compared with the read-only one.
        const auto t0 = std::chrono::steady_clock::now();
        // The offset grows by a fixed 2000, even after a short block, and an empty block marks the
        // end. With 5000 rows the reads start at 0, 2000, 4000 (1000 rows) and 6000 (empty).
        for (std::size_t i = 0;; i += 2000) {
            auto bloco = grade->lerBloco(i, 2000);
            // A read error ends the loop just like the end of the file, so the linhas counter is
            // the way to see whether the expected rows were read.
            if (!bloco || bloco->empty()) break;
            linhas += bloco->size();
            // The block dies at the end of this pass, so the callback must not keep references
            // into it.
            porBloco(grade->cabecalhos(), *bloco);
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["linhas_s"] = static_cast<double>(linhas) / s;
        state.counters["linhas"] = static_cast<double>(linhas);
    }
}

void BM_SoLerBlocos(benchmark::State& state) {
    // This is the baseline for the two benchmarks below: the callback only keeps the compiler from
    // discarding the block, so what remains is the cost of reading.
    percorrer(state, [](const auto&, const LinhasGrade& bloco) { benchmark::DoNotOptimize(bloco.data()); });
}

void BM_LerEAvaliarMapeamentos(benchmark::State& state) {
    const Destino d = destinoFormandos();
    std::optional<MapeamentosCompilados> compilados;
    ValoresMapeados saida;
    percorrer(state, [&](const std::vector<std::string>& cab, const LinhasGrade& bloco) {
        // The mapping needs the headers, which are known only once the file is open, so it is
        // compiled at the first block. This falls inside the timed interval but happens once, and
        // later blocks reuse it.
        if (!compilados) compilados.emplace(mapearAutomaticamente(d, cab, {}, {}), cab);
        // The same output object is passed for each row, so only the values of the last row remain
        // after the block.
        for (const auto& linha : bloco) compilados->avaliar(linha, saida);
        benchmark::DoNotOptimize(saida.valores.data());
    });
    state.counters["campos"] = static_cast<double>(saida.valores.size());
}

// A mesma avaliação seguida das cadeias padrão de cada campo (o que a
// preparação faz logo depois).
void BM_LerAvaliarEAplicarCadeias(benchmark::State& state) {
    const Destino d = destinoFormandos();
    std::optional<MapeamentosCompilados> compilados;
    std::vector<CadeiaTratativas> cadeias;
    ValoresMapeados saida;
    std::string tratado;
    percorrer(state, [&](const std::vector<std::string>& cab, const LinhasGrade& bloco) {
        if (!compilados) {
            const auto lista = mapearAutomaticamente(d, cab, {}, {});
            compilados.emplace(lista, cab);
            // One chain is built per mapping, in list order. The loop below pairs cadeias[i] with
            // saida.valores[i], so the two must stay in step.
            for (const auto& m : lista) cadeias.emplace_back(m.transformacoes);
        }
        for (const auto& linha : bloco) {
            compilados->avaliar(linha, saida);
            for (std::size_t i = 0; i < saida.valores.size(); ++i) {
                tratado = cadeias[i].aplicar(saida.valores[i].second);
                benchmark::DoNotOptimize(tratado.data());
            }
        }
    });
}

void BM_SugerirMapeamento300Colunas(benchmark::State& state) {
    const Catalogo& catalogo = catalogoEmbutido();
    const Destino* maior = &catalogo.destinos.front();
    // The strict comparison keeps the first target when several have the same number of fields.
    // Taking front() above requires a catalogue that is not empty.
    for (const auto& d : catalogo.destinos)
        if (d.campos.size() > maior->campos.size()) maior = &d;
    // 300 cabeçalhos: rótulos e aliases do destino com variações, e nomes que não casam.
    std::vector<std::string> cab;
    std::mt19937 rng(7);
    // Each pass adds exactly one header, so there are 300 passes and 75 headers of each kind. The
    // field index cycles as well: when the number of fields is a multiple of 4, a given field
    // meets the same variant each time.
    for (std::size_t i = 0; cab.size() < 300; ++i) {
        const auto& c = maior->campos[i % maior->campos.size()];
        switch (i % 4) {
            case 0: cab.push_back(c.rotulo); break;
            case 1: cab.push_back(c.rotulo + " " + std::to_string(i)); break;
            // The suffix applies only to the alias: the last alias "nasc" would become "nasc_x",
            // while a field without aliases contributes its bare key.
            case 2: cab.push_back(c.aliases.empty() ? c.campo : c.aliases.back() + "_x"); break;
            default: cab.push_back("Coluna livre " + std::to_string(rng() % 100000)); break;
        }
    }
    // 200 sample rows as wide as the header list. OpcoesSugestao holds only a pointer to them, so
    // this vector must outlive the calls below.
    std::vector<std::vector<std::string>> amostra(200, std::vector<std::string>(300, "valor 123"));
    OpcoesSugestao o;
    o.amostra = &amostra;
    for (auto _ : state) benchmark::DoNotOptimize(sugerirMapeamento(cab, *maior, o));
    state.counters["campos_destino"] = static_cast<double>(maior->campos.size());
    state.SetLabel(maior->chave);
}

}  // namespace

// No iteration count is set here, so the library repeats the call until the timing is stable. The
// benchmarks that read the file are limited to one pass.
BENCHMARK(BM_SugerirMapeamento300Colunas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoLerBlocos)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LerEAvaliarMapeamentos)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LerAvaliarEAplicarCadeias)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
