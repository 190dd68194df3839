/*
 * Checks how the API client turns requests into headers, bodies and addresses, and answers into
 * results or exceptions, without any network. A fake transport is given an answer with responder,
 * the client is called, and the requests it recorded in enviadas are inspected. The same failure
 * is seen through two styles: chamar returns an envelope with status and message, while requisitar
 * throws ApiError. The later tests cover the scope that decides which addresses may be contacted,
 * and the proxy rules built on it. Those tests share the process environment, so they set or clear
 * the variables they depend on before reading them.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "api/cliente_api.hpp"
#include "apoio/transporte_falso.hpp"

namespace {

// An entry is the triple of scheme, host and port, and all three have to match. The out-of-scope
// test below changes one part at a time.
const EscopoHttp escopoTeste({{"http", "127.0.0.1", 6206}});

// transporte must stay declared before api, because members are initialised in declaration order
// and api is built from it. Keeping the shared pointer here lets a test prepare answers and read
// what was sent. The base address ends in a slash, which must not be doubled when a path is joined
// to it.
struct Cliente {
    std::shared_ptr<TransporteFalso> transporte = std::make_shared<TransporteFalso>();
    ClienteApi api{transporte, "http://127.0.0.1:6206/", escopoTeste};
};

OpcoesRequisicao comCorpo(Json corpo, std::string metodo = "POST") {
    OpcoesRequisicao o;
    o.method = std::move(metodo);
    o.body = std::move(corpo);
    return o;
}

}  // namespace

// The order is message, error, mensagem, then errors, and a field that is not a string is skipped:
// with message 5 and error "e" the result is "e". An empty string still counts as found, so it
// comes back as "" and not as no value. Inside errors, fields are joined with "; " and the entries
// of a list with ", ". Odd values follow JavaScript's text conversion: null inside a list becomes
// empty, giving "1, , true", while a nested object becomes "[object Object]".
TEST(ExtrairMensagemErro, RegrasEmOrdem) {
    struct Caso {
        const char* corpo;
        std::optional<std::string> esperado;
    };
    const Caso casos[] = {
        {"null", std::nullopt},
        {R"("texto puro")", "texto puro"},
        {R"({"message":"m","error":"e","mensagem":"p"})", "m"},
        {R"({"message":5,"error":"e"})", "e"},
        {R"({"mensagem":"p","errors":["x"]})", "p"},
        {R"({"message":""})", ""},
        {R"({"errors":{"cpf":["inválido","duplicado"],"nome":"vazio"}})",
         "cpf: inválido, duplicado; nome: vazio"},
        {R"({"errors":[{"msg":"x"},"y"]})", "x; y"},
        {R"({"errors":[{"message":"a","msg":"b"},{"campo":1},7]})", R"(a; {"campo":1}; 7)"},
        {R"({"errors":[]})", ""},
        {R"({"errors":{}})", ""},
        {R"({"errors":{"n":[1,null,true],"o":{"a":1},"z":null}})",
         "n: 1, , true; o: [object Object]; z: null"},
        {R"({"errors":"texto"})", std::nullopt},
        {R"({"errors":null})", std::nullopt},
        {R"({"outra":"coisa"})", std::nullopt},
        {R"([1,2])", std::nullopt},
    };
    // The comparison is between optionals, so an empty message and a missing one are told apart.
    for (const auto& c : casos)
        EXPECT_EQ(extrairMensagemErro(Json::parse(c.corpo)), c.esperado) << c.corpo;
}

// chamar reports each outcome in the returned envelope, so the caller tests ok and status instead
// of catching exceptions.
TEST(ChamarApi, EnvelopeDeSucessoEDeErro) {
    Cliente c;
    c.transporte->responder(201, R"({"id":7})");
    auto ok = c.api.chamar("/api/x", comCorpo({{"a", 1}}));
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.status, 201);
    EXPECT_EQ(ok.dados["id"], 7);
    EXPECT_FALSE(ok.erro);

    c.transporte->responder(422, R"({"errors":{"cpf":["inválido","duplicado"],"nome":"vazio"},"code":"validacao"})");
    auto e = c.api.chamar("/api/x");
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.status, 422);
    EXPECT_EQ(e.erro, "cpf: inválido, duplicado; nome: vazio");
    EXPECT_EQ(e.codigo, Json("validacao"));

    // A body that is not JSON leaves dados null, and the message is then built from the status
    // alone, so no HTML reaches the user.
    c.transporte->responder(500, "<html><body>Internal Server Error</body></html>");
    auto html = c.api.chamar("/api/x");
    EXPECT_TRUE(html.dados.is_null());
    EXPECT_EQ(html.erro, "Erro 500");
    EXPECT_FALSE(html.codigo);

    // The code may also arrive under the name codigo, and it keeps its JSON type: here it is the
    // number 12 and not the text "12".
    c.transporte->responder(400, R"({"errors":[],"codigo":12})");
    auto vazio = c.api.chamar("/api/x");
    EXPECT_EQ(vazio.erro, "Erro 400");  // texto vazio não serve de mensagem
    EXPECT_EQ(vazio.codigo, Json(12));

    // An empty body is no error in itself: success depends on the status, and dados is simply
    // null.
    c.transporte->responder(204, "");
    auto semCorpo = c.api.chamar("/api/x");
    EXPECT_TRUE(semCorpo.ok);
    EXPECT_TRUE(semCorpo.dados.is_null());

    // The three bytes before the brace are a UTF-8 byte order mark, which must not stop the body
    // from being read as JSON.
    c.transporte->responder(200, "\xEF\xBB\xBF{\"a\":1}");
    EXPECT_EQ(c.api.chamar("/api/x").dados["a"], 1);
}

TEST(ChamarApi, RetryAfterComoNumeroPositivoOuData) {
    struct Caso {
        const char* valor;
        std::optional<double> aguardar;
    };
    // Uma data já passada vale 1 s (relógios desacertados não viram rajada).
    const Caso casos[] = {{"30", 30.0},   {" 2.5 ", 2.5}, {"0", std::nullopt},
                          {"-3", std::nullopt}, {"Wed, 21 Oct 2026 07:28:00 GMT", 1.0},
                          {"", std::nullopt}, {"inf", std::nullopt}, {"0x10", std::nullopt}};
    for (const auto& caso : casos) {
        Cliente c;
        c.transporte->responder(429, R"({"message":"devagar"})", {{"retry-after", caso.valor}});
        auto r = c.api.chamar("/api/x");
        EXPECT_EQ(r.status, 429);
        EXPECT_EQ(r.erro, "devagar");
        EXPECT_EQ(r.aguardar, caso.aguardar) << caso.valor;
    }
    // Without the header, a 429 carries no suggested wait at all, which is different from a wait
    // of zero.
    Cliente semCabecalho;
    semCabecalho.transporte->responder(429, "");
    EXPECT_FALSE(semCabecalho.api.chamar("/api/x").aguardar);
}

// As três formas de data HTTP viram o tempo até elas; o resto não é espera.
TEST(ChamarApi, RetryAfterDataHttp) {
    // Sun, 06 Nov 1994 08:49:37 GMT = 784111777 s desde 1970.
    const auto agora = std::chrono::system_clock::time_point(std::chrono::seconds(784111777 - 90));
    struct Caso {
        const char* valor;
        std::optional<double> aguardar;
    };
    // The reference instant is 08:48:07, 90 s before the first date, so the three spellings of
    // that date all give 90. The date at 08:48:00 lies 7 s in the past and is raised to 1, and the
    // one a day later gives 86400 + 90 = 86490 with no upper limit. An hour of 25, an unknown
    // month, a zone other than GMT or a missing time makes the whole value unusable.
    const Caso casos[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 90.0},
        {"Sunday, 06-Nov-94 08:49:37 GMT", 90.0},
        {"Sun Nov  6 08:49:37 1994", 90.0},
        {"Sun, 06 Nov 1994 08:48:00 GMT", 1.0},   // já passou
        {"Mon, 07 Nov 1994 08:49:37 GMT", 86490.0},  // um dia depois: quem espera limita
        {"Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},
        {"Sun, 06 Nov 1994 25:49:37 GMT", std::nullopt},
        {"Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994", std::nullopt},
        {"amanhã", std::nullopt},
    };
    // The current time is an argument, so these results do not depend on the day the test runs.
    for (const auto& caso : casos) EXPECT_EQ(segundosRetryAfter(caso.valor, agora), caso.aguardar) << caso.valor;
}

// On success requisitar returns the whole parsed body, so an outer "data" field is still there for
// the caller to open.
TEST(RequisitarApi, LancaApiErrorComMensagemStatusECodigo) {
    Cliente c;
    c.transporte->responder(200, R"({"data":{"x":1}})");
    EXPECT_EQ(c.api.requisitar("/api/x")["data"]["x"], 1);

    struct Caso {
        int status;
        const char* corpo;
        std::string mensagem;
        std::optional<Json> code;
    };
    // The message rules differ from those of chamar: an empty message is passed over in favour of
    // error, and the errors field is not turned into text, so the 422 falls back to the generic
    // sentence with its status.
    const Caso casos[] = {
        {401, R"({"message":"Sessão expirada","code":"token_invalido"})", "Sessão expirada",
         Json("token_invalido")},
        {401, "", "Erro 401 ao chamar a API", std::nullopt},
        {403, R"({"message":"","error":"proibido"})", "proibido", std::nullopt},
        {500, "<html>", "Erro 500 ao chamar a API", std::nullopt},
        {422, R"({"errors":{"a":"b"}})", "Erro 422 ao chamar a API", std::nullopt},
    };
    for (const auto& caso : casos) {
        c.transporte->responder(caso.status, caso.corpo);
        try {
            c.api.requisitar("/api/x");
            // Reached only if nothing was thrown. ADD_FAILURE records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "não lançou";
        } catch (const ApiError& e) {
            EXPECT_EQ(e.what(), caso.mensagem);
            EXPECT_EQ(e.status(), caso.status);
            EXPECT_EQ(e.code(), caso.code);
            EXPECT_EQ(ApiError::name(), "ApiError");
        }
    }
}

// The fake reports a connection failure as status 0, a value that no HTTP answer has. chamar
// returns it with a short message, while requisitar throws with a longer one and keeps the 0 in
// status(), so callers can tell it from a server error.
TEST(ClienteApi, FalhaDeTransporteNosDoisEstilos) {
    Cliente c;
    c.transporte->responder(0, "");
    auto r = c.api.chamar("/api/x");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.dados.is_null());
    EXPECT_EQ(r.erro, "Falha de conexão com o servidor");

    c.transporte->responder(0, "");
    try {
        c.api.requisitar("/api/x");
        ADD_FAILURE();
    } catch (const ApiError& e) {
        EXPECT_STREQ(e.what(), "Falha de conexão com o servidor. Verifique sua internet.");
        EXPECT_EQ(e.status(), 0);
    }
}

TEST(ClienteApi, CabecalhosECredenciais) {
    Cliente c;
    // The three headers are collected in a fixed order and compared together, so one of them sent
    // alone would also fail the test.
    auto credenciais = [&](const RequisicaoHttp& r) {
        return std::vector<std::optional<std::string>>{acharCabecalho(r.cabecalhos, "Authorization"),
                                                       acharCabecalho(r.cabecalhos, "X-Tenant-Id"),
                                                       acharCabecalho(r.cabecalhos, "X-Client-App")};
    };
    // A vector built with size 3 holds three empty optionals, meaning that none of the headers was
    // sent.
    const std::vector<std::optional<std::string>> nenhuma(3);

    // Without a session even X-Client-App is left out, and with no body there is no Content-Type
    // either.
    c.api.chamar("/api/sem-sessao");
    EXPECT_EQ(credenciais(c.transporte->enviadas.back()), nenhuma);
    EXPECT_EQ(acharCabecalho(c.transporte->enviadas.back().cabecalhos, "Accept"), "application/json");
    EXPECT_FALSE(c.transporte->enviadas.back().corpo);
    EXPECT_FALSE(acharCabecalho(c.transporte->enviadas.back().cabecalhos, "Content-Type"));

    c.api.definirSessao(SessaoApi{"tok", 42});
    OpcoesRequisicao o;
    o.method = "PUT";
    // Header names are matched without regard to case, with two outcomes: the session's
    // Authorization beats the caller's, while the caller's accept replaces the default. A header
    // the client does not know passes through unchanged.
    o.headers = {{"authorization", "Bearer outro"}, {"X-Import-Key", "h:1:2"}, {"accept", "text/plain"}};
    o.body = Json();  // null também é corpo
    c.api.chamar("/api/com-sessao", o);
    // This reference points into the list of sent requests, which the next chamar makes longer and
    // may move. Use it only before that call; the checks further down fetch back() again.
    const auto& r = c.transporte->enviadas.back();
    EXPECT_EQ(r.metodo, "PUT");
    EXPECT_EQ(r.url, "http://127.0.0.1:6206/api/com-sessao");
    EXPECT_EQ(credenciais(r), (std::vector<std::optional<std::string>>{"Bearer tok", "42", "rozidurevo"}));
    EXPECT_EQ(acharCabecalho(r.cabecalhos, "X-Import-Key"), "h:1:2");
    EXPECT_EQ(acharCabecalho(r.cabecalhos, "Accept"), "text/plain");
    EXPECT_EQ(acharCabecalho(r.cabecalhos, "Content-Type"), "application/json");
    EXPECT_EQ(r.corpo, "null");

    // auth = false holds back all three credential headers although the session is still set, and
    // the body goes out as usual.
    OpcoesRequisicao semAuth = comCorpo({{"username", "a"}});
    semAuth.auth = false;
    c.api.chamar("/api/login", semAuth);
    EXPECT_EQ(credenciais(c.transporte->enviadas.back()), nenhuma);
    EXPECT_EQ(c.transporte->enviadas.back().corpo, R"({"username":"a"})");

    // When both are given, the form wins and the JSON body is dropped. No Content-Type is set
    // because a multipart one needs the boundary chosen when the form is encoded.
    OpcoesRequisicao formulario = comCorpo({{"ignorado", true}});
    formulario.formData = std::vector<ParteFormulario>{{"arquivo", "abc", "a.csv", "text/csv"}};
    c.api.chamar("/api/upload", formulario);
    EXPECT_TRUE(c.transporte->enviadas.back().formulario);
    EXPECT_FALSE(c.transporte->enviadas.back().corpo);
    EXPECT_FALSE(acharCabecalho(c.transporte->enviadas.back().cabecalhos, "Content-Type"));

    // Setting an empty session takes effect on the next request of the same client.
    c.api.definirSessao(std::nullopt);
    c.api.chamar("/api/depois");
    EXPECT_EQ(credenciais(c.transporte->enviadas.back()), nenhuma);
}

// The three bases differ from the permitted one in port, scheme and host in turn. Each request
// ends like a failed connection, and the shared transport must have recorded nothing by the end,
// so the token was never passed on.
TEST(ClienteApi, ForaDoEscopoNadaSaiDoProcesso) {
    auto transporte = std::make_shared<TransporteFalso>();
    for (const char* base : {"http://127.0.0.1:6207", "https://127.0.0.1:6206", "http://10.0.0.1:6206"}) {
        ClienteApi api(transporte, base, escopoTeste);
        api.definirSessao(SessaoApi{"segredo", 1});
        auto r = api.chamar("/api/x");
        EXPECT_EQ(r.status, 0) << base;
        EXPECT_EQ(r.erro, "Falha de conexão com o servidor");
        EXPECT_THROW(api.requisitar("/api/x"), ApiError);
    }
    // Um caminho que tenta trocar de host pela parte de usuário da URL.
    ClienteApi api(transporte, "http://127.0.0.1:6206", escopoTeste);
    EXPECT_EQ(api.chamar("@evil.example/x").status, 0);
    EXPECT_TRUE(transporte->enviadas.empty());
}

// The token is already stopped before the call, so the request must end before it reaches the
// transport, with the same status 0 and message as a lost connection.
TEST(ClienteApi, CancelamentoAntesDeEnviarEhFalhaDeTransporte) {
    Cliente c;
    std::stop_source fonte;
    fonte.request_stop();
    OpcoesRequisicao o;
    o.signal = fonte.get_token();
    auto r = c.api.chamar("/api/x", o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.erro, "Falha de conexão com o servidor");
    EXPECT_TRUE(c.transporte->enviadas.empty());
}

// The variable is cleared first because the default scope takes a local development address from
// it.
TEST(EscopoHttp, EscopoPadrao) {
    unsetenv("ROZIDUREVO_API_URL");
    const std::string api(hostApiProducao()), homolog(hostApiHomologacao()),
        fab(dominioFabricante()), s3(dominioArmazenamento());
    struct Caso {
        std::string url;
        bool permitida;
    };
    // The rules behind the table: the production host needs https but may use another port; the
    // manufacturer's domain admits subdomains only at a dot, so a "mal" prefix or a further suffix
    // fails; local http works on port 6206 alone; the storage domain admits its s3 names, with or
    // without bucket and region, but not other machines under it. An address with user information
    // is refused even when its host is permitted.
    const Caso casos[] = {
        {"https://" + api + "/api/x", true},
        {"http://" + api + "/api/x", false},
        {"https://" + api + ":8443/api/x", true},
        {"https://" + homolog + "/x", true},
        {"https://" + fab + "/", true},
        {"https://cdn." + fab + "/rozidurevo-updates/latest.json", true},
        {"https://a.b." + fab + "/", true},
        {"https://mal" + fab + "/", false},
        {"https://" + fab + ".mal.example/", false},
        {"http://127.0.0.1:6206/api", true},
        {"http://localhost:6206/api", true},
        {"http://LOCALHOST:6206/api", true},
        {"http://127.0.0.1:6207/api", false},
        {"https://127.0.0.1:6206/api", false},
        {"http://127.0.0.1/api", false},
        {"https://s3." + s3 + "/b/k", true},
        {"https://bucket.s3." + s3 + "/k", true},
        {"https://s3.sa-east-1." + s3 + "/k", true},
        {"https://bucket.s3.sa-east-1." + s3 + "/k", true},
        {"https://ec2-1-2-3-4.compute-1." + s3 + "/", false},
        {"https://user:pw@" + api + "/", false},
        {"ftp://" + api + "/", false},
        {"file:///etc/passwd", false},
        {"nada", false},
    };
    auto escopo = escopoPadrao();
    for (const auto& c : casos) EXPECT_EQ(escopo.permite(c.url), c.permitida) << c.url;
}

// Spaces around the value and the final slash are removed before use. A local address from the
// environment joins the scope with its exact port, so 40124 stays outside.
TEST(EscopoHttp, EnderecoDeDesenvolvimentoPeloAmbiente) {
    setenv("ROZIDUREVO_API_URL", " http://127.0.0.1:40123/ ", 1);
    EXPECT_EQ(enderecoBaseApi(), "http://127.0.0.1:40123");
    EXPECT_TRUE(escopoPadrao().permite("http://127.0.0.1:40123/api/x"));
    EXPECT_FALSE(escopoPadrao().permite("http://127.0.0.1:40124/api/x"));

    // Fora do computador, o ambiente não alarga o escopo.
    setenv("ROZIDUREVO_API_URL", "http://servidor.example:6206", 1);
    // The base address follows the variable even here, while the scope does not. A client built
    // from both would answer each request with status 0.
    EXPECT_EQ(enderecoBaseApi(), "http://servidor.example:6206");
    EXPECT_FALSE(escopoPadrao().permite("http://servidor.example:6206/api/x"));

    // The variable belongs to the whole process. Clearing it restores the default address and
    // keeps this value from reaching later tests.
    unsetenv("ROZIDUREVO_API_URL");
    EXPECT_EQ(enderecoBaseApi(), "http://127.0.0.1:6206");
    EXPECT_EQ(ambienteApi(), "producao");
}

// O proxy só leva https para fora deste computador, e só quando o escopo
// também permite o endereço dele; sem isso, nada sai do processo.
TEST(ClienteApi, ProxySoParaHttpsForaDoComputadorEDentroDoEscopo) {
    const std::string api(hostApiProducao());
    const std::optional<std::string> proxy = "http://127.0.0.1:3128";
    // Each case states whether the request goes out, through which proxy, and the notice shown. In
    // the second one the proxy is outside the scope, so the request is held back rather than sent
    // directly. In the last two the server is local, so the request skips the proxy, even over
    // https.
    const struct {
        std::string base;
        bool proxyNoEscopo;
        bool enviada;
        std::optional<std::string> proxyUsado;
        std::string aviso;
    } casos[] = {
        {"https://" + api, true, true, proxy,
         "Usando o proxy http://127.0.0.1:3128 (túnel HTTPS até https://" + api + ")."},
        {"https://" + api, false, false, std::nullopt,
         "Proxy http://127.0.0.1:3128 fora dos endereços permitidos: nenhuma requisição sai por ele."},
        {"http://127.0.0.1:6206", true, true, std::nullopt,
         "Proxy http://127.0.0.1:3128 não usado: o servidor http://127.0.0.1:6206 é acessado direto (proxy só "
         "para https fora deste computador)."},
        {"https://localhost:6206", true, true, std::nullopt,
         "Proxy http://127.0.0.1:3128 não usado: o servidor https://localhost:6206 é acessado direto (proxy só "
         "para https fora deste computador)."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.base + (c.proxyNoEscopo ? " com" : " sem") + " o proxy no escopo");
        auto transporte = std::make_shared<TransporteFalso>();
        auto o = analisarUrl(c.base);
        ASSERT_TRUE(o);
        // The scope starts with the server's own origin, so the proxy entry is the only thing that
        // varies between the cases.
        EscopoHttp escopo({{o->esquema, o->host, o->porta}});
        if (c.proxyNoEscopo) escopo.acrescentar({"http", "127.0.0.1", 3128});
        ClienteApi cliente(transporte, c.base, escopo, proxy);
        cliente.definirSessao(SessaoApi{"segredo", 1});
        cliente.chamar("/api/x");
        // This has to be a fatal check, since the element is read by index just below.
        ASSERT_EQ(transporte->enviadas.size(), c.enviada ? 1u : 0u);
        if (c.enviada) {
            EXPECT_EQ(transporte->enviadas[0].proxy, c.proxyUsado);
        }
        EXPECT_EQ(cliente.avisoProxy(), c.aviso);
    }
    // With no proxy configured there is nothing to explain, so the notice is absent and not an
    // empty text.
    ClienteApi semProxy(std::make_shared<TransporteFalso>(), "https://" + api, EscopoHttp());
    EXPECT_FALSE(semProxy.avisoProxy());
}

// A proxy on this computer is added to the default scope, while one on another host is still
// returned by proxyExplicito but stays outside. An empty variable counts as no proxy.
TEST(EscopoHttp, ProxyExplicitoDoComputadorEntraNoEscopo) {
    unsetenv("ROZIDUREVO_API_URL");
    setenv("ROZIDUREVO_PROXY", " http://127.0.0.1:3128 ", 1);
    EXPECT_EQ(proxyExplicito(), "http://127.0.0.1:3128");
    EXPECT_TRUE(escopoPadrao().permite("http://127.0.0.1:3128"));
    setenv("ROZIDUREVO_PROXY", "http://proxy.empresa.example:3128", 1);
    EXPECT_FALSE(escopoPadrao().permite("http://proxy.empresa.example:3128"));
    setenv("ROZIDUREVO_PROXY", "", 1);
    EXPECT_FALSE(proxyExplicito());
    unsetenv("ROZIDUREVO_PROXY");
    // O próprio computador, para o proxy nunca ser usado até ele.
    for (const char* url : {"https://127.0.0.1/", "https://127.1.2.3:8443/", "https://localhost/", "https://a.localhost/",
                            "https://[::1]:9/"})
        EXPECT_TRUE(enderecoLocal(url)) << url;
    // These names only begin like local ones, or are private network addresses, so a comparison by
    // prefix would give the wrong answer.
    for (const char* url : {"https://127.0.0.1.example/", "https://10.0.0.1/", "https://localhost.example/"})
        EXPECT_FALSE(enderecoLocal(url)) << url;
}
