// Continuar, pausar, reabrir os erros e desfazer pelo diálogo de detalhes do
// histórico, de ponta a ponta: o rozidurevo-cli de verdade prepara (e às vezes
// começa) a importação no mesmo banco local da janela, contra o servidor
// local de verdade, e a janela segue pelo serviço de execução.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <set>

#include "apoio/registros_servidor.hpp"
#include "apoio_historico.hpp"
#include "importacao/apoio_executor.hpp"
#include "importacao/planilha_corrigir.hpp"
#include "origem/planilha.hpp"
#include "origem/planilha_escrita.hpp"
#include "telas/assistente/barra_envio.hpp"
#include "telas/modelos_historico.hpp"

using teste::esperar;
using namespace teste_historico;

namespace {

struct Arquivos {
    QTemporaryDir pasta;
    std::string csv(const std::string& nome, const std::string& conteudo) const {
        const std::string c = pasta.filePath(QString::fromStdString(nome)).toStdString();
        std::ofstream(c, std::ios::binary) << conteudo;
        return c;
    }
};

// As linhas `de`..`ate` (exclusive) do CSV de formandos com CPF válido.
std::string formandos(int de, int ate) {
    std::string csv = "CPF;Nome completo;Email pessoal\n";
    for (int i = de; i < ate; ++i) csv += fmt::format("{};Formando {};f{}@x.com\n", teste_executor::cpfValido(i), i, i);
    return csv;
}

ResumoJob resumo(std::int64_t job) { return resumoJob(abrirBanco(), job).value_or(ResumoJob{}); }
std::string statusDoJob(std::int64_t job) {
    auto j = obterJob(abrirBanco(), job);
    return j && *j ? std::string(chaveStatusJob((**j).status)) : std::string();
}

// CPFs dos formandos gravados no servidor (um por registro).
std::multiset<std::string> cpfsNoServidor(const teste::ServidorLocal& s) {
    std::multiset<std::string> r;
    for (const auto& [id, dados] : teste::registrosNoServidor(s, "formandos")) r.insert(dados.value("cpf", ""));
    return r;
}

}  // namespace

