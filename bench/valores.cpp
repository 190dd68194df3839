// Custo por valor da cadeia padrão de cada tipo + normalizarPorTipo +
// validarCampo, sobre 1.000.000 de valores na mistura de uma lista de
// formandos (nomes, e-mails, CPFs, telefones, datas, valores), ao lado do
// piso: copiar os mesmos valores.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "catalogo/modelo.hpp"
#include "valores/normalizacao.hpp"
#include "valores/tratativas.hpp"
#include "valores/validacao.hpp"

namespace {

// The order is a contract: kNomesTipos, montarCampos and the cadeias of RegrasSemCadeiaPronta are
// all indexed by these values. kTipos stays last because it serves as the count, here 6.
enum Tipo { kNome, kEmail, kCpf, kTelefone, kData, kValor, kTipos };
constexpr std::array<const char*, kTipos> kNomesTipos = {"nome", "email", "cpf", "telefone", "data", "valor"};
constexpr std::size_t kValores = 1'000'000;

// Pairs the destination field with a chain built beforehand, so processar does not assemble it for
// each value.
struct Campo {
    CampoDestino destino;
    CadeiaTratativas cadeia;
};

// The fields must be pushed in the order of Tipo, because processar picks them by position.
// Swapping two of them would compile and then apply, say, the CPF rules to phone numbers.
std::vector<Campo> montarCampos() {
    auto passo = [](std::string tipo, Json params = Json::object()) { return Tratativa{std::move(tipo), std::move(params)}; };
    std::vector<Campo> c;
    c.push_back({campoObrigatorio("nome", "Nome", TipoCampo::texto, {"nome"}, {.tamanhoMax = 150}),
                 CadeiaTratativas({passo("trim")})});
    c.push_back({campoOpcional("email", "E-mail", TipoCampo::email, {"email"}),
                 CadeiaTratativas({passo("email_normalizar"), passo("email_corrigir_dominio")})});
    c.push_back({campoObrigatorio("cpf", "CPF", TipoCampo::cpf, {"cpf"}), CadeiaTratativas({passo("cpf_limpar")})});
    c.push_back({campoOpcional("telefone", "Telefone", TipoCampo::telefone, {"telefone"}),
                 CadeiaTratativas({passo("telefone_limpar")})});
    c.push_back({campoOpcional("nascimento", "Nascimento", TipoCampo::data, {"nascimento"}),
                 CadeiaTratativas({passo("data_formato", {{"saida", "iso"}, {"ordem", "auto"}})})});
    c.push_back({campoOpcional("valor", "Valor", TipoCampo::moeda, {"valor"}, {.min = 0}),
                 CadeiaTratativas({passo("remover_moeda"), passo("numero_br")})});
    return c;
}

struct Valor {
    Tipo tipo;
    std::string texto;
};

// All the variation comes from rng, so one build repeats the same list from the same seed. An
// extra draw shifts every value after it. Distributions and the evaluation order of operands
// depend on the compiler and library, so another toolchain may produce a different list.
std::string gerar(Tipo tipo, std::mt19937& rng) {
    auto de = [&](auto const& lista) { return lista[std::uniform_int_distribution<std::size_t>(0, std::size(lista) - 1)(rng)]; };
    auto num = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    static const char* nomes[] = {"Ana", "JOSÉ", "maria", "João", "Conceição", "Luíza", "Pedro", "Íris", "Thaís", "Caio"};
    static const char* sobrenomes[] = {"da Silva", "SOUZA", "de Oliveira", "Araújo", "dos Santos", "Gonçalves", "Lima"};
    // Endereços reais quase nunca têm acento; caixa alta aparece.
    static const char* locais[] = {"ana", "JOSE", "maria", "Joao", "conceicao", "luiza.s", "Pedro", "iris", "thais", "CAIO"};
    // Two of the eight domains are misspelled, gmail.con and hotmal.com, so about a quarter of the
    // addresses give the domain correction something to find.
    static const char* dominios[] = {"gmail.com", "hotmail.com", "outlook.com", "gmail.con", "uol.com.br", "yahoo.com",
                                     "empresa.com.br", "hotmal.com"};
    switch (tipo) {
        // About one name in four starts with a space and one in five has a double space after the
        // first name, so trimming meets both dirty and tidy input.
        case kNome: return std::string(num(0, 3) == 0 ? " " : "") + de(nomes) + (num(0, 4) == 0 ? "  " : " ") +
                           de(sobrenomes) + " " + de(sobrenomes);
        case kEmail: return std::string(num(0, 5) == 0 ? " " : "") + de(locais) + "." + std::to_string(num(1, 999)) + "@" +
                            de(dominios);
        case kCpf: {
            // A maioria dos CPFs de uma lista real é válida; um em vinte não.
            std::string d;
            for (int i = 0; i < 9; ++i) d.push_back(static_cast<char>('0' + num(0, 9)));
            // Computes the two check digits in turn, the second one including the first. The
            // weights run from k + 1 down to 2. For 111444777 the first sum is 162, and 1620 % 11
            // gives 3; the second is 204, and 2040 % 11 gives 5, ending in 35. A remainder of 10
            // becomes 0.
            for (int k = 9; k <= 10; ++k) {
                int soma = 0;
                for (int i = 0; i < k; ++i) soma += (d[static_cast<std::size_t>(i)] - '0') * (k + 1 - i);
                const int r = soma * 10 % 11;
                d.push_back(static_cast<char>('0' + (r == 10 ? 0 : r)));
            }
            // Moving the last digit one step, with 9 turning into 0, always yields a different
            // digit, so the number is certainly invalid.
            if (num(0, 19) == 0) d[10] = static_cast<char>('0' + (d[10] - '0' + 1) % 10);
            if (num(0, 1)) return d.substr(0, 3) + "." + d.substr(3, 3) + "." + d.substr(6, 3) + "-" + d.substr(9);
            return d;
        }
        case kTelefone: {
            const std::string n = std::to_string(num(10, 99)) + " 9" + std::to_string(num(1000, 9999)) + "-" +
                                  std::to_string(num(1000, 9999));
            // The area code always has two digits, so cutting at position 2 is exact, and the rest
            // keeps its leading space: "82 91234-5678" becomes "(82) 91234-5678".
            return num(0, 1) ? "(" + n.substr(0, 2) + ")" + n.substr(2) : n;
        }
        case kData: {
            // Stopping at day 28 makes every combination a real date, February included.
            const int d = num(1, 28), m = num(1, 12), a = num(1960, 2008);
            char buf[32];
            // A quarter of the dates come as year-month-day, a quarter as a bare number, as
            // spreadsheets store them, and the remaining half, cases 2 and 3, as day/month/year.
            switch (num(0, 3)) {
                case 0: std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", a, m, d); break;
                case 1: std::snprintf(buf, sizeof buf, "%d", num(22000, 40000)); break;
                default: std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, a); break;
            }
            return buf;
        }
        default: {
            const int reais = num(0, 99999), centavos = num(0, 99);
            char buf[48];
            // Half the amounts carry the currency sign and the thousands dot. With 12345 reais and
            // 6 centavos the two forms are "R$ 12.345,06" and "12345,06".
            if (num(0, 1))
                std::snprintf(buf, sizeof buf, "R$ %d.%03d,%02d", reais / 1000, reais % 1000, centavos);
            else
                std::snprintf(buf, sizeof buf, "%d,%02d", reais, centavos);
            return buf;
        }
    }
}

