// O cliente da API contra o servidor local de verdade, numa porta livre.
#include <gtest/gtest.h>

#include "api/catalogo_servidor.hpp"
#include "api/entrada.hpp"
#include "api/sessao.hpp"
#include "apoio/servidor_local.hpp"
#include "api/transporte_curl.hpp"

namespace {

using namespace std::chrono_literals;

// The order of the members matters: provedor is built from cliente and cofre, so both must exist
// first. The constructor logs in at once and lets ApiError escape if that fails, so a finished
// object has an authenticated client. Each instance owns its client, which allows two users
// against one server.
struct Conectado {
    explicit Conectado(teste::ServidorLocal& s, const char* email = teste::emailDemo)
        : cliente(std::make_shared<TransporteCurl>(), s.url(), EscopoHttp({{"http", "127.0.0.1", s.porta()}})),
          provedor(cliente, cofre) {
        provedor.entrarComSenha(email, teste::senhaDemo);
    }
    ClienteApi cliente;
    CofreEmMemoria cofre;
    ProvedorSessao provedor;
};

// The name reflects the default only: the same helper builds PUT, PATCH and DELETE requests. The
// body is always set, so a null Json is still sent as a body.
OpcoesRequisicao post(Json corpo, std::string metodo = "POST") {
    OpcoesRequisicao o;
    o.method = std::move(metodo);
    o.body = std::move(corpo);
    return o;
}

// Builds a record with the fields the server requires, all in turma 1. The e-mail is the same for
// all of them, so the cpf is what tells two records apart.
Json formando(const std::string& cpf, const std::string& nome = "Ana Souza") {
    return Json{{"codigo_turma_id", 1}, {"nome_completo", nome}, {"email_pessoal", "ana@exemplo.test"}, {"cpf", cpf}};
}

}  // namespace

// Walks through the three ways of logging in against one server. They run in sequence because the
// QR part reuses the session obtained with the access code.
TEST(ClienteContraServidor, EntradaPorSenhaCodigoEQr) {
    teste::ServidorLocal servidor;
    ClienteApi anonimo(std::make_shared<TransporteCurl>(), servidor.url(),
                       EscopoHttp({{"http", "127.0.0.1", servidor.porta()}}));
    CofreEmMemoria cofre;
    ProvedorSessao provedor(anonimo, cofre);
    try {
        provedor.entrarComSenha(teste::emailDemo, "errada");
        ADD_FAILURE();
    } catch (const ApiError& e) {
        EXPECT_EQ(e.status(), 401);
        EXPECT_STREQ(e.what(), "E-mail ou senha inválidos.");
        EXPECT_EQ(e.code(), Json("credenciais_invalidas"));
    }
    // A refused login must leave no session behind in the provider.
    EXPECT_FALSE(provedor.sessao());

    // Código de acesso: o servidor pergunta o canal; o código sai no console dele.
    auto pedido = solicitarCodigo(anonimo, teste::emailDemo);
    // Without a channel the first request only returns the choices. The second one names the
    // channel, and its answer shows the destination with most of it masked.
    ASSERT_TRUE(pedido.needsChannelSelection);
    ASSERT_EQ(pedido.options.size(), 3u);
    EXPECT_EQ(pedido.options[1].type, "sms");
    auto enviado = solicitarCodigo(anonimo, teste::emailDemo, "whatsapp");
    EXPECT_EQ(enviado.channel, "whatsapp");
    EXPECT_EQ(enviado.maskedTarget, "(**) *****-4321");
    std::string codigo = servidor.proximoCodigo();
    ASSERT_EQ(codigo.size(), 9u);
    std::string errado = codigo;
    // Changes the first digit and keeps the length: a leading 4 becomes 5, and a 9 wraps to 0. The
    // refusal is then due to the value and not the format. The right code still works afterwards,
    // so one wrong attempt does not use it up.
    errado[0] = errado[0] == '9' ? '0' : static_cast<char>(errado[0] + 1);
    EXPECT_THROW(verificarCodigo(anonimo, teste::emailDemo, errado), ApiError);
    auto aplicada = provedor.aplicarSessao(verificarCodigo(anonimo, teste::emailDemo, codigo));
    EXPECT_TRUE(aplicada.guardada);
    EXPECT_EQ(nomeUsuario(*provedor.sessao()), "Usuário Formaturas Demo");
    EXPECT_THROW(verificarCodigo(anonimo, teste::emailDemo, codigo), ApiError);  // uso único

    // QR: gerado sem credenciais, aprovado por um usuário já autenticado.
    ClienteApi celular(std::make_shared<TransporteCurl>(), servidor.url(), anonimo.escopo());
    // One client plays the phone and the other the computer. The session has to be copied to the
    // phone before the computer's is cleared on the next statement.
    celular.definirSessao(anonimo.sessao());
    anonimo.definirSessao(std::nullopt);
    auto qr = gerarQrLogin(anonimo);
    ASSERT_FALSE(qr.code.empty());
    EXPECT_EQ(qr.expiresIn, 120);
    // The states are checked in order: pending, scanned, approved, then expired. The phone makes
    // each change, and the computer only asks, without credentials.
    EXPECT_EQ(consultarQrLogin(anonimo, qr.code).status, "pending");
    EXPECT_TRUE(celular.chamar("/api/membership/qr-login/scan", post({{"code", qr.code}})).ok);
    EXPECT_EQ(consultarQrLogin(anonimo, qr.code).status, "scanned");
    EXPECT_TRUE(celular.chamar("/api/membership/qr-login/approve", post({{"code", qr.code}})).ok);
    auto aprovado = consultarQrLogin(anonimo, qr.code);
    EXPECT_EQ(aprovado.status, "approved");
    EXPECT_TRUE(sessaoDeRespostaLogin(aprovado.data));
    EXPECT_EQ(consultarQrLogin(anonimo, qr.code).status, "expired");  // a resposta de login sai uma vez
    try {
        // The slash is part of the code and is sent encoded as %2F. It therefore stays a single
        // path segment, and the answer is the one for an unknown session.
        consultarQrLogin(anonimo, "nao-existe/x");
        ADD_FAILURE();
    } catch (const ApiError& e) {
        EXPECT_EQ(e.status(), 404);
        EXPECT_STREQ(e.what(), "Sessão de QR inválida.");
    }
    // A new code is needed because the previous one has ended. It is denied without being scanned
    // first, so pending can go straight to denied.
    auto negado = gerarQrLogin(anonimo);
    EXPECT_TRUE(celular.chamar("/api/membership/qr-login/deny", post({{"code", negado.code}})).ok);
    EXPECT_EQ(consultarQrLogin(anonimo, negado.code).status, "denied");
}