// O processo que importava morre no meio do envio (SIGKILL); a tela inicial
// lista a execução interrompida, " Retomar" abre os detalhes e continua; o
// diálogo fechado não para o envio, reaberto mostra o andamento ao vivo, a
// lista mostra o job rodando sem remoção; pausar e continuar até o fim deixam
// cada linha no servidor exatamente uma vez.
TEST(ContinuacaoTela, MortaNoMeioDoEnvioRetomadaDoInicioAteOFim) {
    constexpr int kLinhas = 600;
    teste::ServidorLocal servidor({"--latencia", "40"});
    limparBanco();
    Janela j(servidor, teste::emailDemo);
    Arquivos a;
    const auto csv = a.csv("formandos.csv", formandos(0, kLinhas));
    const pid_t pid = teste::iniciarEmSegundoPlano(
        {ROZIDUREVO_CLI, "importar", "formandos", csv, "--turma", "1", "--lote", "10", "--paralelismo", "1", "--email",
         teste::emailDemo},
        ambienteCli(servidor), std::string(teste::senhaDemo) + "\n");
    ASSERT_TRUE(esperar([&] { return ultimoJob() != 0 && resumo(ultimoJob()).ok >= 50; }, 60000));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const std::int64_t job = ultimoJob();
    ASSERT_GT(resumo(job).pendente, 0);

    // A tela inicial lista a interrompida (o processo morto não segura o job).
    j.quadro()->irPara("historico");
    j.quadro()->irPara("inicio");
    ASSERT_TRUE(esperar([&] { return j.inicio()->carregado(); }));
    auto* tabela = j.inicio()->interrompidas;
    ASSERT_EQ(tabela->model()->rowCount(), 1);
    ASSERT_TRUE(esperar([&] { return j.quadro()->selo->isVisible() && j.quadro()->selo->text() == "1"; }));
    auto* retomar = qobject_cast<QPushButton*>(tabela->indexWidget(tabela->model()->index(0, 4)));
    ASSERT_NE(retomar, nullptr);
    QTest::mouseClick(retomar, Qt::LeftButton);
    EXPECT_EQ(j.quadro()->secao(), "historico");
    ASSERT_TRUE(esperar([&] { return j.execucao()->jobEmCurso() == job; })) << j.avisos->join("|").toStdString();
    auto* d = j.historico()->dialogo;
    ASSERT_TRUE(d && d->aberta());
    EXPECT_TRUE(d->andamento->isVisible());
    EXPECT_TRUE(d->pausar->isVisible());
    EXPECT_FALSE(d->continuar->isVisible());
    EXPECT_FALSE(d->desfazer->isEnabled());

    // Fechar o diálogo não para o envio; a lista mostra o job rodando, sem remoção.
    d->fechar();
    auto* t = j.historico();
    ASSERT_TRUE(esperar([&] { return !t->modelo->carregando() && t->modelo->emExecucao(job); }));
    EXPECT_EQ(j.execucao()->jobEmCurso(), job);
    EXPECT_EQ(t->modelo->index(t->modelo->linhaDo(job), ModeloHistorico::status).data().toString(), "executando");
    t->tabela->setCurrentIndex(t->modelo->index(t->modelo->linhaDo(job), 0));
    EXPECT_FALSE(t->removerBotao->isEnabled());

    // Reaberto, mostra o andamento ao vivo.
    d = j.detalhes(job);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->andamento->isVisible());
    ASSERT_TRUE(esperar([&] { return d->textoAndamento->text().startsWith("Importados: "); }));
    EXPECT_TRUE(d->textoAndamento->text().contains("Pendentes: "));
    EXPECT_GT(d->barra->resumo().total, 0);

    // Pausar vale ao fim do bloco: o aviso diz quantas ficaram.
    QTest::mouseClick(d->pausar, Qt::LeftButton);
    ASSERT_TRUE(esperar([&] { return !j.execucao()->ocupado(); }));
    const auto pausado = resumo(job);
    ASSERT_GT(pausado.pendente, 0) << "terminou antes da pausa";
    EXPECT_TRUE(esperar([&] { return j.avisou(QStringLiteral("Pausado com %1 linha(s) restante(s)").arg(pausado.pendente)); }));
    EXPECT_EQ(statusDoJob(job), "pausado");
    // Logo depois da pausa, continuar já vale (a reserva que o diálogo leu era desta janela).
    ASSERT_TRUE(d->continuar->isVisible());
    EXPECT_TRUE(d->continuar->isEnabled());
    EXPECT_FALSE(d->andamento->isVisible());
    EXPECT_EQ(d->pendentes->text().toStdString(), formatarInteiroBr(pausado.pendente));

    // Só o teclado: espaço no botão continua até o fim.
    QTest::keyClick(d->continuar, Qt::Key_Space);
    ASSERT_TRUE(esperar([&] { return j.execucao()->jobEmCurso() == job; }));
    ASSERT_TRUE(esperar([&] { return !j.execucao()->ocupado(); }, 120000));
    EXPECT_TRUE(esperar([&] { return j.avisou(QStringLiteral("%1 importado(s), 0 erro(s)").arg(kLinhas)); }));
    EXPECT_EQ(resumo(job).ok, kLinhas);
    const auto cpfs = cpfsNoServidor(servidor);
    EXPECT_EQ(cpfs.size(), static_cast<std::size_t>(kLinhas));
    EXPECT_EQ(std::set<std::string>(cpfs.begin(), cpfs.end()).size(), static_cast<std::size_t>(kLinhas));
    ASSERT_TRUE(esperar([&] { return d->carregado() && !d->continuar->isVisible(); }));
    EXPECT_EQ(d->importados->text().toStdString(), formatarInteiroBr(kLinhas));
    // Terminado, o selo das interrompidas some sem trocar de seção.
    EXPECT_TRUE(esperar([&] { return !j.quadro()->selo->isVisible(); }));
    EXPECT_EQ(j.quadro()->secao(), "historico");
}

