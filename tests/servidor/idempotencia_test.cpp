// X-Import-Key e botões de falha das gravações, contra o binário do servidor.
#include <gtest/gtest.h>

#include "api/cliente_api.hpp"
#include "apoio/servidor_local.hpp"
#include "api/sessao.hpp"
#include "api/transporte_curl.hpp"

namespace {

using namespace std::chrono_literals;

// Base path for the writes in these tests; the batch address and the delete address are built by
// appending to it.
const std::string kRota = "/api/admin/rozidurevo/formandos";

// A client that is already logged in once constructed. Members are built in declaration order, so
// cliente and cofre exist before provedor receives them; keep that order.
struct Conectado {
    explicit Conectado(teste::ServidorLocal& s, const char* email = teste::emailDemo)
        : cliente(std::make_shared<TransporteCurl>(), s.url(), EscopoHttp({{"http", "127.0.0.1", s.porta()}})),
          provedor(cliente, cofre) {
        provedor.entrarComSenha(email, teste::senhaDemo);
    }
    // On DELETE the corpo argument is ignored and no body goes out. An empty chave leaves the
    // X-Import-Key header out, so that request is not tied to a stored answer.
    RespostaApi gravar(const Json& corpo, const std::string& chave, const std::string& metodo = "POST",
                       const std::string& rota = kRota) const {
        OpcoesRequisicao o;
        o.method = metodo;
        if (metodo != "DELETE") o.body = corpo;
        if (!chave.empty()) o.headers = {{"X-Import-Key", chave}};
        return cliente.chamar(rota, o);
    }
    // Counts what is really stored through a separate read, because a 201 alone cannot tell a new
    // write from a replayed answer.
    std::size_t registros() const {
        return cliente.chamar("/api/admin/rozidurevo/lookups/formandos").dados["itens"].size();
    }
    ClienteApi cliente;
    CofreEmMemoria cofre;
    ProvedorSessao provedor;
};

// The cpf is the one field that varies: the same cpf gives an identical body, and sent under
// another key it collides with the stored record.
Json formando(const std::string& cpf) {
    return Json{{"codigo_turma_id", 1}, {"nome_completo", "Ana Souza"}, {"email_pessoal", "ana@exemplo.test"},
                {"cpf", cpf}};
}

}  // namespace

TEST(IdempotenciaServidor, RepeteSoSucessoERecusaOutraRequisicaoCom422) {
    teste::ServidorLocal servidor;
    Conectado c(servidor);
    auto primeira = c.gravar(formando("33333333333"), "h:1:2");
    auto repetida = c.gravar(formando("33333333333"), "h:1:2");
    ASSERT_EQ(primeira.status, 201);
    EXPECT_EQ(repetida.status, 201);
    EXPECT_EQ(repetida.dados, primeira.dados);
    // Same key with a different cpf, so a different body: it must be neither replayed nor written,
    // which is why the count below stays at 1.
    auto outra = c.gravar(formando("44444444444"), "h:1:2");
    EXPECT_EQ(outra.status, 422);  // nunca 409, que o cliente leria como "duplicado"
    EXPECT_EQ(outra.codigo, Json("chave_idempotencia_reusada"));
    EXPECT_EQ(c.registros(), 1u);

    // Uma falha (409 de chave natural) não é guardada: depois que o registro
    // some, a mesma chave com o mesmo corpo é processada de novo.
    auto repetido = c.gravar(formando("33333333333"), "h:1:3");
    // h:1:3 is a new key, so nothing can be replayed and the request reaches the duplicate check,
    // where the cpf from the first write is still present.
    EXPECT_EQ(repetido.status, 409);
    const auto id = primeira.dados["id"].get<std::int64_t>();
    ASSERT_TRUE(c.gravar({}, "", "DELETE", kRota + "/" + std::to_string(id)).ok);
    // Had the 409 been stored under h:1:3, it would come back here although the record is gone.
    auto depois = c.gravar(formando("33333333333"), "h:1:3");
    EXPECT_EQ(depois.status, 201);
}

