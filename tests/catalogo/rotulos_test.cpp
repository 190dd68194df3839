// Regras de rótulo e sinônimos aplicadas a chaves avulsas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogo/rotulos.hpp"

// Checks how a bare field key turns into words, into a display label and into the column names
// recognised on import. palavrasDaChave splits the key, rotuloDoCampo gives the label, and
// aliasesDoCampo takes both key and label, so a change to the label rule also changes the
// synonyms. Keys come in two styles, lowercase with underscores and capitalised words run
// together, and the second style gets far fewer synonyms.
TEST(Rotulos, RegraGeralESuasExcecoesNomeadas) {
    // Only the first word is capitalised, acronyms go fully uppercase, and "is" and "id" drop out:
    // "resp_legal_cpf" gives "Resp legal CPF". Abbreviations such as max, min, qtd, num and obs
    // are spelled out, with accents, wherever they stand in the key.
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"codigo_turma_id", "Codigo turma"},
        {"is_pos_curso", "Pos curso"},
        {"resp_legal_cpf", "Resp legal CPF"},
        {"cpf_formando", "CPF formando"},
        {"comprovante_url", "Comprovante URL"},
        {"aliquota_cofins_pis_csll", "Aliquota COFINS PIS CSLL"},
        {"codigo_turma_id_facial", "Codigo turma facial"},  // "id" sai em qualquer posição
        {"descricao", "Descrição"},
        {"observacoes", "Observações"},
        {"codigo", "Código"},
        {"numero", "Número"},
        {"email", "E-mail"},
        {"endereco", "Endereço"},
        {"numero_parcela", "Numero parcela"},  // só a chave de uma palavra ganha acento
        {"email_pessoal", "Email pessoal"},
        {"max_formandos", "Máximo formandos"},
        {"salario_min", "Salario mínimo"},
        {"qtd_turmas", "Quantidade turmas"},
        {"num_parcelas", "Número parcelas"},
        {"motivo_perda_obs", "Motivo perda observações"},
        {"bom_id", "Estrutura"},
        {"bom_versao", "Estrutura versao"},
        {"ParceiroId", "Parceiro"},
        {"IsAtivo", "Ativo"},
        {"PullRequestUrl", "Pull request URL"},
        {"CNPJ", "CNPJ"},
        {"Descricao", "Descrição"},
        {"telefone2", "Telefone2"},
        {"faturamento_12_meses", "Faturamento 12 meses"},
    };
    for (const auto& [chave, rotulo] : casos) EXPECT_EQ(rotuloDoCampo(chave), rotulo) << chave;
}

TEST(Rotulos, PalavrasDaChave) {
    using V = std::vector<std::string>;
    EXPECT_EQ(palavrasDaChave("codigo_turma_id"), (V{"codigo", "turma", "id"}));
    // A capital after a lowercase letter starts a new word, while a run of capitals like "CEP"
    // stays whole. Words come out in lowercase, and a number between underscores is a word of its
    // own.
    EXPECT_EQ(palavrasDaChave("CrmOportunidadeId"), (V{"crm", "oportunidade", "id"}));
    EXPECT_EQ(palavrasDaChave("CEP"), (V{"cep"}));
    EXPECT_EQ(palavrasDaChave("contato_emergencia_2_nome"), (V{"contato", "emergencia", "2", "nome"}));
}

TEST(Rotulos, SinonimosPelaRegra) {
    using V = std::vector<std::string>;
    // Passes the label made by the rule, so the lists below show both functions working together.
    auto aliases = [](std::string_view chave) { return aliasesDoCampo(chave, rotuloDoCampo(chave)); };
    // The order is the key, the key with spaces, the label in lowercase, then the words reversed.
    // Reversal uses all words of the key, even the "id" that the label drops.
    EXPECT_EQ(aliases("codigo_turma_id"),
              (V{"codigo_turma_id", "codigo turma id", "codigo turma", "id turma codigo"}));
    EXPECT_EQ(aliases("ParceiroId"), (V{"ParceiroId", "parceiro"}));
    EXPECT_EQ(aliases("IsAtivo"), (V{"IsAtivo", "ativo"}));
    EXPECT_EQ(aliases("DataInicio"), (V{"DataInicio", "data inicio"}));
    EXPECT_EQ(aliases("Nome"), (V{"Nome", "nome"}));  // chave com maiúscula: nada mais
    EXPECT_EQ(aliases("CNPJ"), (V{"CNPJ", "cnpj"}));
    // The lowercase key gets the known synonyms that "CNPJ" above doesn't. With a single word, the
    // spaced and reversed forms equal the key and aren't repeated.
    EXPECT_EQ(aliases("cnpj"), (V{"cnpj", "documento", "cnpj da empresa"}));
    EXPECT_EQ(aliases("nome_completo"),
              (V{"nome_completo", "nome completo", "nome", "razao social", "completo nome"}));
    // The lowercase label equals the spaced key, so it appears once; the known synonyms come
    // before the reversed form.
    EXPECT_EQ(aliases("data_nascimento"),
              (V{"data_nascimento", "data nascimento", "nascimento", "data de nascimento",
                 "dt nascimento", "nascimento data"}));
    EXPECT_EQ(aliases("celular"), (V{"celular", "whatsapp", "movel"}));
    EXPECT_EQ(aliases("estado"), (V{"estado", "uf"}));
    EXPECT_EQ(aliases("email"), (V{"email", "e-mail", "correio eletronico"}));
    EXPECT_EQ(aliases("is_ativo"), (V{"is_ativo", "is ativo", "ativo", "ativo is"}));
    EXPECT_EQ(aliases("is_menor_id"), (V{"is_menor_id", "is menor id", "menor", "id menor is"}));
    // The label spells out "qtd", so both the short and the long form are recognised.
    EXPECT_EQ(aliases("qtd_turmas"),
              (V{"qtd_turmas", "qtd turmas", "quantidade turmas", "turmas qtd"}));
}