// Com "parar_primeiro", a continuação pausa no primeiro erro do envio e avisa
// quantas ficaram; "Reabrir erros" devolve à fila só as do envio, e a
// continuação seguinte termina.
TEST(ContinuacaoTela, PararPrimeiroPausaEReabrirErrosDevolveAFila) {
    // Cada envio que pausa no primeiro erro gasta dois passos do roteiro: o da
    // linha recusada e o da seguinte, que já estava a caminho e volta à fila.
    teste::ServidorLocal servidor({"--roteiro", "422,422,422,422"});
    limparBanco();
    Janela j(servidor, teste::emailDemo);
    Arquivos a;
    auto [codigo, saida] = cli(servidor, {"importar", "formandos", a.csv("f.csv", formandos(0, 5)), "--turma", "1",
                                          "--lote", "1", "--paralelismo", "1", "--politica", "parar_primeiro"});
    ASSERT_EQ(codigo, 4) << saida;
    const std::int64_t job = ultimoJob();
    ASSERT_EQ(resumo(job).erro, 1);

    j.abrirHistorico();
    auto* d = j.detalhes(job);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->continuar->isVisible());
    EXPECT_EQ(d->continuar->text(), "Continuar envio (4)");
    EXPECT_TRUE(d->continuar->isEnabled());
    QTest::mouseClick(d->continuar, Qt::LeftButton);
    ASSERT_TRUE(esperar([&] { return j.execucao()->jobEmCurso() == job; }));
    ASSERT_TRUE(esperar([&] { return !j.execucao()->ocupado(); }));
    // Quantas o segundo erro deixou depende de quantas já estavam a caminho.
    const auto pausado = resumo(job);
    ASSERT_GT(pausado.pendente, 0);
    ASSERT_GE(pausado.erro, 2);
    EXPECT_TRUE(esperar([&] { return j.avisou(QStringLiteral("Pausado com %1 linha(s) restante(s)").arg(pausado.pendente)); }))
        << j.avisos->join("|").toStdString();
    EXPECT_EQ(statusDoJob(job), "pausado");
    ASSERT_TRUE(esperar([&] {
        return d->erros->text() == QString::number(pausado.erro) &&
               d->pendentes->text() == QString::number(pausado.pendente) && d->modeloErros->rowCount() == pausado.erro;
    }));

    ASSERT_TRUE(d->reabrirErros->isVisible());
    ASSERT_TRUE(d->reabrirErros->isEnabled());
    QTest::mouseClick(d->reabrirErros, Qt::LeftButton);
    ASSERT_TRUE(esperar([&] {
        return j.avisou(QStringLiteral("%1 linha(s) voltaram para a fila. Use \"Continuar envio\" para reenviá-las.")
                            .arg(pausado.erro));
    })) << j.avisos->join("|").toStdString();
    const auto naFila = pausado.pendente + pausado.erro;
    ASSERT_TRUE(esperar([&] { return d->pendentes->text() == QString::number(naFila) && d->erros->text() == "0"; }));
    EXPECT_FALSE(d->reabrirErros->isVisible());
    EXPECT_EQ(d->continuar->text(), QStringLiteral("Continuar envio (%1)").arg(naFila));
    QTest::mouseClick(d->continuar, Qt::LeftButton);
    ASSERT_TRUE(esperar([&] { return j.avisou("5 importado(s), 0 erro(s)"); }));
    EXPECT_EQ(cpfsNoServidor(servidor).size(), 5u);
    EXPECT_EQ(resumo(job).ok, 5);
}

