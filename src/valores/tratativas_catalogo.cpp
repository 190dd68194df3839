// O catálogo de tratativas como dados: grupos, rótulos, descrições, exemplos
// e parâmetros, na ordem em que o editor de campo os mostra.
#include <unordered_map>

#include "valores/tratativas.hpp"

namespace {

using P = ParametroTratativa;
using T = TipoParametro;

// Holds the catalogue as data built once, and converts steps to and from JSON. montar() fills the
// list with the help of small parameter builders, catalogoTratativas() keeps it for the life of
// the program, and acharTratativa() indexes it by key on first use. novaTratativa() turns a
// definition into a step with its defaults, which paraJson() and tratativaDeJson() then write and
// read. Nothing changes the catalogue after it is built, so pointers and views into it stay valid.
P texto(std::string nome, std::string rotulo, std::optional<Json> padrao = std::nullopt,
        std::optional<std::string> ajuda = std::nullopt) {
    return {std::move(nome), std::move(rotulo), T::texto, std::move(padrao), {}, std::move(ajuda)};
}

// The default is the key of an option, not its label, and has to be one of the keys in opcoes;
// nothing here checks that.
P selecao(std::string nome, std::string rotulo, std::optional<Json> padrao, std::vector<OpcaoParametro> opcoes,
          std::optional<std::string> ajuda = std::nullopt) {
    return {std::move(nome), std::move(rotulo), T::select, std::move(padrao), std::move(opcoes), std::move(ajuda)};
}

// Os padrões numéricos do catálogo são inteiros e ficam inteiros no JSON do passo.
P numero(std::string nome, std::string rotulo, int padrao, std::optional<std::string> ajuda = std::nullopt) {
    // Unlike texto(), this always sets a default, so a new step always carries its numeric
    // parameters.
    return {std::move(nome), std::move(rotulo), T::numero, Json(padrao), {}, std::move(ajuda)};
}

// The order of the calls below is the order of the catalogue, so a new entry belongs beside the
// others of its group. The first argument is the key that saved steps store: after a rename,
// CadeiaTratativas no longer finds the old key and silently leaves those steps out.
std::vector<DefinicaoTratativa> montar() {
    std::vector<DefinicaoTratativa> c;
    auto def = [&](std::string tipo, std::string nome, std::string grupo, std::string descricao,
                   std::string antes, std::string depois, std::vector<ParametroTratativa> params = {}) {
        // The values are matched to the fields of DefinicaoTratativa by position. The first four
        // are all strings, so swapping two of them would still compile.
        c.push_back({std::move(tipo), std::move(nome), std::move(grupo), std::move(descricao),
                     {std::move(antes), std::move(depois)}, std::move(params)});
    };

    // The group names are repeated in gruposTratativas(); the two spellings must stay identical
    // for an entry to belong to a listed group.
    const std::string g1 = "Texto";
    def("trim", "Remover espaços das bordas", g1, "Tira espaços no começo e no fim.", "  Maria  ", "Maria");
    def("colapsar_espacos", "Colapsar espaços internos", g1,
        "Reduz sequências de espaços a um só e remove espaços invisíveis.", "Ana   Paula", "Ana Paula");
    def("maiusculas", "MAIÚSCULAS", g1, "Converte tudo para maiúsculas.", "são paulo", "SÃO PAULO");
    def("minusculas", "minúsculas", g1, "Converte tudo para minúsculas.", "MARIA.SILVA@EMAIL.COM",
        "maria.silva@email.com");
    def("capitalizar", "Primeira Letra Maiúscula", g1, "Deixa a inicial de cada palavra em maiúscula.",
        "rua das flores", "Rua Das Flores");
    def("capitalizar_nome", "Capitalizar nome próprio", g1,
        "Como o anterior, mas mantém de/da/dos/e em minúscula e siglas em maiúscula.", "maria DOS santos ltda",
        "Maria dos Santos LTDA");
    def("remover_acentos", "Remover acentos", g1, "Converte caracteres acentuados para os equivalentes sem acento.",
        "Conceição", "Conceicao");
    def("remover_pontuacao", "Remover pontuação", g1, "Tira pontos, vírgulas, hífens e demais sinais.",
        "S.A. - Matriz", "S A Matriz");
    def("somente_digitos", "Somente números", g1, "Mantém apenas os dígitos.", "(11) 98765-4321", "11987654321");
    def("somente_letras", "Somente letras", g1, "Mantém apenas letras e espaços.", "Turma 2026-A", "Turma A");
    // The boolean parameter is spelled out as an aggregate because there is no builder for that
    // type. "de" and "para" have no default, so a new step starts with only ignorarCaso, set to
    // true.
    def("substituir", "Substituir texto", g1, "Troca todas as ocorrências de um texto por outro.", "Rua X", "R. X",
        {texto("de", "Procurar por"), texto("para", "Substituir por"),
         {"ignorarCaso", "Ignorar maiúsculas/minúsculas", T::booleano, Json(true), {}, std::nullopt}});
    // The doubled backslash is C++ escaping; the help text itself reads \d{4}.
    def("substituir_regex", "Substituir por expressão regular", g1,
        "Troca usando padrão. Use $1, $2 para os grupos capturados.", "Turma 2026/1", "2026",
        {texto("padrao", "Padrão", std::nullopt, "Ex.: \\d{4}"), texto("para", "Substituir por")});
    def("extrair_regex", "Extrair por expressão regular", g1,
        "Fica só com o primeiro trecho que casar com o padrão.", "Contrato nº 4471/2026", "4471",
        {texto("padrao", "Padrão", std::nullopt, "Ex.: \\d+"), numero("grupo", "Grupo", 0)});
    def("prefixo", "Adicionar prefixo", g1, "Coloca um texto na frente.", "4471", "MAT-4471",
        {texto("texto", "Prefixo")});
    def("sufixo", "Adicionar sufixo", g1, "Coloca um texto no fim.", "maria.silva", "maria.silva@escola.edu.br",
        {texto("texto", "Sufixo")});
    // The example shows a cut at 12 characters, not at the default of 255: "Observação" has 10,
    // then the space and the "m".
    def("cortar", "Cortar em N caracteres", g1, "Trunca o texto no tamanho informado.", "Observação muito longa...",
        "Observação m", {numero("tamanho", "Tamanho", 255)});
    // The fill character is the JSON string "0", not a number. With the defaults, "7" grows to
    // three characters as "007".
    def("preencher_esquerda", "Preencher à esquerda", g1, "Completa até o tamanho com o caractere informado.", "7",
        "007", {numero("tamanho", "Tamanho final", 3), texto("caractere", "Caractere", Json("0"))});
    def("preencher_direita", "Preencher à direita", g1, "Completa até o tamanho pelo lado direito.", "AB", "AB   ",
        {numero("tamanho", "Tamanho final", 5), texto("caractere", "Caractere", Json(" "))});
    def("padrao_se_vazio", "Valor padrão quando vazio", g1, "Usa um valor fixo quando a célula está em branco.", "",
        "Não informado", {texto("valor", "Valor padrão")});
    def("nome_parte", "Parte do nome", g1, "Extrai primeiro nome, sobrenome, último nome ou iniciais.",
        "Ana Maria da Silva", "Ana",
        {selecao("parte", "Qual parte", Json("primeiro"),
                 {{"primeiro", "Primeiro nome"},
                  {"sobrenome", "Sobrenome (tudo após o primeiro)"},
                  {"ultimo", "Último nome"},
                  {"iniciais", "Iniciais"}})});
    // With the default of 4, the 11 digits of the example become 7 mask characters followed by
    // 8909.
    def("mascarar", "Mascarar valor", g1, "Esconde o começo e mantém os últimos caracteres.", "12345678909",
        "*******8909", {numero("manter", "Caracteres visíveis no fim", 4), texto("caractere", "Caractere da máscara", Json("*"))});
    // The emojis are written as UTF-8 bytes, four for each. A hex escape takes in all the hex
    // digits that follow it, so text added after one needs a separate literal.
    def("remover_emoji", "Remover emojis", g1, "Tira emojis e símbolos que o banco costuma recusar.",
        "Turma 2026 \xF0\x9F\x8E\x93\xF0\x9F\x8E\x89", "Turma 2026");
    def("slug", "Gerar slug", g1, "Converte em texto para URL: minúsculo, sem acento, com hífens.",
        "Formatura Medicina 2026", "formatura-medicina-2026");

    const std::string g2 = "Número";
    def("numero_br", "Número no padrão brasileiro", g2, "Interpreta ponto como milhar e vírgula como decimal.",
        "1.234,56", "1234.56");
    def("numero_us", "Número no padrão americano", g2, "Interpreta vírgula como milhar e ponto como decimal.",
        "1,234.56", "1234.56");
    def("remover_moeda", "Remover símbolo de moeda e unidades", g2, "Tira R$, %, kg, cm e espaços.", "R$ 1.500,00",
        "1.500,00");
    // The default factor of 1 leaves the amount as it is until the user sets another. The example
    // corresponds to a factor of 0.01: 15000 x 0.01 = 150.
    def("multiplicar", "Multiplicar", g2, "Multiplica por um fator fixo.", "15000", "150",
        {numero("fator", "Fator", 1, "Use 0,01 para converter centavos em reais")});
    // The example corresponds to a divisor of 12, not to the default of 1: 1200 / 12 = 100.
    def("dividir", "Dividir", g2, "Divide por um valor fixo.", "1200", "100", {numero("divisor", "Divisor", 1)});
    def("arredondar", "Arredondar", g2, "Arredonda para o número de casas indicado.", "1234.5678", "1234.57",
        {numero("casas", "Casas decimais", 2)});
    def("absoluto", "Valor absoluto", g2, "Remove o sinal negativo.", "-150", "150");
    def("parenteses_negativo", "Parênteses viram negativo", g2,
        "Converte (150,00) em -150,00, como nos relatórios contábeis.", "(150,00)", "-150,00");
    def("percentual_para_decimal", "Percentual para decimal", g2, "Converte 7,5% em 0,075.", "7,5%", "0.075");
    // Each key names the source unit, then the target. The units in brackets in the example are
    // only there for the reader: 1500 g / 1000 = 1.5 kg.
    def("converter_unidade", "Converter unidade", g2, "Converte entre unidades de peso, comprimento e volume.",
        "1500 (g)", "1.5 (kg)",
        {selecao("conversao", "Conversão", Json("g_kg"),
                 {{"g_kg", "Gramas → Quilos"},
                  {"kg_g", "Quilos → Gramas"},
                  {"t_kg", "Toneladas → Quilos"},
                  {"kg_t", "Quilos → Toneladas"},
                  {"mm_cm", "Milímetros → Centímetros"},
                  {"cm_mm", "Centímetros → Milímetros"},
                  {"cm_m", "Centímetros → Metros"},
                  {"m_cm", "Metros → Centímetros"},
                  {"ml_l", "Mililitros → Litros"},
                  {"l_ml", "Litros → Mililitros"}})});

    const std::string g3 = "Data";
    // The last text is the help of "ordem" alone. Order matters for dates like 03/04/2026, which
    // is 3 April as dmy and 4 March as mdy.
    def("data_formato", "Converter data", g3, "Reconhece o formato de origem e converte para o formato escolhido.",
        "15/08/2026", "2026-08-15",
        {selecao("saida", "Formato de saída", Json("iso"),
                 {{"iso", "aaaa-mm-dd"}, {"iso_completo", "aaaa-mm-dd hh:mm:ss"}, {"br", "dd/mm/aaaa"}}),
         selecao("ordem", "Ordem na origem", Json("auto"),
                 {{"auto", "Detectar"}, {"dmy", "Dia/Mês/Ano"}, {"mdy", "Mês/Dia/Ano"}, {"ymd", "Ano/Mês/Dia"}},
                 "Planilhas em inglês costumam vir como Mês/Dia/Ano")});
    // The example adds 30 days: 16 reach 31 August and the other 14 end on 14 September. The
    // default of 0 moves nothing.
    def("data_somar_dias", "Somar dias", g3, "Soma (ou subtrai, com valor negativo) dias na data.", "2026-08-15",
        "2026-09-14", {numero("dias", "Dias", 0)});
    def("data_primeiro_dia_mes", "Primeiro dia do mês", g3, "Move a data para o dia 1 do mesmo mês.", "2026-08-15",
        "2026-08-01");
    def("data_ultimo_dia_mes", "Último dia do mês", g3, "Move a data para o último dia do mesmo mês.", "2026-02-10",
        "2026-02-28");
    def("data_serial_excel", "Serial do Excel para data", g3,
        "Converte o número que o Excel usa internamente (ex.: 46249).", "46249", "2026-08-15");
    // The result shown is fixed text, while a real age depends on the current date: someone born
    // on 1998-03-15 is 28 from 2026-03-15 to 2027-03-14.
    def("calcular_idade", "Idade a partir da data", g3, "Converte a data de nascimento na idade em anos completos.",
        "1998-03-15", "28");
    def("competencia", "Competência (aaaa-mm)", g3, "Normaliza mês de referência vindo em qualquer formato.",
        "08/2026", "2026-08");

    const std::string g4 = "Documento";
    def("cpf_limpar", "CPF: só dígitos", g4, "Remove pontos e traço.", "123.456.789-09", "12345678909");
    def("cpf_formatar", "CPF: formatar", g4, "Aplica a máscara 000.000.000-00.", "12345678909", "123.456.789-09");
    def("cnpj_limpar", "CNPJ: só dígitos", g4, "Remove pontuação.", "12.345.678/0001-95", "12345678000195");
    def("cnpj_formatar", "CNPJ: formatar", g4, "Aplica a máscara 00.000.000/0000-00.", "12345678000195",
        "12.345.678/0001-95");
    // The example has 7 digits, as when a spreadsheet drops the leading zero, so one zero is put
    // back in front.
    def("cep_limpar", "CEP: só dígitos", g4, "Remove o traço e completa 8 dígitos.", "1310-100", "01310100");
    def("telefone_limpar", "Telefone: só dígitos", g4, "Remove parênteses, espaços e traços.", "(11) 98765-4321",
        "11987654321");
    def("telefone_e164", "Telefone: formato internacional", g4, "Converte para +55DDNNNNNNNNN.", "(11) 98765-4321",
        "+5511987654321", {texto("pais", "Código do país", Json("55"))});
    // The example has 10 digits: the area code 11 stays, and the 9 goes between it and 87654321.
    def("telefone_nono_digito", "Telefone: acrescentar o 9", g4,
        "Completa o nono dígito em celulares antigos de 8 dígitos.", "1187654321", "11987654321");
    def("email_normalizar", "E-mail: normalizar", g4, "Minúsculas e sem espaços.", "  MARIA.SILVA@EMAIL.COM ",
        "maria.silva@email.com");
    def("email_corrigir_dominio", "E-mail: corrigir domínio digitado errado", g4,
        "Corrige gmail.con, hotmal.com, yaho.com e semelhantes.", "maria@gmail.con", "maria@gmail.com");
    def("extrair_email", "Extrair e-mail do texto", g4, "Pega o primeiro e-mail que aparecer no conteúdo da célula.",
        "Falar com maria.silva@email.com depois das 14h", "maria.silva@email.com");
    def("extrair_telefone", "Extrair telefone do texto", g4, "Pega o primeiro telefone com DDD que aparecer.",
        "Ligar (11) 98765-4321 à tarde", "11987654321");
    def("placa_normalizar", "Placa de veículo", g4, "Remove pontuação e deixa em maiúsculas.", "abc-1d23", "ABC1D23");

    const std::string g5 = "Semântico";
    def("booleano", "Sim/Não", g5, "Interpreta Sim/Não, S/N, 1/0, X, Ativo/Inativo, true/false.", "S", "true",
        {selecao("saida", "Formato de saída", Json("booleano"),
                 {{"booleano", "true / false"}, {"numero", "1 / 0"}, {"texto", "Sim / Não"}})});
    def("uf_normalizar", "UF: normalizar", g5, "Converte o nome do estado para a sigla de duas letras.", "São Paulo",
        "SP");
    // No parameters are declared, so novaTratativa() gives this step an empty params object and
    // the table has to be added separately.
    def("de_para", "Tabela De → Para", g5, "Troca valores conforme a tabela configurada no campo.", "ATIVO",
        "aprovado");

    const std::string g6 = "Estrutura";
    // Only "quando" has a default. The example is the "igual" case, with N/A as the compared value
    // and empty text as the replacement.
    def("condicional", "Aplicar se", g6, "Substitui o valor quando ele bate com a condição.", "N/A", "",
        {selecao("quando", "Quando o valor", Json("igual"),
                 {{"igual", "for igual a"}, {"contem", "contiver"}, {"vazio", "estiver vazio"}}),
         texto("valor", "Comparar com"), texto("entao", "Trocar por")});
    // The raw string lets the JSON keep its quotes unescaped. The path end.cidade goes into the
    // object "end" and picks "cidade", which gives SP.
    def("json_valor", "Extrair valor de JSON", g6, "Lê uma chave de dentro de um JSON guardado na célula.",
        R"({"end":{"cidade":"SP"}})", "SP", {texto("caminho", "Caminho", std::nullopt, "Ex.: end.cidade")});
    return c;
}

}  // namespace

