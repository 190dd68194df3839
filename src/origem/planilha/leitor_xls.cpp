// Leitor de XLS: pasta BIFF8 (Excel 97-2003) ou BIFF5 (Excel 95) dentro do contêiner
// OLE2. O fluxo global dá os nomes das abas, os formatos e estilos, o sistema de datas
// e os textos compartilhados; a aba escolhida é lida registro a registro a partir da
// posição que o fluxo global indica. Aqui também os textos dos códigos de erro.
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "comum/erro.hpp"
#include "origem/planilha/biff.hpp"
#include "origem/planilha/cfb.hpp"
#include "origem/planilha/estilos.hpp"
#include "origem/planilha/leitor.hpp"

namespace planilha {

namespace {

// Walks the records of the workbook stream in two stages. Construction finds the stream and reads
// the global records into members: sheet names with their positions, formats, styles, date system
// and the position of the shared text table. Each sheet read then builds its styles and shared
// texts from those members, jumps to the sheet's position and turns cell records into cells. The
// cell helpers work on one current row, column and style, which must be set before they are
// called. A formula with a text result is held back until the record with its text arrives.
enum : std::uint16_t {
    kBof = 0x0809, kEof = 0x000A, kFilepass = 0x002F, kCodepage = 0x0042, kDatemode = 0x0022,
    kBoundsheet = 0x0085, kFormat = 0x041E, kXf = 0x00E0, kSst = 0x00FC,
    kLabelSst = 0x00FD, kLabel = 0x0204, kRstring = 0x00D6, kRk = 0x027E, kMulRk = 0x00BD,
    kNumber = 0x0203, kBoolErr = 0x0205, kFormula = 0x0006, kString = 0x0207,
    kBlank = 0x0201, kMulBlank = 0x00BE, kMergedCells = 0x00E5,
};

[[noreturn]] void protegida() { throw FalhaOperacao("A planilha está protegida por senha e não pode ser lida."); }

[[noreturn]] void foraDoLimite() {
    throw FalhaOperacao("A planilha tem uma referência de célula fora dos limites (máximo XFD1048576).");
}

struct Aba {
    std::string nome;
    std::uint32_t posicao;  // do registro BOF da aba no fluxo
};

class LeitorXls final : public LeitorPasta {
public:
    explicit LeitorXls(std::span<const unsigned char> bytes) : cfb_(bytes) {
        // XLSX/XLSB protegido por senha vem num contêiner OLE com o pacote cifrado.
        if (cfb_.existe("EncryptionInfo") || cfb_.existe("EncryptedPackage")) protegida();
        // Excel 97 and later name the stream "Workbook" and Excel 95 names it "Book"; the newer
        // one wins when both exist.
        auto f = cfb_.fluxo("Workbook", copia_);
        if (!f) f = cfb_.fluxo("Book", copia_);
        if (!f) throw FalhaOperacao("Arquivo de planilha inválido ou corrompido (pasta de trabalho ausente).");
        fluxo_ = *f;
        // Must come last: it reads through fluxo_, and lerAba relies on what it collects.
        lerGlobais();
    }

    std::vector<std::string> abas() override {
        std::vector<std::string> r;
        for (const auto& a : abas_) r.push_back(a.nome);
        return r;
    }

    void lerAba(std::size_t i, Folha& folha) override;

private:
    void lerGlobais();
    std::vector<RefTexto> lerTextosCompartilhados(ArmazemTexto& armazem) const;
    // Strings are stored as Unicode in BIFF8 and in the workbook's code page in BIFF5. contagem16
    // tells whether the length before the text takes 16 bits or 8, which depends on the record.
    std::string texto(CursorBiff& c, bool contagem16) {
        return biff8_ ? c.textoBiff8(contagem16, false) : c.textoBiff5(contagem16, pagina_);
    }

