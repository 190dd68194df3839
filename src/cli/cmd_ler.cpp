// `rozidurevo-cli ler ARQUIVO [opções] [--saida csv|jsonl|xlsx] [--excel]
// [--arquivo SAIDA]`: todas as linhas de dados como o importador as vê,
// primeiro o cabeçalho, na saída padrão ou em SAIDA (xlsx exige --arquivo).
// Progresso em stderr quando stderr é um terminal. Ctrl-C termina a linha em
// curso, grava o que já foi lido, diz quantas linhas saíram e sai com 130.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>

#include "cli/comandos.hpp"
#include "cli/interface_pt.hpp"
#include "cli/opcoes_origem.hpp"
#include "comum/numero_texto.hpp"
#include "nativo/io_posix.hpp"
#include "origem/grade.hpp"
#include "origem/json_origem.hpp"
#include "origem/saida_grade.hpp"

namespace {

std::atomic<bool> interrompido{false};
extern "C" void aoInterromper(int) { interrompido.store(true); }

class Progresso {
public:
    explicit Progresso(bool ativo) : ativo_(ativo), ultimo_(std::chrono::steady_clock::now()) {}
    void mostrar(std::size_t linhas, const InfoOrigem& info) {
        if (!ativo_) return;
        auto agora = std::chrono::steady_clock::now();
        if (agora - ultimo_ < std::chrono::milliseconds(200)) return;
        ultimo_ = agora;
        std::string texto = "\rLendo: " + formatarInteiroBr(static_cast<std::int64_t>(linhas)) + " linhas";
        if (info.totalLinhas > 0) {
            auto pct = std::min<std::int64_t>(99, static_cast<std::int64_t>(linhas) * 100 / info.totalLinhas);
            texto += " de " + std::string(info.estimado ? "~" : "") + formatarInteiroBr(info.totalLinhas) + " (" +
                     std::to_string(pct) + "%)";
        }
        std::cerr << texto << "   " << std::flush;
        mostrou_ = true;
    }
    void limpar() {
        if (mostrou_) std::cerr << "\r\033[K" << std::flush;
        mostrou_ = false;
    }

private:
    bool ativo_;
    bool mostrou_ = false;
    std::chrono::steady_clock::time_point ultimo_;
};

struct Ler {
    OpcoesOrigemCli opcoes;
    std::string saida = "csv";
    std::optional<std::string> arquivo;
    bool excel = false;

    void executar() {
        struct sigaction acao {};
        acao.sa_handler = aoInterromper;
        sigemptyset(&acao.sa_mask);
        sigaction(SIGINT, &acao, nullptr);
        sigaction(SIGTERM, &acao, nullptr);
        if (excel && saida != "csv") throw ErroUso("--excel vale só com --saida csv.");
        if (saida == "xlsx" && !arquivo)
            throw ErroUso("--saida xlsx precisa de --arquivo SAIDA.xlsx (uma planilha não vai para o terminal).");
        auto config = montarConfigOrigem(opcoes).config;
        auto grade = abrirOrigem(config);
        if (!grade) throw FalhaOperacao(grade.error().mensagem);
        avisarAbaLida(config, (*grade)->info());

        OpcoesSaida o;
        o.formato = saida == "jsonl" ? FormatoSaida::jsonl : saida == "xlsx" ? FormatoSaida::xlsx : FormatoSaida::csv;
        o.excel = excel;
        const auto& formato = (*grade)->info().formato;
        o.numerosComPonto = formato == "planilha" || formato == "json" || formato == "jsonl";

        Descritor destino;
        std::unique_ptr<EscritorGrade> escritor;
        if (o.formato == FormatoSaida::xlsx) {
            auto x = escritorXlsx(*arquivo);
            if (!x) throw FalhaOperacao(x.error().mensagem);
            escritor = std::move(*x);
        } else {
            int fd = STDOUT_FILENO;
            if (arquivo) {
                destino = Descritor(::open(arquivo->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
                if (!destino.valido())
                    throw FalhaOperacao("Não foi possível criar " + *arquivo + ": " + textoErroSistema(errno));
                fd = destino.fd();
            }
            escritor = escritorTexto(fd, o);
        }

        Progresso progresso(isatty(STDERR_FILENO) == 1);
        escritor->linha((*grade)->cabecalhos());
        std::size_t dados = 0;
        constexpr std::size_t kBloco = 2000;
        while (!interrompido.load()) {
            auto bloco = (*grade)->lerBloco(dados, kBloco);
            if (!bloco) {
                progresso.limpar();
                (void)escritor->concluir();
                throw FalhaOperacao(bloco.error().mensagem);
            }
            if (bloco->empty()) break;
            for (const auto& linha : *bloco) {
                escritor->linha(linha);
                ++dados;
                if (interrompido.load(std::memory_order_relaxed)) break;
            }
            progresso.mostrar(dados, (*grade)->info());
        }
        progresso.limpar();
        auto fim = escritor->concluir();
        if (!fim) throw FalhaOperacao(fim.error().mensagem);
        if (interrompido.load()) {
            std::cerr << "Interrompido: " << formatarInteiroBr(static_cast<std::int64_t>(dados))
                      << " linha(s) de dados gravada(s), todas inteiras.\n";
            codigoSaidaCli() = codigo_saida::kInterrompido;
        }
        if (auto aviso = avisoLinhasInvalidas((*grade)->info().linhasInvalidas); !aviso.empty())
            std::cerr << "Aviso: " << aviso << '\n';
    }
};

RegistroComando registro([](CLI::App& app) {
    auto ler = std::make_shared<Ler>();
    auto* c = app.add_subcommand("ler", "Escreve todas as linhas de dados da origem (cabeçalho primeiro)");
    adicionarOpcoesOrigem(*c, ler->opcoes);
    c->add_option("--saida", ler->saida, "Formato da saída")->check(valoresValidos({"csv", "jsonl", "xlsx"}));
    c->add_option("--arquivo", ler->arquivo, "Grava a saída neste arquivo em vez da saída padrão");
    c->add_flag("--excel", ler->excel,
                "CSV que o Excel em português abre direito: \";\", marca UTF-8 e vírgula decimal");
    c->callback([ler] { ler->executar(); });
});

}  // namespace
