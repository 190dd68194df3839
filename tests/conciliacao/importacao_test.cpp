// A importação final de um espaço contra o servidor local de verdade: ordem
// das cargas, ids gerados escritos nas dependentes (inclusive acima de 2^53),
// recusas que não mudam nada e uma falha no meio seguida de nova importação.
#include <gtest/gtest.h>

#include "importacao/reserva_execucao.hpp"

#include <map>

#include "conciliacao/apoio_conciliacao.hpp"
#include "conciliacao/importacao_conciliacao.hpp"
#include "conciliacao/analise.hpp"
#include "conciliacao/cargas.hpp"
#include "importacao/apoio_servidor.hpp"

using namespace teste_conciliacao;

namespace {

// With one request at a time, the n-th answer of a server script falls on a known request. With
// several in flight it would depend on timing.
const std::string kUmaRequisicaoPorVez = Json{{"regras", {{"paralelismo", 1}}}}.dump();

// The base already has 11 digits, so cpf(1) is "10000000001". The number must agree with the CPF
// that formando(i) puts in the payload, because the tests look up server records by it.
std::string cpf(int i) { return fmt::format("{:011}", 10000000000LL + i); }
// Same form as the key the program computes for a CPF, "cpf:10000000001" for i = 1.
std::string chaveCpf(int i) { return "cpf:" + cpf(i); }

// Valor de um campo dos registros do servidor, por outro campo.
std::map<std::string, Json> porCampo(const std::vector<std::pair<std::int64_t, Json>>& registros,
                                     const char* chave, const char* campo) {
    // A record without campo gives null, so a later comparison fails with a clear difference,
    // while a record without chave throws. Repeated values of chave keep the last record, which is
    // why the callers also check a count.
    std::map<std::string, Json> r;
    for (const auto& [id, dados] : registros) r[dados.at(chave).get<std::string>()] = dados.value(campo, Json());
    return r;
}

std::map<std::string, std::int64_t> idsPorCampo(const std::vector<std::pair<std::int64_t, Json>>& registros,
                                                const char* chave) {
    // A repeated value keeps the last id, so the size of this map cannot reveal a record created
    // twice. Where that matters, the test counts the records themselves.
    std::map<std::string, std::int64_t> r;
    for (const auto& [id, dados] : registros) r[dados.at(chave).get<std::string>()] = id;
    return r;
}

}  // namespace

TEST(ImportacaoConciliacao, DuasCargasNaOrdemDosVinculos) {
    teste::ServidorLocal servidor;
    teste::Conectado c(servidor);
    Espaco e;
    // A dependente entra primeiro: a ordem vem dos vínculos.
    const auto formandos =
        e.carga("formandos", {{formando(1, 1), chaveCpf(1)}, {formando(2, 2), chaveCpf(2)}, {formando(3, 1), chaveCpf(3)}});
    const auto turmas = e.carga("turmas", {{turma(1), "codigo:t1"}, {turma(2), "codigo:t2"}});
    // turma_codigo is compared with codigo, and the generated id goes into codigo_turma_id. With
    // this link the formandos have to wait for the turmas, although they were added first.
    e.vincular(formandos, "turma_codigo", turmas, "codigo", "codigo_turma_id");

    std::vector<std::string> passos;
    OpcoesImportacaoConciliacao o;
    o.aoPasso = [&](const PassoImportacao& p) {
        // Progress steps are left out so that the exact list checked below does not depend on how
        // many of them arrive.
        if (p.etapa != EtapaCarga::progresso) passos.push_back(p.destino + ":" + std::string(chaveEtapaCarga(p.etapa)));
        if (p.etapa == EtapaCarga::concluido) {
            // progresso is dereferenced just for concluido, and there it must show that no row of
            // the load is still pending.
            EXPECT_EQ(p.progresso->resumo.pendente, 0);
        }
    };
    auto r = importarConciliacao(e.banco, c.cliente, e.id, catalogoEmbutido(), o);
    ASSERT_TRUE(r) << r.error().mensagem;
    // A truthy r does not mean that everything was imported: an interrupted import or a load with
    // errors also comes back as a value. The outcome has to be read from desfecho.
    EXPECT_EQ(r->desfecho, DesfechoConciliacao::concluida);
    // Order matters in the whole list: the formandos may start only after the turmas have
    // concluded, since their ids do not exist before that.
    EXPECT_EQ(passos, (std::vector<std::string>{"Turmas:iniciando", "Turmas:concluido", "Formandos:iniciando",
                                                 "Formandos:concluido"}));
    EXPECT_EQ(e.status(), "concluida");
    EXPECT_FALSE((*lerConciliacao(e.banco, e.id))["finalizado_em"].is_null());

    const auto idTurma = idsPorCampo(registrosNoServidor(servidor, "turmas"), "codigo");
    ASSERT_EQ(idTurma.size(), 2u);
    const auto turmaDoFormando = porCampo(registrosNoServidor(servidor, "formandos"), "cpf", "codigo_turma_id");
    ASSERT_EQ(turmaDoFormando.size(), 3u);
    EXPECT_EQ(turmaDoFormando.at(cpf(1)), idTurma.at("T1"));
    EXPECT_EQ(turmaDoFormando.at(cpf(2)), idTurma.at("T2"));
    EXPECT_EQ(turmaDoFormando.at(cpf(3)), idTurma.at("T1"));
}