const std::vector<std::string>& gruposTratativas() {
    static const std::vector<std::string> grupos = {"Texto", "Número", "Data", "Documento", "Semântico", "Estrutura"};
    return grupos;
}

const std::vector<DefinicaoTratativa>& catalogoTratativas() {
    // A local static is initialised once, even when several threads make the first call together.
    static const std::vector<DefinicaoTratativa> catalogo = montar();
    return catalogo;
}

const DefinicaoTratativa* acharTratativa(std::string_view tipo) {
    static const auto indice = [] {
        // Keys and pointers refer to the catalogue's own strings and elements, with no copies.
        // That holds because the vector never grows after montar(). With a duplicate key, emplace
        // keeps the first definition.
        std::unordered_map<std::string_view, const DefinicaoTratativa*> m;
        for (const DefinicaoTratativa& d : catalogoTratativas()) m.emplace(d.tipo, &d);
        return m;
    }();
    const auto it = indice.find(tipo);
    return it == indice.end() ? nullptr : it->second;
}

// Parameters without a default are left out rather than stored empty: preencher_esquerda gives
// tamanho 3 and caractere "0", while prefixo gives no entries. ativo stays unset, which counts as
// active because only false skips a step.
Tratativa novaTratativa(const DefinicaoTratativa& definicao) {
    Tratativa t;
    t.tipo = definicao.tipo;
    for (const ParametroTratativa& p : definicao.params)
        if (p.padrao) t.params[p.nome] = *p.padrao;
    return t;
}