// The statements build on each other: the record created first is later repeated, looked up by
// another tenant and finally deleted.
TEST(ClienteContraServidor, StatusDeErroNoEnvelope) {
    teste::ServidorLocal servidor;
    Conectado c(servidor);
    const std::string rota = "/api/admin/rozidurevo/formandos";

    auto criado = c.cliente.chamar(rota, post(formando("12345678909")));
    ASSERT_TRUE(criado.ok) << criado.erro.value_or("");
    EXPECT_EQ(criado.status, 201);
    auto id = criado.dados["id"].get<std::int64_t>();

    // The name differs but the cpf is the same, and that alone makes a duplicate. The 409 carries
    // the id of the stored record, so the caller can refer to it.
    auto repetido = c.cliente.chamar(rota, post(formando("12345678909", "Outra")));
    EXPECT_EQ(repetido.status, 409);
    EXPECT_EQ(repetido.dados["id"], id);
    EXPECT_EQ(repetido.codigo, Json("duplicado"));

    // The server gathers all field problems in one answer, and the client joins them into a single
    // line. The field of the wrong type comes first, followed by the missing ones.
    auto invalido = c.cliente.chamar(rota, post({{"nome_completo", "Sem CPF"}, {"codigo_turma_id", "x"}}));
    EXPECT_EQ(invalido.status, 422);
    EXPECT_EQ(invalido.erro, "codigo_turma_id: deve ser um número; email_pessoal: obrigatório; cpf: obrigatório");

    // When registros is not a list there are no rows to report on, so the whole batch is refused
    // with 400 instead of giving results row by row.
    auto formato = c.cliente.chamar(rota + "/lote", post({{"registros", "não é lista"}}));
    EXPECT_EQ(formato.status, 400);
    EXPECT_EQ(formato.erro, "registros: deve ser uma lista de registros");

    auto desconhecido = c.cliente.chamar("/api/admin/rozidurevo/nao_existe", post(Json::object()));
    EXPECT_EQ(desconhecido.status, 404);
    EXPECT_EQ(desconhecido.erro, "Destino desconhecido: nao_existe");

    // Sem credenciais: 401; com o tenant de outra pessoa: 403.
    OpcoesRequisicao semAuth;
    semAuth.auth = false;
    auto anonimo = c.cliente.chamar("/api/admin/rozidurevo/catalogo", semAuth);
    EXPECT_EQ(anonimo.status, 401);
    EXPECT_EQ(anonimo.erro, "Não autenticado: entre novamente.");
    auto sessao = *c.cliente.sessao();
    // The token stays valid and only the tenant changes, which is why the answer is 403 and not
    // 401. The original session is put back below because later requests on this client depend on
    // it.
    c.cliente.definirSessao(SessaoApi{sessao.token, sessao.tenantId + 1});
    EXPECT_EQ(c.cliente.chamar("/api/admin/rozidurevo/catalogo").status, 403);
    c.cliente.definirSessao(sessao);

    // Registro de outro tenant: 404 ao excluir ou atualizar, como um que não
    // existe (a resposta não confirma o id); o próprio some com DELETE.
    Conectado outro(servidor, teste::emailOutro);
    // The body here is a null JSON value, while the owner's DELETE further down has no body at
    // all. The server accepts both forms.
    auto alheio = outro.cliente.chamar(rota + "/" + std::to_string(id), post(Json(), "DELETE"));
    EXPECT_EQ(alheio.status, 404);
    EXPECT_EQ(alheio.erro, "Registro não encontrado.");
    EXPECT_EQ(outro.cliente.chamar(rota + "/" + std::to_string(id), post({{"nome_completo", "X"}}, "PUT")).status, 404);
    // Keys are written as field:value. This cpf was registered by the first user, so an empty list
    // shows that the search stays within the caller's own tenant.
    EXPECT_TRUE(outro.cliente.chamar(rota + "/existentes", post({{"chaves", {"cpf:12345678909"}}}))
                    .dados["existentes"]
                    .empty());
    OpcoesRequisicao excluir;
    excluir.method = "DELETE";
    EXPECT_TRUE(c.cliente.chamar(rota + "/" + std::to_string(id), excluir).ok);
    // A second DELETE finds nothing and gives 404, so a caller that repeats the request must
    // expect that status even though the record is gone.
    EXPECT_EQ(c.cliente.chamar(rota + "/" + std::to_string(id), excluir).status, 404);
}

