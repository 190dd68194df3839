/*
 * Pins down how date text is read, written and converted to day counts. Text or a spreadsheet
 * serial becomes a DataLida, which is then formatted in one of the output styles. Reading does not
 * check the calendar, which is left to dataReal, so the expected values include dates that do not
 * exist.
 */
#include <gtest/gtest.h>

#include "valores/datas.hpp"

namespace {

// Shows both the date and the time read, or "nada" when the text is not recognised.
std::string iso(std::string_view texto, OrdemData ordem = OrdemData::automatica) {
    const auto d = interpretarData(texto, ordem);
    return d ? formatarData(*d, SaidaData::isoCompleto) : "nada";
}

TEST(InterpretarData, FormasReconhecidas) {
    // In automatic order 05/06 is day first, while 08/15 falls back to month first because 15
    // cannot be a month. Eight digits are cut as day, month, year without a range check, so
    // 20260815 gives day 20, month 26, year 815. In 46249.75 the fraction is 18 of 24 hours.
    const std::pair<const char*, const char*> casos[] = {
        {"15/08/2026", "2026-08-15 00:00:00"},
        {"08/15/2026", "2026-08-15 00:00:00"},
        {"05/06/2026", "2026-06-05 00:00:00"},
        {"46249", "2026-08-15 00:00:00"},
        {"46249.75", "2026-08-15 18:00:00"},
        {"15 de agosto de 2026", "2026-08-15 00:00:00"},
        {"15 ago. 26", "2026-08-15 00:00:00"},
        {"15 AGO 2026", "2026-08-15 00:00:00"},
        {"1 Março 2026", "2026-03-01 00:00:00"},
        {"3 february 99", "1999-02-03 00:00:00"},
        {"15082026", "2026-08-15 00:00:00"},
        {"20260815", "815-26-20 00:00:00"},
        {"31/02/2026", "2026-02-31 00:00:00"},
        {"2026-08-15T14:30", "2026-08-15 14:30:00"},
        {"2026/8/5 7:05:09 resto", "2026-08-05 07:05:09"},
        {"2026-13-45", "2026-13-45 00:00:00"},
        {"15.08.26", "2026-08-15 00:00:00"},
        {"1/2/31", "1931-02-01 00:00:00"},
        {"12345", "nada"},
        {"13/13/2026", "nada"},
        {"15-ago-26", "nada"},
        {"00/00/0000", "nada"},
        {"", "nada"},
        {"   ", "nada"},
        {"abc", "nada"},
        {"15 dezembrox 2026", "2026-12-15 00:00:00"},
        {"15 foo 2026", "nada"},
    };
    for (const auto& [entrada, esperado] : casos) EXPECT_EQ(iso(entrada), esperado) << entrada;
}

TEST(InterpretarData, OrdemEscolhida) {
    EXPECT_EQ(iso("05/06/2026", OrdemData::mdy), "2026-05-06 00:00:00");
    EXPECT_EQ(iso("05/06/26", OrdemData::dmy), "2026-06-05 00:00:00");
    EXPECT_EQ(iso("2026/06/05", OrdemData::dmy), "2026-06-05 00:00:00");  // ano com quatro dígitos vem primeiro
    // A two-digit year in first place stays 26; it is not expanded to 2026.
    EXPECT_EQ(iso("26.06.05", OrdemData::ymd), "26-06-05 00:00:00");
    // A chosen order is binding: 13 is no month, and day first is not tried instead.
    EXPECT_EQ(iso("13/05/2026", OrdemData::mdy), "nada");
}

TEST(Datas, AnoSerialEFormatos) {
    // The century changes between 30 and 31: 30 gains 2000, while 31 gains 1900, as does 999. From
    // 1000 on the year is kept.
    EXPECT_EQ(anoCompleto(30), 2030);
    EXPECT_EQ(anoCompleto(31), 1931);
    EXPECT_EQ(anoCompleto(999), 2899);
    EXPECT_EQ(anoCompleto(1000), 1000);
    // The missing minute is written as 00 in the full format.
    const DataLida d{2026, 8, 5, 7, std::nullopt, 3};
    EXPECT_EQ(formatarData(d, SaidaData::br), "05/08/2026");
    EXPECT_EQ(formatarData(d, SaidaData::iso), "2026-08-05");
    EXPECT_EQ(formatarData(d, SaidaData::isoCompleto), "2026-08-05 07:00:03");
    EXPECT_EQ(formatarData({26, 1, 2}, SaidaData::iso), "26-01-02");
    // 0.99999999 do dia arredonda para o dia seguinte, sem hora 24.
    const auto quaseMeiaNoite = dataDeSerial(46249.999999999);
    ASSERT_TRUE(quaseMeiaNoite);
    EXPECT_EQ(formatarData(*quaseMeiaNoite, SaidaData::isoCompleto), "2026-08-16 00:00:00");
    EXPECT_FALSE(quaseMeiaNoite->hora);
    // Day 0 is 1899-12-30. Rounding -1.5 down gives day -2, 1899-12-28, and leaves half a day,
    // 12:00.
    EXPECT_EQ(formatarData(*dataDeSerial(-1.5), SaidaData::isoCompleto), "1899-12-28 12:00:00");
    EXPECT_FALSE(dataDeSerial(1e300));
    EXPECT_EQ(dataFormato("15/08/2026", OrdemData::automatica, SaidaData::br), "15/08/2026");
    // Text that cannot be read comes back unchanged.
    EXPECT_EQ(dataFormato("talvez", OrdemData::automatica, SaidaData::iso), "talvez");
}

TEST(Calendario, DiasETransbordo) {
    EXPECT_EQ(diasDeCivil(1970, 1, 1), 0);
    EXPECT_EQ(diasDeCivil(2026, 13, 1), diasDeCivil(2027, 1, 1));
    // Day 0 of March is the last day of February.
    EXPECT_EQ(diasDeCivil(2026, 3, 0), diasDeCivil(2026, 2, 28));
    EXPECT_EQ(civilDeDias(diasDeCivil(2024, 2, 29)), (DataLida{2024, 2, 29}));
    EXPECT_TRUE(dataReal(2024, 2, 29));
    EXPECT_FALSE(dataReal(2026, 2, 29));
    // 1900 is divisible by 100 but not by 400, so it is not a leap year; 2000 is.
    EXPECT_FALSE(dataReal(1900, 2, 29));
    EXPECT_TRUE(dataReal(2000, 2, 29));
}

}  // namespace
