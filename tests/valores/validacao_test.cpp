/*
 * Feeds field definitions and raw texts to validarCampo and compares the problems it returns, in
 * order, as one-line strings built by resumo. Most fields come from the campo helper, which fixes
 * the name and label so that whole messages can be matched. The check digit functions are tested
 * directly first. The correction tests come last and pass the list from validarCampo on to
 * aplicarCorrecoes, so both calls must receive the same text.
 */
#include <gtest/gtest.h>

#include "valores/validacao.hpp"

namespace {

// The label "Campo X" appears literally in the expected range, length and format messages, so
// changing it here breaks those expectations.
CampoDestino campo(TipoCampo tipo, ExtrasCampo extras = {}) {
    return campoOpcional("campo_x", "Campo X", tipo, {"campo_x"}, std::move(extras));
}

// "codigo|mensagem|correcao" de cada problema, para comparar em uma linha.
std::vector<std::string> resumo(const std::vector<Problema>& ps) {
    // Four parts are joined: code, severity key, message and correction, with "-" when there is no
    // correction. Field, label and value are left out, so tests that care about them read the
    // Problema directly.
    std::vector<std::string> r;
    for (const auto& p : ps)
        r.push_back(p.codigo + "|" + std::string(chaveSeveridade(p.severidade)) + "|" + p.mensagem + "|" +
                    p.correcao.value_or("-"));
    return r;
}

using V = std::vector<std::string>;

TEST(DigitosVerificadores, CpfECnpj) {
    // Worked digits: weights 10 to 2 over 123456789 give 210, and 210 mod 11 is 1, so the first
    // digit is 0. Weights 11 to 2 with that 0 appended give 255, remainder 2, so the second is 11
    // - 2 = 9.
    EXPECT_TRUE(cpfValido("123.456.789-09"));
    // Repeated digits satisfy the CPF arithmetic (54 mod 11 is 10, giving 1, and 65 mod 11 gives 1
    // again), so they have to be rejected by a rule of their own.
    EXPECT_FALSE(cpfValido("111.111.111-11"));
    EXPECT_FALSE(cpfValido("123.456.789-08"));
    EXPECT_FALSE(cpfValido("1234567890"));
    EXPECT_TRUE(cpfValido("529.982.247-25"));
    EXPECT_TRUE(cnpjValido("12.345.678/0001-95"));
    // Here the arithmetic is enough to reject: the CNPJ weights add up to 58, remainder 3, so the
    // first check digit would have to be 8, not 1.
    EXPECT_FALSE(cnpjValido("11.111.111/1111-11"));
    EXPECT_FALSE(cnpjValido("12.345.678/0001-96"));
    EXPECT_TRUE(cnpjValido("11.222.333/0001-81"));
}

TEST(ValidarCampo, VazioEObrigatorio) {
    // Emptiness is settled before the type rules; otherwise an absent CPF would be reported as
    // having 0 digits. Text made of spaces counts as empty too.
    EXPECT_TRUE(validarCampo(campo(TipoCampo::cpf), std::nullopt).empty());
    EXPECT_TRUE(validarCampo(campo(TipoCampo::cpf), "   ").empty());
    const auto obrigatorio = campoObrigatorio("nome", "Nome completo", TipoCampo::texto, {"nome"});
    const auto ps = validarCampo(obrigatorio, " ");
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_EQ(ps[0].codigo, "obrigatorio");
    EXPECT_EQ(ps[0].mensagem, "Nome completo é obrigatório e está vazio");
    EXPECT_EQ(ps[0].campo, "nome");
    EXPECT_EQ(ps[0].rotulo, "Nome completo");
    // The problem carries the trimmed text, not the single space that was passed in.
    EXPECT_EQ(ps[0].valor, "");
    EXPECT_EQ(ps[0].severidade, Severidade::erro);
}

// For cpfCnpj the digit count picks the rule: 11 digits are checked as CPF, 14 as CNPJ, and 12
// fall into documento_tamanho. A CEP gets a correction when zeros on the left can complete it:
// 1310100 becomes 01310100, while 9 digits or none get no proposal.
TEST(ValidarCampo, RegrasPorTipo) {
    struct Caso {
        TipoCampo tipo;
        const char* texto;
        // The complete list in order, so an extra problem fails the case as well; an empty list
        // means the text must be accepted.
        V esperado;
    };
    // The ending .co is not enough to flag an e-mail: gmail.co and mail.uol.co are taken as typos
    // for .com, but startup.co and empresa.com.co pass. Dates and numbers are expected in
    // canonical form, so 15/08/2026 and 1,5 are refused, and 2026-02-29 is refused because 2026 is
    // not a leap year. Surrounding spaces and letter case do not matter for a UF, as " rj " shows.
    const Caso casos[] = {
        {TipoCampo::cpf, "111.111.111-11", {"cpf_invalido|erro|CPF com dígito verificador inválido|-"}},
        {TipoCampo::cpf, "123.456.789-09", {}},
        {TipoCampo::cpf, "1234", {"cpf_tamanho|erro|CPF deve ter 11 dígitos (recebeu 4)|-"}},
        {TipoCampo::cnpj, "12.345.678/0001-95", {}},
        {TipoCampo::cnpj, "11.111.111/1111-11", {"cnpj_invalido|erro|CNPJ com dígito verificador inválido|-"}},
        {TipoCampo::cnpj, "123", {"cnpj_tamanho|erro|CNPJ deve ter 14 dígitos (recebeu 3)|-"}},
        {TipoCampo::cpfCnpj, "123456789012",
         {"documento_tamanho|erro|Documento deve ter 11 (CPF) ou 14 (CNPJ) dígitos, recebeu 12|-"}},
        {TipoCampo::cpfCnpj, "12345678908", {"cpf_invalido|erro|CPF com dígito verificador inválido|-"}},
        {TipoCampo::cpfCnpj, "12345678000196", {"cnpj_invalido|erro|CNPJ com dígito verificador inválido|-"}},
        {TipoCampo::cpfCnpj, "12345678000195", {}},
        {TipoCampo::email, "maria@gmail.con", {"email_dominio|aviso|Domínio parece digitado errado|maria@gmail.com"}},
        {TipoCampo::email, "maria@empresa.cmo", {"email_dominio|aviso|Domínio parece digitado errado|maria@empresa.com"}},
        {TipoCampo::email, "maria@gmail.co", {"email_dominio|aviso|Domínio parece digitado errado|maria@gmail.com"}},
        {TipoCampo::email, "maria@mail.uol.co", {"email_dominio|aviso|Domínio parece digitado errado|maria@mail.uol.com"}},
        {TipoCampo::email, "nome@empresa.com.co", {}},
        {TipoCampo::email, "nome@startup.co", {}},
        {TipoCampo::email, "maria@gmailcom", {"email_invalido|erro|E-mail inválido: maria@gmailcom|-"}},
        {TipoCampo::email, "ma ria@a.com", {"email_invalido|erro|E-mail inválido: ma ria@a.com|-"}},
        {TipoCampo::email, "a@b@c.com", {"email_invalido|erro|E-mail inválido: a@b@c.com|-"}},
        {TipoCampo::email, "a@.com", {"email_invalido|erro|E-mail inválido: a@.com|-"}},
        {TipoCampo::email, "a@b.c", {"email_invalido|erro|E-mail inválido: a@b.c|-"}},
        {TipoCampo::email, "a@b.c.", {}},
        {TipoCampo::cep, "123456789", {"cep_tamanho|erro|CEP deve ter 8 dígitos (recebeu 9)|-"}},
        {TipoCampo::cep, "1310100", {"cep_tamanho|erro|CEP deve ter 8 dígitos (recebeu 7)|01310100"}},
        {TipoCampo::cep, "sem cep", {"cep_tamanho|erro|CEP deve ter 8 dígitos (recebeu 0)|-"}},
        {TipoCampo::telefone, "123456789", {"telefone_tamanho|aviso|Telefone com 9 dígitos fora do padrão (10 a 13)|-"}},
        {TipoCampo::telefone, "1198765432", {}},
        {TipoCampo::uf, "São Paulo", {"uf_invalida|erro|UF inválida: São Paulo|SP"}},
        {TipoCampo::uf, "s.p.", {"uf_invalida|erro|UF inválida: s.p.|SP"}},
        {TipoCampo::uf, "XX", {"uf_invalida|erro|UF inválida: XX|-"}},
        {TipoCampo::uf, " rj ", {}},
        {TipoCampo::data, "2026-02-29", {"data_inexistente|erro|Data inexistente no calendário: 2026-02-29|-"}},
        {TipoCampo::data, "2024-02-29", {}},
        {TipoCampo::data, "1899-12-31", {"data_suspeita|aviso|Ano 1899 fora da faixa esperada|-"}},
        {TipoCampo::data, "15/08/2026", {"data_invalida|erro|Data não reconhecida: 15/08/2026|-"}},
        {TipoCampo::datahora, "2026-08-15 25:00:00", {}},
        {TipoCampo::inteiro, "-12", {}},
        {TipoCampo::inteiro, "12.5", {"inteiro_invalido|erro|Valor não é um número inteiro: 12.5|-"}},
        {TipoCampo::decimal, " -1.5e3 ", {}},
        {TipoCampo::moeda, "Infinity", {"numero_invalido|erro|Valor numérico inválido: Infinity|-"}},
        {TipoCampo::percentual, "1,5", {"numero_invalido|erro|Valor numérico inválido: 1,5|-"}},
        {TipoCampo::url, "www.site.com", {"url_sem_protocolo|aviso|URL sem http:// ou https://|https://www.site.com"}},
        {TipoCampo::url, "HTTPS://site.com", {}},
        {TipoCampo::texto, "qualquer", {}},
        {TipoCampo::hora, "99:99", {}},
    };
    // All cases share one assertion, so the text and type are printed to tell which one failed.
    for (const auto& c : casos)
        EXPECT_EQ(resumo(validarCampo(campo(c.tipo), c.texto)), c.esperado) << c.texto << " como " << chaveTipo(c.tipo);
}

TEST(ValidarCampo, EnumFaixaTamanhoEPadraoNaOrdem) {
    const auto situacao = campo(TipoCampo::enumeracao, {.enumValores = {"Ativo", "Inativo"}});
    EXPECT_EQ(resumo(validarCampo(situacao, "inat")),
              V{"enum_invalido|erro|Valor \"inat\" não está entre os aceitos (Ativo, Inativo)|Inativo"});
    EXPECT_EQ(resumo(validarCampo(situacao, "xyz")),
              V{"enum_invalido|erro|Valor \"xyz\" não está entre os aceitos (Ativo, Inativo)|-"});
    // Letter case is ignored when matching, and an enumeration with no listed values, as in the
    // next check, accepts any text.
    EXPECT_TRUE(validarCampo(situacao, "ATIVO").empty());
    EXPECT_TRUE(validarCampo(campo(TipoCampo::enumeracao), "qualquer").empty());

    const auto dia = campo(TipoCampo::inteiro, {.min = 1, .max = 31});
    EXPECT_EQ(resumo(validarCampo(dia, "0")), V{"fora_faixa|erro|Campo X deve ser no mínimo 1|-"});
    EXPECT_EQ(resumo(validarCampo(dia, "32")), V{"fora_faixa|erro|Campo X deve ser no máximo 31|-"});
    // Text that is not a number yields just the type problem; the range rule has nothing to
    // compare and stays silent.
    EXPECT_EQ(resumo(validarCampo(dia, "abc")), V{"inteiro_invalido|erro|Valor não é um número inteiro: abc|-"});
    const auto fracao = campo(TipoCampo::decimal, {.min = 0.5});
    EXPECT_EQ(resumo(validarCampo(fracao, "0.25")), V{"fora_faixa|erro|Campo X deve ser no mínimo 0.5|-"});

    // One character above 255 would already be too long; the proposed correction is the first 255
    // characters.
    const std::string longo(300, 'a');
    const auto nome = campo(TipoCampo::texto, {.tamanhoMax = 255});
    EXPECT_EQ(resumo(validarCampo(nome, longo)),
              V{"truncamento|aviso|Campo X tem 300 caracteres e será cortado em 255|" + std::string(255, 'a')});

    // Combines several rules to pin their order: type, range, length, then format. Each one judges
    // the original text, not an earlier correction. "12" is below 100 and short enough for 5, so
    // it gives range but no truncation; "1234567" gives the reverse, and its cut is 12345 rather
    // than 01234.
    const auto codigo = campo(TipoCampo::cep, {.tamanhoMax = 5, .min = 100, .regex = "^\\d{8}$"});
    EXPECT_EQ(resumo(validarCampo(codigo, "12")),
              (V{"cep_tamanho|erro|CEP deve ter 8 dígitos (recebeu 2)|00000012",
                 "fora_faixa|erro|Campo X deve ser no mínimo 100|-",
                 "formato_invalido|erro|Campo X não está no formato esperado|-"}));
    EXPECT_EQ(resumo(validarCampo(codigo, "1234567")),
              (V{"cep_tamanho|erro|CEP deve ter 8 dígitos (recebeu 7)|01234567",
                 "truncamento|aviso|Campo X tem 7 caracteres e será cortado em 5|12345",
                 "formato_invalido|erro|Campo X não está no formato esperado|-"}));
    // A pattern that does not compile is ignored instead of throwing or rejecting the value.
    const auto invalido = campo(TipoCampo::texto, {.regex = "(["});
    EXPECT_TRUE(validarCampo(invalido, "x").empty());
    const auto busca = campo(TipoCampo::texto, {.regex = "\\d"});
    EXPECT_TRUE(validarCampo(busca, "abc1").empty());  // procurado em qualquer ponto
}

TEST(Correcoes, AutomaticasESugestoes) {
    // Being automatic takes both a correction and an eligible code: clearing the correction below
    // turns it off, and so does switching to cpf_invalido even with a correction present.
    Problema p{"c", "C", Severidade::aviso, "truncamento", "m", "v", "x"};
    EXPECT_TRUE(ehCorrecaoAutomatica(p));
    p.correcao.reset();
    EXPECT_FALSE(ehCorrecaoAutomatica(p));
    p.codigo = "cpf_invalido";
    p.correcao = "x";
    EXPECT_FALSE(ehCorrecaoAutomatica(p));

    // CEP com 7 dígitos num campo de tamanho 5: duas correções em sequência.
    const auto cep = campo(TipoCampo::cep, {.tamanhoMax = 5, .regex = "^\\d{8}$"});
    // Corrections replace the whole text with the value stored in the problem; they are not
    // recomputed. The first gives 01234567, then the truncation puts in 12345, which was cut from
    // the original 1234567.
    const auto r = aplicarCorrecoes("campo_x", "1234567", validarCampo(cep, "1234567"));
    EXPECT_EQ(r.texto, "12345");
    ASSERT_EQ(r.correcoes.size(), 2u);
    EXPECT_EQ(r.correcoes[0], (CorrecaoAplicada{"campo_x", "cep_tamanho", "1234567", "01234567"}));
    // The "before" value is the text left by the previous correction, so the entries form a chain
    // from the input to the final text.
    EXPECT_EQ(r.correcoes[1], (CorrecaoAplicada{"campo_x", "truncamento", "01234567", "12345"}));
    ASSERT_EQ(r.problemas.size(), 1u);
    EXPECT_EQ(r.problemas[0].codigo, "formato_invalido");
    // A problem without an automatic correction survives with the value it was raised for, not the
    // corrected text.
    EXPECT_EQ(r.problemas[0].valor, "1234567");

    // CEP de 9 dígitos não tem correção e continua erro.
    const auto nove = aplicarCorrecoes("c", "123456789", validarCampo(campo(TipoCampo::cep), "123456789"));
    EXPECT_EQ(nove.texto, "123456789");
    EXPECT_TRUE(nove.correcoes.empty());
    ASSERT_EQ(nove.problemas.size(), 1u);
    EXPECT_EQ(nove.problemas[0].codigo, "cep_tamanho");
}

}  // namespace