TEST(IdempotenciaServidor, CriacaoRepetidaDeRegistroApagadoEProcessadaDeNovo) {
    teste::ServidorLocal servidor;
    Conectado c(servidor);
    auto criada = c.gravar(formando("33333333333"), "h:1:2");
    ASSERT_EQ(criada.status, 201);
    const auto id = criada.dados["id"].get<std::int64_t>();
    ASSERT_TRUE(c.gravar({}, "", "DELETE", kRota + "/" + std::to_string(id)).ok);
    // A replay would also carry status 201, so the status proves little here; the differing id and
    // the count of 1 show that a new record was written.
    auto de_novo = c.gravar(formando("33333333333"), "h:1:2");
    ASSERT_EQ(de_novo.status, 201);
    EXPECT_NE(de_novo.dados["id"], criada.dados["id"]);  // não devolve o id que não existe mais
    EXPECT_EQ(c.registros(), 1u);
    // O lote segue a mesma regra.
    Json lote{{"registros", Json::array({formando("44444444444")})}};
    auto l1 = c.gravar(lote, "h:1:lote:5", "POST", kRota + "/lote");
    ASSERT_TRUE(l1.ok);
    const auto idLote = l1.dados["resultados"][0]["id"].get<std::int64_t>();
    ASSERT_TRUE(c.gravar({}, "", "DELETE", kRota + "/" + std::to_string(idLote)).ok);
    // The batch answer reports each item under resultados, so the new id has to be looked up
    // inside it rather than at the top level.
    auto l2 = c.gravar(lote, "h:1:lote:5", "POST", kRota + "/lote");
    ASSERT_TRUE(l2.ok);
    EXPECT_EQ(l2.dados["resultados"][0]["ok"], true);
    EXPECT_NE(l2.dados["resultados"][0]["id"], l1.dados["resultados"][0]["id"]);
}

TEST(IdempotenciaServidor, ChavesSaoPorUsuarioEVencem) {
    teste::ServidorLocal servidor({"--validade-chaves", "1"});
    auto arquivoSenha = servidor.pasta() / "senha.txt";
    // Seeds a second user into the data folder of the running server, with the same password file,
    // so Conectado can log in as the colleague with its usual password.
    ASSERT_EQ(teste::rodar({ROZIDUREVO_SERVIDOR, "semear", "--dados", (servidor.pasta() / "dados").string(),
                            "--senha-arquivo", arquivoSenha.string(), "--email", "colega@formaturas-demo.test"})
                  .first,
              0);
    Conectado a(servidor);
    Conectado b(servidor, "colega@formaturas-demo.test");
    ASSERT_EQ(a.gravar(formando("33333333333"), "h:1:2").status, 201);
    // Outro usuário do mesmo tenant com a mesma chave não recebe a resposta de A.
    EXPECT_EQ(b.gravar(formando("44444444444"), "h:1:2").status, 201);
    // With a fresh key, B still collides with A's cpf: keys are separate per user, but the records
    // are shared inside the tenant.
    EXPECT_EQ(b.gravar(formando("33333333333"), "h:1:9").status, 409);
    std::this_thread::sleep_for(2100ms);
    // Vencida, a chave não prende mais o conteúdo.
    EXPECT_EQ(a.gravar(formando("55555555555"), "h:1:2").status, 201);
    // The three are 333…, 444… and 555…; B's 409 added nothing.
    EXPECT_EQ(a.registros(), 3u);
}

// Each write takes the next script entry in order, while the login and the count reads take none.
// So r1 gets 503, r2 429:2, r3 cair, r4 500depois, r5 travar:300 and the last write 201. Adding a
// write in the middle shifts the rest.
TEST(IdempotenciaServidor, RoteiroDeRespostasEFalhasDepoisDeGravar) {
    teste::ServidorLocal servidor({"--roteiro", "503,429:2,cair,500depois,travar:300,201"});
    Conectado c(servidor);
    auto r1 = c.gravar(formando("11111111111"), "k1");
    EXPECT_EQ(r1.status, 503);
    auto r2 = c.gravar(formando("11111111111"), "k1");
    EXPECT_EQ(r2.status, 429);
    EXPECT_EQ(r2.aguardar, 2.0);
    EXPECT_EQ(c.registros(), 0u);  // nada gravado até aqui
    auto r3 = c.gravar(formando("11111111111"), "k1");
    EXPECT_EQ(r3.status, 0);       // gravou e caiu
    EXPECT_EQ(c.registros(), 1u);
    auto r4 = c.gravar(formando("22222222222"), "k2");
    EXPECT_EQ(r4.status, 500);     // gravou e respondeu 500
    EXPECT_EQ(c.registros(), 2u);
    auto inicio = std::chrono::steady_clock::now();
    // k1 was stored when r3 wrote and dropped the connection. Without that stored answer, this
    // repeat would hit the duplicate cpf and return 409. The travar:300 entry accounts for the 300
    // ms minimum.
    auto r5 = c.gravar(formando("11111111111"), "k1");  // a nova tentativa recebe a resposta guardada
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, 300ms);
    EXPECT_EQ(r5.status, 201);
    EXPECT_EQ(c.gravar(formando("22222222222"), "k2").status, 201);
    EXPECT_EQ(c.registros(), 2u);

    // A separate folder and port 0, which lets the system pick a free port, leave the invalid
    // script entry as the reason for exit code 1.
    auto [codigo, saida] = teste::rodar(
        {ROZIDUREVO_SERVIDOR, "--dados", (servidor.pasta() / "outro").string(), "--porta", "0", "--roteiro", "abc"});
    EXPECT_EQ(codigo, 1) << saida;
}
