// Mapeamento automático: forma normal de nomes, Jaro–Winkler com os valores
// conhecidos, detecção de conteúdo e as duas passadas sobre um destino pequeno.
#include <gtest/gtest.h>

#include "catalogo/embutido.hpp"
#include "mapeamento/sugestao.hpp"

namespace {

// The tests cover the automatic mapping from the bottom up: name normalization, name similarity,
// content detection, the score of one column, the assignment of columns to fields and the mappings
// built from it. Small destinations made here keep the expected scores traceable, while the last
// table of suggestions uses the embedded catalog. Scores combine name or content evidence with
// small bonuses, 0.02 for a required field and 0.05 for content that agrees with a name match, and
// stop at 1. A field goes to one column at most, so a column that loses its first choice competes
// for what is left.
Destino destinoExemplo() {
    Destino d;
    d.chave = "exemplo";
    d.nome = "Exemplo";
    d.campos = {
        campoObrigatorio("nome_completo", "Nome completo", TipoCampo::texto, {"nome_completo", "nome completo", "nome"}),
        campoObrigatorio("email_pessoal", "Email pessoal", TipoCampo::email, {"email_pessoal", "email pessoal"}),
        campoObrigatorio("cpf", "CPF", TipoCampo::cpf, {"cpf", "documento"}),
        campoOpcional("telefone", "Telefone", TipoCampo::telefone, {"telefone", "fone", "tel", "contato"}),
        campoOpcional("data_nascimento", "Data nascimento", TipoCampo::data,
                      {"data_nascimento", "data nascimento", "nascimento", "data de nascimento"}),
    };
    return d;
}

// Header i describes cell i of each sample row, so the two tables must keep the same column order.
const std::vector<std::string> kCabecalhos{"Nome", "E-mail", "CPF do aluno", "Celular", "Nascimento"};
const std::vector<std::vector<std::string>> kAmostra{
    {"Ana Souza", "ana@exemplo.com.br", "123.456.789-09", "(11) 98765-4321", "15/08/2004"},
    {"Bruno Lima", "bruno@gmail.com", "529.982.247-25", "(21) 3456-7890", "01/02/2003"},
    {"Carla Dias", "carla@empresa.com", "111.444.777-35", "11 912345678", "2002-12-31"},
};

// Cuts the six decimals of to_string down to three without rounding: 0.847209 becomes 0.847. Every
// entry ends in a space, which the expected strings must include.
std::string resumo(const std::vector<SugestaoMapeamento>& s) {
    std::string r;
    for (const auto& x : s) r += std::to_string(x.indiceColuna) + ">" + x.campo + "@" + std::to_string(x.confianca).substr(0, 5) + " ";
    return r;
}

}  // namespace

TEST(NormalizarNome, Exemplos) {
    // Punctuation and underscores become single spaces, accents are dropped and the ends are
    // trimmed. A header made only of symbols becomes empty, and an empty name never matches a
    // field.
    for (const auto& [entrada, esperado] : std::vector<std::pair<std::string, std::string>>{
             {"Data de Nascimento", "data de nascimento"},
             {"E-mail", "e mail"},
             {"nome_completo", "nome completo"},
             {"Endereço", "endereco"},
             {"Nº", "n"},
             {"  --CPF/CNPJ--  ", "cpf cnpj"},
             {"ÁRVORE  Ç", "arvore c"},
             {"!!!", ""},
         })
        EXPECT_EQ(normalizarNome(entrada), esperado) << entrada;
}

TEST(Similaridade, ValoresConhecidos) {
    // Jaro gives 0.944444 here; the common prefix "mar" adds 3 × 0.1 × 0.055556, which makes
    // 0.961111.
    EXPECT_NEAR(similaridade("martha", "marhta"), 0.961111, 1e-6);
    // All 8 letters match, so Jaro is (8/16 + 1 + 1) / 3 = 0.833333. The prefix bonus stops at 4
    // letters: 0.833333 + 0.4 × 0.166667 = 0.9.
    EXPECT_NEAR(similaridade("telefone celular", "telefone"), 0.9, 1e-9);
    EXPECT_NEAR(similaridade("nome", "nome completo"), 0.861538, 1e-6);
    // The first space pairs with the one before "pessoal", which puts five matched characters out
    // of order, or 2.5 transpositions. Jaro falls to 0.912088, and the one-letter prefix raises it
    // to 0.920879.
    EXPECT_NEAR(similaridade("e mail pessoal", "email pessoal"), 0.920879, 1e-6);
    EXPECT_EQ(similaridade("abc", "abc"), 1);
    EXPECT_EQ(similaridade("", "abc"), 0);
    EXPECT_EQ(similaridade("abc", "xyz"), 0);
    EXPECT_EQ(similaridade("a", "b"), 0);
    // Texto não ASCII conta unidades UTF-16.
    EXPECT_NEAR(similaridade("ação", "acao"), similaridade("axyo", "acao"), 1e-12);
}

