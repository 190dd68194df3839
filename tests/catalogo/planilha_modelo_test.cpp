// Planilha-modelo: campos e ordem, exemplos, formatos, observações, as duas
// abas linha a linha, larguras, nome do arquivo e os bytes do XLSX.
#include <gtest/gtest.h>

#include <zip.h>

#include <string>
#include <vector>

#include "catalogo/embutido.hpp"
#include "catalogo/planilha_modelo.hpp"

namespace {

// Stops the test with an exception when the key is missing, so a renamed destination shows up as
// that and not as a null pointer read. Returns a reference to the object found, without copying
// it.
const Destino& destino(std::string_view chave) {
    const Destino* d = acharDestino(catalogoEmbutido(), chave);
    if (!d) throw std::runtime_error("destino ausente");
    return *d;
}

const CampoDestino& campo(std::string_view d, std::string_view c) {
    const CampoDestino* p = acharCampo(destino(d), c);
    if (!p) throw std::runtime_error("campo ausente");
    return *p;
}

std::string texto(const ValorCelula& v) {
    const auto* s = std::get_if<std::string>(&v);
    // The marker equals none of the expected texts, so a cell holding a number or another type
    // fails the comparison instead of throwing.
    return s ? *s : "<não texto>";
}

std::vector<std::string> textos(const std::vector<ValorCelula>& linha) {
    std::vector<std::string> r;
    for (const auto& v : linha) r.push_back(texto(v));
    return r;
}

// Optional field with no extra settings, so the results depend on the type and label alone. The
// default label is what gives "Exemplo de nome" in the table of types.
CampoDestino campoDeTipo(TipoCampo tipo, std::string rotulo = "Nome") {
    return campoOpcional("c", std::move(rotulo), tipo, {});
}

// Conteúdo de uma entrada do ZIP, ou vazio.
std::string entradaZip(const std::vector<unsigned char>& bytes, const char* nome) {
    zip_error_t erro;
    zip_error_init(&erro);
    // The 0 tells libzip not to free the buffer: bytes still belongs to the caller and must live
    // until zip_close.
    zip_source_t* fonte = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &erro);
    zip_t* zip = fonte ? zip_open_from_source(fonte, ZIP_RDONLY, &erro) : nullptr;
    std::string conteudo;
    if (zip) {
        if (zip_file_t* f = zip_fopen(zip, nome, 0)) {
            char buf[4096];
            // Signed because zip_fread returns -1 on error; 0 marks the end, and both stop the
            // loop.
            zip_int64_t n;
            while ((n = zip_fread(f, buf, sizeof buf)) > 0) conteudo.append(buf, static_cast<std::size_t>(n));
            zip_fclose(f);
        }
        zip_close(zip);
    } else if (fonte) {
        // zip_open_from_source takes over the source only when it succeeds, and zip_close then
        // frees it. After a failed open it still belongs here and has to be freed by hand.
        zip_source_free(fonte);
    }
    zip_error_fini(&erro);
    return conteudo;
}

}  // namespace

TEST(PlanilhaModelo, CamposObrigatoriosPrimeiroEAuxiliaresSoSeObrigatorios) {
    const auto campos = camposDoModelo(destino("parcelas"));
    ASSERT_EQ(campos.size(), 21u);
    const auto abas = abasDoModelo(destino("parcelas"));
    const auto cabecalho = textos(abas[0].linhas[0]);
    ASSERT_EQ(cabecalho.size(), 21u);
    // Required fields carry " *" after the label and come first; Valor original, without the mark,
    // shows where the optional ones begin.
    const std::vector<std::string> primeiros = {"CPF formando *", "Usuario *", "Numero parcela *",
                                                "Valor *", "Data vencimento *", "Valor original"};
    EXPECT_EQ(std::vector<std::string>(cabecalho.begin(), cabecalho.begin() + 6), primeiros);
    EXPECT_EQ(cabecalho.back(), "Comprovante URL");

    // Fields enter as a, aux, b, auxo, c. The required b and auxo move to the front, aux drops out
    // as an optional auxiliary, and a and c keep their order: b, auxo, a, c.
    Destino d;
    d.campos = {campoOpcional("a", "A", TipoCampo::texto, {}),
                campoOpcional("aux", "Aux", TipoCampo::texto, {}, {.auxiliar = true}),
                campoObrigatorio("b", "B", TipoCampo::texto, {}),
                campoObrigatorio("auxo", "Auxo", TipoCampo::texto, {}, {.auxiliar = true}),
                campoOpcional("c", "C", TipoCampo::texto, {})};
    std::vector<std::string> ordem;
    for (const auto* c : camposDoModelo(d)) ordem.push_back(c->campo);
    EXPECT_EQ(ordem, (std::vector<std::string>{"b", "auxo", "a", "c"}));
}

