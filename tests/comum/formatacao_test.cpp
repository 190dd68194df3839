// formatarBytes, formatarDataCurta (com fusos horários explícitos) e o
// instante ISO de agora(); a data curta é comparada com o Date do node.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "comum/formatacao.hpp"
#include "texto_node.hpp"

namespace {

using texto_teste::rodarNode;
using texto_teste::temNode;

// Troca o fuso local (TZ) durante o escopo.
class FusoLocal {
  public:
    // The old value is copied into a string before the change, because the pointer from getenv may
    // stop being valid once setenv replaces the variable.
    explicit FusoLocal(const std::string& tz) {
        if (const char* atual = std::getenv("TZ")) anterior_ = atual;
        definir(tz);
    }
    // Puts back the saved value, or removes the variable if there was none, since an empty TZ is
    // not the same as an absent one. tzset then makes the C library read the restored value.
    ~FusoLocal() {
        if (anterior_)
            ::setenv("TZ", anterior_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // Setting the variable is not enough: tzset makes the C library read it again. Being static,
    // it can change the zone while a FusoLocal is alive, and the destructor still restores the
    // value from before the constructor.
    static void definir(const std::string& tz) {
        ::setenv("TZ", tz.c_str(), 1);
        ::tzset();
    }

  private:
    std::optional<std::string> anterior_;
};

// The expected texts fix the order of the steps: unit and decimals are chosen from the unrounded
// quotient, and rounding comes last. So 10239 / 1024 = 9.999 is below 10 and keeps one decimal,
// while 10240 gives 10 KB; 1048575 / 1024 = 1023.999 stays in KB and reads 1.024 KB, not 1,0 MB.
TEST(FormatarBytes, RegraDasUnidades) {
    const std::vector<std::pair<double, const char*>> casos{
        {0, "-"},
        {-5, "-"},
        {std::numeric_limits<double>::quiet_NaN(), "-"},
        {1, "1 B"},
        {512, "512 B"},
        {1023, "1.023 B"},
        {1024, "1,0 KB"},
        {1280, "1,3 KB"},  // 1,25: o empate sobe, como toFixed
        {1536, "1,5 KB"},
        {10239, "10,0 KB"},  // 9,999…: uma casa abaixo de 10
        {10240, "10 KB"},
        {10752, "11 KB"},  // 10,5 sobe
        {1048575, "1.024 KB"},
        {1048576, "1,0 MB"},
        {5.5 * 1024 * 1024 * 1024, "5,5 GB"},
        {1099511627776.0, "1,0 TB"},
        {2048 * 1099511627776.0, "2.048 TB"},  // não há unidade acima de TB
    };
    for (const auto& [bytes, esperado] : casos) EXPECT_EQ(formatarBytes(bytes), esperado) << bytes;
}

TEST(FormatarDataCurta, FormatoPtBr) {
    // Entries with a time but no offset are read in the local zone, so without a fixed zone the
    // expected day could vary between machines.
    FusoLocal fuso("UTC");
    // Offsets can move the day in UTC: 23:30 at -03:00 is 02:30 on the 16th, and 01:30 at +0300 is
    // 22:30 on the 14th. Years up to zero are shown as 1 minus the year, so 0 gives 1 and -1 gives
    // 2.
    const std::vector<std::pair<const char*, const char*>> casos{
        {"2026-12-15", "15 de dez. de 2026"},
        {"2026-01-05T10:00:00.000Z", "05 de jan. de 2026"},
        {"2026-02", "01 de fev. de 2026"},
        {"2026", "01 de jan. de 2026"},
        {"2024-02-29", "29 de fev. de 2024"},
        {"2026-05-31T23:59:59.999Z", "31 de mai. de 2026"},
        {"2026-12-15T24:00", "16 de dez. de 2026"},  // 24:00 é o fim do dia
        {"2026-12-15t10:00z", "15 de dez. de 2026"},
        {"2026-12-15 10:00", "15 de dez. de 2026"},
        {"2026-12-15T10:00:00.123456Z", "15 de dez. de 2026"},
        {"2026-12-15T23:30:00-03:00", "16 de dez. de 2026"},
        {"2026-12-15T01:30:00+0300", "14 de dez. de 2026"},
        {"+002026-12-15", "15 de dez. de 2026"},
        {"0005-03-01", "01 de mar. de 5"},
        {"0000-03-01", "01 de mar. de 1"},  // ano 0 = 1 a.C., sem era
        {"-000001-03-01", "01 de mar. de 2"},
        {"+275760-09-13T00:00:00.000Z", "13 de set. de 275760"},  // limite do Date
        {"  2026-12-15\t", "15 de dez. de 2026"},
    };
    for (const auto& [entrada, esperado] : casos)
        EXPECT_EQ(formatarDataCurta(entrada), esperado) << entrada;
}

TEST(FormatarDataCurta, InvalidoViraTraco) {
    FusoLocal fuso("UTC");
    // Many entries sit one step outside a valid form: 24:00:01 where 24:00 is accepted, 29
    // February in a year that is not a leap year, or one millisecond past the largest instant a
    // Date can hold.
    for (const char* entrada : {"",
                                "   ",
                                "abc",
                                "2026-13-01",
                                "2026-00-10",
                                "2026-02-30",
                                "2025-02-29",
                                "2026-12-32",
                                "2026-1-5",
                                "20261215",
                                "2026-12-15T25:00",
                                "2026-12-15T10:60",
                                "2026-12-15T24:00:01",
                                "2026-12-15T10",
                                "2026-12-15T10Z",
                                "2026-12-15T10:00:00.Z",
                                "2026-12-15T10:00:00+03",
                                "2026-12-15T10:00+24:00",
                                "-000000-01-01",
                                "+275760-09-13T00:00:00.001Z",
                                "2026-12-15x",
                                "15/12/2026",
                                "2026-12-15T10:00:00ZZ"})
        EXPECT_EQ(formatarDataCurta(entrada), "-") << entrada;
}

TEST(FormatarDataCurta, SoDataEhUtcDataEHoraEhLocal) {
    FusoLocal fuso("America/Sao_Paulo");
    EXPECT_EQ(formatarDataCurta("2026-12-15"),
              "14 de dez. de 2026");  // meia-noite UTC = 21h da véspera
    EXPECT_EQ(formatarDataCurta("2026-12-15T00:00"), "15 de dez. de 2026");
    EXPECT_EQ(formatarDataCurta("2026-12-15T02:00:00Z"), "14 de dez. de 2026");
    // Hora que não existe (início do horário de verão à meia-noite): anda para frente.
    EXPECT_EQ(formatarDataCurta("2018-11-04T00:30"), "04 de nov. de 2018");
    // Uses definir instead of a second FusoLocal, so the one object still restores the original
    // zone. At +14 hours, 12:00 UTC on 31 December is 02:00 on 1 January.
    FusoLocal::definir("Pacific/Kiritimati");  // UTC+14
    EXPECT_EQ(formatarDataCurta("2026-12-31T12:00:00Z"), "01 de jan. de 2027");
}

// Datas geradas em vários formatos e fusos (com horário de verão, meia hora,
// +14 e -11), comparadas com new Date(s).toLocaleDateString do node, que
// troca de fuso pela variável TZ a cada grupo.
TEST(FormatarDataCurta, IgualAoDateDoJavaScript) {
    EXIGIR_NODE();
    const std::vector<std::string> fusos{"UTC",
                                         "America/Sao_Paulo",
                                         "America/New_York",
                                         "Asia/Kolkata",
                                         "Pacific/Chatham",
                                         "Australia/Lord_Howe",
                                         "Pacific/Kiritimati",
                                         "Pacific/Pago_Pago",
                                         "Europe/Lisbon"};
    std::mt19937_64 gerador(15122026);
    std::vector<std::string> datas;
    // Milliseconds since 1970, negative before it. Within these limits the year has four digits,
    // so the substr cuts below fall at fixed positions of the ISO text.
    const std::int64_t de = -2208988800000;  // 1900-01-01
    const std::int64_t ate = 4102444800000;  // 2100-01-01
    std::uniform_int_distribution<std::int64_t> instante(de, ate);
    for (int i = 0; i < 1500; ++i) {
        const std::string iso = instanteIso(instante(gerador));  // "2026-12-15T05:15:27.123Z"
        switch (i % 8) {
            case 0:
                datas.push_back(iso.substr(0, 10));
                break;
            case 1:
                datas.push_back(iso.substr(0, 16));
                break;
            case 2:
                datas.push_back(iso.substr(0, 19));
                break;
            case 3:
                datas.push_back(iso.substr(0, 23));
                break;
            case 4:
                datas.push_back(iso);
                break;
            case 5: {
                // Gives -720 to 719 minutes. The cast comes before the subtraction because
                // gerador() is unsigned and a negative result would wrap.
                const int minutos = static_cast<int>(gerador() % (24 * 60)) - 12 * 60;
                // The sign is written apart from the hours because integer division loses it: for
                // -30 minutes, -30 / 60 is 0, and the text must be -00:30.
                datas.push_back(fmt::format("{}{}{:02}:{:02}", iso.substr(0, 19),
                                            minutos < 0 ? '-' : '+', std::abs(minutos) / 60,
                                            std::abs(minutos) % 60));
                break;
            }
            case 6:
                datas.push_back(iso.substr(0, i % 16 == 6 ? 4 : 7));
                break;
            default:
                datas.push_back("+00" + iso.substr(0, 10));
                break;
        }
    }
    // Perto da meia-noite e das mudanças de horário conhecidas.
    for (const char* dia : {"2018-11-04", "2019-02-16", "2019-02-17", "2017-10-15", "2018-02-17",
                            "2026-03-08", "2026-11-01", "2026-10-04", "2026-04-05", "2026-09-27",
                            "2026-03-29", "2026-10-25", "2026-12-31", "2027-01-01"}) {
        // These 96 times a day have no offset, so each zone reads them as its own local time.
        for (int minuto = 0; minuto < 24 * 60; minuto += 15)
            datas.push_back(fmt::format("{}T{:02}:{:02}", dia, minuto / 60, minuto % 60));
    }
    Json lote = Json::array();
    for (const auto& tz : fusos) lote.push_back(Json::array({tz, datas}));
    // TZ is set before the formatter is built, because Intl.DateTimeFormat fixes its zone at
    // construction; one shared formatter would keep the first zone. Invalid dates become a dash to
    // match formatarDataCurta, since format would throw on them.
    const auto resposta = rodarNode(
        "const opcoes = {day: '2-digit', month: 'short', year: 'numeric'};\n"
        "escrever(ler().map(([tz, datas]) => { process.env.TZ = tz;\n"
        "  const formato = new Intl.DateTimeFormat('pt-BR', opcoes);\n"
        "  return datas.map(s => { const d = new Date(s); return isNaN(d) ? '-' : "
        "formato.format(d); }); }));",
        lote);
    ASSERT_TRUE(resposta);
    ASSERT_EQ(resposta->size(), fusos.size());
    // Shared by all zones: after 10 differences the inner loop no longer runs, which keeps the log
    // short.
    int diferencas = 0;
    for (std::size_t f = 0; f < fusos.size(); ++f) {
        FusoLocal fuso(fusos[f]);
        for (std::size_t i = 0; i < datas.size() && diferencas < 10; ++i) {
            const std::string esperado = (*resposta)[f][i].get<std::string>();
            const std::string obtido = formatarDataCurta(datas[i]);
            if (obtido != esperado) {
                ++diferencas;
                ADD_FAILURE() << fusos[f] << " «" << datas[i] << "»: obtido «" << obtido
                              << "», node «" << esperado << "»";
            }
        }
    }
}

TEST(Agora, InstanteIsoUtcComMilissegundos) {
    EXPECT_EQ(instanteIso(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(instanteIso(1797311727123), "2026-12-15T05:15:27.123Z");
    // Before 1970 the division must round down: -1 ms is second -1 plus 999 ms.
    EXPECT_EQ(instanteIso(-1), "1969-12-31T23:59:59.999Z");
    EXPECT_EQ(instanteIso(951782400000), "2000-02-29T00:00:00.000Z");
    EXPECT_EQ(instanteIso(-62198755200000), "-000001-01-01T00:00:00.000Z");
    EXPECT_EQ(instanteIso(253402300800000), "+010000-01-01T00:00:00.000Z");
    definirRelogio([]() -> std::int64_t { return 1797311727123; });
    EXPECT_EQ(agora(), "2026-12-15T05:15:27.123Z");
    EXPECT_EQ(agoraMs(), 1797311727123);
    // Returns to the real clock, which the checks below need. The comparisons before it use
    // EXPECT, so a failed one still reaches this line and the fixed time does not pass to other
    // tests.
    definirRelogio(nullptr);
    const std::string instante = agora();
    EXPECT_TRUE(std::regex_match(instante, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
        << instante;
    // Em UTC independentemente do fuso local.
    FusoLocal fuso("Pacific/Kiritimati");
    const auto dataUtc = [] {
        const std::time_t t = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&t, &utc);
        return fmt::format("{:04}-{:02}-{:02}", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
    };
    // The date is read before and after agora(), so a run that crosses midnight UTC still matches
    // one of the two.
    const std::string antes = dataUtc();
    const std::string data = agora().substr(0, 10);
    const std::string depois = dataUtc();
    EXPECT_TRUE(data == antes || data == depois) << data;
}

}  // namespace

// Rounding to whole seconds comes before the split into units: 59500 ms becomes 60 s and reads
// 1min 0s, and 3599500 ms becomes 3600 s and reads 1h 0min. From one hour on the seconds are
// dropped, and hours do not turn into days: 90061000 ms is 25 h, 1 min and 1 s, and reads 25h
// 1min.
TEST(FormatarDuracao, ArredondaOsSegundosEMudaDeUnidade) {
    struct Caso {
        std::int64_t ms;
        const char* esperado;
    };
    const Caso casos[] = {
        {0, "0s"},           {-5000, "0s"},        {499, "0s"},          {500, "1s"},
        {59400, "59s"},      {59500, "1min 0s"},   {60000, "1min 0s"},   {61499, "1min 1s"},
        {3599499, "59min 59s"}, {3599500, "1h 0min"}, {3660000, "1h 1min"}, {90061000, "25h 1min"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(formatarDuracao(c.ms), c.esperado);
    }
}