// Uma continuação recusada não é uma pausa: o destino que saiu do catálogo e
// o job preparado pela metade mostram a recusa no diálogo e num aviso, e o
// status do job fica como estava; o job de outro tenant nem chega a enviar.
TEST(ContinuacaoTela, ContinuacaoRecusadaMantemOStatusEMostraARecusa) {
    teste::ServidorLocal servidor;
    limparBanco();
    Janela j(servidor, teste::emailDemo);
    Janela outra(servidor, teste::emailOutro);
    const auto semDestino = novoJob(j.tenant(), {{"status", "cancelado"}, {"destino", "destino_que_saiu"},
                                                 {"destino_nome", "Destino antigo"}});
    // Preparado pela metade: o processo parou com 3 das 10 linhas guardadas.
    const auto pelaMetade = novoJob(j.tenant(), {{"status", "validando"}, {"total_linhas", 10}});
    const auto alheio = novoJob(outra.tenant(), {{"status", "cancelado"}});
    for (auto id : {semDestino, pelaMetade, alheio}) linhas(id, "pendente", 3);

    j.abrirHistorico();
    struct Caso {
        std::int64_t id;
        const char* status;
    };
    for (auto [id, status] : {Caso{semDestino, "cancelado"}, Caso{pelaMetade, "validando"}}) {
        SCOPED_TRACE(status);
        auto* d = j.detalhes(id);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(d->continuar->isVisible());
        EXPECT_TRUE(d->recusa->texto().isEmpty());
        QTest::mouseClick(d->continuar, Qt::LeftButton);
        ASSERT_TRUE(esperar([&] { return !j.execucao()->ocupado() && !d->recusa->texto().isEmpty(); }));
        EXPECT_TRUE(j.avisou(d->recusa->texto()));
        EXPECT_TRUE(d->recusa->isVisible());
        ASSERT_TRUE(esperar([&] { return d->carregado(); }));
        EXPECT_EQ(statusDoJob(id), status);
        EXPECT_EQ(resumo(id).pendente, 3);
        // Tentar de novo daria a mesma recusa: o botão fica, desligado, com ela como dica.
        EXPECT_TRUE(d->continuar->isVisible());
        EXPECT_FALSE(d->continuar->isEnabled());
        EXPECT_EQ(d->continuar->toolTip(), d->recusa->texto());
        d->fechar();
    }
    j.execucao()->continuar(alheio);
    ASSERT_TRUE(esperar([&] { return !j.execucao()->ocupado(); }));
    ASSERT_TRUE(j.execucao()->estado().falha);
    EXPECT_NE(j.execucao()->estado().falha->find("outro tenant"), std::string::npos) << *j.execucao()->estado().falha;
    EXPECT_EQ(statusDoJob(alheio), "cancelado");
    EXPECT_TRUE(cpfsNoServidor(servidor).empty());
}

// O rollback de um job que criou uns registros e atualizou outros que já
// existiam remove só os que ele criou, depois da confirmação.
TEST(ContinuacaoTela, DesfazerRemoveSoOQueOJobCriou) {
    teste::ServidorLocal servidor;
    limparBanco();
    Janela j(servidor, teste::emailDemo);
    Arquivos a;
    auto [c1, s1] = cli(servidor, {"importar", "formandos", a.csv("antigos.csv", formandos(0, 3)), "--turma", "1"});
    ASSERT_EQ(c1, 0) << s1;
    auto [c2, s2] = cli(servidor, {"importar", "formandos", a.csv("todos.csv", formandos(0, 5)), "--turma", "1",
                                   "--modo", "upsert"});
    ASSERT_EQ(c2, 0) << s2;
    const std::int64_t job = ultimoJob();
    ASSERT_EQ(resumo(job).ok, 5);
    ASSERT_EQ(cpfsNoServidor(servidor).size(), 5u);

    j.abrirHistorico();
    auto* d = j.detalhes(job);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->desfazer->isVisible());
    ASSERT_TRUE(d->desfazer->isEnabled());
    // Esc na confirmação não desfaz nada.
    QTest::mouseClick(d->desfazer, Qt::LeftButton);
    ASSERT_NE(d->confirmacaoDesfazer, nullptr);
    ASSERT_TRUE(d->confirmacaoDesfazer->aberta());
    bool texto = false;
    for (auto* l : d->confirmacaoDesfazer->findChildren<QLabel*>())
        texto |= l->text() == "Isto vai EXCLUIR do sistema os registros criados por esta importação. Deseja continuar?";
    EXPECT_TRUE(texto);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(d->confirmacaoDesfazer->aberta());
    EXPECT_FALSE(j.execucao()->ocupado());

    QTest::mouseClick(d->desfazer, Qt::LeftButton);
    QTest::mouseClick(d->confirmarDesfazer, Qt::LeftButton);
    ASSERT_TRUE(esperar([&] { return j.avisou("2 removido(s)"); }));
    const auto cpfs = cpfsNoServidor(servidor);
    std::multiset<std::string> antigos;
    for (int i = 0; i < 3; ++i) antigos.insert(teste_executor::cpfValido(i));
    EXPECT_EQ(cpfs, antigos);
    ASSERT_TRUE(esperar([&] { return d->carregado() && d->importados->text() == "3"; }));
}