// Mistura de uma lista de formandos: nome, e-mail, CPF, telefone, data e valor por linha,
// com mais nomes (nome e nome da mãe) que os outros.
const std::vector<Valor>& valores() {
    // Built once, on the first call, and shared by all the benchmarks. They ask for it before
    // their timed loops, so generating the million values is not measured.
    static const std::vector<Valor> v = [] {
        std::mt19937 rng(2026);
        const Tipo linha[] = {kNome, kNome, kEmail, kCpf, kTelefone, kData, kValor};
        std::vector<Valor> r;
        r.reserve(kValores);
        // Goes round the seven positions of linha. A million values make 142,857 full rounds plus
        // one name: 285,715 names and 142,857 of each other type.
        for (std::size_t i = 0; r.size() < kValores; ++i) {
            const Tipo t = linha[i % std::size(linha)];
            r.push_back({t, gerar(t, rng)});
        }
        return r;
    }();
    return v;
}

const std::vector<Campo>& campos() {
    static const std::vector<Campo> c = montarCampos();
    return c;
}

// Validation sees the text already treated and normalised, so the order of the calls matters. The
// returned sum has no meaning of its own; it makes the result depend on both outputs, so neither
// can be discarded as unused.
std::size_t processar(const Valor& v) {
    const Campo& c = campos()[v.tipo];
    const std::string texto = normalizarPorTipo(c.cadeia.aplicar(v.texto), c.destino);
    const std::vector<Problema> problemas = validarCampo(c.destino, texto);
    return texto.size() + problemas.size();
}

