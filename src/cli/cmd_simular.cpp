// rozidurevo-cli simular DESTINO ARQUIVO [opções de leitura] [--template NOME |
// --config-importacao ARQ] [--turma ID] [--limite N] [--json] [--relatorio ARQ.xlsx]: passa todas as
// linhas pelo caminho da preparação sem gravar nada e mostra o que aconteceria.
// Sem template nem configuração, usa o mapeamento automático (o de `mapear`).
// Com sessão (guardada, ou --email com a senha pela entrada padrão), confere
// no servidor os registros que já existem; sem, avisa e pula. Sai com 0 sempre que a simulação rodou, com ou sem problemas.
#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <iostream>

#include "api/cliente_api.hpp"
#include "api/sessao.hpp"
#include "catalogo/embutido.hpp"
#include "cli/cofre_sistema.hpp"
#include "cli/comandos.hpp"
#include "cli/interface_pt.hpp"
#include "cli/preparo_cli.hpp"
#include "cli/relatorio_cli.hpp"
#include "cli/resumo_simulacao.hpp"
#include "cli/sessao_cli.hpp"
#include "comum/numero_texto.hpp"
#include "importacao/comparacao.hpp"
#include "importacao/relatorio.hpp"
#include "importacao/conferencia_servidor.hpp"
#include "importacao/simulacao.hpp"

namespace {

std::string n(std::int64_t v) { return formatarInteiroBr(v); }

// Barra de progresso em stderr (num terminal), só depois de 1 s e no máximo a cada 100 ms.
class Progresso {
public:
    void operator()(std::int64_t feitas, std::int64_t total) {
        // With stderr redirected nothing is drawn, which keeps carriage returns and partial bars
        // out of log files.
        if (!terminal_) return;
        auto agora = std::chrono::steady_clock::now();
        // Two limits apply: nothing in the first second, then 100 ms between drawings. Calls at
        // 0.40 s, 1.00 s, 1.05 s and 1.10 s draw at 1.00 and 1.10.
        if (agora - inicio_ < std::chrono::seconds(1) || agora - ultima_ < std::chrono::milliseconds(100)) return;
        ultima_ = agora;
        const int largura = 30;
        // A total of 0 gives 0 instead of a division by zero, and the cap at 1.0 keeps largura -
        // cheios from going negative, which std::string would take as an enormous length. For 50
        // of 200 lines the fraction is 0.25: 7 marks (7.5 truncated), 23 dots, 25%.
        const double fracao = total > 0 ? std::min(1.0, static_cast<double>(feitas) / static_cast<double>(total)) : 0;
        const int cheios = static_cast<int>(fracao * largura);
        std::cerr << fmt::format("\rSimulando [{}{}] {:3d}% ({} de {} linhas)", std::string(cheios, '#'),
                                 std::string(largura - cheios, '.'), static_cast<int>(fracao * 100), n(feitas), n(total))
                  << std::flush;
        mostrada_ = true;
    }
    // Returns to the start of the line and clears it, so the next message doesn't land on top of
    // the bar. If nothing was drawn, nothing is written.
    ~Progresso() {
        if (mostrada_) std::cerr << "\r\033[K" << std::flush;
    }

private:
    std::chrono::steady_clock::time_point inicio_ = std::chrono::steady_clock::now(), ultima_{};
    bool mostrada_ = false;
    bool terminal_ = isatty(STDERR_FILENO) == 1;
};

// Holds the values the command line fills in and the whole run of the command. The registration at
// the end of the file binds the options to these fields and calls executar once they are parsed.
struct Simular {
    OpcoesPreparoCli preparo;
    std::int64_t limite = 0;
    std::shared_ptr<std::string> email = std::make_shared<std::string>();
    bool json = false;
    std::string relatorio;
    bool sobrescrever = false;