// Turmas → formandos → parcelas, com o servidor gerando ids acima de 2^53:
// cada id chega à carga dependente e ao servidor dígito a dígito.
TEST(ImportacaoConciliacao, TresCargasComIdsAcimaDe2a53) {
    teste::ServidorLocal servidor;
    teste::Conectado c(servidor);
    // 9007199254740993 is 2^53 + 1, the first integer a double cannot hold; passing through one
    // would turn it into 9007199254740992. The jump must come before the import so that the first
    // turma receives exactly this id.
    saltarIdsDoServidor(servidor, 9007199254740993);
    Espaco e;
    // The loads are added in the reverse of the order they need. Two parcelas belong to formando 1
    // and one to formando 2.
    const auto parcelas = e.carga("parcelas", {{parcela(1, 1)}, {parcela(1, 2)}, {parcela(2, 1)}});
    const auto formandos = e.carga("formandos", {{formando(1, 1), chaveCpf(1)}, {formando(2, 1), chaveCpf(2)}});
    const auto turmas = e.carga("turmas", {{turma(1), "codigo:t1"}});
    e.vincular(formandos, "turma_codigo", turmas, "codigo", "codigo_turma_id");
    // The links form a chain: usuario_id needs the id of a formando, which exists only after the
    // formandos are sent, and they in turn need the id of the turma.
    e.vincular(parcelas, "cpf_ref", formandos, "cpf", "usuario_id");

    auto r = importarConciliacao(e.banco, c.cliente, e.id, catalogoEmbutido());
    ASSERT_TRUE(r) << r.error().mensagem;
    ASSERT_EQ(r->cargas.size(), 3u);
    // The result lists the loads in the order they were imported, not in the order they were
    // added.
    EXPECT_EQ(r->cargas[0].jobId, turmas);
    EXPECT_EQ(r->cargas[1].jobId, formandos);
    EXPECT_EQ(r->cargas[2].jobId, parcelas);

    const auto turmasServidor = registrosNoServidor(servidor, "turmas");
    ASSERT_EQ(turmasServidor.size(), 1u);
    EXPECT_EQ(turmasServidor[0].first, 9007199254740993);
    const auto formandosServidor = registrosNoServidor(servidor, "formandos");
    ASSERT_EQ(formandosServidor.size(), 2u);
    for (const auto& [id, dados] : formandosServidor) {
        EXPECT_GT(id, 9007199254740993);
        // Compares the text of the number, so a value that had become a double, or a string in
        // quotes, would show as a difference even if it were numerically close.
        EXPECT_EQ(dados["codigo_turma_id"].dump(), "9007199254740993");
    }
    const auto idFormando = idsPorCampo(formandosServidor, "cpf");
    const auto parcelasServidor = registrosNoServidor(servidor, "parcelas");
    ASSERT_EQ(parcelasServidor.size(), 3u);
    // A multiset because formando 1 must appear twice. A plain set would still match if one of its
    // parcelas pointed to formando 2.
    std::multiset<std::string> usuarios;
    for (const auto& [id, dados] : parcelasServidor) usuarios.insert(dados["usuario_id"].dump());
    EXPECT_EQ(usuarios, (std::multiset<std::string>{std::to_string(idFormando.at(cpf(1))),
                                                    std::to_string(idFormando.at(cpf(1))),
                                                    std::to_string(idFormando.at(cpf(2)))}));
    // Na carga local também: o payload guardado tem os dígitos exatos.
    EXPECT_NE(e.linha(formandos, 2)["payload_json"].get<std::string>().find("9007199254740993"), std::string::npos);
}

