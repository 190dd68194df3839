// Leitor de XLSB: o mesmo pacote ZIP do XLSX, com as partes em registros binários
// (tipo e tamanho em inteiros de 7 bits por byte). Lê nomes das abas, textos
// compartilhados, formatos de número e as células da aba escolhida.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

#include "comum/erro.hpp"
#include "origem/planilha/biff.hpp"
#include "origem/planilha/estilos.hpp"
#include "origem/planilha/leitor.hpp"
#include "comum/codificacao.hpp"
#include "origem/planilha/xml.hpp"
#include "origem/planilha/zip.hpp"

namespace planilha {

namespace {

// Cuts the binary parts of the package into records while they are being unpacked, and hands each
// one to a callback that decodes it with a bounds-checked cursor. Construction reads the workbook
// part for sheet names, relationship ids and the date system, then the relationships that turn ids
// and types into part paths. Reading a sheet loads styles first, then shared texts, then the
// cells, since cells refer to both by index. Row and previous column carry over from record to
// record, because many cells do not state their full position.
[[noreturn]] void corrompido() { throw FalhaOperacao("Arquivo de planilha inválido ou corrompido."); }

// Junta os pedaços da entrada e entrega registros completos (tipo, dados).
class LeitorRegistros {
public:
    // The pointer given to registro leads into the working buffer and is valid only during the
    // call, so anything to be kept must be copied.
    template <class F>
    static void ler(ArquivoZip& z, const std::string& nome, F&& registro) {
        std::string buf;
        std::size_t ini = 0;
        auto processar = [&](bool final) {
            for (;;) {
                // Works on a copy of the position: when the header or the data is incomplete, ini
                // still marks the record's start and the next piece retries from there.
                std::size_t i = ini;
                std::uint32_t tipo = 0, tam = 0;
                if (!inteiro7(buf, i, 2, tipo) || !inteiro7(buf, i, 4, tam)) break;
                // Caps a record at 64 MiB, so a false size cannot make the buffer grow while
                // waiting for data.
                if (tam > (64u << 20)) corrompido();
                if (buf.size() - i < tam) break;
                registro(tipo, reinterpret_cast<const unsigned char*>(buf.data() + i), tam);
                ini = i + tam;
            }
            // Once the entry has ended, leftover bytes can only be a cut record.
            if (final && ini != buf.size()) corrompido();
            // The consumed bytes are removed once per piece rather than once per record, which
            // avoids moving the rest of the buffer each time.
            buf.erase(0, ini);
            ini = 0;
        };
        // A missing entry makes no callback and raises no error here; the caller just ends up with
        // nothing collected.
        if (!z.ler(nome, [&](const char* p, std::size_t n) {
                buf.append(p, n);
                processar(false);
            }))
            return;
        processar(true);
    }

private:
    // Low group first, with the high bit meaning that another byte follows: 0x9C 0x01 gives 28 +
    // 128 = 156. False means only that the buffer ran out; after maxBytes the number ends even if
    // the high bit is still set.
    static bool inteiro7(const std::string& b, std::size_t& i, int maxBytes, std::uint32_t& v) {
        v = 0;
        for (int k = 0; k < maxBytes; ++k) {
            if (i >= b.size()) return false;
            const auto c = static_cast<unsigned char>(b[i++]);
            v |= static_cast<std::uint32_t>(c & 0x7F) << (7 * k);
            if (!(c & 0x80)) return true;
        }
        return true;
    }
};

// Reads the fields of one record in order. Each read checks the remaining length first and throws
// on a short record, so i never passes n. memcpy is used because fields may lie at unaligned
// addresses.
struct Cursor {
    const unsigned char* p;
    std::size_t n, i = 0;
    std::uint32_t u32() {
        if (i + 4 > n) corrompido();
        std::uint32_t v;
        std::memcpy(&v, p + i, 4);
        i += 4;
        return v;
    }
    std::uint16_t u16() {
        if (i + 2 > n) corrompido();
        std::uint16_t v;
        std::memcpy(&v, p + i, 2);
        i += 2;
        return v;
    }
    std::uint8_t u8() {
        if (i + 1 > n) corrompido();
        return p[i++];
    }
    double f64() {
        if (i + 8 > n) corrompido();
        double v;
        std::memcpy(&v, p + i, 8);
        i += 8;
        return v;
    }
    std::string texto() {  // XLWideString: contagem de 4 bytes + UTF-16LE
        const std::uint32_t c = u32();
        // This count marks a null string, returned as empty; without the test it would fail the
        // length check below.
        if (c == 0xFFFFFFFF) return {};
        // Dividing the remaining bytes, instead of doubling the count, keeps the comparison free
        // of overflow.
        if (c > (n - i) / 2) corrompido();
        std::string s = deUtf16le(Bytes(p + i, std::size_t{c} * 2));
        i += std::size_t{c} * 2;
        return s;
    }
};

// Indexes the part paths by relationship id, used for sheets, and by type, used for parts that
// occur once. When a type repeats, the last path stays.
struct Rels : ManipuladorXml {
    std::unordered_map<std::string, std::string> porId, porTipo;
    void inicio(std::string_view nome, const char** a) override {
        if (nome != "Relationship") return;
        const char* alvo = atributo(a, "Target");
        if (!alvo) return;
        // Targets are relative to the xl folder unless they start with a slash:
        // "worksheets/sheet1.bin" becomes "xl/worksheets/sheet1.bin" and "/xl/styles.bin" becomes
        // "xl/styles.bin".
        std::string caminho = alvo[0] == '/' ? std::string(alvo + 1) : "xl/" + std::string(alvo);
        if (const char* id = atributo(a, "Id")) porId[id] = caminho;
        if (const char* t = atributo(a, "Type")) {
            std::string_view tv(t);
            // Keeps what follows the last slash, such as "styles". With no slash, rfind gives
            // npos, the +1 wraps to 0 and the whole text is used.
            porTipo[std::string(tv.substr(tv.rfind('/') + 1))] = caminho;
        }
    }
    void fim(std::string_view) override {}
    void texto(const char*, std::size_t) override {}
};

class LeitorXlsb final : public LeitorPasta {
public:
    explicit LeitorXlsb(const FonteZip& fonte) : zip_(fonte) {
        LeitorRegistros::ler(zip_, "xl/workbook.bin", [&](std::uint32_t tipo, const unsigned char* p, std::size_t n) {
            Cursor c{p, n};
            if (tipo == 156) {  // BrtBundleSh
                // Visibility and the sheet's number are skipped, so hidden sheets are listed too.
                // ids_ and nomes_ grow together, and one index serves both.
                c.u32();
                c.u32();
                ids_.push_back(c.texto());
                nomes_.push_back(c.texto());
            } else if (tipo == 153) {  // BrtWbProp
                // The lowest bit of the flags selects the 1904 date system.
                data1904_ = (c.u32() & 1) != 0;
            }
        });
        LeitorXml x(rels_);
        if (zip_.ler("xl/_rels/workbook.bin.rels", [&](const char* p, std::size_t n) { x.alimentar(p, n, false); }))
            x.alimentar("", 0, true);
    }

