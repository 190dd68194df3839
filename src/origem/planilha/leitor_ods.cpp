// Leitor de ODS: content.xml em fluxo. Cada célula usa o texto que o próprio
// arquivo guarda para exibição (<text:p>); repetições de linhas e colunas só
// geram células quando há conteúdo, e as áreas "spanned" viram mesclagens.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <string>
#include <vector>

#include "comum/erro.hpp"
#include "origem/planilha/leitor.hpp"
#include "origem/planilha/xml.hpp"
#include "origem/planilha/zip.hpp"

namespace planilha {

namespace {

// Parses content.xml once when the reader is built, only to collect sheet names, and again from
// the start for each sheet that is read. The XML callbacks share one state object: opening tags
// set up the current row or cell, character data fills its text, and closing tags settle the type
// and store the result. Cells wait in a row buffer until the row closes, because the row's repeat
// count applies to all of them. Numbers keep their saved text, and the stored value only serves to
// find out which decimal separator that text uses.
std::uint64_t repeticao(const char** a, std::string_view nome) {
    const char* v = atributo(a, nome);
    if (!v) return 1;
    // atoll gives 0 for text that is not a number, so an unreadable count ends up as 1, like zero
    // and negative ones.
    const long long n = std::atoll(v);
    return n < 1 ? 1 : static_cast<std::uint64_t>(n);
}

// O texto de uma célula de número lido com `decimal` como separador decimal (o outro
// separador só entre dígitos, como milhar); nullopt quando não se lê assim.
std::optional<double> lerComSeparador(std::string_view t, char decimal, int& casas) {
    const char milhar = decimal == '.' ? ',' : '.';
    const std::size_t primeiro = t.find_first_of("0123456789"), ultimo = t.find_last_of("0123456789");
    // An exponent, a slash or a colon means the text is scientific, a fraction, a date or a time,
    // and reading its digits as one plain number would give a false match.
    if (primeiro == std::string_view::npos || t.find_first_of("eE/:") != std::string_view::npos) return std::nullopt;
    const std::string_view antes = t.substr(0, primeiro), depois = t.substr(ultimo + 1);
    // A minus before the first digit or a pair of parentheses around the digits makes it negative:
    // with ',' as decimal, "(1.234,50)" becomes "-1234.50".
    const bool negativo = antes.find('-') != std::string_view::npos ||
                          (antes.find('(') != std::string_view::npos && depois.find(')') != std::string_view::npos);
    std::string n = negativo ? "-" : "";
    // -1 means no decimal separator has been met yet; from then on the same variable counts the
    // digits after it.
    casas = -1;
    for (std::size_t i = primeiro; i <= ultimo; ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            n += c;
            if (casas >= 0) ++casas;
        } else if (c == decimal && casas < 0) {
            n += '.';
            casas = 0;
        } else if (c != milhar || casas >= 0) {
            // A grouping separator after the decimal one is refused: "1,234.56" fails when ',' is
            // the decimal and is left for the '.' reading.
            return std::nullopt;
        }
    }
    // A whole number such as "1234" never leaves -1, and the caller needs 0 places for its
    // tolerance.
    casas = std::max(casas, 0);
    double v = 0;
    if (std::from_chars(n.data(), n.data() + n.size(), v).ec != std::errc()) return std::nullopt;
    return v;
}

// Como o ODS escreveu o texto de um número: com ponto ou com vírgula decimal,
// conferido contra office:value (um texto que não confere fica como texto).
TipoCelula escritaDoNumero(std::string_view texto, double valor, bool percentual) {
    // Percentages are stored as a fraction but written multiplied: 0.125 has to be compared as
    // 12.5 with the text "12.5%".
    const double esperado = percentual ? valor * 100 : valor;
    // The point is tried first, so text that reads the same both ways, such as "1234", counts as
    // Numero. "1,234" depends on the value: 1234 matches with the point as decimal, 1.234 only
    // with the comma.
    for (const char decimal : {'.', ','}) {
        int casas = 0;
        const auto lido = lerComSeparador(texto, decimal, casas);
        // The text may be rounded, so half a unit of its last place is accepted: "3.14" has 2
        // places and matches 3.14159, since 0.00159 is below 0.005. The relative term absorbs
        // binary rounding error, which matters for large values and exact halves.
        if (lido && std::fabs(*lido - esperado) <= 0.5 * std::pow(10.0, -casas) + 1e-9 * std::fabs(esperado))
            return decimal == '.' ? TipoCelula::Numero : TipoCelula::NumeroVirgula;
    }
    return TipoCelula::Texto;
}

// office:date-value ("2026-12-31" ou "2026-12-31T10:30:00[.5]") como "AAAA-MM-DD[ HH:MM:SS]".
std::string dataIsoOds(std::string_view v) {
    // Too short to hold a full date, so it is passed on unchanged.
    if (v.size() < 10) return std::string(v);
    std::string r(v.substr(0, 10));
    // Midnight is dropped and so is a fraction of a second: "2026-12-31T10:30:00.5" gives
    // "2026-12-31 10:30:00", while "2026-12-31T00:00:00" gives only the date.
    if (v.size() >= 19 && v[10] == 'T' && v.substr(11, 8) != "00:00:00") r += " " + std::string(v.substr(11, 8));
    return r;
}

[[noreturn]] void foraDoLimite() {
    throw FalhaOperacao("A planilha tem uma referência de célula fora dos limites (máximo XFD1048576).");
}

// Holds everything that must survive between XML callbacks. One instance serves one pass over the
// document, since its counters start before the first sheet and are not rewound. When alvo is set,
// folha must be set too.
struct Conteudo : ManipuladorXml {
    std::vector<std::string> nomes;
    long alvo = -1;  // índice da aba a ler (-1: só os nomes)
    Folha* folha = nullptr;