TEST(ImportacaoConciliacao, RecusasAntesDeEnviar) {
    teste::ServidorLocal servidor;
    teste::Conectado c(servidor);
    std::shared_ptr<ReservaExecucao> outraExecucao;  // a carga já rodando em outra janela ou processo
    struct Caso {
        const char* nome;
        std::function<void(Espaco&)> montar;
        std::string mensagem;
        std::string statusDepois;  // vazio: o de antes
    };
    const std::vector<Caso> casos{
        {"referência que falta",
         [](Espaco& e) {
             const auto f = e.carga("formandos", {{formando(1, 9), chaveCpf(1)}});
             const auto t = e.carga("turmas", {{turma(1), "codigo:t1"}});
             e.vincular(f, "turma_codigo", t, "codigo", "codigo_turma_id");
         },
         kMensagemPendencias, ""},
        {"ciclo",
         [](Espaco& e) {
             Json t = Json::parse(turma(1));
             t["representante"] = "Formando 1";
             const auto tj = e.carga("turmas", {{t.dump(), "codigo:t1"}});
             const auto f = e.carga("formandos", {{formando(1, 1), chaveCpf(1)}});
             e.vincular(f, "turma_codigo", tj, "codigo", "codigo_turma_id");
             e.vincular(tj, "representante", f, "nome_completo", "observacoes_admin");
         },
         "Os vínculos formam um ciclo. Remova a dependência circular antes de importar.", ""},
        {"config_json vazio",
         [](Espaco& e) { e.carga("turmas", {{turma(1), "codigo:t1"}}, std::string()); },
         "A configuração da carga “turmas” está inválida.", "erro"},
        {"destino fora do catálogo",
         [](Espaco& e) { e.carga("destino_que_nao_existe", {{turma(1)}}); },
         "Destino “destino_que_nao_existe” não existe no catálogo atual.", "erro"},
        {"carga em andamento em outra execução",
         [&outraExecucao](Espaco& e) {
             const auto t = e.carga("turmas", {{turma(1), "codigo:t1"}});
             outraExecucao = *reservarExecucao(e.banco, t);
         },
         std::string(kMensagemJobEmAndamento), "erro"},
    };
    for (const auto& caso : casos) {
        Espaco e;
        caso.montar(e);
        ASSERT_TRUE(analisarEAtualizarStatus(e.banco, e.id)) << caso.nome;
        const std::string antes = e.status();
        auto r = importarConciliacao(e.banco, c.cliente, e.id, catalogoEmbutido());
        ASSERT_FALSE(r) << caso.nome;
        EXPECT_EQ(r.error().mensagem, caso.mensagem) << caso.nome;
        EXPECT_EQ(e.status(), caso.statusDepois.empty() ? antes : caso.statusDepois) << caso.nome;
        outraExecucao.reset();
    }
    // O espaço de um tenant não é importado com a sessão de outro.
    teste::Conectado outro(servidor, teste::emailOutro);
    Espaco e;
    e.carga("turmas", {{turma(1), "codigo:t1"}});
    auto r = importarConciliacao(e.banco, outro.cliente, e.id, catalogoEmbutido());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensagem,
              fmt::format("A conciliação {} é de outro tenant: entre com uma conta dele para importá-la.", e.id));
    EXPECT_EQ(e.status(), "rascunho");

    EXPECT_TRUE(registrosNoServidor(servidor, "turmas").empty());
    EXPECT_TRUE(registrosNoServidor(servidor, "formandos").empty());
}