// Os valores de um tipo (ou todos, com -1), na ordem em que aparecem.
std::vector<Valor> doTipo(int tipo) {
    // Copies the chosen values into a vector of their own, so the timed loop does not spend time
    // skipping other types.
    std::vector<Valor> r;
    for (const Valor& v : valores())
        if (tipo < 0 || v.tipo == tipo) r.push_back(v);
    return r;
}

void Piso(benchmark::State& state, int tipo) {
    const std::vector<Valor> vs = doTipo(tipo);
    std::size_t n = 0;
    for (auto _ : state) {
        n = vs.size();
        for (const Valor& v : vs) {
            std::string copia = v.texto;
            // Exposing the copy's buffer keeps the compiler from removing the copy, which is all
            // this baseline measures.
            benchmark::DoNotOptimize(copia.data());
        }
    }
    // The rate is values per second, and kInvert turns it into seconds per value. One million
    // values in 0.5 s per iteration give 5e-7, shown with a suffix as 500n, hence nanoseconds.
    state.counters["ns_por_valor"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Regras(benchmark::State& state, int tipo) {
    const std::vector<Valor> vs = doTipo(tipo);
    // Called for its side effect: it builds the static fields now, so their construction does not
    // fall inside the first timed iteration.
    campos();
    std::size_t n = 0;
    for (auto _ : state) {
        n = vs.size();
        std::size_t soma = 0;
        for (const Valor& v : vs) soma += processar(v);
        benchmark::DoNotOptimize(soma);
    }
    state.counters["ns_por_valor"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["valores"] = static_cast<double>(n);
}

// A mesma mistura com aplicarTratativas, que resolve a cadeia a cada valor.
void RegrasSemCadeiaPronta(benchmark::State& state) {
    const auto& vs = valores();
    // Follows the order of Tipo and must repeat the steps and parameters of montarCampos. If the
    // two lists drift apart, the difference from Regras/mistura no longer shows just the cost of
    // resolving the chain.
    std::vector<std::vector<Tratativa>> cadeias = {
        {{"trim"}}, {{"email_normalizar"}, {"email_corrigir_dominio"}}, {{"cpf_limpar"}}, {{"telefone_limpar"}},
        {{"data_formato", {{"saida", "iso"}, {"ordem", "auto"}}}}, {{"remover_moeda"}, {"numero_br"}}};
    for (auto _ : state) {
        std::size_t soma = 0;
        for (const Valor& v : vs) {
            const CampoDestino& destino = campos()[v.tipo].destino;
            const std::string texto = normalizarPorTipo(aplicarTratativas(v.texto, cadeias[v.tipo]), destino);
            soma += texto.size() + validarCampo(destino, texto).size();
        }
        benchmark::DoNotOptimize(soma);
    }
    state.counters["ns_por_valor"] = benchmark::Counter(static_cast<double>(vs.size()) * static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void registrar() {
    benchmark::RegisterBenchmark("Piso/mistura", Piso, -1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Regras/mistura", Regras, -1)->Unit(benchmark::kMillisecond);
    // Registers floor and rules side by side for each type. The t after the function is handed to
    // it as its tipo argument, and -1 above selects the whole mixture.
    for (int t = 0; t < kTipos; ++t) {
        benchmark::RegisterBenchmark((std::string("Piso/") + kNomesTipos[t]).c_str(), Piso, t)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Regras/") + kNomesTipos[t]).c_str(), Regras, t)->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("RegrasSemCadeiaPronta/mistura", RegrasSemCadeiaPronta)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    // Registration happens at run time, so it must come before RunSpecifiedBenchmarks, which only
    // sees what is already registered.
    registrar();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