    ArquivoCfb cfb_;
    std::vector<unsigned char> copia_;
    // A view that owns nothing: the bytes behind it must live as long as the reader, because every
    // sheet read returns to it.
    std::span<const unsigned char> fluxo_;
    bool biff8_ = true;
    bool data1904_ = false;
    PaginaCodigo pagina_;
    std::vector<Aba> abas_;
    std::vector<std::pair<int, std::string>> formatos_;
    std::vector<std::uint16_t> formatoDoEstilo_;  // por XF, na ordem do arquivo
    // Without a value when the workbook has no shared text table.
    std::optional<std::size_t> posicaoSst_;
};

void LeitorXls::lerGlobais() {
    LeitorRegistrosBiff r(fluxo_, 0);
    Registro reg;
    if (!r.proximo(reg)) biffCorrompido();
    // These are the opening records of BIFF2, BIFF3 and BIFF4, which have different numbers from
    // the one used since BIFF5.
    if (reg.tipo == 0x0009 || reg.tipo == 0x0209 || reg.tipo == 0x0409)
        throw FalhaOperacao("Planilhas XLS anteriores ao Excel 95 não são suportadas. "
                            "Salve o arquivo como XLSX e tente de novo.");
    // The size test comes before the version bytes are read just below.
    if (reg.tipo != kBof || reg.dados.size() < 4) biffCorrompido();
    // The version is little-endian, so bytes 00 05 mean 0x0500, BIFF5. Any other value is handled
    // as BIFF8.
    biff8_ = (reg.dados[0] | (reg.dados[1] << 8)) != 0x0500;
    // Default for a workbook without a code page record. The record has to come before the strings
    // it governs, since names and formats are decoded as they are met.
    pagina_.definir(1252);
    // pos is taken before each record is read, so inside the loop it points to the start of the
    // current record and not to the next one.
    for (std::size_t pos = r.posicao(); r.proximo(reg) && reg.tipo != kEof; pos = r.posicao()) {
        CursorBiff c(reg.dados);
        switch (reg.tipo) {
        // No break is needed, because protegida() does not return.
        case kFilepass: protegida();
        case kCodepage: pagina_.definir(c.u16()); break;
        case kDatemode: data1904_ = c.u16() != 0; break;
        case kBoundsheet: {
            const std::uint32_t posicao = c.u32();
            c.u8();  // visibilidade: abas ocultas também são listadas
            const std::uint8_t tipo = c.u8();
            std::string nome = texto(c, false);
            if (tipo != 0x06) abas_.push_back({std::move(nome), posicao});  // 6: módulo de macro do Excel 95
            break;
        }
        case kFormat: {
            const int id = c.u16();
            // The length of a format code takes 16 bits in BIFF8 and 8 bits in BIFF5.
            formatos_.emplace_back(id, texto(c, biff8_));
            break;
        }
        case kXf:
            // The font index is skipped; the number that follows is the format. Each XF must add
            // one entry, because cells refer to styles by their position.
            c.u16();
            formatoDoEstilo_.push_back(c.u16());
            break;
        case kSst:
            // Only the position is kept, as the texts go into the store of the sheet that will be
            // read.
            if (biff8_) posicaoSst_ = pos;
            break;
        default: break;
        }
    }
}

std::vector<RefTexto> LeitorXls::lerTextosCompartilhados(ArmazemTexto& armazem) const {
    std::vector<RefTexto> refs;
    // With no table the list is empty, and cells that point into it are skipped.
    if (!posicaoSst_) return refs;
    LeitorRegistrosBiff r(fluxo_, *posicaoSst_);
    Registro reg;
    r.proximo(reg);
    std::vector<std::span<const unsigned char>> partes{reg.dados};
    // A long table spills into continuation records. They are gathered first so that one cursor
    // can run through all of them.
    r.continuacoes(partes);
    std::size_t total = 0;
    for (const auto& p : partes) total += p.size();
    CursorBiff c(std::move(partes));
    // The first count is the number of uses in the whole workbook and is not needed; the second is
    // the number of distinct texts.
    c.u32();
    const std::uint32_t unicos = c.u32();
    // Cada texto ocupa ao menos 3 bytes: a contagem declarada não decide a reserva.
    refs.reserve(std::min<std::size_t>(unicos, total / 3));
    while (refs.size() < unicos && !c.fim()) refs.push_back(armazem.guardar(c.textoBiff8(true, true)));
    // May hold fewer texts than declared when the data ends early, so an index must be checked
    // against its size.
    return refs;
}

void LeitorXls::lerAba(std::size_t i, Folha& folha) {
    Estilos estilos(data1904_);
    for (const auto& [id, codigo] : formatos_) estilos.definirFormato(id, codigo);
    for (std::uint16_t f : formatoDoEstilo_) estilos.adicionarEstilo(f);
    // The references belong to the store of this folha, so the table is loaded again for each
    // sheet read.
    const std::vector<RefTexto> sst = lerTextosCompartilhados(folha.textos());

    // i must be an index into the list that abas() returns; it is not checked here.
    LeitorRegistrosBiff r(fluxo_, abas_[i].posicao);
    Registro reg;
    if (!r.proximo(reg) || reg.tipo != kBof) biffCorrompido();

    std::uint32_t linha = 0, coluna = 0, estilo = 0;
    // Applies the text section of the cell's format, so text "5" under the format @" kg" is shown
    // as "5 kg". A missing or General format leaves the text as it is.
    auto textoFormatado = [&](std::string_view t) {
        const FormatoNumero* f = estilos.formato(estilo);
        if (f && !f->ehGeral()) folha.adicionar(linha, coluna, TipoCelula::Texto, f->texto(t));
        else folha.adicionar(linha, coluna, TipoCelula::Texto, t);
    };
    auto numero = [&](double v) {
        auto [t, data] = estilos.exibir(estilo, v);
        folha.adicionar(linha, coluna, data ? TipoCelula::Data : TipoCelula::Numero, t);
    };
    auto booleanoOuErro = [&](std::uint8_t v, bool erro) {
        if (erro) folha.adicionar(linha, coluna, TipoCelula::Erro, textoErro(v));
        else folha.adicionar(linha, coluna, TipoCelula::Booleano, v ? "TRUE" : "FALSE");
    };
    // Fórmula de resultado texto: o texto vem no registro STRING que a segue.
    struct Pendente {
        bool ativa = false;
        std::uint32_t linha = 0, coluna = 0, estilo = 0;
    } pendente;

    // Gráficos embutidos trazem seus próprios BOF/EOF dentro da aba: só o nível 1 conta.
    int nivel = 1;
    while (nivel > 0 && r.proximo(reg)) {
        if (reg.tipo == kBof) ++nivel;
        else if (reg.tipo == kEof) --nivel;
        // A nested BOF raises the level to 2 and its records are skipped until the matching EOF.
        // The sheet's own EOF brings it to 0, which ends the loop.
        if (nivel != 1) continue;
        CursorBiff c(reg.dados);
        switch (reg.tipo) {
        case kLabelSst: case kLabel: case kRstring: case kRk: case kMulRk: case kNumber:
        case kBoolErr: case kFormula: case kBlank: case kMulBlank:
            // A new cell cancels a formula still waiting for its text, so a later STRING record
            // cannot land in the wrong cell. Records of other kinds between the two leave the wait
            // in place.
            pendente.ativa = false;
            linha = c.u16();
            coluna = c.u16();
            // Only the column needs a check: a 16-bit row is at most 65535, below the row limit.
            if (coluna >= kMaxColunas) foraDoLimite();
            // The two multi-cell records carry a style for each cell instead of one in the header.
            if (reg.tipo != kMulRk && reg.tipo != kMulBlank) estilo = c.u16();
            break;
        case kString:
            if (pendente.ativa) {
                std::vector<std::span<const unsigned char>> partes{reg.dados};
                r.continuacoes(partes);
                CursorBiff s(std::move(partes));
                // The helper writes at the current position, so the formula's saved position and
                // style must be restored first.
                linha = pendente.linha, coluna = pendente.coluna, estilo = pendente.estilo;
                textoFormatado(texto(s, true));
                pendente.ativa = false;
            }
            continue;
        case kMergedCells: {
            const std::size_t n = c.u16();
            // The declared count is trusted only as far as the record holds whole 8-byte ranges:
            // with n = 3 and 18 bytes, two are read, since the third would need 26.
            for (std::size_t k = 0; k < n && reg.dados.size() >= 2 + 8 * (k + 1); ++k) {
                Intervalo m;
                m.linha0 = c.u16(), m.linha1 = c.u16(), m.coluna0 = c.u16(), m.coluna1 = c.u16();
                // Inverted or too wide ranges are dropped without an error, unlike cells beyond
                // the limit, which stop the reading.
                if (m.linha0 <= m.linha1 && m.coluna0 <= m.coluna1 && m.coluna1 < kMaxColunas) folha.mesclar(m);
            }
            continue;
        }
        default: continue;
        }
        // Only cell records get here, with the cursor already past row, column and, where present,
        // style.
        switch (reg.tipo) {
        case kLabelSst: {
            const std::uint32_t k = c.u32();
            if (k >= sst.size()) break;  // índice inexistente: célula vazia
            const FormatoNumero* f = estilos.formato(estilo);
            if (f && !f->ehGeral()) folha.adicionar(linha, coluna, TipoCelula::Texto, f->texto(folha.textos().ver(sst[k])));
            else folha.adicionar(linha, coluna, TipoCelula::Texto, sst[k]);
            break;
        }
        case kLabel: case kRstring: textoFormatado(texto(c, true)); break;
        case kRk: numero(numeroRk(c.u32())); break;
        case kNumber: numero(c.f64()); break;
        case kBoolErr: {
            // Read in its own statement because C++ does not fix the order in which arguments are
            // evaluated, and the value comes before the error flag.
            const std::uint8_t v = c.u8();
            booleanoOuErro(v, c.u8() != 0);
            break;
        }
        case kMulRk: {
            // Pares (estilo, RK) em colunas seguidas; a última coluna fecha o registro.
            const std::size_t n = reg.dados.size() >= 6 ? (reg.dados.size() - 6) / 6 : 0;
            // Six bytes go to the row and the first and last columns, and six to each cell: an
            // 18-byte record starting at column 3 fills columns 3 and 4.
            const std::uint32_t primeira = coluna;
            for (std::size_t k = 0; k < n; ++k) {
                coluna = primeira + static_cast<std::uint32_t>(k);
                if (coluna >= kMaxColunas) foraDoLimite();
                estilo = c.u16();
                numero(numeroRk(c.u32()));
            }
            break;
        }
        case kFormula: {
            unsigned char v[8];
            for (auto& b : v) b = c.u8();
            // Two final 0xFF bytes mark a result that is not a number, and the first byte then
            // gives its kind: 0 text, 1 logical, 2 error, 3 empty text.
            if (v[6] != 0xFF || v[7] != 0xFF) {
                double d;
                std::memcpy(&d, v, 8);
                numero(d);
            } else if (v[0] == 0) {
                pendente = {true, linha, coluna, estilo};
            } else if (v[0] == 1 || v[0] == 2) {
                // The logical value or the error code is in the third byte.
                booleanoOuErro(v[2], v[0] == 2);
            } else if (v[0] == 3) {
                folha.adicionar(linha, coluna, TipoCelula::Texto, std::string_view{});
            }
            break;
        }
        default: break;  // em branco: não ocupa o intervalo usado
        }
    }
}

}  // namespace

std::unique_ptr<LeitorPasta> abrirXls(std::span<const unsigned char> bytes) {
    return std::make_unique<LeitorXls>(bytes);
}

// Shared by the binary readers. The views point to literals and stay valid, and an unknown code
// gives a generic mark instead of failing.
std::string_view textoErro(unsigned codigo) {
    switch (codigo) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    case 0x2B: return "#GETTING_DATA";
    default: return "#ERR!";
    }
}

}  // namespace planilha
