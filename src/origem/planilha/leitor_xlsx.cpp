// Leitor de XLSX/XLSM: ZIP + XML em fluxo. Relações para achar as partes, estilos
// para os formatos de número, textos compartilhados guardados uma vez na Folha, e
// a aba lida célula a célula sem montar árvore do documento.
#include <charconv>
#include <cstring>
#include <string>
#include <unordered_map>

#include "comum/erro.hpp"
#include "origem/planilha/estilos.hpp"
#include "origem/planilha/leitor.hpp"
#include "origem/planilha/formato_geral.hpp"
#include "comum/texto_utf8.hpp"
#include "origem/planilha/xml.hpp"
#include "origem/planilha/zip.hpp"

namespace planilha {

namespace {

// Streams one part of the ZIP into the handler m, piece by piece. A part that does not exist
// returns early without a single event, so the handler keeps its initial state and a caller that
// needs the part must check for it first. The last, empty call marks the end of the input, which
// lets the parser tell a document cut short from one still arriving.
void lerXml(ArquivoZip& z, const std::string& nome, ManipuladorXml& m) {
    LeitorXml x(m);
    if (!z.ler(nome, [&](const char* p, std::size_t n) { x.alimentar(p, n, false); })) return;
    x.alimentar("", 0, true);
}

// Caminho de uma relação relativo à pasta da parte de origem ("xl/").
std::string resolver(const std::string& base, std::string alvo) {
    // A leading slash means the root of the package, and entry names carry no such slash:
    // "/xl/styles.xml" becomes "xl/styles.xml" whatever the base.
    if (!alvo.empty() && alvo[0] == '/') return alvo.substr(1);
    std::string pasta = base;
    // Each "../" drops the last folder of pasta, which keeps its closing slash. With base
    // "xl/worksheets/", "../media/a.png" loses the final slash, is cut after the previous one to
    // "xl/" and gives "xl/media/a.png". Once pasta is empty, further "../" are simply consumed.
    while (alvo.rfind("../", 0) == 0) {
        alvo.erase(0, 3);
        if (!pasta.empty()) pasta.pop_back();
        const auto p = pasta.rfind('/');
        pasta = p == std::string::npos ? "" : pasta.substr(0, p + 1);
    }
    return pasta + alvo;
}

// Collects the relationships of one source part, with targets already resolved to entry names.
// Sheets are looked up by id, because several share one type; parts expected once, such as styles,
// are looked up by type.
struct Relacoes : ManipuladorXml {
    std::unordered_map<std::string, std::string> porId;
    std::unordered_map<std::string, std::string> porTipo;  // sufixo do tipo -> alvo
    // Must be set before parsing, since inicio() resolves targets as they arrive. Empty means the
    // root of the package.
    std::string base;
    void inicio(std::string_view nome, const char** a) override {
        if (nome != "Relationship") return;
        const char* id = atributo(a, "Id");
        const char* alvo = atributo(a, "Target");
        const char* tipo = atributo(a, "Type");
        if (!alvo) return;
        const std::string caminho = resolver(base, alvo);
        if (id) porId[id] = caminho;
        if (tipo) {
            std::string_view t(tipo);
            // Only the last segment of the type URI is the key, so ".../relationships/styles" is
            // stored as "styles". Without a slash, rfind gives npos, npos + 1 wraps to 0 and the
            // whole text is kept. A repeated type keeps its last target.
            porTipo[std::string(t.substr(t.rfind('/') + 1))] = caminho;
        }
    }
    void fim(std::string_view) override {}
    void texto(const char*, std::size_t) override {}
};

struct Workbook : ManipuladorXml {
    // Parallel lists in workbook order: the same index gives a sheet's name and its relationship
    // id. A missing attribute adds an empty string so that the two stay aligned.
    std::vector<std::string> nomes, ids;
    bool data1904 = false;
    void inicio(std::string_view nome, const char** a) override {
        if (nome == "sheet") {
            const char* n = atributo(a, "name");
            const char* id = atributo(a, "id");
            nomes.push_back(n ? n : "");
            ids.push_back(id ? id : "");
        } else if (nome == "workbookPr") {
            const char* d = atributo(a, "date1904");
            data1904 = d && (std::strcmp(d, "1") == 0 || std::strcmp(d, "true") == 0);
        }
    }
    void fim(std::string_view) override {}
    void texto(const char*, std::size_t) override {}
};

// "_x000D_" e afins viram o caractere; "_x005F_" protege um "_" literal.
std::string decodificarEscapes(std::string s) {
    if (s.find("_x") == std::string::npos) return s;
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The escape takes seven characters, so i + 6 must still be a valid index. For "_x000D_",
        // v becomes 13, i moves to the closing "_" and the loop steps past it. In "_x005F_x000D_"
        // the first seven characters give "_", and the remaining "x000D_" no longer matches, so
        // the literal "_x000D_" comes back.
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
            unsigned v = 0;
            auto res = std::from_chars(s.data() + i + 2, s.data() + i + 6, v, 16);
            // The pointer check demands four hexadecimal digits: "_x00G0_" stops at the G and is
            // copied unchanged.
            if (res.ec == std::errc() && res.ptr == s.data() + i + 6) {
                utf8::codificar(r, v);
                i += 6;
                continue;
            }
        }
        r += s[i];
    }
    return r;
}

