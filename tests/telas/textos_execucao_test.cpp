// Os textos do passo Execução sem janela: a linha das regras do resumo em
// cada combinação que muda o texto, títulos por fase, a porcentagem feita e
// os avisos do fim.
#include <gtest/gtest.h>

#include "catalogo/modelo.hpp"
#include "telas/assistente/textos_execucao.hpp"

// Each case starts from a default RegrasImportacao, applies one change function and compares the
// whole line, so the order of the pieces and the separators are fixed too. The first case changes
// nothing and so pins the defaults: create new records, ignore duplicates, 3 requests at once,
// batches of 100.
TEST(TextosExecucao, LinhaDasRegras) {
    struct Caso {
        const char* nome;
        std::function<void(RegrasImportacao&)> mudar;
        const char* esperado;
    };
    // The pieces about overwriting fields and empty values are expected in the upsert and
    // update-only cases, and are absent from the three cases that only create. The batch piece
    // goes away whenever usarLote is false.
    const Caso casos[] = {
        {"padrão do assistente", [](RegrasImportacao&) {},
         "Modo: criar registros novos · Duplicados: ignorar · 3 requisição(ões) simultânea(s) · lotes de 100"},
        {"sem lote, uma requisição", [](RegrasImportacao& r) { r.usarLote = false; r.paralelismo = 1; },
         "Modo: criar registros novos · Duplicados: ignorar · 1 requisição(ões) simultânea(s)"},
        {"criar mesmo assim", [](RegrasImportacao& r) { r.aoDuplicar = AoDuplicar::criarAssimMesmo; r.usarLote = false; },
         "Modo: criar registros novos · Duplicados: criar mesmo assim · 3 requisição(ões) simultânea(s)"},
        {"upsert, todos os campos, vazio preserva",
         [](RegrasImportacao& r) { r.modo = ModoImportacao::upsert; r.aoDuplicar = AoDuplicar::atualizar; r.tamanhoLote = 50; },
         "Modo: criar e atualizar · Duplicados: atualizar · 3 requisição(ões) simultânea(s) · lotes de 50 · todos os "
         "campos preenchidos sobrescrevem · vazio preserva"},
        {"só atualizar, dois campos, vazio apaga",
         [](RegrasImportacao& r) {
             // aoDuplicar is left at its default here, so the line still says "Duplicados:
             // ignorar" in update-only mode.
             r.modo = ModoImportacao::atualizar;
             r.usarLote = false;
             r.camposAtualizaveis = std::vector<std::string>{"email_pessoal", "telefone"};
             // This flag alone decides between "vazio preserva" and "vazio apaga".
             r.naoSobrescreverComVazio = false;
         },
         "Modo: só atualizar · Duplicados: ignorar · 3 requisição(ões) simultânea(s) · 2 campo(s) autorizados a "
         "sobrescrever · vazio apaga"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The rules are rebuilt on each pass, so a change made by one case can't leak into the
        // next.
        RegrasImportacao r;
        c.mudar(r);
        EXPECT_EQ(linhaRegrasExecucao(r), c.esperado);
    }
}

// Os campos desmarcados em "Grava" aparecem na linha pelo rótulo do destino.
TEST(TextosExecucao, LinhaDasRegrasComCamposDesmarcados) {
    Destino d;
    d.campos = {campoOpcional("email_pessoal", "E-mail pessoal", TipoCampo::email, {}),
                campoOpcional("telefone", "Telefone", TipoCampo::texto, {})};
    RegrasImportacao r;
    r.modo = ModoImportacao::upsert;
    r.usarLote = false;
    // With nothing unmarked, passing the destination adds no "menos" piece; this is the baseline
    // for the second check.
    EXPECT_EQ(linhaRegrasExecucao(r, &d), "Modo: criar e atualizar · Duplicados: ignorar · 3 requisição(ões) "
                                          "simultânea(s) · todos os campos preenchidos sobrescrevem · vazio preserva");
    // The rules hold the field key, and the label "E-mail pessoal" has to come from the
    // destination. The phone field stays marked, so it must not be listed.
    r.camposNaoAtualizaveis = {"email_pessoal"};
    EXPECT_EQ(linhaRegrasExecucao(r, &d), "Modo: criar e atualizar · Duplicados: ignorar · 3 requisição(ões) "
                                          "simultânea(s) · todos os campos preenchidos sobrescrevem, menos E-mail "
                                          "pessoal · vazio preserva");
}

TEST(TextosExecucao, TitulosPorFase) {
    EXPECT_EQ(tituloExecucao(FaseExecucao::pronto, false), "Executar importação");
    // With the flag set, the running phase talks about preparing a load, yet the concluded phase
    // on the next line keeps the import title.
    EXPECT_EQ(tituloExecucao(FaseExecucao::executando, true), "Preparar carga para conciliação");
    EXPECT_EQ(tituloExecucao(FaseExecucao::concluido, true), "Importação concluída");
    EXPECT_EQ(tituloExecucao(FaseExecucao::adicionada, true), "Carga temporária adicionada");
    // Without a middle name its separator goes too, so no empty piece is left between the
    // destination and "Produção".
    EXPECT_EQ(subtituloExecucao("Formandos", std::nullopt), "Formandos · Produção");
    EXPECT_EQ(subtituloExecucao("Formandos", std::string("Medicina 2026")), "Formandos · Medicina 2026 · Produção");
    EXPECT_EQ(tituloProgresso(FaseExecucao::executando), "Enviando…");
    EXPECT_EQ(tituloProgresso(FaseExecucao::pausado), "Pausado");
    EXPECT_EQ(tituloProgresso(FaseExecucao::cancelado), "Cancelado");
    EXPECT_EQ(tituloProgresso(FaseExecucao::concluido), "Concluído");
}

TEST(TextosExecucao, PorcentagemEAvisos) {
    ResumoJob r;
    EXPECT_EQ(percentualFeito(r), 0);  // sem total, nunca divide por zero
    r.total = 3;
    r.ok = 1;
    r.pendente = 2;
    // 1 of 3 is 33.3 and gives 33; below, 2 of 3 is 66.7 and gives 67, so the value is rounded and
    // not cut.
    EXPECT_EQ(percentualFeito(r), 33);
    r.erro = 1;  // erros, duplicados e ignorados também estão feitos
    r.pendente = 1;
    EXPECT_EQ(percentualFeito(r), 67);
    EXPECT_EQ(textoLinhasPreparadas(1234, 5000), "1.234 de 5.000 linhas");
    // Brazilian number format: a dot for thousands, a comma for decimals, and one decimal place,
    // so 1234.56 becomes 1.234,6.
    EXPECT_EQ(textoTaxa(1234.56), "1.234,6 linhas/s");
    // The argument is in milliseconds: 60000 is one minute, and the zero seconds are still
    // written.
    EXPECT_EQ(textoRestam(60000), "Restam 1min 0s");
    EXPECT_EQ(textoSemErros(5000), "5.000 registro(s) importado(s) sem nenhum erro.");
    ResultadoRollback rb;
    rb.removidos = 1200;
    EXPECT_EQ(textoRemovidos(rb), "1.200 registro(s) removido(s)");
    // Only the number of failures reaches the text; the row numbers and messages do not. With an
    // empty list, as above, the suffix is left out.
    rb.falhas = {{3, "x"}, {9, "y"}};
    EXPECT_EQ(textoRemovidos(rb), "1.200 registro(s) removido(s), 2 falha(s)");
    EXPECT_EQ(tituloErrosRecentes(40), "Erros (40 mais recentes)");
}