// Follows the calls of an import in order: catalogue, turmas, batch, existing keys, update,
// lookups and job record. The server starts with one module switched off, so some destinations are
// unavailable from the beginning.
TEST(ClienteContraServidor, RotasDeDadosDeUmaImportacao) {
    teste::ServidorLocal servidor({}, {"--sem-modulo", "Frota"});
    Conectado c(servidor);
    const std::string rota = "/api/admin/rozidurevo/formandos";

    auto indisponiveis = destinosIndisponiveisNoServidor(c.cliente);
    // The disabled module has to make this list non-empty, while formandos must stay usable for
    // the steps below. The catalogue still lists all 94 destinations, so being listed does not
    // mean being available.
    EXPECT_FALSE(indisponiveis.empty());
    EXPECT_FALSE(indisponiveis.contains("formandos"));
    auto catalogo = buscarCatalogoServidor(c.cliente);
    ASSERT_TRUE(catalogo);
    EXPECT_EQ((*catalogo)["destinos"].size(), 94u);

    auto turmas = c.cliente.requisitar("/api/admin/turmas");
    ASSERT_EQ(turmas["turmas"].size(), 3u);
    EXPECT_EQ(turmas["turmas"][0]["nome_turma"], "Medicina 2026");

    // The four rows are a valid one, one lacking required fields, another valid one, and one
    // repeating the first cpf. Results come back in the same order, so a row is matched to its
    // result by index.
    Json registros = Json::array({formando("11111111111", "Bruno"), Json{{"nome_completo", "Sem nada"}},
                                  formando("22222222222", "Carla"), formando("11111111111", "Bruno de novo")});
    auto lote = c.cliente.chamar(rota + "/lote", post({{"registros", registros}}));
    // The request as a whole succeeds even though one row failed, so callers have to look at ok in
    // each result.
    ASSERT_TRUE(lote.ok);
    const auto& res = lote.dados["resultados"];
    ASSERT_EQ(res.size(), 4u);
    EXPECT_TRUE(res[0]["ok"].get<bool>());
    EXPECT_FALSE(res[1]["ok"].get<bool>());
    EXPECT_NE(res[1]["erro"].get<std::string>().find("obrigatório"), std::string::npos);
    EXPECT_TRUE(res[3]["duplicado"].get<bool>());
    // A duplicate is detected inside the same batch too, and it points to the id the first row has
    // just received.
    EXPECT_EQ(res[3]["id"], res[0]["id"]);

    auto existentes = c.cliente.chamar(rota + "/existentes",
                                       post({{"chaves", {"cpf:11111111111", "cpf:22222222222", "cpf:3"}}}));
    // Two of the three keys belong to stored records. The unknown one is simply left out of the
    // answer and causes no error.
    EXPECT_EQ(existentes.dados["existentes"].size(), 2u);
    // dump() turns the numeric id into text, which serves both as part of the path and as the key
    // under which valores returns the record.
    std::string id = res[2]["id"].dump();
    auto atualizado = c.cliente.chamar(rota + "/" + id, post({{"nome_completo", "Carla Dias"}, {"telefone", ""}}, "PUT"));
    EXPECT_TRUE(atualizado.ok);
    auto valores = c.cliente.chamar(rota + "/valores", post({{"ids", {id}}, {"campos", {"nome_completo", "cpf"}}}));
    // Only the requested fields come back. The new name shows the update was stored, and the
    // unchanged cpf shows that PUT keeps fields it was not given.
    EXPECT_EQ(valores.dados["valores"][id], (Json{{"nome_completo", "Carla Dias"}, {"cpf", "22222222222"}}));

    auto itens = c.cliente.chamar("/api/admin/rozidurevo/lookups/turmas?turma_id=1");
    EXPECT_EQ(itens.dados["itens"].size(), 3u);  // turmas não têm escopo de turma
    EXPECT_EQ(itens.dados["itens"][0]["rotulo"], "Medicina 2026");
    // Both stored people belong to turma 1, so filtering by turma 2 gives none and by turma 1
    // gives two. The invalid row and the duplicate left no record behind.
    EXPECT_EQ(c.cliente.chamar("/api/admin/rozidurevo/lookups/formandos?turma_id=2").dados["itens"].size(), 0u);
    EXPECT_EQ(c.cliente.chamar("/api/admin/rozidurevo/lookups/formandos?turma_id=1").dados["itens"].size(), 2u);

    // The job is opened with POST and closed with PATCH, using the id from the first answer. The
    // closing figures add up: 2 imported, 1 duplicate and 1 error make the 4 rows.
    auto job = c.cliente.chamar("/api/admin/rozidurevo/jobs",
                                post({{"jobLocalId", "7"}, {"destino", "formandos"}, {"modo", "criar"},
                                      {"arquivoNome", "a.csv"}, {"totalLinhas", 4}, {"iniciadoEm", "2026-01-01T00:00:00.000Z"}}));
    ASSERT_EQ(job.status, 201);
    auto fechado = c.cliente.chamar("/api/admin/rozidurevo/jobs/" + job.dados["id"].dump(),
                                    post({{"importados", 2}, {"duplicados", 1}, {"erros", 1}, {"totalLinhas", 4},
                                          {"finalizadoEm", "2026-01-01T00:01:00.000Z"}}, "PATCH"));
    EXPECT_TRUE(fechado.ok);
    EXPECT_EQ(fechado.dados["importados"], 2);

    auto diag = c.cliente.chamar("/api/admin/rozidurevo/diagnostico");
    ASSERT_TRUE(diag.ok);
    EXPECT_EQ(diag.dados["total"], 94);
    // The diagnosis and the client's own list have to agree on how many destinations are
    // unavailable.
    EXPECT_EQ(diag.dados["comProblema"].get<int>(), static_cast<int>(indisponiveis.size()));
    // The body is empty, yet the answer is 404 and not 422: an unavailable destination is refused
    // before its fields are checked.
    auto frota = c.cliente.chamar("/api/admin/rozidurevo/veiculos", post(Json::object()));
    EXPECT_TRUE(frota.status == 404) << frota.status;
}

