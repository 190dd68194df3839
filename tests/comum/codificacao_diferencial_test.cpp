// Diferencial contra o TextDecoder do Node.js sobre um corpus gerado, num único
// processo node. O Node decodifica com o ICU e, em alguns pontos, se afasta do
// WHATWG Encoding Standard (que seguimos): Latin-1 no lugar do windows-1252,
// controles trocados no IBM866 e no Shift_JIS, índices antigos em KOI8-U e
// windows-874/1253/1255, Big5 sem HKSCS, EUC-KR sem UHC e outra recuperação de
// erros nos encodings japoneses. Nesses casos o corpus fica no terreno comum
// (texto válido do repertório básico); o comportamento do padrão tem testes
// próprios em codificacao_decodificar_test.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>

#include "codificacao_node.hpp"
#include "comum/codificacao.hpp"

namespace {

using Sequencia = std::vector<unsigned char>;

struct CasoDiferencial {
    std::string encoding;
    Sequencia bytes;
};

std::string hex(const Sequencia& b) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (unsigned char x : b) {
        s.push_back(d[x >> 4]);
        s.push_back(d[x & 15]);
    }
    return s;
}

class Corpus {
public:
    explicit Corpus(unsigned semente) : rng_(semente) {}

    unsigned entre(unsigned min, unsigned max) { return std::uniform_int_distribution<unsigned>(min, max)(rng_); }

    // Bytes ao acaso, metade ASCII, sem os bytes de `evitar`.
    void aleatorios(const std::string& enc, int n, const std::set<unsigned>& evitar = {}) {
        for (int k = 0; k < n; ++k) {
            Sequencia b(entre(0, 24));
            for (auto& x : b) {
                do {
                    x = static_cast<unsigned char>(entre(0, 1) ? entre(0x20, 0x7E) : entre(0, 255));
                } while (evitar.count(x));
            }
            casos.push_back({enc, std::move(b)});
        }
    }

    // Texto válido: unidades (pares, letras) ao acaso de `gerador`; ficam
    // só as que decodificamos sem erro.
    template <class Gerador>
    void valido(const std::string& enc, int n, Gerador gerador, Sequencia prefixo = {}, Sequencia sufixo = {}) {
        for (int k = 0; k < n; ++k) {
            Sequencia b = prefixo;
            int unidades = static_cast<int>(entre(1, 12));
            for (int u = 0; u < unidades; ++u) {
                Sequencia unidade = gerador(*this);
                Sequencia teste = prefixo;
                teste.insert(teste.end(), unidade.begin(), unidade.end());
                teste.insert(teste.end(), sufixo.begin(), sufixo.end());
                if (decodificar({teste.data(), teste.size()}, enc).find("\uFFFD") != std::string::npos) continue;
                b.insert(b.end(), unidade.begin(), unidade.end());
            }
            b.insert(b.end(), sufixo.begin(), sufixo.end());
            casos.push_back({enc, std::move(b)});
        }
    }

    std::vector<CasoDiferencial> casos;

private:
    std::mt19937 rng_;
};

Sequencia par(Corpus& c, unsigned l0, unsigned l1, std::initializer_list<std::pair<unsigned, unsigned>> trails) {
    unsigned lead = c.entre(l0, l1);
    std::vector<std::pair<unsigned, unsigned>> faixas(trails);
    auto [t0, t1] = faixas[c.entre(0, static_cast<unsigned>(faixas.size() - 1))];
    return {static_cast<unsigned char>(lead), static_cast<unsigned char>(c.entre(t0, t1))};
}

Sequencia letraAscii(Corpus& c) { return {static_cast<unsigned char>(c.entre(0, 3) ? c.entre('a', 'z') : ' ')}; }