TEST(DetectarTipoConteudo, TabelaDeCasos) {
    using V = std::vector<std::string>;
    const std::vector<std::pair<V, TipoConteudo>> casos = {
        {{"123.456.789-09", "529.982.247-25", "111.444.777-35"}, TipoConteudo::cpf},
        {{"11.222.333/0001-81", "11222333000181", "11.222.333/0001-81"}, TipoConteudo::cnpj},
        {{"a@b.com", "x.y@z.com.br", "q@w.io"}, TipoConteudo::email},
        {{"a@b.c", "x@y.co", "q@w.io"}, TipoConteudo::texto},  // 1/3 passa
        {{"15/08/2004", "1.2.2020", "2002-12-31T10:00"}, TipoConteudo::data},
        {{"R$ 1.234,56", "-10,00", "R$-0,50"}, TipoConteudo::moeda},
        {{"(11) 98765-4321", "2134567890", "11 3456 7890"}, TipoConteudo::telefone},
        {{"01310-100", "01310100", "99999-999"}, TipoConteudo::cep},
        {{"sp", "RJ", "mg"}, TipoConteudo::uf},
        {{"1", "-20", "300", "4", "5", "6", "7"}, TipoConteudo::inteiro},
        {{"sim", "NÃO", "x", "nao"}, TipoConteudo::booleano},
        {{"a", "", "  ", "b"}, TipoConteudo::texto},  // só dois não vazios
        {{"Ana", "Bruno", "Carla"}, TipoConteudo::texto},
    };
    // Compares the text keys of the types so that a failure prints a readable name and not a raw
    // enum value.
    for (const auto& [valores, esperado] : casos)
        EXPECT_EQ(chaveTipoConteudo(detectarTipoConteudo(valores)), chaveTipoConteudo(esperado)) << valores[0];

    // Só os 60 primeiros não vazios contam.
    V sessenta(60, "ana@x.com");
    // Over all 260 values the emails would be only 23 %, so the email result depends on stopping
    // at 60.
    sessenta.insert(sessenta.end(), 200, "nada");
    EXPECT_EQ(detectarTipoConteudo(sessenta), TipoConteudo::email);
    // Limiar estrito: exatamente 70 % não basta.
    V setenta(7, "a@b.com");
    setenta.insert(setenta.end(), 3, "z");
    EXPECT_EQ(detectarTipoConteudo(setenta), TipoConteudo::texto);
}

TEST(SugerirMapeamento, ExemploComAmostra) {
    const Destino d = destinoExemplo();
    OpcoesSugestao o;
    // The options hold the address of the sample, so the sample has to live until the call
    // returns.
    o.amostra = &kAmostra;
    const auto s = sugerirMapeamento(kCabecalhos, d, o);
    ASSERT_EQ(s.size(), 5u) << resumo(s);
    // An alias scores 0.97, plus 0.02 for a required field: 0.99 for the name. For the birth date,
    // 0.97 + 0.05 for agreeing content passes 1 and is capped. Content alone scores 0.72, or 0.74
    // when the field is required.
    const std::vector<std::tuple<std::size_t, std::string, double, TipoCasamento>> esperado = {
        {0, "nome_completo", 0.99, TipoCasamento::alias},
        {1, "email_pessoal", 0.74, TipoCasamento::conteudo},
        {2, "cpf", 0.74, TipoCasamento::conteudo},
        {3, "telefone", 0.72, TipoCasamento::conteudo},
        {4, "data_nascimento", 1, TipoCasamento::alias},
    };
    for (std::size_t i = 0; i < esperado.size(); ++i) {
        EXPECT_EQ(s[i].indiceColuna, std::get<0>(esperado[i]));
        EXPECT_EQ(s[i].campo, std::get<1>(esperado[i]));
        EXPECT_DOUBLE_EQ(s[i].confianca, std::get<2>(esperado[i])) << s[i].campo;
        EXPECT_EQ(s[i].casamento, std::get<3>(esperado[i])) << s[i].campo;
    }
}