// The server ties an X-Import-Key to the request that first used it, so a client may repeat a
// request after losing the answer without creating a second record.
TEST(ClienteContraServidor, ChaveDeIdempotencia) {
    teste::ServidorLocal servidor;
    Conectado c(servidor);
    const std::string rota = "/api/admin/rozidurevo/formandos";
    auto comChave = [](Json corpo, const char* chave) {
        auto o = post(std::move(corpo));
        o.headers = {{"X-Import-Key", chave}};
        return o;
    };
    auto primeira = c.cliente.chamar(rota, comChave(formando("33333333333"), "abc:1:2"));
    // Without the key, the repeated cpf would give 409. Getting 201 with an identical body shows
    // that the stored answer was returned.
    auto repetida = c.cliente.chamar(rota, comChave(formando("33333333333"), "abc:1:2"));
    EXPECT_EQ(primeira.status, 201);
    EXPECT_EQ(repetida.status, 201);  // a primeira resposta, sem gravar de novo
    EXPECT_EQ(repetida.dados, primeira.dados);
    auto outra = c.cliente.chamar(rota, comChave(formando("44444444444"), "abc:1:2"));
    EXPECT_EQ(outra.status, 422);  // 409 seria lido como "duplicado"
    EXPECT_EQ(outra.codigo, Json("chave_idempotencia_reusada"));
    // Three requests were sent but one record exists: the repeat wrote nothing, and neither did
    // the refused one.
    EXPECT_EQ(c.cliente.chamar("/api/admin/rozidurevo/lookups/formandos").dados["itens"].size(), 1u);
}