std::string_view chaveTipoParametro(TipoParametro tipo) {
    switch (tipo) {
        case TipoParametro::numero: return "numero";
        case TipoParametro::booleano: return "booleano";
        case TipoParametro::select: return "select";
        // texto shares the final return, which also gives a result for a value outside the enum.
        case TipoParametro::texto: break;
    }
    return "texto";
}

// Reading is lenient: a field that is absent or has the wrong type keeps its default instead of
// raising an error. For example, "ativo": "false" is a string, so ativo stays unset and the step
// remains active. Neither the key nor the parameters are checked against the catalogue here.
Tratativa tratativaDeJson(const Json& j) {
    Tratativa t;
    if (!j.is_object()) return t;
    if (const auto it = j.find("tipo"); it != j.end() && it->is_string()) t.tipo = it->get<std::string>();
    if (const auto it = j.find("params"); it != j.end() && it->is_object()) t.params = *it;
    if (const auto it = j.find("ativo"); it != j.end() && it->is_boolean()) t.ativo = it->get<bool>();
    return t;
}

Json paraJson(const Tratativa& t) {
    Json j = Json::object();
    j["tipo"] = t.tipo;
    // params is public and may hold any JSON; anything but an object is written as {}, the only
    // shape tratativaDeJson() accepts.
    j["params"] = t.params.is_object() ? t.params : Json::object();
    // Written only when set, so a step read without "ativo" is saved without it too.
    if (t.ativo) j["ativo"] = *t.ativo;
    return j;
}