TEST(PlanilhaModelo, ExemploEFormatoPorTipo) {
    struct Caso {
        TipoCampo tipo;
        const char* exemplo;
        const char* formato;
    };
    const std::vector<Caso> casos = {
        {TipoCampo::cpf, "123.456.789-09", "com ou sem pontuação"},
        {TipoCampo::cnpj, "12.345.678/0001-95", "com ou sem pontuação"},
        {TipoCampo::cpfCnpj, "123.456.789-09", "com ou sem pontuação"},
        {TipoCampo::cep, "01310-100", "com ou sem pontuação"},
        {TipoCampo::email, "nome@exemplo.com", ""},
        {TipoCampo::telefone, "(11) 98888-7777", "com ou sem pontuação"},
        {TipoCampo::uf, "SP", "sigla de 2 letras"},
        {TipoCampo::data, "31/12/2026", "dd/mm/aaaa (também aceita aaaa-mm-dd)"},
        {TipoCampo::hora, "14:30", "hh:mm"},
        {TipoCampo::datahora, "31/12/2026 14:30", "dd/mm/aaaa hh:mm"},
        {TipoCampo::moeda, "1.234,56", "vírgula como separador decimal (1.234,56)"},
        {TipoCampo::decimal, "10,5", "vírgula como separador decimal (1.234,56)"},
        {TipoCampo::percentual, "12,5", "vírgula como separador decimal (1.234,56)"},
        {TipoCampo::inteiro, "10", ""},
        {TipoCampo::booleano, "Sim", "Sim/Não, S/N, 1/0, true/false"},
        {TipoCampo::url, "https://exemplo.com", ""},
        {TipoCampo::json, R"({"chave":"valor"})", ""},
        {TipoCampo::lista, "valor 1, valor 2", "valores separados por vírgula"},
        {TipoCampo::lookup, "nome do registro existente", "o nome do registro; o app resolve o vínculo"},
        {TipoCampo::textoLongo, "Texto livre", ""},
        {TipoCampo::texto, "Exemplo de nome", ""},
        {TipoCampo::enumeracao, "Exemplo de nome", ""},
    };
    // chaveTipo names the type in a failure. The enumeracao row has no enumValores, so it falls
    // back to the label-based example used for texto.
    for (const auto& c : casos) {
        const auto campo = campoDeTipo(c.tipo);
        EXPECT_EQ(exemploCampo(campo), c.exemplo) << chaveTipo(c.tipo);
        EXPECT_EQ(formatoAceito(campo), c.formato) << chaveTipo(c.tipo);
    }
    // The label is put in lower case after "Exemplo de ". Á and Ú take two bytes each in UTF-8, so
    // lowering only ASCII letters would not give this result.
    EXPECT_EQ(exemploCampo(campoDeTipo(TipoCampo::texto, "Área ÚTIL")), "Exemplo de área útil");

    // The example has three possible sources: the default value, the first enum value, the sample
    // for the type. With A, B, C and no default it is A; once padrao is B it is B.
    auto lista = campoOpcional("s", "S", TipoCampo::enumeracao, {}, {.enumValores = {"A", "B", "C"}});
    EXPECT_EQ(exemploCampo(lista), "A");
    EXPECT_EQ(formatoAceito(lista), "A · B · C");
    lista.padrao = ValorPadrao{std::string("B")};
    EXPECT_EQ(exemploCampo(lista), "B");  // o padrão vem antes da lista
    // Defaults are shown in their raw form: 2.5 keeps the point although the sample for decimal
    // uses a comma, and false does not become Não.
    EXPECT_EQ(exemploCampo(campoOpcional("n", "N", TipoCampo::decimal, {}, {.padrao = ValorPadrao{2.5}})), "2.5");
    EXPECT_EQ(exemploCampo(campoOpcional("b", "B", TipoCampo::booleano, {}, {.padrao = ValorPadrao{false}})),
              "false");
}

