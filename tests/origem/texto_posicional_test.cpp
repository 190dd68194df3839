/*
 * Covers fixed-width records: cutting fields by start and size, inserting implied decimals,
 * filtering records by a piece of their text and guessing a layout from blank columns. Starts
 * count from 1 and, like sizes, are measured in UTF-16 units. The cutting functions tolerate
 * extreme numbers by clamping them to the line, while a separate check turns a layout beyond its
 * limits into a message. The two behaviours are tested apart, since the same column can be cut
 * without trouble and still be refused as a layout.
 */
#include <gtest/gtest.h>

#include <limits>

#include "origem/texto_posicional.hpp"

namespace {
// Decimals and trim stay unset unless given, so the cut applies its own defaults. The name "c"
// matters too: the refusal message quotes it.
ColunaPosicional col(std::int64_t ini, std::int64_t tam, std::optional<std::int64_t> dec = {},
                     std::optional<bool> trim = {}) {
    ColunaPosicional c;
    c.nome = "c";
    c.inicio = ini;
    c.tamanho = tam;
    c.decimaisImplicitas = dec;
    c.trim = trim;
    return c;
}
}  // namespace

TEST(DecimaisImplicitas, Exemplos) {
    // The last digits become decimals, padding with zeros when there are too few: "7" with 3 gives
    // "0,007". Leading zeros go, but one stays before the comma, and a minus is kept even on zero.
    // With 0 decimals, or when the text has a separator, a plus, an inner space or nothing at all,
    // it comes back unchanged.
    const std::tuple<const char*, int, const char*> casos[] = {
        {"0000012345", 2, "123,45"}, {"-5", 2, "-0,05"},   {"7", 3, "0,007"},
        {"00000", 2, "0,00"},        {"12,50", 2, "12,50"}, {"000123", 0, "000123"},
        {"000123", 1, "12,3"},       {"-000", 2, "-0,00"},  {"", 2, ""},
        {"1 2", 2, "1 2"},           {"+12", 2, "+12"},     {"1.5", 2, "1.5"},
    };
    for (auto [v, d, esperado] : casos) EXPECT_EQ(aplicarDecimaisImplicitas(v, d), esperado) << v;
}

TEST(CortarCampos, PosicoesEmUnidadesUtf16) {
    EXPECT_EQ(cortarCamposPosicionais("abcdef", {col(1, 10)}), (std::vector<std::string>{"abcdef"}));
    EXPECT_EQ(cortarCamposPosicionais("ab  ", {col(1, 4, {}, false)})[0], "ab  ");
    EXPECT_EQ(cortarCamposPosicionais("ab", {col(5, 2)})[0], "");
    // A start of 0 is read as the first position.
    EXPECT_EQ(cortarCamposPosicionais("ab", {col(0, 1)})[0], "a");
    // "ã" é uma unidade; o emoji são duas.
    EXPECT_EQ(cortarCamposPosicionais("ãb😀cd", {col(2, 1), col(5, 2)}),
              (std::vector<std::string>{"b", "cd"}));
    // The nine units hold two spaces and 0012345. The result has neither the padding nor the
    // leading zeros.
    EXPECT_EQ(cortarCamposPosicionais("  0012345", {col(1, 9, 2)})[0], "123,45");
}

TEST(FiltroRegistro, ComparaPedacoAparado) {
    // The filter's own value is trimmed as well, so " 1 " matches a one-character piece.
    FiltroRegistro f{1, 1, " 1 "};
    EXPECT_TRUE(registroPassaFiltro("1abc", f));
    EXPECT_FALSE(registroPassaFiltro("9abc", f));
    EXPECT_TRUE(registroPassaFiltro("qualquer", std::nullopt));
}

