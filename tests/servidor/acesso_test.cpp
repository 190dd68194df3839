// O servidor local não conta o que não deve: se uma conta existe, se um id
// existe em outro tenant; ids só numéricos; tokens com validade e revogados
// na saída; bancos legíveis só pelo dono. Contra o servidor de verdade.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <thread>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/servidor_local.hpp"
#include "api/sessao.hpp"
#include "api/transporte_curl.hpp"
#include "comum/json.hpp"
#include "servidor/http_bruto.hpp"

namespace {

using namespace std::chrono_literals;

// Returns the raw response, without checking the status, because refused logins are compared by
// status, body and time.
teste::RespostaBruta login(int porta, const std::string& email, const std::string& senha) {
    return teste::requisitar(porta, "POST", "/api/membership/auth/login",
                             Json{{"username", email}, {"password", senha}}.dump());
}

// Throws instead of using an EXPECT, since the callers need a real token to go on. The demo
// password is sent for whichever email is given, so that account must share it.
std::string entrar(int porta, const std::string& email = teste::emailDemo) {
    auto r = login(porta, email, teste::senhaDemo);
    if (r.status != 200) throw std::runtime_error("login falhou: " + r.corpo);
    return Json::parse(r.corpo)["data"]["access_token"].get<std::string>();
}

std::vector<std::string> com(const std::string& token) { return {"Authorization: Bearer " + token}; }

// Menor duração de `n` chamadas.
template <class F>
std::chrono::nanoseconds menorTempo(int n, F f) {
    // Other load on the machine can only add time, so the shortest run is the closest to the real
    // cost and steadier than an average.
    auto menor = std::chrono::nanoseconds::max();
    for (int i = 0; i < n; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        menor = std::min(menor, std::chrono::steady_clock::now() - t0);
    }
    return menor;
}

mode_t permissao(const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    // The mask drops the file type bits, leaving a value that compares directly with 0700 or 0600.
    return st.st_mode & 0777;
}

}  // namespace

TEST(ServidorAcesso, EntradaNaoDizSeAContaExiste) {
    teste::ServidorLocal servidor;
    const int porta = servidor.porta();
    // A senha de uma conta desconhecida leva o tempo de uma senha errada.
    auto conhecida = menorTempo(3, [&] { EXPECT_EQ(login(porta, teste::emailDemo, "errada").status, 401); });
    auto desconhecida = menorTempo(3, [&] { EXPECT_EQ(login(porta, "ninguem@x.test", "errada").status, 401); });
    // The bound is one-sided and loose: if a known account takes 90 ms, an unknown one must take
    // more than 30 ms. It catches an unknown account that is refused early, before the password
    // work, without failing on ordinary timing noise.
    EXPECT_GT(desconhecida * 3, conhecida) << "conhecida " << conhecida.count() << " ns, desconhecida "
                                           << desconhecida.count() << " ns";
    EXPECT_EQ(login(porta, "ninguem@x.test", "errada").corpo, login(porta, teste::emailDemo, "errada").corpo);

    // O pedido de código responde igual, tirando o que vem do próprio identificador.
    auto pedir = [&](const std::string& id, std::optional<std::string> canal) {
        // The channel key is left out when there is no value, not sent as null. That form of the
        // request is the one whose answer lists the options to choose from.
        Json corpo{{"identifier", id}};
        if (canal) corpo["channel"] = *canal;
        auto r = teste::requisitar(porta, "POST", "/api/membership/auth/request-code", corpo.dump());
        EXPECT_EQ(r.status, 200) << r.corpo;
        return Json::parse(r.corpo);
    };
    for (std::optional<std::string> canal : {std::optional<std::string>(), std::optional<std::string>("email"),
                                             std::optional<std::string>("sms")}) {
        Json real = pedir(teste::emailDemo, canal);
        Json falsa = pedir("ninguem@x.test", canal);
        // The whole answer must repeat, including the masked phone digits. A real account's number
        // does not change between requests, so digits drawn anew each time would give the made-up
        // one away.
        EXPECT_EQ(falsa, pedir("ninguem@x.test", canal));  // estável de um pedido para outro
        EXPECT_EQ(real["needsChannelSelection"], falsa["needsChannelSelection"]);
        // Only the key names are compared, because the values legitimately differ with the
        // identifier. A field present for just one of the two accounts would fail here.
        std::vector<std::string> chavesReal, chavesFalsa;
        for (auto& [k, v] : real.items()) chavesReal.push_back(k);
        for (auto& [k, v] : falsa.items()) chavesFalsa.push_back(k);
        EXPECT_EQ(chavesReal, chavesFalsa);
        EXPECT_EQ(falsa["email"], "ninguem@x.test");
        if (!canal) {
            ASSERT_EQ(falsa["options"].size(), 3u);
            // The mask keeps the first letter and the domain of the address that was typed.
            EXPECT_EQ(falsa["options"][0], (Json{{"type", "email"}, {"masked", "n***@x.test"}}));
            // The last four phone digits are left open, since only their shape is part of the
            // contract. The stars and parentheses are literal.
            EXPECT_TRUE(std::regex_match(falsa["options"][1]["masked"].get<std::string>(),
                                         std::regex(R"(\(\*\*\) \*\*\*\*\*-\d{4})")));
        }
    }
    auto invalido = teste::requisitar(porta, "POST", "/api/membership/auth/request-code",
                                      R"({"identifier":"ninguem@x.test","channel":"pombo"})");
    // A channel outside the accepted ones is refused even though the account does not exist.
    EXPECT_EQ(invalido.status, 400);
}

