// Consultas de existentes e valores guardados contra o servidor local, com
// falhas injetadas: na prévia uma falha é silenciosa; numa execução o bloco é
// retentado (obedecendo o 429) e, se ainda falhar, a consulta para com erro.
#include <gtest/gtest.h>

#include <thread>

#include "apoio_servidor.hpp"
#include "importacao/consulta_existentes.hpp"

namespace {

using namespace std::chrono_literals;

// Registros de formandos criados de uma vez (rota de lote); devolve os ids.
std::vector<std::string> criarFormandos(ClienteApi& cliente, const std::vector<std::string>& cpfs) {
    Json registros = Json::array();
    // The position makes each name and e-mail distinct; the caller chooses only the CPF, which is
    // the key searched later.
    for (std::size_t i = 0; i < cpfs.size(); ++i)
        registros.push_back({{"codigo_turma_id", 1},
                             {"nome_completo", "Pessoa " + std::to_string(i)},
                             {"email_pessoal", "p" + std::to_string(i) + "@exemplo.test"},
                             {"cpf", cpfs[i]},
                             {"cidade", "Santos"}});
    OpcoesRequisicao o;
    o.method = "POST";
    o.body = Json{{"registros", registros}};
    auto r = cliente.chamar(*teste::destino("formandos").endpoints.lote, o);
    // Throws instead of using an assertion, because a fatal gtest assertion cannot be used in a
    // function that returns a value.
    if (!r.ok) throw std::runtime_error("lote falhou: " + r.dados.dump());
    std::vector<std::string> ids;
    // dump gives the JSON text of the id: a number 7 becomes "7", the form the tests compare with
    // the lookup results. A text id would keep its quotes.
    for (const auto& item : r.dados["resultados"]) ids.push_back(item["id"].dump());
    return ids;
}

// Começo da próxima janela de um segundo do limitador do servidor.
void esperarNovaJanela() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    // At 300 ms into a second this sleeps 720 ms, landing 20 ms after the boundary. It relies on
    // the server counting its windows in whole seconds of the same monotonic clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 - ms % 1000 + 20));
}

// CPFs válidos distintos (o servidor não confere dígitos; a forma basta).
std::vector<std::string> chavesCpf(int n) {
    std::vector<std::string> r;
    // Starting at 10000000000 gives eleven digits without padding, so i = 5 yields
    // "cpf:10000000005". The LL suffix keeps the sum in 64 bits.
    for (int i = 0; i < n; ++i) r.push_back("cpf:" + std::to_string(10000000000LL + i));
    return r;
}

}  // namespace

TEST(BuscarExistentes, AchaEmBlocosEValoresAtuais) {
    teste::ServidorLocal servidor;
    teste::Conectado c(servidor);
    const Destino& formandos = teste::destino("formandos");
    auto ids = criarFormandos(c.cliente, {"52998224725", "11144477735"});
    auto chaves = chavesCpf(1100);  // três blocos de até 500
    // With the key appended below there are 1101 keys, split into 500, 500 and 101. Index 700
    // falls in the second block and index 1100 in the third, so both are found only if the results
    // of all blocks are joined.
    chaves[700] = "cpf:11144477735";
    chaves.push_back("cpf:52998224725");
    auto achados = buscarExistentes(c.cliente, formandos, chaves, {.modo = ModoConsulta::execucao});
    ASSERT_TRUE(achados) << achados.error().mensagem;
    // Keys without a record are left out of the map, not stored with an empty id.
    EXPECT_EQ(achados->size(), 2u);
    EXPECT_EQ(achados->at("cpf:52998224725"), ids[0]);
    EXPECT_EQ(achados->at("cpf:11144477735"), ids[1]);

    auto valores = buscarValoresAtuais(c.cliente, formandos, ids, {"cidade", "cpf"});
    ASSERT_TRUE(valores);
    EXPECT_EQ((*valores)[ids[0]], (Json{{"cpf", "52998224725"}, {"cidade", "Santos"}}));

    // Destino sem rota de busca, ou sem chaves: nada é pedido.
    Destino semBusca = formandos;
    // Changed on a copy, so the shared destination keeps its route for the calls that follow.
    semBusca.endpoints.buscar.reset();
    EXPECT_TRUE(buscarExistentes(c.cliente, semBusca, chaves)->empty());
    EXPECT_TRUE(buscarExistentes(c.cliente, formandos, {})->empty());
}