std::string lerArquivo(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

TEST(DiferencialNode, DecodificacaoConfereComTextDecoder) {
    EXIGIR_NODE();
    Corpus c(20240611);

    // Bytes quaisquer onde o Node segue o padrão.
    for (const char* enc : {"UTF-8", "UTF-16LE", "UTF-16BE", "gb18030"}) c.aleatorios(enc, 400);
    const std::map<std::string, std::set<unsigned>> indicesDivergentes = {
        {"IBM866", {0x1A, 0x1C, 0x7F}},  // o ICU troca esses controles
        {"KOI8-U", {0xAE, 0xBE}},
        {"windows-874", {0xDB, 0xDC, 0xDD, 0xDE, 0xFC, 0xFD, 0xFE, 0xFF}},
        {"windows-1253", {0xAA}},
        {"windows-1255", {0xCA}},
    };
    for (const char* enc : {"IBM866", "ISO-8859-2", "ISO-8859-3", "ISO-8859-4", "ISO-8859-5", "ISO-8859-6",
                            "ISO-8859-7", "ISO-8859-8", "ISO-8859-8-I", "ISO-8859-10", "ISO-8859-13", "ISO-8859-14",
                            "ISO-8859-15", "KOI8-R", "KOI8-U", "macintosh", "windows-874", "windows-1250",
                            "windows-1251", "windows-1253", "windows-1254", "windows-1255", "windows-1256",
                            "windows-1257", "windows-1258", "x-mac-cyrillic"}) {
        auto it = indicesDivergentes.find(enc);
        c.aleatorios(enc, 60, it == indicesDivergentes.end() ? std::set<unsigned>{} : it->second);
    }

    // Texto válido do repertório comum nos multibyte.
    c.valido("Shift_JIS", 150, [](Corpus& k) {
        switch (k.entre(0, 3)) {
        case 0: return letraAscii(k);
        case 1: return Sequencia{static_cast<unsigned char>(k.entre(0xA1, 0xDF))};
        case 2: return par(k, 0x81, 0x84, {{0x40, 0x7E}, {0x80, 0xFC}});
        default: return k.entre(0, 1) ? par(k, 0x88, 0x9F, {{0x40, 0x7E}, {0x80, 0xFC}})
                                      : par(k, 0xE0, 0xEA, {{0x40, 0x7E}, {0x80, 0xFC}});
        }
    });
    c.valido("EUC-JP", 150, [](Corpus& k) {
        switch (k.entre(0, 3)) {
        case 0: return letraAscii(k);
        case 1: return Sequencia{0x8E, static_cast<unsigned char>(k.entre(0xA1, 0xDF))};
        case 2: return par(k, 0xA1, 0xA5, {{0xA1, 0xFE}});
        default: return par(k, 0xB0, 0xF4, {{0xA1, 0xFE}});
        }
    });
    c.valido(
        "ISO-2022-JP", 150,
        [](Corpus& k) {
            if (k.entre(0, 5) == 0) return Sequencia{0x1B, '(', 'B', 'x', 0x1B, '$', 'B'};
            return par(k, 0x30, 0x4F, {{0x21, 0x7E}});
        },
        {0x1B, '$', 'B'}, {0x1B, '(', 'B'});
    c.valido("EUC-KR", 150, [](Corpus& k) {
        return k.entre(0, 3) == 0 ? letraAscii(k) : par(k, 0xB0, 0xC8, {{0xA1, 0xFE}});
    });
    c.valido("Big5", 150, [](Corpus& k) {
        return k.entre(0, 3) == 0 ? letraAscii(k) : par(k, 0xA4, 0xC5, {{0x40, 0x7E}, {0xA1, 0xFE}});
    });
    c.valido("GBK", 150, [](Corpus& k) {
        switch (k.entre(0, 2)) {
        case 0: return letraAscii(k);
        case 1: return par(k, 0xB0, 0xF7, {{0xA1, 0xFE}});
        default: return par(k, 0x81, 0xA0, {{0x40, 0x7E}, {0x80, 0xFE}});
        }
    });

    // Os textos de exemplo, menos os que o Node não decodifica como o padrão.
    const std::filesystem::path pasta = std::filesystem::path(DIR_DADOS_TESTE) / "codificacoes";
    for (const auto& item : Json::parse(lerArquivo(pasta / "textos.json"))) {
        const std::string enc = item["encoding"];
        if (enc == "windows-1252" || enc == "ISO-8859-16" || enc == "EUC-KR") continue;
        const std::string bytes = lerArquivo(pasta / item["arquivo"].get<std::string>());
        c.casos.push_back({enc, Sequencia(bytes.begin(), bytes.end())});
    }

    Json entrada = Json::array();
    for (const auto& caso : c.casos) entrada.push_back(Json::array({caso.encoding, hex(caso.bytes)}));
    const char* script = R"(
const fs = require('fs');
const casos = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const decs = {};
process.stdout.write(JSON.stringify(casos.map(([rotulo, hex]) => {
  try {
    decs[rotulo] = decs[rotulo] || new TextDecoder(rotulo);
    return decs[rotulo].decode(Buffer.from(hex, 'hex'));
  } catch (e) { return null; }
})));)";
    auto saida = rodarNode(script, entrada);
    ASSERT_TRUE(saida && saida->is_array() && saida->size() == c.casos.size());

    std::map<std::string, int> porEncoding;
    int falhas = 0;
    for (std::size_t i = 0; i < c.casos.size(); ++i) {
        const auto& caso = c.casos[i];
        ASSERT_TRUE((*saida)[i].is_string()) << caso.encoding;
        const std::string nosso = decodificar({caso.bytes.data(), caso.bytes.size()}, caso.encoding);
        ++porEncoding[caso.encoding];
        if (nosso != (*saida)[i].get<std::string>() && ++falhas <= 20)
            ADD_FAILURE() << caso.encoding << " " << hex(caso.bytes) << "\n  nosso: " << testing::PrintToString(nosso)
                          << "\n  node:  " << testing::PrintToString((*saida)[i].get<std::string>());
    }
    EXPECT_EQ(falhas, 0);
    EXPECT_EQ(porEncoding.size(), 36u);  // todos os que o Node conhece, menos o windows-1252
}

}  // namespace