TEST(ServidorAcesso, IdDeOutroTenantResponde404EIdsSaoSoNumeros) {
    teste::ServidorLocal servidor;
    const int porta = servidor.porta();
    // Two sessions on different tenants: the first creates the records, the second tries to reach
    // them.
    const auto meu = com(entrar(porta)), alheio = com(entrar(porta, teste::emailOutro));
    const std::string rota = "/api/admin/rozidurevo/formandos";
    auto criado = teste::requisitar(porta, "POST", rota,
                                    R"({"codigo_turma_id":1,"nome_completo":"Ana","email_pessoal":"a@b.c",
                                        "cpf":"12345678909"})",
                                    meu);
    ASSERT_EQ(criado.status, 201) << criado.corpo;
    // The id arrives as a JSON number and becomes text, because below it goes into paths and
    // serves as a key.
    const std::string id = std::to_string(Json::parse(criado.corpo)["id"].get<std::int64_t>());

    // O registro do outro tenant e um que não existe respondem igual.
    auto inexistente = teste::requisitar(porta, "DELETE", rota + "/999999", "", alheio);
    EXPECT_EQ(inexistente.status, 404);
    // The reference body came from a DELETE of an unused id, and PUT must match it too. So the
    // body cannot vary with the method or the id.
    for (const char* metodo : {"DELETE", "PUT"}) {
        auto r = teste::requisitar(porta, metodo, rota + "/" + id, R"({"nome_completo":"X"})", alheio);
        EXPECT_EQ(r.status, 404) << metodo;
        EXPECT_EQ(r.corpo, inexistente.corpo) << metodo;
    }
    auto job = teste::requisitar(porta, "POST", "/api/admin/rozidurevo/jobs", R"({"destino":"formandos"})", meu);
    ASSERT_EQ(job.status, 201);
    auto idJob = std::to_string(Json::parse(job.corpo)["id"].get<std::int64_t>());
    // Jobs follow the same rule as records: the id is real, but another tenant gets 404.
    EXPECT_EQ(teste::requisitar(porta, "PATCH", "/api/admin/rozidurevo/jobs/" + idJob, "{}", alheio).status, 404);

    // Ids que não são inteiros recusam a consulta inteira; no caminho, não casam rota.
    for (const char* ids : {R"(["1; DROP TABLE registros"])", R"([" 1"])", R"(["1e3"])", R"([1.5])", R"([true])"}) {
        // The list is pasted in as raw JSON, so strings, a fraction and a boolean reach the server
        // with their own types. " 1" and "1e3" are there because a lenient number parser would
        // accept them.
        auto r = teste::requisitar(porta, "POST", rota + "/valores", std::string(R"({"ids":)") + ids + "}", meu);
        EXPECT_EQ(r.status, 400) << ids << " " << r.corpo;
    }
    // An id sent as a string is accepted when it holds only digits, and the answer is keyed by
    // that same text.
    auto valores = teste::requisitar(porta, "POST", rota + "/valores", R"({"ids":[")" + id + R"("]})", meu);
    EXPECT_EQ(valores.status, 200);
    EXPECT_EQ(Json::parse(valores.corpo)["valores"][id]["nome_completo"], "Ana");
    // %3B%20 decodes to a semicolon and a space, so the segment starts with a valid id but is not
    // a number.
    EXPECT_EQ(teste::requisitar(porta, "DELETE", rota + "/" + id + "%3B%20DROP", "", meu).status, 404);
    // Has to come last: the 200 shows that the record was still there, so the earlier 404 answers
    // did not come from a missing record and those requests removed nothing.
    EXPECT_EQ(teste::requisitar(porta, "DELETE", rota + "/" + id, "", meu).status, 200);
}