// Uma linha recusada no meio: o espaço fica em "erro" com tudo gravado;
// corrigida a linha, importar de novo termina sem criar turma repetida e
// com cada formando levando o id da sua turma.
TEST(ImportacaoConciliacao, FalhaNoMeioEContinuacao) {
    // As turmas vão num lote; o lote dos formandos é recusado e, reenviado
    // linha a linha, a primeira linha é recusada de novo.
    teste::ServidorLocal servidor({"--roteiro", "ok,422,422"});
    const std::string cpfCorrigido = teste_executor::cpfValido(1);
    teste::Conectado c(servidor);
    Espaco e;
    const auto turmas = e.carga("turmas", {{turma(1), "codigo:t1"}, {turma(2), "codigo:t2"}}, kUmaRequisicaoPorVez);
    const auto formandos = e.carga(
        "formandos", {{formando(1, 1), chaveCpf(1)}, {formando(2, 2), chaveCpf(2)}, {formando(3, 2), chaveCpf(3)}},
        kUmaRequisicaoPorVez);
    e.vincular(formandos, "turma_codigo", turmas, "codigo", "codigo_turma_id");

    auto r = importarConciliacao(e.banco, c.cliente, e.id, catalogoEmbutido());
    ASSERT_TRUE(r) << r.error().mensagem;
    EXPECT_EQ(r->desfecho, DesfechoConciliacao::cargaComErros);
    EXPECT_EQ(r->mensagem, "A carga “Formandos” terminou com 1 erro(s).");
    EXPECT_EQ(e.status(), "erro");
    EXPECT_EQ(e.linha(formandos, 2)["status"], "erro");
    EXPECT_EQ(e.linha(formandos, 3)["status"], "ok");
    EXPECT_EQ(e.linha(turmas, 2)["status"], "ok");
    EXPECT_EQ(registrosNoServidor(servidor, "formandos").size(), 2u);

    // Com a linha em erro a checagem não deixa importar.
    auto recusada = importarConciliacao(e.banco, c.cliente, e.id, catalogoEmbutido());
    ASSERT_FALSE(recusada);
    EXPECT_EQ(recusada.error().mensagem, kMensagemPendencias);
    EXPECT_EQ(e.status(), "erro");

    // A linha recusada pelo servidor é corrigida (o CPF do formando 1 passa a ser válido).
    Json corrigido = e.payload(formandos, 2);
    corrigido["cpf"] = cpfCorrigido;
    ASSERT_TRUE(corrigirRegistro(e.banco, teste::destino("formandos"), formandos, 2, corrigido));
    r = importarConciliacao(e.banco, c.cliente, e.id, catalogoEmbutido());
    ASSERT_TRUE(r) << r.error().mensagem;
    EXPECT_EQ(r->desfecho, DesfechoConciliacao::concluida);
    EXPECT_EQ(e.status(), "concluida");

    // Morto depois do último envio, antes de marcar "concluida": importar de
    // novo só termina, sem enviar nada.
    ASSERT_TRUE(atualizarConciliacao(e.banco, e.id, Json{{"status", "importando"}}));
    r = importarConciliacao(e.banco, c.cliente, e.id, catalogoEmbutido());
    ASSERT_TRUE(r) << r.error().mensagem;
    EXPECT_EQ(e.status(), "concluida");

    const auto idTurma = idsPorCampo(registrosNoServidor(servidor, "turmas"), "codigo");
    EXPECT_EQ(idTurma.size(), 2u);
    EXPECT_EQ(registrosNoServidor(servidor, "turmas").size(), 2u);
    const auto turmaDoFormando = porCampo(registrosNoServidor(servidor, "formandos"), "cpf", "codigo_turma_id");
    ASSERT_EQ(registrosNoServidor(servidor, "formandos").size(), 3u);
    EXPECT_EQ(turmaDoFormando.at(cpfCorrigido), idTurma.at("T1"));
    EXPECT_EQ(turmaDoFormando.at(cpf(2)), idTurma.at("T2"));
    EXPECT_EQ(turmaDoFormando.at(cpf(3)), idTurma.at("T2"));
}

// Vínculo opcional sem correspondência: não impede a importação e o campo de
// destino do registro dependente segue sem valor.
TEST(ImportacaoConciliacao, VinculoOpcionalSemCorrespondencia) {
    teste::ServidorLocal servidor;
    teste::Conectado c(servidor);
    Espaco e;
    const auto turmas = e.carga("turmas", {{turma(1), "codigo:t1"}});
    Json f = Json::parse(formando(1, 1));
    f["matricula"] = "M-404";
    // Set by hand because no link in this test writes codigo_turma_id.
    f["codigo_turma_id"] = 1;
    const auto formandos = e.carga("formandos", {{f.dump(), chaveCpf(1)}});
    // The final false makes the link optional. matricula is compared with instituicao, where
    // "M-404" has no match; with a required link the same data would stop the import as a pending
    // item.
    e.vincular(formandos, "matricula", turmas, "instituicao", "subturma_id", false);
    auto r = importarConciliacao(e.banco, c.cliente, e.id, catalogoEmbutido());
    ASSERT_TRUE(r) << r.error().mensagem;
    EXPECT_EQ(r->desfecho, DesfechoConciliacao::concluida);
    // The field must be absent, not null, both in the local payload and in the record that reached
    // the server.
    EXPECT_FALSE(e.payload(formandos, 2).contains("subturma_id"));
    const auto registros = registrosNoServidor(servidor, "formandos");
    ASSERT_EQ(registros.size(), 1u);
    EXPECT_FALSE(registros[0].second.contains("subturma_id"));
}