// Textos compartilhados: <si> com <t> direto ou em trechos <r><t>; <rPh> (fonética) fica fora.
struct TextosCompartilhados : ManipuladorXml {
    ArmazemTexto& armazem;
    std::vector<RefTexto> refs;
    std::string atual;
    bool emT = false, emRph = false;
    explicit TextosCompartilhados(ArmazemTexto& a) : armazem(a) {}
    void inicio(std::string_view nome, const char**) override {
        if (nome == "si") atual.clear();
        else if (nome == "t" && !emRph) emT = true;
        else if (nome == "rPh") emRph = true;
    }
    void fim(std::string_view nome) override {
        // Every closing <si> adds a reference, even for empty text, because cells point to these
        // entries by position. Escapes are decoded only here, once the pieces and runs have been
        // joined.
        if (nome == "t") emT = false;
        else if (nome == "rPh") emRph = false;
        else if (nome == "si") refs.push_back(armazem.guardar(decodificarEscapes(atual)));
    }
    void texto(const char* s, std::size_t n) override {
        if (emT) atual.append(s, n);
    }
};

// State machine for one sheet. inicio() fixes the position, type and style of a cell, texto()
// gathers its raw value, and the closing <c> calls gravar(), which converts the value and adds it
// to the Folha. The position fields are zero-based and live on between cells, as a cell or row may
// omit its reference. The three references must outlive the parse.
struct LeitorAba : ManipuladorXml {
    Folha& folha;
    const Estilos& estilos;
    const std::vector<RefTexto>& compartilhados;
    std::uint32_t linha = 0, coluna = 0;
    bool temLinha = false;
    // célula atual
    enum class T { Numero, Compartilhado, Texto, Inline, Logico, Erro, Data } tipo = T::Numero;
    std::uint32_t estilo = 0;
    // temValor separates a cell that had a <v> or inline <t> from one that carries only a style;
    // the latter adds nothing to the Folha.
    bool emCelula = false, emV = false, emT = false, emRph = false, temValor = false;
    std::string valor;
    LeitorAba(Folha& f, const Estilos& e, const std::vector<RefTexto>& c) : folha(f), estilos(e), compartilhados(c) {}

    [[noreturn]] static void foraDoLimite() {
        throw FalhaOperacao("A planilha tem uma referência de célula fora dos limites (máximo XFD1048576).");
    }

    void inicio(std::string_view nome, const char** a) override {
        if (nome == "c") {
            emCelula = true;
            temValor = false;
            valor.clear();
            // Uma passada pelos atributos (r, t, s), a parte mais repetida da aba.
            const char *r = nullptr, *t = nullptr, *s = nullptr;
            for (const char** at = a; *at; at += 2) {
                const std::string_view n = nomeLocal(at[0]);
                if (n == "r") r = at[1];
                else if (n == "t") t = at[1];
                else if (n == "s") s = at[1];
            }
            if (r) {
                if (!lerReferencia(r, linha, coluna)) foraDoLimite();
            } else {
                // Without a reference the cell follows the previous one in its row: after "C3"
                // (coluna 2) comes coluna 3, and the first cell of a row gets 0. Being zero-based,
                // kMaxColunas itself is already outside.
                coluna = temLinha ? coluna + 1 : 0;
                if (coluna >= kMaxColunas) foraDoLimite();
            }
            temLinha = true;
            std::string_view tv = t ? t : "n";
            // An absent or unknown type is read as a number, the format's default.
            tipo = tv == "s" ? T::Compartilhado : tv == "str" ? T::Texto : tv == "inlineStr" ? T::Inline
                 : tv == "b" ? T::Logico : tv == "e" ? T::Erro : tv == "d" ? T::Data : T::Numero;
            estilo = 0;
            // from_chars leaves estilo untouched when it fails, so an unreadable index falls back
            // to style 0.
            if (s) std::from_chars(s, s + std::strlen(s), estilo);
        } else if (nome == "v" && emCelula) {
            emV = true;
            // Set by the element itself, not by its text, so an empty <v/> still reaches gravar().
            temValor = true;
        } else if (nome == "t" && emCelula && tipo == T::Inline && !emRph) {
            emT = true;
            temValor = true;
        } else if (nome == "rPh") {
            emRph = true;
        } else if (nome == "row") {
            if (const char* r = atributo(a, "r")) {
                std::uint32_t n = 0;
                auto res = std::from_chars(r, r + std::strlen(r), n);
                // The file counts rows from 1: "0" is refused, and kMaxLinhas is accepted as the
                // last zero-based row, kMaxLinhas - 1.
                if (res.ec != std::errc() || n == 0 || n > kMaxLinhas) foraDoLimite();
                linha = n - 1;
            } else {
                linha = temLinha ? linha + 1 : 0;
                if (linha >= kMaxLinhas) foraDoLimite();
            }
            coluna = 0;
            temLinha = false;
        } else if (nome == "mergeCell") {
            // An interval that cannot be read is ignored, and the sheet goes on without that
            // merge.
            if (const char* r = atributo(a, "ref"))
                if (auto i = lerIntervalo(r)) folha.mesclar(*i);
        }
    }