TEST(SugerirMapeamento, SemAmostraEComAliasAprendido) {
    const Destino d = destinoExemplo();
    const auto s = sugerirMapeamento(kCabecalhos, d);
    // Without a sample the three columns recognised by content get no suggestion at all, and the
    // date loses its 0.05 bonus and stays at 0.970.
    EXPECT_EQ(resumo(s), "0>nome_completo@0.990 4>data_nascimento@0.970 ");

    // The learned key is in lower case and still matches the header "Celular". It lifts that
    // column from 0.72 by content to a full 1.
    const AliasesAprendidos aprendidos{{"celular", "telefone"}, {"nascimento", "campo_que_nao_existe"}};
    OpcoesSugestao o;
    o.amostra = &kAmostra;
    o.aprendidos = &aprendidos;
    const auto a = sugerirMapeamento(kCabecalhos, d, o);
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[3].campo, "telefone");
    EXPECT_EQ(a[3].confianca, 1);
    EXPECT_EQ(a[3].casamento, TipoCasamento::aprendido);
    // Alias para campo inexistente é ignorado: segue a pontuação normal.
    EXPECT_EQ(a[4].casamento, TipoCasamento::alias);
}

TEST(SugerirCampo, CasosDeNome) {
    Destino d;
    // With no aliases, only the key and the label of the field can match the header.
    d.campos = {campoOpcional("email_pessoal", "Email pessoal", TipoCampo::email, {})};
    auto s = sugerirCampo("E-mail pessoal", 0, d);
    ASSERT_TRUE(s);
    // A similar name is worth 0.92 of its similarity: 0.920879 × 0.92 = 0.847209. The next two
    // checks add 0.02 for a required field and then 0.05 for email content.
    EXPECT_NEAR(s->confianca, 0.847209, 1e-6);
    d.campos[0].obrigatorio = true;
    EXPECT_NEAR(sugerirCampo("E-mail pessoal", 0, d)->confianca, 0.867209, 1e-6);
    const std::vector<std::vector<std::string>> emails{{"a@b.com"}, {"c@d.com"}, {"e@f.com"}};
    OpcoesSugestao o;
    o.amostra = &emails;
    EXPECT_NEAR(sugerirCampo("E-mail pessoal", 0, d, o)->confianca, 0.917209, 1e-6);

    Destino t;
    t.campos = {campoObrigatorio("cpf", "Documento", TipoCampo::cpf, {}),
                campoOpcional("telefone", "Fone", TipoCampo::telefone, {})};
    // The label is "Documento", so this exact match comes from the key of the field.
    EXPECT_EQ(sugerirCampo("CPF", 0, t)->confianca, 1);
    // Similarity 0.9 with the key "telefone", times 0.92.
    EXPECT_NEAR(sugerirCampo("Telefone celular", 0, t)->confianca, 0.828, 1e-9);
    EXPECT_FALSE(sugerirCampo("---", 0, t));
    // Nome vazio nunca casa, nem por alias aprendido.
    const AliasesAprendidos aprendidos{{"---", "cpf"}};
    OpcoesSugestao oa;
    oa.aprendidos = &aprendidos;
    EXPECT_FALSE(sugerirCampo("---", 0, t, oa));
}

TEST(SugerirMapeamento, ColunasRepetidasESegundaPassada) {
    Destino d;
    d.campos = {campoObrigatorio("nome", "Nome", TipoCampo::texto, {}),
                campoOpcional("nome_social", "Nome social", TipoCampo::texto, {}),
                campoOpcional("telefone", "Telefone", TipoCampo::telefone, {})};
    // Duas colunas «Nome»: a da esquerda fica; a outra disputa os livres a 0,82.
    auto s = sugerirMapeamento({"Nome", "Nome", "Telefone celular"}, d);
    // The second "Nome" is left out: its similarity to "nome social" is 0.872727, and 0.92 of that
    // is 0.803, below the 0.82 needed. "Telefone celular" passes with 0.828.
    EXPECT_EQ(resumo(s), "0>nome@1.000 2>telefone@0.828 ");
    // Na segunda passada o conteúdo sozinho não basta.
    const std::vector<std::vector<std::string>> fones{{"", "", "(11) 98765-4321"},
                                                      {"", "", "(11) 98765-4322"},
                                                      {"", "", "(11) 98765-4323"}};
    OpcoesSugestao o;
    o.amostra = &fones;
    s = sugerirMapeamento({"Telefone", "xyz", "Fone"}, d, o);
    // "Fone" has phone values, but the exact name in column 0 has already taken the phone field.
    // Only text fields remain free, and its name is not close to them.
    EXPECT_EQ(resumo(s), "0>telefone@1.000 ");
    // Empate: a coluna mais à esquerda fica com o campo.
    s = sugerirMapeamento({"telefone", "TELEFONE"}, d);
    EXPECT_EQ(resumo(s), "0>telefone@1.000 ");
    // Confiança maior à direita desloca a da esquerda, que vai para a 2ª passada.
    s = sugerirMapeamento({"Nome soc", "Nome social"}, d);
    // "Nome soc" prefers nome_social at 0.870 but loses it to the exact header. It then takes nome
    // with 0.9 × 0.92 + 0.02 = 0.848, which is above 0.82.
    EXPECT_EQ(resumo(s), "0>nome@0.848 1>nome_social@1.000 ");
}

