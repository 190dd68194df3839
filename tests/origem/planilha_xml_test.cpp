// O analisador XML próprio contra o expat: mesmos eventos (marcas, atributos e
// texto com referências e quebras de linha resolvidas) e mesma aceitação, com o
// documento entregue em pedaços de vários tamanhos; documentos escritos à mão,
// as partes das pastas de teste e documentos sorteados.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "comum/erro.hpp"
#include "origem/planilha/xml.hpp"
#include "origem/planilha/zip.hpp"
#include "origem/planilha_apoio.hpp"

using planilha::LeitorXml;

namespace {

// Flattens the callbacks into one string, so two runs can be compared with a single equality. Text
// is appended without any separator, so it doesn't matter into how many texto() calls the parser
// cuts a run: "ab" in one call or "a" then "b" gives the same record.
struct Gravador : planilha::ManipuladorXml {
    std::string eventos;
    void inicio(std::string_view nome, const char** a) override {
        eventos += "<" + std::string(nome);
        // Attributes arrive as a flat array of name, value, name, value, closed by a null pointer,
        // hence the step of two and the test on the name alone.
        for (; *a; a += 2) eventos += " " + std::string(a[0]) + "=" + a[1];
        eventos += ">";
    }
    void fim(std::string_view nome) override { eventos += "</" + std::string(nome) + ">"; }
    void texto(const char* s, std::size_t n) override { eventos.append(s, n); }
};

// Eventos do documento ou "ERRO: mensagem".
std::string analisar(const std::string& doc, std::size_t pedaco, LeitorXml::Analisador a) {
    Gravador g;
    try {
        LeitorXml x(g, a);
        // The end of the document is signalled by a separate empty call after the loop. An empty
        // document skips the loop and still gets that final call, which is where it can be
        // refused.
        for (std::size_t i = 0; i < doc.size(); i += pedaco)
            x.alimentar(doc.data() + i, std::min(pedaco, doc.size() - i), false);
        x.alimentar("", 0, true);
    } catch (const FalhaOperacao& e) {
        // Events gathered before the failure are dropped, so a late error and an early one look
        // alike apart from the message.
        return std::string("ERRO: ") + e.what();
    }
    return g.eventos;
}

// Expat reads the document whole and its result becomes the reference. The automatic choice then
// has to match it for each piece size.
void comparar(const std::string& doc) {
    const std::string esperado = analisar(doc, doc.size() + 1, LeitorXml::Analisador::Expat);
    // Mensagens: o expat não distingue DTD de outro erro quando o DOCTYPE vem depois da raiz.
    const bool erroEsperado = esperado.starts_with("ERRO");
    // Small pieces put the cut inside tokens. With size 3, "<a>&amp;" arrives as "<a>", "&am",
    // "p;", so the parser must carry a half-read reference, tag, CRLF pair or UTF-8 sequence over
    // to the next call. The last size delivers everything at once.
    for (std::size_t pedaco : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{64}, doc.size() + 1}) {
        const std::string obtido = analisar(doc, pedaco, LeitorXml::Analisador::Automatico);
        // For a refused document only the refusal has to agree, not the wording. An accepted
        // record starts with the "<" of its root element, so it can't be mistaken for the "ERRO"
        // prefix.
        if (erroEsperado) EXPECT_TRUE(obtido.starts_with("ERRO")) << doc << " / pedaço " << pedaco << " -> " << obtido;
        else EXPECT_EQ(obtido, esperado) << doc << " / pedaço " << pedaco;
    }
}

}  // namespace