    void fim(std::string_view nome) override {
        if (nome == "v") emV = false;
        else if (nome == "t") emT = false;
        else if (nome == "rPh") emRph = false;
        else if (nome == "c") {
            emCelula = false;
            temLinha = true;
            if (temValor) gravar();
        }
    }

    void texto(const char* s, std::size_t n) override {
        // Text may arrive in several pieces, hence the append. Whatever lies outside <v> and
        // inline <t>, such as the formula in <f>, is dropped.
        if (emV || emT) valor.append(s, n);
    }

    void gravar() {
        switch (tipo) {
        case T::Compartilhado: {
            std::size_t i = 0;
            auto res = std::from_chars(valor.data(), valor.data() + valor.size(), i);
            if (res.ec != std::errc() || i >= compartilhados.size()) return;  // índice inexistente: célula vazia
            const FormatoNumero* f = estilos.formato(estilo);
            // Only a format other than General can change how text is shown, and then the new text
            // is stored. Otherwise the cell reuses the shared reference, with no further copy of
            // the string.
            if (f && !f->ehGeral()) {
                const std::string t = f->texto(folha.textos().ver(compartilhados[i]));
                folha.adicionar(linha, coluna, TipoCelula::Texto, t);
            } else {
                folha.adicionar(linha, coluna, TipoCelula::Texto, compartilhados[i]);
            }
            return;
        }
        case T::Data:
            // Data ISO (t="d"): vira serial e sai como qualquer célula de data do estilo;
            // sem estilo de data, no formato de data padrão.
            if (const auto serial = serialDeIso(valor, estilos.data1904())) {
                const FormatoNumero* f = estilos.formato(estilo);
                if (f && f->ehData()) {
                    folha.adicionar(linha, coluna, TipoCelula::Data, estilos.exibir(f, *serial).first);
                } else if (std::string iso = textoDataIso(*serial, estilos.data1904()); !iso.empty()) {
                    folha.adicionar(linha, coluna, TipoCelula::Data, iso);
                } else {
                    folha.adicionar(linha, coluna, TipoCelula::Texto, valor);
                }
                return;
            }
            // Reached when the value is not a readable ISO date; it is then kept as text.
            [[fallthrough]];
        case T::Texto: case T::Inline: {
            const FormatoNumero* f = estilos.formato(estilo);
            std::string t = decodificarEscapes(valor);
            if (f && !f->ehGeral()) t = f->texto(t);
            folha.adicionar(linha, coluna, TipoCelula::Texto, t);
            return;
        }
        case T::Logico:
            folha.adicionar(linha, coluna, TipoCelula::Booleano, valor == "1" || valor == "true" ? "TRUE" : "FALSE");
            return;
        case T::Erro:
            folha.adicionar(linha, coluna, TipoCelula::Erro, valor);
            return;
        case T::Numero: {
            const FormatoNumero* f = estilos.formato(estilo);
            // Shortcut for numbers whose stored form is already what General displays: "-12.5"
            // goes in as it is, with no conversion to double and back.
            if ((!f || f->ehGeral()) && textoGeralDireto(valor)) {
                folha.adicionar(linha, coluna, TipoCelula::Numero, valor);
                return;
            }
            double v = 0;
            // std::from_chars accepts neither leading spaces nor a plus sign, so they are skipped
            // first.
            const char* ini = valor.data();
            const char* fimV = ini + valor.size();
            while (ini < fimV && (*ini == ' ' || *ini == '+')) ++ini;
            auto res = std::from_chars(ini, fimV, v);
            // What does not convert is kept as text rather than lost; this includes numbers beyond
            // the range of double, such as "1e999". An empty value adds no cell.
            if (res.ec != std::errc()) {
                if (valor.empty()) return;
                folha.adicionar(linha, coluna, TipoCelula::Texto, valor);
                return;
            }
            auto [texto, ehData] = estilos.exibir(estilo, v);
            folha.adicionar(linha, coluna, ehData ? TipoCelula::Data : TipoCelula::Numero, texto);
            return;
        }
        }
    }
};