TEST(PlanilhaModelo, Observacoes) {
    // A note is built from the parts that apply, joined with ". ": here the range made from min
    // and max, then the other column names recognised.
    EXPECT_EQ(observacoesCampo(campo("parcelas_unificadas", "dia_vencimento")),
              "Faixa: 1 a 31. Também reconhece a coluna: dia_vencimento, dia vencimento, "
              "dia de vencimento, vencimento dia");
    EXPECT_EQ(observacoesCampo(campo("parcelas_unificadas", "parcelas_pagas")),
              "Quantas das parcelas já estão quitadas. Faixa: 0 a . Também reconhece a coluna: "
              "parcelas_pagas, parcelas pagas, qtd pagas, pagas");
    EXPECT_EQ(observacoesCampo(campo("subturmas", "nome")),
              "Máximo de 255 caracteres. Também reconhece a coluna: nome, descricao, titulo, razao social");
    EXPECT_EQ(observacoesCampo(campo("parcelas", "cpf_formando")),
              "Usado para localizar o registro relacionado no sistema.. Também reconhece a coluna: "
              "cpf_formando, cpf formando, formando cpf");
    // With only max set, the left side of the range stays empty. The default goes after the range,
    // in quotes even on an integer field.
    EXPECT_EQ(observacoesCampo(campoOpcional("x", "X", TipoCampo::inteiro, {},
                                             {.max = 9.5, .padrao = ValorPadrao{std::string("7")}})),
              "Faixa:  a 9.5. Se ficar vazio, entra \"7\"");
    EXPECT_EQ(observacoesCampo(campoOpcional("x", "X", TipoCampo::inteiro, {})), "");
}

TEST(PlanilhaModelo, AbaDadosComExemplosELarguras) {
    Destino d;
    d.chave = "t";
    d.nome = "T";
    d.campos = {campoObrigatorio("nome", "Nome", TipoCampo::texto, {}),
                campoOpcional("x", std::string(40, 'x'), TipoCampo::inteiro, {}),
                campoOpcional("y", "Código de referência", TipoCampo::data, {})};
    const auto abas = abasDoModelo(d);
    // ASSERT rather than EXPECT, as the lines below index into the vector and an index past its
    // end is undefined behaviour.
    ASSERT_EQ(abas.size(), 2u);
    EXPECT_EQ(abas[0].nome, "Dados");
    ASSERT_EQ(abas[0].linhas.size(), 2u);
    EXPECT_EQ(textos(abas[0].linhas[0]), (std::vector<std::string>{"Nome *", std::string(40, 'x'),
                                                                    "Código de referência"}));
    // Even the integer and the date are text cells; a number would come out of textos as the
    // marker.
    EXPECT_EQ(textos(abas[0].linhas[1]), (std::vector<std::string>{"Exemplo de nome", "10", "31/12/2026"}));
    // 4+6 sobe para 14; 40+6 desce para 40; 20 caracteres (não 22 bytes) + 6.
    EXPECT_EQ(abas[0].larguras, (std::vector<double>{14, 40, 26}));
}