TEST(XmlRapido, MesmosEventosQueOExpat) {
    // No expected output is written in this list because expat decides each case; a new document
    // only has to be added. Among the malformed ones, \xED\xA0\x80 is an encoded surrogate,
    // \xC0\xAF an overlong "/" and \xF4\x90\x80\x80 lies just past U+10FFFF.
    const std::vector<std::string> docs = {
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><a x="1" y='2'><b/>t<c>u</c></a>)",
        "\xEF\xBB\xBF<a>com BOM</a>",
        "<x:a xmlns:x=\"urn:x\" x:r=\"A1\"><x:v>1</x:v></x:a>",
        "<a v=\"&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#233;&#x1F600;\">&lt;b&gt; &amp; &#233;</a>",
        "<a b=\"tab\there\nlf\r\ncrlf\rcr&#10;ref\">x\r\ny\rz\n</a>",
        "<a><![CDATA[<nada> &amp; ]]]]><![CDATA[>\r\n]]></a>",
        "<!-- antes --><?pi algo?><a><!-- dentro -- ainda? --><?pi?>x</a>\n<!-- depois -->\n",
        "<a  b = \"1\"\n\tc='x>y' ></a >",
        "<a>ação ✓ 😀</a>",
        "<a>\t\n</a>",
        // malformados
        "", "<a>", "<a></b>", "<a></a><b/>", "x<a/>", "<a/>x", "<a b=1/>", "<a b=\"1\"c=\"2\"/>",
        "<a b=\"<\"/>", "<a>&nada;</a>", "<a>&#0;</a>", "<a>&#xD800;</a>", "<a>&amp</a>", "<a>\x01</a>",
        "<a>\xC3</a>", "<a>\xED\xA0\x80</a>", "<a>\xC0\xAF</a>", "<a>\xF4\x90\x80\x80</a>", "< a/>", "<a></ a>",
        "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", "<a><!DOCTYPE x></a>", "<a><![CDATA[x]]</a>", "<a>",
    };
    for (const auto& d : docs) comparar(d);
}

TEST(XmlRapido, PartesDasPastasDeTeste) {
    for (const char* f : {"variada.xlsx", "datas1904.xlsx", "sheetjs.ods", "sheetjs.xlsb"}) {
        const auto bytes = apoio_planilha::fixture(f);
        planilha::ArquivoZip z(bytes);
        for (const char* parte : {"xl/workbook.xml", "xl/styles.xml", "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml",
                                  "xl/_rels/workbook.xml.rels", "content.xml", "styles.xml", "[Content_Types].xml"}) {
            // The names mix parts of different package layouts, so a given file holds only some of
            // them.
            if (!z.existe(parte)) continue;
            comparar(z.lerTudo(parte));
        }
    }
}

TEST(XmlRapido, DocumentosSorteados) {
    // Several pieces are deliberately incomplete. "\xC3" followed by "\xA9" forms a valid "é",
    // while either alone is invalid UTF-8, so chance yields both accepted and refused documents.
    const std::vector<std::string> pecas = {
        "<a>", "</a>", "<b x='1'>", "</b>", "<c/>", "<d e=\"&amp;&#x41;\" f='\t'/>", "texto", " ", "\r\n", "\r",
        "&amp;", "&#233;", "&lt;", "<![CDATA[c&d]]>", "<!--n-->", "<?p q?>", "é", "😀", "< ", "&", ">", "]]>", "\"",
        "=", "/", "<a", "<!", "&#", ";", "\xC3", "\xA9",
    };
    std::uint32_t semente = 2024;
    // The fixed seed makes each run produce the same documents, so a failure can be repeated. The
    // shift discards the low bits, which have short cycles in this kind of generator; n must not
    // be zero.
    auto sortear = [&](std::uint32_t n) { return ((semente = semente * 1103515245u + 12345u) >> 8) % n; };
    for (int k = 0; k < 1500; ++k) {
        std::string doc = "<r>";
        // Between 0 and 11 pieces go inside the root; with 0 the document is "<r></r>".
        const std::uint32_t n = sortear(1000) % 12;
        for (std::uint32_t i = 0; i < n; ++i) doc += pecas[sortear(1u << 20) % pecas.size()];
        doc += "</r>";
        comparar(doc);
    }
}

TEST(XmlRapido, OutrasCodificacoesPassamPeloExpat) {
    std::string utf16 = "\xFF\xFE";
    // Low byte first, to agree with the FF FE mark. The bytes are appended one by one because the
    // high bytes here are zero, and a zero inside a plain literal would end the string early.
    for (char16_t c : std::u16string(u"<a>ação</a>")) utf16 += static_cast<char>(c & 0xFF), utf16 += static_cast<char>(c >> 8);
    EXPECT_EQ(analisar(utf16, 3, LeitorXml::Analisador::Automatico), "<a>ação</a>");
    // Pieces of 5 bytes also cut the declaration, so the encoding name is not complete in any
    // single call. The events still come out in UTF-8.
    EXPECT_EQ(analisar("<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE7</a>", 5, LeitorXml::Analisador::Automatico),
              "<a>ç</a>");
    // Declarada UTF-8: o analisador próprio, que recusa o byte solto.
    EXPECT_TRUE(analisar("<?xml version='1.0' encoding='utf-8'?><a>\xE7</a>", 5, LeitorXml::Analisador::Automatico)
                    .starts_with("ERRO"));
}
