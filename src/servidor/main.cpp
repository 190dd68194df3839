// rozidurevo-servidor: o servidor local de desenvolvimento.
//   rozidurevo-servidor [--porta N] [--dados DIR] [--limite-req-s N] [--falhas FRACAO] [--latencia MS]
//                       [--limite-corpo BYTES] [--prazo-leitura S] [--conexoes-por-cliente N] [--validade-token S]
//                       [--queda-apos-gravar F] [--erro-apos-gravar F] [--roteiro PASSOS] [--roteiro-lookups PASSOS]
//                       [--validade-chaves S] [--feed DIR]
//   rozidurevo-servidor semear --dados DIR [--email E] [--senha-arquivo F] [--tenant NOME] [--sem-modulo M]...
// A primeira linha da saída padrão é "Servidor em http://127.0.0.1:PORTA".
#include <CLI/CLI.hpp>

#include <pthread.h>
#include <signal.h>

#include <thread>
#include <fstream>
#include <iostream>
#include <sstream>

#include "cli/interface_pt.hpp"
#include "servidor/semear.hpp"
#include "servidor/servidor.hpp"

namespace {

// Takes the first line only. Binary mode can leave a '\r' from a CRLF file at the end, and the
// trimming loop removes it, so the same password typed with either line ending gives the same
// text. An empty file yields an empty string, not an error.
std::string lerSenhaDeArquivo(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    if (!f) throw std::runtime_error("não foi possível ler " + caminho);
    std::string senha;
    std::getline(f, senha);
    while (!senha.empty() && (senha.back() == '\r' || senha.back() == '\n')) senha.pop_back();
    return senha;
}

}  // namespace

constexpr const char* kRodape =
    "Códigos de saída: 0 sucesso; 1 falha (a mensagem sai em stderr); 2 uso incorreto\n"
    "(opção, valor ou argumento inválido).\n"
    "A primeira linha da saída é \"Servidor em http://127.0.0.1:PORTA\".";