TEST(LayoutAutomatico, CamposPorColunasEmBranco) {
    // Columns 5 and 6 are blank in both lines, which leaves fields at 1 to 4 and 7 to 8.
    auto l = detectarLayoutPosicional({"abcd  ef", "ghij  kl"});
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].inicio, 1);
    EXPECT_EQ(l[0].tamanho, 4);
    EXPECT_EQ(l[1].inicio, 7);
    EXPECT_EQ(l[1].tamanho, 2);
    EXPECT_EQ(l[1].nome, "Campo 2");
    // Espaço numa linha e letra na outra: a coluna não é branca.
    EXPECT_EQ(detectarLayoutPosicional({"ab cd", "abxcd"}).size(), 1u);
    EXPECT_TRUE(detectarLayoutPosicional({"", "  "}).empty());
    std::string muitas;
    for (int i = 0; i < 61; ++i) muitas += "x ";
    // The text has 61 separate fields, one more than the default cap of 60.
    EXPECT_EQ(detectarLayoutPosicional({muitas}).size(), 60u);
    EXPECT_EQ(detectarLayoutPosicional({muitas}, 3).size(), 3u);
}

// Posições e tamanhos nos extremos do int64 cortam sem estouro (o build com
// UBSan acusa qualquer conta que passe do limite), com e sem acentos na linha.
TEST(CortarCampos, ExtremosDoInteiroNaoEstouram) {
    // Computing the end as start plus size would overflow here. A start below 1 moves to 1 without
    // using up the size, so the minimum with size 2 still gives "ab". A negative size gives an
    // empty field.
    constexpr auto maximo = std::numeric_limits<std::int64_t>::max();
    constexpr auto minimo = std::numeric_limits<std::int64_t>::min();
    const struct {
        std::int64_t inicio, tamanho;
        const char* ascii;
        const char* acentos;
    } casos[] = {
        {maximo, maximo, "", ""},      {2, maximo, "bcdef", "çãoé"}, {minimo, 2, "ab", "aç"},
        {minimo, maximo, "abcdef", "açãoé"}, {1, minimo, "", ""},   {maximo, 1, "", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.inicio) + " " + std::to_string(c.tamanho));
        EXPECT_EQ(cortarCamposPosicionais("abcdef", {col(c.inicio, c.tamanho)})[0], c.ascii);
        EXPECT_EQ(cortarCamposPosicionais("açãoé", {col(c.inicio, c.tamanho)})[0], c.acentos);
        EXPECT_FALSE(registroPassaFiltro("abc", FiltroRegistro{c.inicio, c.tamanho, "zz"}));
    }
    // A huge decimal count returns the text as it was instead of padding it with that many zeros.
    EXPECT_EQ(aplicarDecimaisImplicitas("12", maximo), "12");
}

// O leitor recusa, com uma mensagem, um layout fora dos limites antes de ler.
TEST(LayoutPosicional, ForaDosLimitesERecusado) {
    constexpr auto maximo = std::numeric_limits<std::int64_t>::max();
    const std::string coluna =
        "A coluna \"c\" do layout está fora dos limites: início e tamanho vão até 1.000.000.000 e as decimais "
        "implícitas até 30.";
    const std::string filtro = "O filtro de registro está fora dos limites: início e tamanho vão até 1.000.000.000.";
    // An empty expected value means the layout is accepted. The limits are inclusive: the maximum
    // position passes and one more is refused, just as 31 decimals are. Zero start and size pass,
    // but the lowest int64 start does not, although the cut itself would clamp it. A bad filter
    // has its own message.
    const struct {
        ColunaPosicional coluna;
        std::optional<FiltroRegistro> filtro;
        std::optional<std::string> esperado;
    } casos[] = {
        {col(1, 10, 2), std::nullopt, std::nullopt},
        {col(0, 0, 0), FiltroRegistro{1, 1, "1"}, std::nullopt},
        {col(kMaxPosicaoLayout, kMaxPosicaoLayout, kMaxDecimaisLayout), std::nullopt, std::nullopt},
        {col(maximo, 1), std::nullopt, coluna},
        {col(1, maximo), std::nullopt, coluna},
        {col(std::numeric_limits<std::int64_t>::min(), 1), std::nullopt, coluna},
        {col(kMaxPosicaoLayout + 1, 1), std::nullopt, coluna},
        {col(1, 1, maximo), std::nullopt, coluna},
        {col(1, 1, 31), std::nullopt, coluna},
        {col(1, 1), FiltroRegistro{maximo, maximo, "1"}, filtro},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.coluna.inicio) + " " + std::to_string(c.coluna.tamanho));
        EXPECT_EQ(problemaLayoutPosicional({c.coluna}, c.filtro), c.esperado);
    }
}