TEST(ServidorAcesso, TokenVenceEASaidaORevoga) {
    // The validity is in seconds. It must be long enough for the steps before the sleep to finish,
    // as they expect live tokens, and shorter than the sleep.
    teste::ServidorLocal servidor({"--validade-token", "3"});
    const int porta = servidor.porta();
    const std::string catalogo = "/api/admin/rozidurevo/catalogo";

    // A saída do cliente revoga no servidor o token da sessão.
    ClienteApi cliente(std::make_shared<TransporteCurl>(), servidor.url(),
                       EscopoHttp({{"http", "127.0.0.1", servidor.porta()}}));
    CofreEmMemoria cofre;
    ProvedorSessao provedor(cliente, cofre);
    provedor.entrarComSenha(teste::emailDemo, teste::senhaDemo);
    // Copied before signing out, because the token is used afterwards to ask the server directly
    // whether it still counts.
    const std::string token = provedor.sessao()->token;
    // A second login to the same account acts as the control: it shows that signing out ends one
    // session and not the others.
    const std::string outro = entrar(porta);
    EXPECT_EQ(teste::requisitar(porta, "GET", catalogo, "", com(token)).status, 200);
    ASSERT_TRUE(provedor.sair());
    EXPECT_EQ(teste::requisitar(porta, "GET", catalogo, "", com(token)).status, 401);
    EXPECT_EQ(teste::requisitar(porta, "GET", catalogo, "", com(outro)).status, 200);  // só aquele token sai
    // The logout route itself requires a live token, so repeating it with the revoked one gives
    // 401 rather than success.
    EXPECT_EQ(teste::requisitar(porta, "POST", "/api/membership/auth/logout", "{}", com(token)).status, 401);

    // Passada a validade, o token não vale mais.
    std::this_thread::sleep_for(3500ms);
    // This token was not revoked, so its refusal after 3.5 seconds comes from age alone.
    EXPECT_EQ(teste::requisitar(porta, "GET", catalogo, "", com(outro)).status, 401);
    auto novo = login(porta, teste::emailDemo, teste::senhaDemo);
    // The login answer reports the validity set on the command line.
    EXPECT_EQ(Json::parse(novo.corpo)["data"]["expires_in"], 3);
}

TEST(ServidorAcesso, BancoDoServidorSoParaODono) {
    const PastaTemporaria temporaria("rozidurevo-permissao");
    const std::filesystem::path& base = temporaria.caminho();
    // Neither level exists yet, so the command has to create both, and the parent folder must come
    // out as restricted as the data folder.
    const auto pasta = base / "a" / "dados";
    auto [codigo, saida] = teste::rodar({ROZIDUREVO_SERVIDOR, "semear", "--dados", pasta.string()});
    ASSERT_EQ(codigo, 0) << saida;
    EXPECT_EQ(permissao(base / "a"), 0700u);
    EXPECT_EQ(permissao(pasta), 0700u);
    for (const char* nome : {"servidor.db", "servidor.db-wal", "servidor.db-shm"}) {
        // SQLite may remove the -wal and -shm files when the last connection closes, so their
        // absence is accepted. A missing main database would still show up in the last check,
        // where stat would fail.
        if (std::filesystem::exists(pasta / nome)) {
            EXPECT_EQ(permissao(pasta / nome), 0600u) << nome;
        }
    }
    // Um banco antigo, legível por todos, fica só para o dono ao abrir.
    ::chmod((pasta / "servidor.db").c_str(), 0644);
    // Runs over the existing data, so seeding a second time must also succeed.
    ASSERT_EQ(teste::rodar({ROZIDUREVO_SERVIDOR, "semear", "--dados", pasta.string()}).first, 0);
    EXPECT_EQ(permissao(pasta / "servidor.db"), 0600u);
}