int main(int argc, char** argv) {
    CLI::App app{"Servidor local de desenvolvimento do Velaro Rozidurevo", "rozidurevo-servidor"};
    app.set_help_flag("-h,--help", "Mostra esta ajuda e sai");
    app.option_defaults()->group("Opções");
    app.group("Subcomandos");
    ConfigServidor cfg;
    // Shared by the server's --dados and by the one of semear; the default folder applies to the
    // server alone, because semear marks its option as required.
    std::string dados = "dados-servidor";
    app.add_option("--porta", cfg.porta, "Porta em 127.0.0.1 (0: uma porta livre)")->check(inteiroEntre(0, 65535));
    app.add_option("--dados", dados, "Pasta do banco do servidor");
    app.add_option("--limite-req-s", cfg.limiteReqPorSegundo, "Requisições por segundo antes de responder 429")
        ->check(numeroEntre(0, 1e9));
    app.add_option("--falhas", cfg.fracaoFalhas, "Fração das requisições de dados respondida com 500/503")
        ->check(numeroEntre(0.0, 1.0));
    app.add_option("--latencia", cfg.latenciaMs, "Atraso acrescentado a cada resposta, em ms")
        ->check(inteiroNaoNegativo());
    app.add_flag("--retry-after-data", cfg.retryAfterComoData, "Retry-After como data HTTP em vez de segundos");
    std::string feed;
    app.add_option("--feed", feed, "Pasta servida em /rozidurevo-updates/ (feed de atualizações)");
    app.add_option("--limite-corpo", cfg.limiteCorpoBytes, "Tamanho máximo do corpo de uma requisição, em bytes");
    app.add_option("--queda-apos-gravar", cfg.fracaoQuedaAposGravar,
                   "Fração das gravações aplicadas cuja conexão cai sem resposta")
        ->check(numeroEntre(0.0, 1.0));
    app.add_option("--erro-apos-gravar", cfg.fracaoErroAposGravar,
                   "Fração das gravações aplicadas respondidas com 500")
        ->check(numeroEntre(0.0, 1.0));
    app.add_option("--roteiro", cfg.roteiro,
                   "Respostas das próximas gravações, em ordem (ex.: 503,503,201 ou 429:2,cair,travar:40000)");
    app.add_option("--roteiro-lookups", cfg.roteiroLookups,
                   "Respostas dos próximos pedidos de lista de vínculo, em ordem (ex.: 503,ok); só os status valem");
    app.add_option("--validade-chaves", cfg.validadeChavesS, "Vida de uma X-Import-Key guardada, em segundos")
        ->check(inteiroEntre(1, 1000000000000LL));
    app.add_option("--prazo-leitura", cfg.prazoLeituraS,
                   "Segundos de espera por cada leitura do socket e entre requisições de uma conexão")
        ->check(numeroEntre(0.1, 600.0));
    app.add_option("--conexoes-por-cliente", cfg.conexoesPorCliente,
                   "Conexões simultâneas de um mesmo endereço antes de responder 503")
        ->check(inteiroEntre(1, 100000));
    // The ceiling is 315,360,000 seconds, ten years of 365 days; the LL suffixes keep the product
    // in 64 bits.
    app.add_option("--validade-token", cfg.validadeTokenS, "Segundos de validade de um token de acesso")
        ->check(inteiroEntre(1LL, 10LL * 365 * 24 * 3600));

    OpcoesSemear semearOpcoes;
    std::string senhaArquivo;
    // The subcommand is not required: without it the program goes on to start the server.
    auto* cmdSemear = app.add_subcommand("semear", "Cria o tenant de demonstração, seu usuário e algumas turmas");
    cmdSemear->add_option("--dados", dados, "Pasta do banco do servidor")->required();
    cmdSemear->add_option("--email", semearOpcoes.email, "E-mail do usuário de demonstração");
    cmdSemear->add_option("--senha-arquivo", senhaArquivo, "Arquivo cuja primeira linha é a senha");
    cmdSemear->add_option("--tenant", semearOpcoes.tenant, "Nome do tenant");
    cmdSemear->add_option("--sem-modulo", semearOpcoes.semModulos, "Módulo não instalado neste tenant (repetível)");
    prepararEmPortugues(app, kRodape);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // CallForHelp derives from ParseError, so it needs the earlier catch; otherwise asking for
        // help would end as a usage error with code 2. Here exit prints the help and returns 0.
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << traduzirErroCli(app, e) << '\n' << dicaAjuda(app) << '\n';
        return 2;
    }

    try {
        // True only when semear was given on the command line; this branch returns before any
        // signal or server setup.
        if (*cmdSemear) {
            semearOpcoes.dados = dados;
            // Without a file the password option is left as OpcoesSemear defines it, and
            // senhaSorteada in the result tells whether one was drawn and has to be shown.
            if (!senhaArquivo.empty()) semearOpcoes.senha = lerSenhaDeArquivo(senhaArquivo);
            auto r = semear(semearOpcoes);
            std::cout << "Tenant: " << r.tenant << " (id " << r.tenantId << ")\n"
                      << "E-mail: " << r.email << '\n';
            if (r.senhaSorteada) std::cout << "Senha: " << r.senha << '\n';
            else std::cout << "Senha: a do arquivo " << senhaArquivo << '\n';
            if (r.turmasCriadas) std::cout << "Turmas criadas: " << r.turmasCriadas << '\n';
            return 0;
        }
        cfg.dados = dados;
        cfg.feed = feed;
        cfg.console = &std::cout;
        // SIGINT e SIGTERM chegam a uma thread própria, que para o servidor
        // fora de qualquer tratador de sinal.
        sigset_t sinais;
        sigemptyset(&sinais);
        sigaddset(&sinais, SIGINT);
        sigaddset(&sinais, SIGTERM);
        // Must come before the server is built and before any thread starts: new threads inherit
        // the mask, and sigwait needs the signals blocked. A thread created earlier could take a
        // SIGTERM with its default action and end the process without passing through parar.
        pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
        ServidorDesenvolvimento servidor(cfg);
        // The port comes from the return value and not from cfg.porta, since --porta 0 asks for a
        // free port known only after this call.
        int porta = servidor.ligar();
        // std::endl flushes, so a program reading this output through a pipe gets the address
        // before atender takes over the main thread.
        std::cout << "Servidor em http://" << cfg.host << ":" << porta << std::endl;
        // Declared after servidor on purpose of lifetime: locals are destroyed in reverse order,
        // so the jthread is joined before the server it holds by reference goes away.
        std::jthread vigia([&servidor, sinais] {
            int sinal = 0;
            sigwait(&sinais, &sinal);
            servidor.parar();
        });
        servidor.atender();
        // Parado por outro motivo: acorda a vigia para ela terminar.
        pthread_kill(vigia.native_handle(), SIGTERM);
        return 0;
    } catch (const std::exception& e) {
        // Failures after parsing end here with code 1, for example the password file that cannot
        // be opened; usage errors have already left with 2.
        std::cerr << "rozidurevo-servidor: " << e.what() << '\n';
        return 1;
    }
}