    long abaAtual = -1;
    // Kept in 64 bits because repeat counts come from the file and can go far beyond the sheet;
    // positions are compared with the limits before they are narrowed to 32 bits.
    std::uint64_t linha = 0, coluna = 0;
    std::uint64_t repLinha = 1, repCelula = 1;
    int profundidadeTabela = 0;
    // célula atual
    bool emCelula = false, temConteudo = false;
    int paragrafos = 0, emP = 0;
    std::string conteudo;
    TipoCelula tipo = TipoCelula::Texto;
    bool percentual = false;
    // Empty when the cell is not numeric or its value cannot be read.
    std::optional<double> valorNumero;
    std::string valorData;
    std::uint64_t spanC = 1, spanL = 1;
    // A cell waiting for its row to close. Its text is stored once, and each repetition reuses the
    // same reference.
    struct Pendente {
        std::uint64_t coluna, rep;
        TipoCelula tipo;
        RefTexto ref;
    };
    std::vector<Pendente> linhaAtual;

    // With alvo at -1 this is never true inside a table, because abaAtual is already 0 or more
    // there; that is how the names-only pass skips all cells. Tables nested in a cell have depth 2
    // and are skipped as well.
    bool lendo() const { return abaAtual == alvo && profundidadeTabela == 1; }

    void inicio(std::string_view n, const char** a) override {
        if (n == "table") {
            // Only outermost tables count as sheets. A missing name still adds an empty entry,
            // which keeps the name list aligned with abaAtual.
            if (++profundidadeTabela == 1) {
                const char* nome = atributo(a, "name");
                nomes.push_back(nome ? nome : "");
                ++abaAtual;
                linha = 0;
            }
            return;
        }
        if (!lendo()) return;
        if (n == "table-row") {
            // The repeat count is kept until the closing tag, when the row's cells are known.
            repLinha = repeticao(a, "number-rows-repeated");
            coluna = 0;
            linhaAtual.clear();
        } else if (n == "table-cell" || n == "covered-table-cell") {
            emCelula = true;
            temConteudo = false;
            paragrafos = 0;
            conteudo.clear();
            repCelula = repeticao(a, "number-columns-repeated");
            spanC = repeticao(a, "number-columns-spanned");
            spanL = repeticao(a, "number-rows-spanned");
            const char* t = atributo(a, "value-type");
            std::string_view tv = t ? t : "";
            // A time gets the type Data but no valorData, so it keeps the displayed text; only
            // "date" cells are rewritten in ISO form.
            tipo = tv == "float" || tv == "percentage" || tv == "currency" ? TipoCelula::Numero
                 : tv == "date" || tv == "time" ? TipoCelula::Data
                 : tv == "boolean" ? TipoCelula::Booleano : TipoCelula::Texto;
            percentual = tv == "percentage";
            valorNumero.reset();
            valorData.clear();
            if (tipo == TipoCelula::Numero)
                if (const char* v = atributo(a, "value")) {
                    double x = 0;
                    // On failure valorNumero stays empty, and the closing tag then turns the cell
                    // into Texto.
                    if (std::from_chars(v, v + std::strlen(v), x).ec == std::errc()) valorNumero = x;
                }
            if (tv == "date")
                if (const char* v = atributo(a, "date-value")) valorData = dataIsoOds(v);
        } else if (emCelula && n == "p") {
            if (paragrafos++ > 0) conteudo += '\n';
            ++emP;
            // Even an empty paragraph counts as content, so such a cell is stored with empty text.
            temConteudo = true;
        } else if (emCelula && emP && n == "s") {
            // The cap stops a huge declared count of spaces from inflating the text.
            conteudo.append(static_cast<std::size_t>(std::min<std::uint64_t>(repeticao(a, "c"), 1000)), ' ');
        } else if (emCelula && emP && n == "tab") {
            conteudo += '\t';
        } else if (emCelula && emP && n == "line-break") {
            conteudo += '\n';
        }
    }