TEST(PlanilhaModelo, AbaInstrucoesLinhaALinha) {
    const auto abas = abasDoModelo(destino("subturmas"));
    const auto& inst = abas[1];
    EXPECT_EQ(inst.nome, "Instruções");
    EXPECT_EQ(inst.larguras, (std::vector<double>{30, 13, 22, 42, 70}));
    // Seven text rows and the table headings make 8; the other 7 are one row per field of
    // subturmas.
    ASSERT_EQ(inst.linhas.size(), 8u + 7u);
    const std::vector<std::vector<std::string>> esperado = {
        {"Modelo de importação  Subturmas"},
        {"Divisões internas da turma"},
        {"A turma é obrigatória e escolhida no app, não vai na planilha."},
        {""},
        {"Preencha a aba Dados. A linha de exemplo pode ser apagada ou substituída."},
        {"Colunas com * são obrigatórias. Colunas que você não usa podem ser removidas."},
        {""},
        {"Coluna", "Obrigatório", "Tipo", "Formato aceito", "Observações"},
        {"Nome", "Sim", "Texto", "",
         "Máximo de 255 caracteres. Também reconhece a coluna: nome, descricao, titulo, razao social"},
        {"Descrição", "Não", "Texto", "",
         "Máximo de 500 caracteres. Também reconhece a coluna: descricao, descrição, detalhes, observacao"},
        {"Código", "Não", "Texto", "",
         "Máximo de 50 caracteres. Também reconhece a coluna: codigo, código, cod, id externo, referencia"},
        {"Cor", "Não", "Texto", "", "Máximo de 20 caracteres. Também reconhece a coluna: cor"},
        {"Ordem", "Não", "Número inteiro", "", "Também reconhece a coluna: ordem"},
        {"Máximo formandos", "Não", "Número inteiro", "",
         "Também reconhece a coluna: max_formandos, max formandos, máximo formandos, formandos max"},
        {"Ativo", "Não", "Sim/Não", "Sim/Não, S/N, 1/0, true/false",
         "Também reconhece a coluna: is_ativo, is ativo, ativo, ativo is"},
    };
    for (std::size_t i = 0; i < esperado.size(); ++i) {
        EXPECT_EQ(textos(inst.linhas[i]), esperado[i]) << "linha " << i + 1;
    }

    // First cell of one row of Instruções, with the sheets built afresh per call. texto returns a
    // copy, so the result outlives those temporary sheets.
    auto linha = [](std::string_view chave, std::size_t i) {
        return texto(abasDoModelo(destino(chave))[1].linhas[i][0]);
    };
    // Index 2 holds the sentence on the turma, which has three forms here: required, optional and
    // empty.
    EXPECT_EQ(linha("formandos", 2), "A turma é obrigatória e escolhida no app, não vai na planilha.");
    EXPECT_EQ(linha("eventos", 2), "A turma pode ser escolhida no app, não vai na planilha.");
    EXPECT_EQ(linha("turmas", 2), "");
    // Index 3 holds the destination's notice, the row that is empty for subturmas.
    EXPECT_EQ(linha("parcelas_unificadas", 3), *destino("parcelas_unificadas").aviso);
}

TEST(PlanilhaModelo, NomeDoArquivo) {
    EXPECT_EQ(nomeArquivoModelo(destino("formandos")), "modelo-formandos.xlsx");
    Destino d;
    // ASCII letters, digits, hyphen and underscore in the key stay as they are, and a run of other
    // characters becomes one hyphen: in "a b/çã.x" the space gives one and "/çã." gives another.
    // "../x" turns into "-x", so the name has two hyphens and no path separator. An empty key
    // still leaves the prefix and extension.
    for (const auto& [chave, nome] : std::vector<std::pair<std::string, std::string>>{
             {"A-b_9", "modelo-A-b_9.xlsx"},
             {"a b/çã.x", "modelo-a-b-x.xlsx"},
             {"../x", "modelo--x.xlsx"},
             {"", "modelo-.xlsx"}}) {
        d.chave = chave;
        EXPECT_EQ(nomeArquivoModelo(d), nome) << chave;
    }
}