    void executar() {
        if (preparo.turma) {
            // The class is dealt with before montarPreparoCli reads the same options. Without a
            // session "12" goes on with a warning, while "Turma A" throws, because a name can only
            // be turned into an id by the server.
            if (entrarSePossivel(*email)) {
                conferirTurmaCli(preparo);
            } else if (preparo.turma->find_first_not_of("0123456789") != std::string::npos) {
                throw ErroUso(fmt::format("--turma {}: sem sessão, a turma só pode ser dada pelo id (o nome é "
                                          "procurado no servidor). {}",
                                          *preparo.turma, comoEntrarSemSessao()));
            } else {
                std::cerr << fmt::format("Aviso: sem sessão, a turma {} não foi conferida no servidor.\n",
                                         *preparo.turma);
            }
        }
        PreparoCli p = montarPreparoCli(preparo, false);
        mostrarDicaLeitura(p.configOrigem, p.grade->info(), std::cerr);
        OpcoesSimulacao opcoes;
        opcoes.limite = limite;
        opcoes.caminhoVigiado = p.caminhoVigiado;
        Resultado<Simulacao> sim;
        {
            // The block sets the bar's lifetime: it's wiped at the closing brace, before an error
            // or the result is written. From then on opcoes.onProgresso refers to a destroyed
            // object, so opcoes must not be used for another simulation.
            Progresso progresso;
            // Passes the bar itself, not a copy. A copy would set its own mostrada_, and this
            // object's destructor wouldn't know there was a line to clear.
            opcoes.onProgresso = std::ref(progresso);
            sim = simularImportacao(*p.grade, p.contexto, opcoes);
        }
        // Has to come before the lines below, which dereference sim.
        if (!sim) throw FalhaOperacao(sim.error().mensagem);
        auto servidor = conferirServidor(*p.destino, p.contexto.config.regras, *sim);
        // Handing over std::cerr keeps messages about the report out of stdout, where --json
        // writes its document.
        if (!relatorio.empty()) salvarRelatorioCli(relatorio, gerarRelatorioSimulacao(*sim), std::cerr, sobrescrever);
        if (json) {
            Json j = paraJson(*sim, *p.destino);
            j["servidor"] = servidor;
            // With replace, invalid UTF-8 coming from the imported file turns into the replacement
            // character; the default handler would throw and lose the whole output.
            std::cout << j.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
        } else {
            mostrar(*p.destino, *sim, servidor);
        }
    }

    // Existentes e o que muda, quando há sessão; senão {"conferido": false, "aviso": ...}.
    Json conferirServidor(const Destino& d, const RegrasImportacao& regras, const Simulacao& sim) const {
        // A destination that can't be checked leaves before any sign-in is tried. Each return here
        // carries "conferido", and those with false also carry "aviso"; mostrar and the JSON
        // output depend on that shape.
        if (!permiteConferirExistentes(d)) return {{"conferido", false}, {"aviso", std::string(kSemConsultaExistentes)}};
        // A given --email signs in for this command; otherwise the stored session is restored.
        // Having no stored session isn't an error, it just becomes a warning in the result.
        if (!email->empty()) {
            entrarParaComando(*email);
        } else {
            auto cofre = criarCofreSistema();
            ProvedorSessao provedor(clienteApi(), *cofre);
            provedor.restaurar();
            // The refusal is reported only when no session is left; without one, the general
            // warning below is used.
            if (auto recusa = provedor.recusa(); recusa && !provedor.sessao())
                return {{"conferido", false}, {"aviso", *recusa}};
            if (!provedor.sessao())
                return {{"conferido", false},
                        {"aviso", "Sem sessão ativa: a conferência de registros existentes no servidor foi pulada. " +
                                      comoEntrarSemSessao()}};
        }
        auto conferencia = conferirSimulacaoNoServidor(clienteApi(), d, regras, sim);
        if (!conferencia)
            return {{"conferido", false}, {"aviso", mensagemFalhaComparacao(conferencia.error().mensagem)}};
        if (!conferencia->conferido) return {{"conferido", false}, {"aviso", conferencia->aviso.value_or("")}};
        Json r{{"conferido", true}, {"existentes", conferencia->existentes}};
        // The keys show how far the check went. Without a comparison there is just "existentes";
        // with comparados equal to 0 that key is added but "mudancas" is not; from 1 up, both are
        // present.
        if (!conferencia->comparados) return r;
        r["comparados"] = *conferencia->comparados;
        if (*conferencia->comparados == 0) return r;
        Json mudancas = Json::array();
        for (const auto& m : conferencia->mudancas) mudancas.push_back(paraJson(m));
        r["mudancas"] = std::move(mudancas);
        return r;
    }