TEST(SugerirMapeamento, ConteudoDeCpfVaiAoPrimeiroObrigatorio) {
    Destino d;
    // Both fields accept a CPF. The optional one is listed first so that list order and the
    // required flag pull in opposite directions.
    d.campos = {campoOpcional("doc_opcional", "Doc A", TipoCampo::cpfCnpj, {}),
                campoObrigatorio("doc_exigido", "Doc B", TipoCampo::cpf, {})};
    const std::vector<std::vector<std::string>> cpfs{{"123.456.789-09"}, {"529.982.247-25"}, {"111.444.777-35"}};
    OpcoesSugestao o;
    o.amostra = &cpfs;
    EXPECT_EQ(resumo(sugerirMapeamento({"zzz"}, d, o)), "0>doc_exigido@0.740 ");
    // With neither field required, the order of the list decides and the score loses its 0.02.
    d.campos[1].obrigatorio = false;
    EXPECT_EQ(resumo(sugerirMapeamento({"zzz"}, d, o)), "0>doc_opcional@0.720 ");
}

TEST(MontarMapeamentos, ColunasDepoisPadroesComCadeiaPadrao) {
    Destino d = destinoExemplo();
    d.campos.push_back(campoOpcional("ativo", "Ativo", TipoCampo::booleano, {}, {.padrao = true}));
    d.campos.push_back(campoOpcional("limite", "Limite", TipoCampo::decimal, {}, {.padrao = 2.5}));
    d.campos.push_back(campoOpcional("pais", "País", TipoCampo::texto, {}, {.padrao = std::string("Brasil")}));
    const auto lista = mapearAutomaticamente(d, kCabecalhos, kAmostra, {});
    // Five mappings come from the columns, in column order, followed by one constant for each of
    // the three fields with a default value.
    ASSERT_EQ(lista.size(), 8u);
    // The comparison is on the dumped text, so the order of the keys is part of what is expected.
    EXPECT_EQ(paraJson(lista[1]).dump(),
              R"({"campo":"email_pessoal","origem":{"tipo":"coluna","indice":1},"transformacoes":[)"
              R"({"tipo":"email_normalizar","params":{}},{"tipo":"email_corrigir_dominio","params":{}}],)"
              R"("confianca":0.74,"ativo":true})");
    // A default becomes a constant stored as text, whatever its type: true is "true" and 2.5 is
    // "2.5". It carries no confidence, because nothing was matched.
    EXPECT_EQ(paraJson(lista[5]).dump(),
              R"({"campo":"ativo","origem":{"tipo":"constante","valor":"true"},"transformacoes":[],"ativo":true})");
    EXPECT_EQ(lista[6].origem.valor, "2.5");
    EXPECT_EQ(lista[7].origem.valor, "Brasil");
    EXPECT_EQ(paraJson(lista[4].transformacoes[0]).dump(),
              R"({"tipo":"data_formato","params":{"saida":"iso","ordem":"auto"}})");
}

TEST(ChaveColuna, AparaEBaixaSemTirarAcento) {
    EXPECT_EQ(chaveColuna("Endereço "), "endereço");
    EXPECT_EQ(chaveColuna("endereço"), chaveColuna("Endereço "));
    // This key keeps accents, unlike normalizarNome, which turns "Endereço" into "endereco".
    // Headers that differ only in an accent are therefore different columns here.
    EXPECT_NE(chaveColuna("Endereco"), chaveColuna("Endereço "));
}