// "Reenviar planilha corrigida": os erros exportados pelo diálogo, a aba
// "Corrigir" consertada e gravada como faria o Excel, e o reenvio leva as
// linhas corrigidas ao servidor.
TEST(ContinuacaoTela, ReenviarPlanilhaCorrigidaPeloDialogo) {
    teste::ServidorLocal servidor;
    limparBanco();
    Janela j(servidor, teste::emailDemo);
    Arquivos a;
    std::string csv = formandos(0, 2);
    for (int i = 0; i < 3; ++i) csv += fmt::format("{:03};Errado {};e{}@x.com\n", i, i, i);
    auto [codigo, saida] = cli(servidor, {"importar", "formandos", a.csv("cinco.csv", csv), "--turma", "1"});
    ASSERT_EQ(codigo, 3) << saida;
    const std::int64_t job = ultimoJob();
    ASSERT_EQ(resumo(job).erro, 3);

    j.abrirHistorico();
    auto* d = j.detalhes(job);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->reenviar->isVisible());
    ASSERT_TRUE(d->reenviar->isEnabled());
    const std::string erros = a.pasta.filePath("erros.xlsx").toStdString();
    j.dialogos->salvar = QString::fromStdString(erros);
    QTest::mouseClick(d->exportarErros, Qt::LeftButton);
    ASSERT_TRUE(esperar([&] { return j.avisou("Relatório salvo"); }));
    std::ifstream f(erros, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    auto lida = lerPlanilha(bytes, std::string(kAbaCorrigir));
    ASSERT_TRUE(lida) << lida.error().mensagem;
    ASSERT_EQ(lida->matriz.linhas(), 5u);  // instrução, cabeçalho e as três com erro
    std::vector<std::vector<ValorCelula>> celulas;
    for (std::size_t i = 0; i < lida->matriz.linhas(); ++i) {
        std::vector<ValorCelula> linha;
        const auto textos = lida->matriz.linha(i);
        for (std::size_t c = 0; c < textos.size(); ++c) {
            if (i >= 2 && c == 0) linha.emplace_back(std::stod(textos[c]));  // "Linha" volta numérica
            else if (i >= 2 && c == 1) linha.emplace_back(teste_executor::cpfValido(100 + static_cast<int>(i)));
            else linha.emplace_back(textos[c]);
        }
        celulas.push_back(std::move(linha));
    }
    auto corrigida = gerarPlanilha({AbaPlanilha{std::string(kAbaCorrigir), std::move(celulas), std::nullopt, std::nullopt}});
    ASSERT_TRUE(corrigida);
    const std::string caminho = a.pasta.filePath("corrigida.xlsx").toStdString();
    std::ofstream(caminho, std::ios::binary)
        .write(reinterpret_cast<const char*>(corrigida->data()), static_cast<std::streamsize>(corrigida->size()));

    j.dialogos->abrir = QString::fromStdString(caminho);
    QTest::mouseClick(d->reenviar, Qt::LeftButton);
    ASSERT_TRUE(esperar([&] { return j.execucao()->jobEmCurso() == job || j.avisou("5 importado(s), 0 erro(s)"); }));
    ASSERT_TRUE(esperar([&] { return j.avisou("5 importado(s), 0 erro(s)"); })) << j.avisos->join("|").toStdString();
    EXPECT_EQ(cpfsNoServidor(servidor).size(), 5u);
    // Relidos os detalhes, não há mais erros a reenviar.
    ASSERT_TRUE(esperar([&] { return d->carregado() && !d->reenviar->isVisible() && d->modeloErros->rowCount() == 0; }));
    EXPECT_EQ(d->importados->text(), "5");
}