    void mostrar(const Destino& d, const Simulacao& s, const Json& servidor) const {
        auto& o = std::cout;
        o << fmt::format("Simulação: {} ({})\n", d.nome, d.chave);
        o << fmt::format("Linhas lidas: {}{}\n", n(s.total), s.cancelada ? " (interrompida)" : "");
        o << fmt::format("  Prontas: {} (com aviso: {})\n", n(s.validas), n(s.comAviso));
        o << fmt::format("  Com erro: {}\n", n(s.comErro));
        o << fmt::format("  Ignoradas pelos filtros: {}\n", n(s.ignoradas));
        o << fmt::format("  Repetidas no próprio arquivo: {}\n", n(s.duplicadasNoArquivo));
        // Optional sections are left out when there's nothing to show, as with the corrections and
        // the values without a link further down.
        if (!s.alertas.empty()) {
            o << "\nAvisos da configuração:\n";
            for (const auto& a : s.alertas)
                o << fmt::format("  ! {}{}\n", a.mensagem, a.detalhe ? ": " + *a.detalhe : std::string());
        }
        escreverProblemasSimulacao(o, s);
        if (s.totalCorrecoes) {
            o << fmt::format("\nCorreções aplicadas: {} em {} linha(s)\n", n(s.totalCorrecoes), n(s.linhasCorrigidas));
            for (const auto& c : s.correcoes) {
                std::vector<std::string> ex;
                for (const auto& [de, para] : c.exemplos) ex.push_back(fmt::format("\"{}\" → \"{}\"", de, para));
                o << fmt::format("  {} ({}): {} — {}\n", c.rotulo, c.codigo, n(c.ocorrencias), fmt::join(ex, "; "));
            }
        }
        if (!s.lookupsPendentes.empty()) {
            o << "\nValores sem vínculo definido:\n";
            for (const auto& p : s.lookupsPendentes)
                o << fmt::format("  {}: {}\n", p.campo, fmt::join(p.valores, ", "));
        }
        o << "\nServidor: ";
        // Reads the same object that --json prints, built by conferirServidor. The defaults make a
        // missing "conferido" count as not checked.
        if (!servidor.value("conferido", false)) {
            o << servidor.value("aviso", std::string()) << '\n';
        } else {
            o << fmt::format("{} registro(s) já existem no sistema.\n", n(servidor.value("existentes", 0)));
            // The key is absent when no record was compared, so it's tested before being indexed:
            // operator[] on a const Json requires the key to exist.
            if (servidor.contains("mudancas")) {
                o << "O que muda nos registros existentes:\n";
                for (const auto& m : servidor["mudancas"])
                    o << fmt::format("  {}: muda em {} registro(s)\n", m["rotulo"].get<std::string>(),
                                     n(m["linhas"].get<std::int64_t>()));
            }
        }
        o << fmt::format("\nTempo: {} ms\n", n(s.duracaoMs));
    }
};

RegistroComando registro([](CLI::App& app) {
    auto s = std::make_shared<Simular>();
    auto* c = app.add_subcommand("simular", "Simula a importação de um arquivo sem gravar nada");
    adicionarOpcoesPreparo(*c, s->preparo);
    c->add_option("--limite", s->limite, "Simula só as primeiras N linhas")->check(inteiroNaoNegativo());
    adicionarOpcaoEntrada(c, s->email);
    c->add_flag("--json", s->json, "Escreve a simulação em JSON");
    c->add_option("--relatorio", s->relatorio, "Grava as linhas com erro e o resumo dos problemas em um .xlsx");
    adicionarOpcaoSobrescrever(*c, s->sobrescrever);
    // Capturing the pointer by value keeps the Simular object, and the fields the options write
    // to, alive until parsing runs the callback.
    c->callback([s] { s->executar(); });
});

}  // namespace
