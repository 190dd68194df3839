// O servidor local diante de entradas hostis: JSON aninhado demais, corpo em
// pedaços além do limite, conexões paradas ou pela metade. Cada teste sobe o
// servidor de verdade numa porta livre de 127.0.0.1.
#include <gtest/gtest.h>

#include <thread>

#include "apoio/servidor_local.hpp"
#include "comum/json.hpp"
#include "servidor/http_bruto.hpp"

namespace {

using namespace std::chrono_literals;

std::string corpoLogin() {
    return Json{{"username", teste::emailDemo}, {"password", teste::senhaDemo}}.dump();
}

std::string entrar(int porta) {
    auto r = teste::requisitar(porta, "POST", "/api/membership/auth/login", corpoLogin());
    if (r.status != 200) throw std::runtime_error("login falhou: " + r.corpo);
    return Json::parse(r.corpo)["data"]["access_token"].get<std::string>();
}

std::string emPedacos(const std::string& corpo, std::size_t pedaco) {
    std::string r;
    for (std::size_t i = 0; i < corpo.size(); i += pedaco) {
        auto parte = corpo.substr(i, pedaco);
        char tam[32];
        std::snprintf(tam, sizeof tam, "%zx\r\n", parte.size());
        r += tam + parte + "\r\n";
    }
    return r + "0\r\n\r\n";
}

const std::string cabecalhoPedacos =
    "POST /api/membership/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
    "Transfer-Encoding: chunked\r\n\r\n";

}  // namespace

TEST(ServidorEntradaHostil, JsonAninhadoDemaisEhRecusadoSemDerrubarOServidor) {
    teste::ServidorLocal servidor;
    const int porta = servidor.porta();
    const std::string token = entrar(porta);
    const std::vector<std::string> auth{"Authorization: Bearer " + token};
    const std::string fundo = std::string(60000, '[') + std::string(60000, ']');
    struct Caso {
        const char* rota;
        std::string corpo;
    };
    const Caso casos[] = {
        {"/api/admin/rozidurevo/jobs", R"({"destino":"formandos","x":)" + fundo + "}"},
        {"/api/admin/rozidurevo/jobs", fundo},
        {"/api/admin/rozidurevo/formandos/lote", R"({"registros":[{"nome_completo":)" + fundo + "}]}"},
        {"/api/membership/auth/login", R"({"username":)" + fundo + "}"},
    };
    for (const auto& c : casos) {
        auto r = teste::requisitar(porta, "POST", c.rota, c.corpo, auth);
        EXPECT_EQ(r.status, 400) << c.rota;
        EXPECT_NE(r.corpo.find("json_invalido"), std::string::npos) << r.corpo;
    }
    // Vivo, e um aninhamento comum passa.
    auto job = teste::requisitar(porta, "POST", "/api/admin/rozidurevo/jobs",
                                 R"({"destino":"formandos","x":)" + std::string(50, '[') + std::string(50, ']') + "}",
                                 auth);
    EXPECT_EQ(job.status, 201) << job.corpo;
}

TEST(ServidorEntradaHostil, LimiteDoCorpoValeTambemParaCorpoEmPedacos) {
    teste::ServidorLocal servidor({"--limite-corpo", "4096"});
    const int porta = servidor.porta();

    // Em pedaços e dentro do limite: atendido normalmente.
    {
        teste::Conexao c(porta);
        ASSERT_TRUE(c.enviar(cabecalhoPedacos + emPedacos(corpoLogin(), 7)));
        auto r = teste::lerResposta(c.receber());
        EXPECT_EQ(r.status, 200) << r.corpo;
    }
    // Em pedaços além do limite: 413 assim que o limite passa, e a conexão
    // fecha sem o servidor ler o resto (20 MB que nunca chegam a ser mandados).
    {
        teste::Conexao c(porta);
        ASSERT_TRUE(c.enviar(cabecalhoPedacos));
        const std::string pedaco = emPedacos(std::string(64 * 1024, ' '), 64 * 1024);
        const std::string umPedaco = pedaco.substr(0, pedaco.size() - 5);  // sem o pedaço final
        bool recusou = false;
        for (int i = 0; i < 320 && !recusou; ++i) recusou = !c.enviar(umPedaco);
        auto r = teste::lerResposta(c.receber(5s));
        EXPECT_EQ(r.status, 413);
        EXPECT_NE(r.corpo.find("corpo_grande"), std::string::npos) << r.corpo;
        EXPECT_TRUE(recusou || c.fechadaPeloServidor(2s));
    }
    // Com Content-Length além do limite: 413 também.
    auto r = teste::requisitar(porta, "POST", "/api/membership/auth/login", std::string(5000, ' '));
    EXPECT_EQ(r.status, 413);
    // Métodos com corpo que não têm rota aqui não leem o corpo.
    teste::Conexao pri(porta);
    pri.enviar("PRI /x HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n");
    EXPECT_EQ(teste::lerResposta(pri.receber(5s)).status, 405);
}

TEST(ServidorEntradaHostil, ConexoesParadasNaoBloqueiamOutrosClientes) {
    teste::ServidorLocal servidor({"--prazo-leitura", "1"});
    const int porta = servidor.porta();
    std::vector<teste::Conexao> paradas;
    for (int i = 0; i < 16; ++i) paradas.emplace_back(porta);  // conectadas, sem mandar nada
    for (int i = 0; i < 16; ++i) {
        paradas.emplace_back(porta);  // requisição pela metade
        paradas.back().enviar("POST /api/membership/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n");
    }
    std::this_thread::sleep_for(200ms);
    auto inicio = std::chrono::steady_clock::now();
    auto r = teste::requisitar(porta, "POST", "/api/membership/qr-login/generate", "{}");
    EXPECT_EQ(r.status, 200) << r.corpo;
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 1500ms);
    // As paradas são fechadas pelo servidor depois do prazo de leitura.
    for (auto& c : paradas) EXPECT_TRUE(c.fechadaPeloServidor(4s));

    // Quem manda um byte de cada vez, dentro do prazo de cada leitura, ainda
    // tem um prazo para a requisição inteira.
    teste::Conexao lenta(porta);
    const std::string pedido = "GET /api/admin/turmas HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(200, 'X');
    auto comeco = std::chrono::steady_clock::now();
    bool fechada = false;
    for (std::size_t i = 0; i < pedido.size() && !fechada; ++i) {
        fechada = !lenta.enviar(pedido.substr(i, 1)) || lenta.fechadaPeloServidor(300ms);
    }
    EXPECT_TRUE(fechada);
    EXPECT_LT(std::chrono::steady_clock::now() - comeco, 15s);
}

TEST(ServidorEntradaHostil, ConexoesDeUmClienteTemTeto) {
    teste::ServidorLocal servidor({"--conexoes-por-cliente", "4"});
    const int porta = servidor.porta();
    std::vector<teste::Conexao> abertas;
    for (int i = 0; i < 4; ++i) abertas.emplace_back(porta);
    std::this_thread::sleep_for(200ms);
    // A quinta recebe 503 na hora, sem esperar.
    teste::Conexao excedente(porta);
    auto r = teste::lerResposta(excedente.receber(2s));
    EXPECT_EQ(r.status, 503);
    EXPECT_NE(r.corpo.find("conexoes_demais"), std::string::npos) << r.corpo;
    // Fechadas as anteriores, há vaga de novo.
    abertas.clear();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(teste::requisitar(porta, "POST", "/api/membership/qr-login/generate", "{}").status, 200);
}
