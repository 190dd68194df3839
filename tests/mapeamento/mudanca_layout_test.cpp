// O que mudou no cabeçalho desde o template: colunas novas, ausentes e
// parecidas (renomeadas), o texto do aviso, o template antigo sem cabeçalhos
// guardados e o clique que aceita uma parecida no assistente.
#include <gtest/gtest.h>

#include "catalogo/embutido.hpp"
#include "importacao/assistente.hpp"
#include "mapeamento/mudanca_layout.hpp"

// The tests compare the headers a template was made from with those of a new file and check the
// new, missing and similar columns and the message built from them. The first works on plain
// header lists and the second on a template that kept only its mappings. The last follows the
// assistant: save a template, apply it, load another file, read the pending relink, then accept a
// similar column. That order matters, because the change is measured when the new file replaces
// the old one.
TEST(MudancaLayout, NovasAusentesEParecidas) {
    struct Caso {
        const char* nome;
        std::vector<std::string> doTemplate, doArquivo;
        std::string mensagem;  // vazia: nada mudou
    };
    // In the first case CPF and Nome completo match in spite of the new order and E-mail pairs
    // with Email. That leaves Turma missing and Telefone and Curso new; a paired column counts in
    // neither of those lists.
    const std::vector<Caso> casos{
        {"reordenado, renomeado e estendido",
         {"CPF", "Nome completo", "E-mail", "Turma"},
         {"Nome completo", "Email", "CPF", "Telefone", "Curso"},
         "O arquivo mudou desde o template: 2 colunas novas (Telefone, Curso), 1 ausente (Turma), 1 parecida "
         "(E-mail → Email)"},
        {"só reordenado, com caixa e espaços", {"CPF", "Nome"}, {" nome ", "cpf"}, ""},
        {"uma nova", {"CPF"}, {"CPF", "Telefone"}, "O arquivo mudou desde o template: 1 coluna nova (Telefone)"},
        {"duas ausentes", {"CPF", "Turma", "Curso"}, {"CPF"},
         "O arquivo mudou desde o template: 2 ausentes (Turma, Curso)"},
        {"nomes diferentes não são parecidos", {"Turma"}, {"Cidade"},
         "O arquivo mudou desde o template: 1 coluna nova (Cidade), 1 ausente (Turma)"},
        {"cada coluna num par só, o mais parecido", {"Data Nascimento", "Data Matricula"},
         {"Data de Nascimento", "Data de Matrícula"},
         "O arquivo mudou desde o template: 2 parecidas (Data Nascimento → Data de Nascimento, Data Matricula → "
         "Data de Matrícula)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const MudancaLayout m = compararLayout(c.doTemplate, c.doArquivo);
        EXPECT_EQ(m.mensagem(), c.mensagem);
        EXPECT_EQ(m.vazia(), c.mensagem.empty());
    }
}

TEST(MudancaLayout, TemplateAntigoComparaSoAsColunasLidas) {
    // No index is set: the comparison relies on nomeColuna, the only trace here of the old header.
    Mapeamento email;
    email.campo = "email_pessoal";
    email.origem.tipo = TipoOrigem::coluna;
    email.nomeColuna = "E-mail";
    Mapeamento turma;
    turma.campo = "turma";
    turma.origem.tipo = TipoOrigem::coluna;
    turma.nomeColuna = "Turma";
    const auto m = mudancaDesdeTemplate({}, {email, turma}, {"Nome", "Email", "Curso"});
    // Sem os cabeçalhos guardados, toda coluna não lida pareceria nova: não se diz nenhuma.
    EXPECT_EQ(m.mensagem(), "O arquivo mudou desde o template: 1 ausente (Turma), 1 parecida (E-mail → Email)");
    // Returns a new list in which only the mapping that read the old name is renamed; Turma stays
    // although its column is missing.
    const auto aceitas = aceitarParecida({email, turma}, m.parecidas.at(0));
    EXPECT_EQ(aceitas[0].nomeColuna, "Email");
    EXPECT_EQ(aceitas[1].nomeColuna, "Turma");
}

TEST(MudancaLayout, AssistenteMostraEUmCliqueReligaOCampo) {
    const Catalogo& catalogo = catalogoEmbutido();
    EstadoAssistente estado(catalogo);
    estado.selecionarDestino(acharDestino(catalogo, "formandos"));
    const std::vector<std::string> antes{"CPF", "Nome completo", "E-mail"};
    // The source is loaded before the template is built, because the template saves the headers of
    // the open file. Index 2 below is therefore "E-mail" and index 0 "CPF".
    estado.setOrigem(gradeEmMemoria(ConfigOrigem{}, antes, {{"529.982.247-25", "Ana", "a@x.com"}}, {}));
    Mapeamento email;
    email.campo = "email_pessoal";
    email.origem.tipo = TipoOrigem::coluna;
    email.origem.indice = 2;
    Mapeamento cpf;
    cpf.campo = "cpf";
    cpf.origem.tipo = TipoOrigem::coluna;
    cpf.origem.indice = 0;
    estado.setMapeamentos({cpf, email});
    TemplateGuardado modelo;
    modelo.id = 1;
    modelo.nome = "Mensal";
    modelo.destino = "formandos";
    modelo.configJson =
        paraJson(montarConfiguracaoTemplate("formandos", std::nullopt, estado.config(), estado.cabecalhos())).dump();

    ASSERT_TRUE(aplicarTemplate(estado, modelo, nullptr).aplicado);
    estado.setOrigem(gradeEmMemoria(ConfigOrigem{}, {"Email", "CPF", "Telefone"},
                                    {{"b@x.com", "529.982.247-25", "(81) 3333-4444"}}, {}));
    const auto religacao = estado.consumirPendentes();
    ASSERT_TRUE(religacao);
    // CPF moved from column 0 to column 1 and was found again by name. "Email" is only similar to
    // "E-mail", so that field waits for the user instead of being linked silently.
    EXPECT_EQ(religacao->camposSemColuna, (std::vector<std::string>{"email_pessoal"}));
    ASSERT_TRUE(estado.mudancaLayout);
    // Nome completo is reported as missing although no mapping reads it, because this template
    // kept its full header list.
    EXPECT_EQ(estado.mudancaLayout->mensagem(),
              "O arquivo mudou desde o template: 1 coluna nova (Telefone), 1 ausente (Nome completo), 1 parecida "
              "(E-mail → Email)");

    // The return value names the fields that were linked again.
    EXPECT_EQ(estado.aceitarColunaParecida(estado.mudancaLayout->parecidas.at(0)),
              (std::vector<std::string>{"email_pessoal"}));
    const auto it = std::find_if(estado.mapeamentos.begin(), estado.mapeamentos.end(),
                                 [](const Mapeamento& m) { return m.campo == "email_pessoal"; });
    ASSERT_NE(it, estado.mapeamentos.end());
    EXPECT_EQ(it->origem.indice, 0);  // "Email" é a primeira coluna do arquivo novo
    ASSERT_TRUE(estado.mudancaLayout);  // novas e ausentes continuam ditas; a parecida saiu
    EXPECT_TRUE(estado.mudancaLayout->parecidas.empty());
}