TEST(BuscarExistentes, FalhaDoServidorSilenciosaNaPreviaEFatalNaExecucao) {
    teste::ServidorLocal servidor({"--falhas", "1"});
    teste::Conectado c(servidor);
    const Destino& formandos = teste::destino("formandos");
    auto chaves = chavesCpf(3);

    // Without options the call runs as a preview: the failure comes back as a success with an
    // empty map, which the caller cannot tell from "none exist".
    auto previa = buscarExistentes(c.cliente, formandos, chaves);
    ASSERT_TRUE(previa);
    EXPECT_TRUE(previa->empty());

    std::vector<std::chrono::milliseconds> esperas;
    // The injected wait only records the times, so the test does not sleep through the retries.
    auto execucao = buscarExistentes(c.cliente, formandos, chaves,
                                     {.modo = ModoConsulta::execucao,
                                      .cancelar = {},
                                      .esperar = [&](std::chrono::milliseconds t) { esperas.push_back(t); }});
    ASSERT_FALSE(execucao);
    // Two waits mean three attempts, with the delay doubling from 800 to 1600 ms and no wait after
    // the last failure.
    EXPECT_EQ(esperas, (std::vector<std::chrono::milliseconds>{800ms, 1600ms}));
    // Three keys fit in one block, hence "1 de 1". The text stops at "Erro 50" so that any status
    // from 500 to 509 matches.
    EXPECT_NE(execucao.error().mensagem.find("Não foi possível consultar os registros existentes no servidor "
                                             "(bloco 1 de 1: Erro 50"),
              std::string::npos)
        << execucao.error().mensagem;
    EXPECT_NE(execucao.error().mensagem.find("Nada foi enviado"), std::string::npos);

    auto valores = buscarValoresAtuais(c.cliente, formandos, {"1"}, {"cpf"},
                                       {.modo = ModoConsulta::execucao, .cancelar = {}, .esperar = [](auto) {}});
    EXPECT_FALSE(valores);
}

TEST(BuscarExistentes, SemConexaoNaExecucaoParaComMensagem) {
    // The server lives only inside this block. Its port is kept after it stops, so that later
    // connections find nobody listening.
    int porta = 0;
    {
        teste::ServidorLocal servidor;
        porta = servidor.porta();
    }
    // The client is built by hand because there is no server left to log in to.
    ClienteApi cliente(std::make_shared<TransporteCurl>(), "http://127.0.0.1:" + std::to_string(porta),
                       EscopoHttp({{"http", "127.0.0.1", porta}}));
    const Destino& formandos = teste::destino("formandos");
    EXPECT_TRUE(buscarExistentes(cliente, formandos, chavesCpf(2))->empty());
    int tentativas = 0;
    auto r = buscarExistentes(cliente, formandos, chavesCpf(2),
                              {.modo = ModoConsulta::execucao, .cancelar = {}, .esperar = [&](auto) { ++tentativas; }});
    ASSERT_FALSE(r);
    // This counts waits, not requests: a lost connection gets the same three attempts as a server
    // error.
    EXPECT_EQ(tentativas, 2);
    EXPECT_NE(r.error().mensagem.find("Falha de conexão com o servidor"), std::string::npos);
}

TEST(BuscarExistentes, ObedeceAoLimiteDeRequisicoes) {
    teste::ServidorLocal servidor({"--limite-req-s", "2"});
    // Aligned before connecting, so that the setup requests start in a fresh window instead of the
    // remainder of the current one.
    esperarNovaJanela();
    teste::Conectado c(servidor);
    const Destino& formandos = teste::destino("formandos");
    auto ids = criarFormandos(c.cliente, {"52998224725"});
    auto chaves = chavesCpf(4000);  // 8 blocos a 2 requisições por segundo: algum leva 429
    // The one existing key sits in the eighth and last block, so it is found only if the limited
    // blocks are repeated and not skipped.
    chaves.back() = "cpf:52998224725";
    std::vector<std::chrono::milliseconds> esperas;
    auto r = buscarExistentes(c.cliente, formandos, chaves,
                              {.modo = ModoConsulta::execucao, .cancelar = {}, .esperar = [&](auto t) {
                                   esperas.push_back(t);
                                   // This wait has to be real: without it the retries would fall
                                   // in the same window and use up the attempts.
                                   std::this_thread::sleep_for(t);
                               }});
    ASSERT_TRUE(r) << r.error().mensagem;
    EXPECT_EQ(r->at("cpf:52998224725"), ids[0]);
    ASSERT_FALSE(esperas.empty());
    // The first wait is 1000 ms, not the 800 ms used after a server error: the delay for a 429
    // takes the place of the usual one.
    EXPECT_EQ(esperas.front(), 1000ms);
}

TEST(BuscarExistentes, CanceladaNaExecucaoEErro) {
    teste::ServidorLocal servidor;
    teste::Conectado c(servidor);
    std::stop_source parar;
    // Stopping before the call makes the result independent of timing.
    parar.request_stop();
    auto r = buscarExistentes(c.cliente, teste::destino("formandos"), chavesCpf(2),
                              {.modo = ModoConsulta::execucao, .cancelar = parar.get_token(), .esperar = {}});
    // Cancelling must give an error, since an empty map would read as "no record exists" and the
    // rows could be sent as new.
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().mensagem.find("cancelada"), std::string::npos);
}