// Runs once for each form of the header, a number of seconds and a date, each time against a new
// server so that the request count starts from zero.
TEST(ClienteContraServidor, LimiteDeRequisicoesComRetryAfter) {
    for (bool comoData : {false, true}) {
        std::vector<std::string> extras{"--limite-req-s", "3"};
        if (comoData) extras.push_back("--retry-after-data");
        teste::ServidorLocal servidor(extras);
        ClienteApi cliente(std::make_shared<TransporteCurl>(), servidor.url(),
                           EscopoHttp({{"http", "127.0.0.1", servidor.porta()}}));
        std::optional<RespostaApi> limitada;
        // Eight quick requests exceed the limit of 3 per second, and the loop stops at the first
        // 429. There is no login, so the other answers do not matter here.
        for (int i = 0; i < 8 && !limitada; ++i)
            if (auto r = cliente.chamar("/api/admin/turmas"); r.status == 429) limitada = r;
        ASSERT_TRUE(limitada) << "nenhum 429 em 8 requisições";
        EXPECT_EQ(limitada->erro, "Muitas requisições: aguarde um instante.");
        if (comoData) {
            // A data tem segundos inteiros: a espera de 1 s vira 1 ou 2 s, nunca os 5 s de quem não leu a data.
            ASSERT_TRUE(limitada->aguardar);
            EXPECT_GE(*limitada->aguardar, 1.0);
            EXPECT_LE(*limitada->aguardar, 2.0);
        } else {
            EXPECT_EQ(limitada->aguardar, 1.0);
        }
    }
}

// A failure rate of 1 makes each data request fail with 500 or 503. The HTML body cannot be read
// as JSON, so dados is null and the message is just "Erro 500" or "Erro 503".
TEST(ClienteContraServidor, FalhasSimuladasComCorpoHtml) {
    teste::ServidorLocal servidor({"--falhas", "1"});
    Conectado c(servidor);  // a entrada não sofre falhas simuladas
    for (int i = 0; i < 4; ++i) {
        auto r = c.cliente.chamar("/api/admin/rozidurevo/catalogo");
        ASSERT_TRUE(r.status == 500 || r.status == 503) << r.status;
        EXPECT_TRUE(r.dados.is_null());
        EXPECT_EQ(r.erro, "Erro " + std::to_string(r.status));
    }
    // Both helpers absorb the failure instead of throwing. An empty set of unavailable
    // destinations can therefore also mean that the server could not be asked.
    EXPECT_FALSE(buscarCatalogoServidor(c.cliente));
    EXPECT_TRUE(destinosIndisponiveisNoServidor(c.cliente).empty());
}

// The name alone has 5000 characters, well over the limit of 2000 bytes, while the login made by
// Conectado is small enough to pass. The client must receive the 413 with its JSON message and not
// a broken connection.
TEST(ClienteContraServidor, CorpoGrandeDemais) {
    teste::ServidorLocal servidor({"--limite-corpo", "2000"});
    Conectado c(servidor);
    auto r = c.cliente.chamar("/api/admin/rozidurevo/formandos",
                              post(formando("55555555555", std::string(5000, 'a'))));
    EXPECT_EQ(r.status, 413);
    EXPECT_EQ(r.erro, "O corpo da requisição passa do limite de 2000 bytes.");
}