// Um casamento fraco (nome só parecido, ou só o conteúdo) não liga a coluna a um
// campo de outra coisa: os valores têm de caber no tipo e na faixa do campo, e o
// nome que fala de outra coisa (dinheiro contra peso, nome contra site) não
// deixa o conteúdo ou a semelhança vencer. Catálogo embutido, uma coluna por caso.
TEST(SugerirMapeamento, CasamentoFracoNaoVaiParaCampoDeOutraCoisa) {
    struct Caso {
        const char* destino;
        const char* cabecalho;
        std::vector<std::string> valores;
        const char* esperado;  // "-": sem campo
    };
    // "Site da comissão" appears twice to show that a good name is not enough: with addresses it
    // gets the field, with people's names it gets none.
    const std::vector<Caso> casos{
        {"formandos", "Valor do contrato", {"R$ 12.500,00", "R$ 9.800,00", "R$ 7.200,00"}, "-"},
        {"formandos", "Valor pago", {"1.250,00", "980,00", "720,00"}, "-"},
        {"formandos", "Peso", {"58,5", "82,0", "49,9"}, "peso_kg"},
        {"formandos", "email", {"a@exemplo.com.br", "b@exemplo.com.br", "c@exemplo.com"}, "email_pessoal"},
        {"formandos", "Telefone do pai", {"(11) 98765-4321", "(21) 3456-7890", "(31) 99015-7553"}, "telefone_pai"},
        // Um número de formandos cabe num inteiro qualquer, não num ano.
        {"turmas", "formandos", {"22", "128", "64"}, "max_usuarios"},
        {"turmas", "Conclusão", {"2026", "2027", "2026"}, "ano_formatura"},
        {"turmas", "comissao[0].nome", {"Ana Luíza Ribeiro", "Caio César", "Ângela Peçanha"}, "-"},
        {"turmas", "comissao[0].cargo", {"Tesoureira", "Presidente", "Secretário"}, "-"},
        {"turmas", "comissao[0].telefone", {"(31) 99015-7553", "(31) 95850-1937", "(31) 98860-5649"},
         "comissao_telefone"},
        {"turmas", "Site da comissão", {"https://med.exemplo.com.br", "www.dir2026.com.br", "adm.exemplo.com/x"},
         "comissao_site"},
        {"turmas", "Site da comissão", {"Ana Luíza", "Caio César", "Ângela"}, "-"},
        {"turmas", "conclusao.colacao", {"2026-12-02", "2026-11-19", "2026-07-10"}, "data_colacao"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.destino) + " / " + c.cabecalho);
        const Destino* d = acharDestino(catalogoEmbutido(), c.destino);
        ASSERT_NE(d, nullptr);
        std::vector<std::vector<std::string>> amostra;
        // The sample is indexed by row and then by column, so each value becomes a row with a
        // single cell.
        for (const auto& v : c.valores) amostra.push_back({v});
        OpcoesSugestao opcoes;
        opcoes.amostra = &amostra;
        const auto s = sugerirMapeamento({c.cabecalho}, *d, opcoes);
        // The empty case is tested first, since s[0] on an empty list is undefined.
        EXPECT_EQ(s.empty() ? std::string("-") : s[0].campo, c.esperado);
    }
}

// As faixas que a amostra mostra: anos de 1900 a 2100, medidas sem moeda, sites.
TEST(PerfilConteudo, FaixasDaAmostra) {
    // Columns 0 to 3 are read downwards as years, measures, sites and a mix that holds no year.
    const std::vector<std::vector<std::string>> linhas{
        {"2026", "58,5", "https://a.com.br", "1899"}, {"1900", "R$ 12,00", "www.b.com", "22"},
        {"2100", "501", "c.org/x", "Ana"}, {"", "", "Ana Luíza", ""}};
    const auto ano = perfilConteudoColuna(linhas, 0), medida = perfilConteudoColuna(linhas, 1),
               site = perfilConteudoColuna(linhas, 2), outro = perfilConteudoColuna(linhas, 3);
    // Blank cells do not count, so the column has 3 values out of 4 rows and the shares below are
    // over non-blank values.
    EXPECT_EQ(ano.valores, 3u);
    // 1900 and 2100 are both accepted, so the range includes its ends; 1899 in the last column
    // falls just outside.
    EXPECT_DOUBLE_EQ(ano.anos, 1.0);
    // Only "58,5" counts: "R$ 12,00" has a currency sign and 501 is too large for a measure.
    EXPECT_DOUBLE_EQ(medida.medidas, 1.0 / 3.0);
    // Three addresses out of four values; an address without a scheme or "www", such as "c.org/x",
    // counts too.
    EXPECT_DOUBLE_EQ(site.sites, 0.75);
    EXPECT_DOUBLE_EQ(outro.anos, 0.0);
    EXPECT_EQ(ano.tipo, TipoConteudo::inteiro);
}