    std::vector<std::string> abas() override { return nomes_; }

    void lerAba(std::size_t i, Folha& folha) override {
        Estilos estilos(data1904_);
        if (auto it = rels_.porTipo.find("styles"); it != rels_.porTipo.end()) {
            // The same XF record also describes named cell styles in another block. Only those
            // between 617 and 618 count, or the indexes that cells use would shift.
            bool emXfs = false;
            LeitorRegistros::ler(zip_, it->second, [&](std::uint32_t tipo, const unsigned char* p, std::size_t n) {
                Cursor c{p, n};
                if (tipo == 44) {  // BrtFmt
                    const int id = c.u16();
                    estilos.definirFormato(id, c.texto());
                } else if (tipo == 617) {
                    emXfs = true;
                } else if (tipo == 618) {
                    emXfs = false;
                } else if (tipo == 47 && emXfs) {  // BrtXF
                    // The link to the parent style is skipped; the next number is the format.
                    c.u16();
                    estilos.adicionarEstilo(c.u16());
                }
            });
        }
        std::vector<RefTexto> sst;
        if (auto it = rels_.porTipo.find("sharedStrings"); it != rels_.porTipo.end())
            LeitorRegistros::ler(zip_, it->second, [&](std::uint32_t tipo, const unsigned char* p, std::size_t n) {
                if (tipo != 19) return;  // BrtSSTItem: RichStr
                Cursor c{p, n};
                // Skips the flags byte before the text. Rich formatting after the text is not
                // read.
                c.u8();
                sst.push_back(folha.textos().guardar(c.texto()));
            });
        // The index must come from abas(). A sheet whose id has no relationship cannot be located
        // and is treated as corruption.
        auto it = rels_.porId.find(ids_[i]);
        if (it == rels_.porId.end()) corrompido();
        std::uint32_t linha = 0;
        std::int64_t anterior = -1;  // coluna da célula anterior (as "curtas" vêm logo depois)
        LeitorRegistros::ler(zip_, it->second, [&](std::uint32_t tipo, const unsigned char* p, std::size_t n) {
            Cursor c{p, n};
            if (tipo == 0) {  // BrtRowHdr
                linha = c.u32();
                if (linha >= kMaxLinhas) foraDoLimite();
                // Back to -1, so a short cell that opens a row lands in column 0.
                anterior = -1;
                return;
            }
            if (tipo == 176) {  // BrtMergeCell
                Intervalo m;
                m.linha0 = c.u32(), m.linha1 = c.u32(), m.coluna0 = c.u32(), m.coluna1 = c.u32();
                // A range that is inverted or beyond the limits is ignored, while a cell or row
                // outside them stops the reading.
                if (m.linha1 < kMaxLinhas && m.coluna1 < kMaxColunas && m.linha0 <= m.linha1 && m.coluna0 <= m.coluna1)
                    folha.mesclar(m);
                return;
            }
            // Cell records are 1 to 18 and 62, a cell with its own rich text; everything else in
            // the part is skipped.
            if (!(tipo >= 1 && tipo <= 18) && tipo != 62) return;
            // BrtShort* (12 a 18) não trazem a coluna: é a seguinte à da célula anterior.
            const bool curta = tipo >= 12 && tipo <= 18;
            // After a cell in column 4, a short one goes to column 5 and its record begins
            // directly with the style.
            const std::uint32_t coluna = curta ? static_cast<std::uint32_t>(anterior + 1) : c.u32();
            if (coluna >= kMaxColunas) foraDoLimite();
            // Set for blank cells too: they add nothing to folha, but a short cell after them
            // counts from their column.
            anterior = coluna;
            // Maps each short type to its full form, 12 to 1 up to 18 to 7, so that one switch
            // handles both.
            if (curta) tipo = tipo == 12 ? 1 : tipo == 13 ? 2 : tipo == 14 ? 3 : tipo == 15 ? 4 : tipo == 16 ? 5 : tipo == 17 ? 6 : 7;
            // The style index takes the low 24 bits; the top byte holds other flags and must be
            // masked off.
            const std::uint32_t estilo = c.u32() & 0xFFFFFF;
            auto numero = [&](double v) {
                auto [t, data] = estilos.exibir(estilo, v);
                folha.adicionar(linha, coluna, data ? TipoCelula::Data : TipoCelula::Numero, t);
            };
            switch (tipo) {
            case 2: numero(numeroRk(c.u32())); break;
            // Types 8 to 11 are formula results (text, number, logical, error). Their value sits
            // where a plain cell has it, so they share its case and the formula after it is not
            // read.
            case 5: case 9: numero(c.f64()); break;
            case 3: case 11: folha.adicionar(linha, coluna, TipoCelula::Erro, textoErro(c.u8())); break;
            case 4: case 10: folha.adicionar(linha, coluna, TipoCelula::Booleano, c.u8() ? "TRUE" : "FALSE"); break;
            case 6: case 8: folha.adicionar(linha, coluna, TipoCelula::Texto, c.texto()); break;
            case 62: c.u8(); folha.adicionar(linha, coluna, TipoCelula::Texto, c.texto()); break;
            case 7: {
                const std::uint32_t k = c.u32();
                // An index beyond the table leaves the cell out instead of failing.
                if (k < sst.size()) folha.adicionar(linha, coluna, TipoCelula::Texto, sst[k]);
                break;
            }
            default: break;  // em branco
            }
        });
    }

private:
    [[noreturn]] static void foraDoLimite() {
        throw FalhaOperacao("A planilha tem uma referência de célula fora dos limites (máximo XFD1048576).");
    }
    ArquivoZip zip_;
    std::vector<std::string> nomes_, ids_;
    bool data1904_ = false;
    Rels rels_;
};

}  // namespace

// Names and relationships are read during construction, so damage in those parts shows up here,
// before any sheet is requested.
std::unique_ptr<LeitorPasta> abrirXlsb(const FonteZip& fonte) {
    return std::make_unique<LeitorXlsb>(fonte);
}

}  // namespace planilha