// Opening reads only the workbook and its relationships, enough to list the sheets. Styles, shared
// strings and cells wait for lerAba(), which reads them anew on each call.
class LeitorXlsx final : public LeitorPasta {
public:
    explicit LeitorXlsx(const FonteZip& fonte) : zip_(fonte) {
        Relacoes raiz;
        lerXml(zip_, "_rels/.rels", raiz);
        // The usual location serves as fallback when the root relationships are absent or name no
        // main document.
        workbook_ = "xl/workbook.xml";
        if (auto it = raiz.porTipo.find("officeDocument"); it != raiz.porTipo.end()) workbook_ = it->second;
        if (!zip_.existe(workbook_))
            throw FalhaOperacao("Arquivo de planilha inválido ou corrompido (pasta de trabalho ausente).");
        lerXml(zip_, workbook_, wb_);
        const auto barra = workbook_.rfind('/');
        // The base has to be in place before the relationships are parsed. For "xl/workbook.xml"
        // it is "xl/", and the relationships come from "xl/_rels/workbook.xml.rels".
        rels_.base = barra == std::string::npos ? "" : workbook_.substr(0, barra + 1);
        lerXml(zip_, rels_.base + "_rels/" + workbook_.substr(barra + 1) + ".rels", rels_);
    }

    std::vector<std::string> abas() override { return wb_.nomes; }

    // i is an index into the list returned by abas(). Styles and shared strings come before the
    // cells because gravar() resolves both at once, cell by cell. The shared strings go into this
    // folha's own text store, so their references serve this folha only.
    void lerAba(std::size_t i, Folha& folha) override {
        Estilos estilos(wb_.data1904);
        if (auto it = rels_.porTipo.find("styles"); it != rels_.porTipo.end()) lerEstilosXml(zip_, it->second, estilos);
        TextosCompartilhados sst(folha.textos());
        if (auto it = rels_.porTipo.find("sharedStrings"); it != rels_.porTipo.end()) lerXml(zip_, it->second, sst);
        // A lista cresceu dobrando; a aba (o que mais ocupa) é lida com ela do tamanho exato.
        sst.refs.shrink_to_fit();
        std::string parte;
        if (auto it = rels_.porId.find(wb_.ids[i]); it != rels_.porId.end()) parte = it->second;
        if (parte.empty() || !zip_.existe(parte))
            throw FalhaOperacao("Arquivo de planilha inválido ou corrompido (aba \"" + wb_.nomes[i] + "\" ausente).");
        LeitorAba aba(folha, estilos, sst.refs);
        lerXml(zip_, parte, aba);
    }

private:
    ArquivoZip zip_;
    std::string workbook_;
    Workbook wb_;
    Relacoes rels_;
};

}  // namespace

// Estilos do XLSX: <numFmts> e a lista <cellXfs> com o numFmtId de cada estilo.
void lerEstilosXml(ArquivoZip& z, const std::string& nome, Estilos& e) {
    struct M : ManipuladorXml {
        Estilos& e;
        bool emXfs = false, emDxfs = false;
        explicit M(Estilos& es) : e(es) {}
        void inicio(std::string_view n, const char** a) override {
            if (n == "dxfs") {
                // <xf> also occurs under cellStyleXfs, outside emXfs, and must not be counted: a
                // cell's s attribute is a position in cellXfs alone.
                emDxfs = true;  // formatos da formatação condicional: não são das células
            } else if (n == "numFmt" && !emDxfs) {
                const char* id = atributo(a, "numFmtId");
                const char* c = atributo(a, "formatCode");
                if (id && c) e.definirFormato(std::atoi(id), c);
            } else if (n == "cellXfs") {
                emXfs = true;
            } else if (n == "xf" && emXfs) {
                const char* id = atributo(a, "numFmtId");
                // A style without numFmtId is still added, as format 0 (General), or the positions
                // of all later styles would shift.
                e.adicionarEstilo(id ? std::atoi(id) : 0);
            }
        }
        void fim(std::string_view n) override {
            if (n == "cellXfs") emXfs = false;
            else if (n == "dxfs") emDxfs = false;
        }
        void texto(const char*, std::size_t) override {}
    } m(e);
    lerXml(z, nome, m);
}

// Fails here already if the ZIP cannot be opened or has no workbook; faults in a sheet appear only
// in lerAba().
std::unique_ptr<LeitorPasta> abrirXlsx(const FonteZip& fonte) {
    return std::make_unique<LeitorXlsx>(fonte);
}

}  // namespace planilha