// Uma continuação com muitas linhas com erro dá um aviso que resume a rajada,
// não um aviso por linha; a pilha do canto fica no teto.
TEST(ContinuacaoTela, LinhasComErroViramUmAvisoPorRajada) {
    teste::ServidorLocal servidor;
    limparBanco();
    Janela j(servidor, teste::emailDemo);
    const auto job = novoJob(j.tenant(), {{"status", "pausado"}, {"total_linhas", 449}});
    linhas(job, "pendente", 449);  // sem payload: cada linha volta com erro
    j.abrirHistorico();
    auto* d = j.detalhes(job);
    ASSERT_NE(d, nullptr);
    QTest::mouseClick(d->continuar, Qt::LeftButton);
    ASSERT_TRUE(esperar([&] { return j.execucao()->jobEmCurso() == job; }));
    ASSERT_TRUE(esperar([&] { return !j.execucao()->ocupado(); }));
    ASSERT_EQ(resumo(job).erro, 449);
    EXPECT_TRUE(esperar([&] { return j.avisou("0 importado(s), 449 erro(s)"); })) << j.avisos->join("|").toStdString();
    int porLinha = 0, resumos = 0;
    for (const auto& t : *j.avisos) {
        porLinha += t.startsWith("Linha ");
        resumos += t.contains("com erro — veja a lista");
    }
    EXPECT_EQ(porLinha, 0);
    EXPECT_GE(resumos, 1);
    EXPECT_LE(resumos, 3) << j.avisos->join("|").toStdString();
    EXPECT_LE(j.janela->avisos()->textos().size(), Notificacoes::kMaximoVisiveis);
}

// A sessão que vence no meio da continuação pausa o envio com um aviso só e
// leva à entrada; entrando de novo, " Retomar" no início termina o envio, cada
// linha no servidor uma vez.
TEST(ContinuacaoTela, SessaoVencidaPausaEORetomarDepoisDeEntrarTermina) {
    constexpr int kLinhas = 20;
    teste::ServidorLocal servidor({"--roteiro", "ok,ok,expirar"});
    limparBanco();
    Janela j(servidor, teste::emailDemo);
    const auto job = novoJob(j.tenant(), {{"status", "pausado"}, {"total_linhas", kLinhas}, {"modo", "criar"},
                                          {"arquivo_hash", "0a0b0c0d0e0f0a0b"},
                                          {"config_json", R"({"regras": {"usarLote": false, "paralelismo": 1}})"}});
    std::vector<LinhaPreparada> ls(kLinhas);
    for (int i = 0; i < kLinhas; ++i) {
        auto& l = ls[static_cast<std::size_t>(i)];
        l.linha = i + 2;
        l.chaveDedupe = teste_executor::chaveDe(i);
        l.payload = teste_executor::formando(i);
    }
    ASSERT_TRUE(inserirLinhasJob(abrirBanco(), job, ls));

    j.abrirHistorico();
    auto* d = j.detalhes(job);
    ASSERT_NE(d, nullptr);
    QTest::mouseClick(d->continuar, Qt::LeftButton);
    // A janela volta à entrada, com um aviso só da sessão.
    ASSERT_TRUE(esperar([&] { return j.janela->quadro() == nullptr; })) << j.avisos->join("|").toStdString();
    EXPECT_EQ(j.avisos->count(QString::fromUtf8(kMensagemSessaoExpirada)), 1) << j.avisos->join("|").toStdString();
    const auto pausado = resumo(job);
    EXPECT_GT(pausado.pendente, 0);
    EXPECT_EQ(statusDoJob(job), "pausado");

    ASSERT_TRUE(teste::entrarPelaSenha(*j.janela));
    auto* inicio = j.janela->quadro()->inicio;
    ASSERT_TRUE(esperar([&] { return inicio->carregado(); }));
    ASSERT_EQ(inicio->interrompidas->model()->rowCount(), 1);
    auto* retomar = qobject_cast<QPushButton*>(inicio->interrompidas->indexWidget(inicio->interrompidas->model()->index(0, 4)));
    ASSERT_NE(retomar, nullptr);
    QTest::mouseClick(retomar, Qt::LeftButton);
    auto* execucao = j.janela->quadro()->adaptadorExecucao;
    ASSERT_TRUE(esperar([&] { return execucao->jobEmCurso() == job; }));
    ASSERT_TRUE(esperar([&] { return !execucao->ocupado(); }));
    EXPECT_EQ(resumo(job).ok, kLinhas);
    const auto cpfs = cpfsNoServidor(servidor);
    EXPECT_EQ(cpfs.size(), static_cast<std::size_t>(kLinhas));
    EXPECT_EQ(std::set<std::string>(cpfs.begin(), cpfs.end()).size(), static_cast<std::size_t>(kLinhas));
}