// Cancelamento pedido: nenhuma carga começa depois dele, o espaço fica em
// "erro" e a próxima importação faz tudo.
TEST(ImportacaoConciliacao, CancelamentoParaAntesDaProximaCarga) {
    teste::ServidorLocal servidor;
    teste::Conectado c(servidor);
    Espaco e;
    e.carga("turmas", {{turma(1), "codigo:t1"}});
    std::stop_source parar;
    // The stop is requested before the call, so the result does not depend on timing: the import
    // finds the token already triggered before its first load.
    parar.request_stop();
    OpcoesImportacaoConciliacao o;
    o.cancelar = parar.get_token();
    auto r = importarConciliacao(e.banco, c.cliente, e.id, catalogoEmbutido(), o);
    ASSERT_TRUE(r) << r.error().mensagem;
    EXPECT_EQ(r->desfecho, DesfechoConciliacao::interrompida);
    // "erro" here does not block the next attempt, because no row was refused. In the test with a
    // refused row, the same status came with a row in error, and that row is what held the import
    // back.
    EXPECT_EQ(e.status(), "erro");
    EXPECT_TRUE(registrosNoServidor(servidor, "turmas").empty());
    // Called without o, whose token remains stopped and would interrupt this import too.
    r = importarConciliacao(e.banco, c.cliente, e.id, catalogoEmbutido());
    ASSERT_TRUE(r) << r.error().mensagem;
    EXPECT_EQ(r->desfecho, DesfechoConciliacao::concluida);
    EXPECT_EQ(registrosNoServidor(servidor, "turmas").size(), 1u);
}

// Uma carga cuja execução lança (o banco local recusa a marca final do job,
// ou o callback de quem chama lança): o job fica "pausado" com a mensagem no
// log, o registro de execução no servidor é fechado com as contagens do banco,
// o espaço fica em "erro" e importar de novo termina sem repetir registros.
TEST(ImportacaoConciliacao, CargaQueFalhaFicaPausadaEFechaORegistroNoServidor) {
    struct Caso {
        const char* nome;
        bool gatilhoNoBanco;  // senão, o callback lança
        std::string mensagem;
    };
    const std::vector<Caso> casos{
        {"banco local", true, "database or disk is full"},
        {"callback", false, "janela fechada no meio do envio"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        teste::ServidorLocal servidor;
        teste::Conectado c(servidor);
        Espaco e;
        const auto turmas = e.carga("turmas", {{turma(1), "codigo:t1"}, {turma(2), "codigo:t2"}});
        if (caso.gatilhoNoBanco) {
            ASSERT_TRUE(e.banco.executarSql(
                "CREATE TRIGGER disco_cheio BEFORE UPDATE OF status ON jobs WHEN NEW.status = 'concluido' "
                "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
        }
        OpcoesImportacaoConciliacao o;
        o.aoPasso = [&caso](const PassoImportacao& p) {
            if (!caso.gatilhoNoBanco && p.etapa == EtapaCarga::progresso) throw FalhaOperacao(caso.mensagem);
        };
        auto r = importarConciliacao(e.banco, c.cliente, e.id, catalogoEmbutido(), o);
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().mensagem.find(caso.mensagem), std::string::npos) << r.error().mensagem;
        EXPECT_EQ(e.status(), "erro");
        const Registro job = **e.banco.consultarUm("SELECT status FROM jobs WHERE id = ?", {turmas});
        EXPECT_EQ(job.at("status"), "pausado");
        const auto log = *e.banco.consultarSql(
            "SELECT mensagem FROM job_log WHERE job_id = ? AND nivel = 'erro' ORDER BY id", {turmas});
        ASSERT_FALSE(log.empty());
        EXPECT_NE(log.back().at("mensagem").get<std::string>().find(caso.mensagem), std::string::npos);

        const auto jobs = teste::jobsNoServidor(servidor);
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].value("jobLocalId", ""), std::to_string(turmas));
        EXPECT_TRUE(jobs[0].contains("finalizadoEm"));
        EXPECT_EQ(jobs[0].value("importados", -1), 2);
        EXPECT_EQ(jobs[0].value("totalLinhas", -1), 2);
        EXPECT_EQ(registrosNoServidor(servidor, "turmas").size(), 2u);

        if (caso.gatilhoNoBanco) {
            ASSERT_TRUE(e.banco.executarSql("DROP TRIGGER disco_cheio"));
        }
        r = importarConciliacao(e.banco, c.cliente, e.id, catalogoEmbutido());
        ASSERT_TRUE(r) << r.error().mensagem;
        EXPECT_EQ(r->desfecho, DesfechoConciliacao::concluida);
        EXPECT_EQ(e.status(), "concluida");
        EXPECT_EQ(registrosNoServidor(servidor, "turmas").size(), 2u);
    }
}