TEST(PlanilhaModelo, BytesDoXlsx) {
    const auto bytes = gerarModelo(destino("formandos"));
    ASSERT_TRUE(bytes.has_value()) << bytes.error().mensagem;
    const std::string workbook = entradaZip(*bytes, "xl/workbook.xml");
    const auto dados = workbook.find("name=\"Dados\"");
    const auto instrucoes = workbook.find("name=\"Instruções\"");
    // Both positions must be real before they are compared: npos is the largest value and would
    // spoil the ordering check.
    ASSERT_NE(dados, std::string::npos) << workbook;
    ASSERT_NE(instrucoes, std::string::npos);
    EXPECT_LT(dados, instrucoes);
    // O escritor grava os textos em linha, dentro de cada aba.
    const std::string aba1 = entradaZip(*bytes, "xl/worksheets/sheet1.xml");
    const std::string aba2 = entradaZip(*bytes, "xl/worksheets/sheet2.xml");
    for (const char* t : {"Codigo turma *", "123.456.789-09", "Exemplo de nome completo"}) {
        EXPECT_NE(aba1.find(t), std::string::npos) << t;
    }
    for (const char* t : {"Modelo de importação  Formandos", "Formato aceito",
                          "Colunas com * são obrigatórias. Colunas que você não usa podem ser removidas."}) {
        EXPECT_NE(aba2.find(t), std::string::npos) << t;
    }
    // "Codigo turma" tem 12 caracteres: coluna de 18 (o escritor soma a margem do Excel).
    EXPECT_NE(aba1.find(R"(<col min="1" max="1" width="18.)"), std::string::npos);
    // Column 5 is Observações, set to 70. The search stops at the decimal point because the
    // writer's margin adds a fraction.
    EXPECT_NE(aba2.find(R"(<col min="5" max="5" width="70.)"), std::string::npos);
}

// A linha de exemplo do modelo é reconhecida pelas colunas do modelo que o arquivo
// tem (com ou sem " *"), todas com o valor de exemplo; colunas a mais não contam.
TEST(PlanilhaModelo, ReconheceALinhaDeExemploDeixadaComoVeio) {
    const Destino& d = *acharDestino(catalogoEmbutido(), "formandos");
    const CampoDestino& nome = *acharCampo(d, "nome_completo");
    const CampoDestino& email = *acharCampo(d, "email_pessoal");
    const std::string exNome = exemploCampo(nome), exEmail = exemploCampo(email);
    // Why the last three are false: one cell was changed; a single model column is not enough,
    // even with its example value; and Nome and Email are not the labels of these fields, so
    // neither column counts.
    const struct {
        const char* caso;
        std::vector<std::string> cabecalhos;
        std::vector<std::string> celulas;
        bool exemplo;
    } casos[] = {
        {"como veio", {nome.rotulo + " *", email.rotulo + " *"}, {exNome, exEmail}, true},
        {"sem o asterisco e com coluna a mais", {"Extra", nome.rotulo, email.rotulo}, {"x", exNome, exEmail}, true},
        {"um valor trocado", {nome.rotulo + " *", email.rotulo + " *"}, {"Ana Souza", exEmail}, false},
        {"uma coluna do modelo só", {nome.rotulo + " *", "Extra"}, {exNome, "x"}, false},
        {"cabeçalhos que não são do modelo", {"Nome", "Email"}, {exNome, exEmail}, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Two steps: exemplosDoModelo works out from the headings what the columns would show,
        // then ehLinhaDeExemplo compares that with the row's cells.
        EXPECT_EQ(ehLinhaDeExemplo(exemplosDoModelo(d, c.cabecalhos), c.celulas), c.exemplo);
    }
}