    void fim(std::string_view n) override {
        if (n == "table") {
            // The depth must drop before the lendo() test, so that closing a nested table resumes
            // the reading of the outer one.
            --profundidadeTabela;
            return;
        }
        if (!lendo()) return;
        if (n == "p") {
            --emP;
        } else if (n == "table-cell" || n == "covered-table-cell") {
            emCelula = false;
            // Datas saem em ISO; números ficam com o texto salvo e a marca de como foi escrito.
            if (!valorData.empty()) {
                // The ISO date replaces whatever text the paragraphs gave, and a date without a
                // paragraph still becomes a cell.
                conteudo = valorData;
                temConteudo = true;
            } else if (tipo == TipoCelula::Numero && temConteudo)
                tipo = valorNumero ? escritaDoNumero(conteudo, *valorNumero, percentual) : TipoCelula::Texto;
            // Cells without content skip the limit check and only advance the column, so long
            // empty runs at the end of a row are accepted.
            if (temConteudo) {
                if (coluna + repCelula > kMaxColunas) foraDoLimite();
                linhaAtual.push_back({coluna, repCelula, tipo, folha->textos().guardar(conteudo)});
                if (spanC > 1 || spanL > 1) {
                    if (coluna + spanC > kMaxColunas || linha + spanL > kMaxLinhas) foraDoLimite();
                    // The corners are inclusive, hence the -1: a cell at row 4, column 2 spanning
                    // 2 rows and 3 columns merges rows 4 to 5 and columns 2 to 4.
                    folha->mesclar({static_cast<std::uint32_t>(linha), static_cast<std::uint32_t>(coluna),
                                    static_cast<std::uint32_t>(linha + spanL - 1),
                                    static_cast<std::uint32_t>(coluna + spanC - 1)});
                }
            }
            coluna += repCelula;
        } else if (n == "table-row") {
            // An empty row only moves linha, however often it repeats. A row with content is
            // written out in full: 3 row repeats of a cell repeated twice give 6 cells.
            if (!linhaAtual.empty()) {
                if (linha + repLinha > kMaxLinhas) foraDoLimite();
                for (std::uint64_t r = 0; r < repLinha; ++r)
                    for (const auto& c : linhaAtual)
                        for (std::uint64_t k = 0; k < c.rep; ++k)
                            folha->adicionar(static_cast<std::uint32_t>(linha + r),
                                             static_cast<std::uint32_t>(c.coluna + k), c.tipo, c.ref);
            }
            linha += repLinha;
        }
    }

    void texto(const char* s, std::size_t n) override {
        // Character data may arrive in several pieces, so it is appended. Whitespace between
        // elements falls outside a paragraph and is ignored.
        if (emCelula && emP) conteudo.append(s, n);
    }
};

class LeitorOds final : public LeitorPasta {
public:
    explicit LeitorOds(const FonteZip& fonte) : zip_(fonte) {
        Conteudo c;
        ler(c);
        nomes_ = c.nomes;
    }
    std::vector<std::string> abas() override { return nomes_; }
    void lerAba(std::size_t i, Folha& folha) override {
        // A new state object for each call starts the sheet count over, so sheets can be read in
        // any order and more than once.
        Conteudo c;
        c.alvo = static_cast<long>(i);
        c.folha = &folha;
        ler(c);
    }

private:
    void ler(Conteudo& c) {
        LeitorXml x(c);
        // The entry is fed to the parser piece by piece as it is unpacked, without holding the
        // whole XML; a false result is reported as missing content.
        if (!zip_.ler("content.xml", [&](const char* p, std::size_t n) { x.alimentar(p, n, false); }))
            throw FalhaOperacao("Arquivo de planilha inválido ou corrompido (conteúdo ausente).");
        // The empty last call tells the parser that the document has ended.
        x.alimentar("", 0, true);
    }
    ArquivoZip zip_;
    std::vector<std::string> nomes_;
};

}  // namespace

// The names are read during construction, so a file without content.xml already fails here and not
// in lerAba.
std::unique_ptr<LeitorPasta> abrirOds(const FonteZip& fonte) {
    return std::make_unique<LeitorOds>(fonte);
}

}  // namespace planilha
