// rozidurevo-cli ler ARQUIVO [opções] [--saida csv|jsonl]: todas as linhas de
// dados como o importador as vê, primeiro o cabeçalho.
#include <iostream>

#include "cli/comandos.hpp"
#include "cli/opcoes_origem.hpp"
#include "comum/json.hpp"
#include "origem/grade.hpp"
#include "origem/json_origem.hpp"

namespace {

void escreverCsv(std::ostream& out, const std::vector<std::string>& celulas) {
    for (std::size_t i = 0; i < celulas.size(); ++i) {
        if (i) out << ',';
        const auto& c = celulas[i];
        if (c.find_first_of(",\"\r\n") == std::string::npos) {
            out << c;
            continue;
        }
        out << '"';
        for (char ch : c) {
            if (ch == '"') out << '"';
            out << ch;
        }
        out << '"';
    }
    out << '\n';
}

void escreverJsonl(std::ostream& out, const std::vector<std::string>& celulas) {
    out << Json(celulas).dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

struct Ler {
    OpcoesOrigemCli opcoes;
    std::string saida = "csv";

    void executar() {
        auto config = montarConfigOrigem(opcoes);
        auto grade = abrirOrigem(config);
        if (!grade) throw FalhaOperacao(grade.error().mensagem);
        auto escrever = saida == "jsonl" ? escreverJsonl : escreverCsv;
        std::ios::sync_with_stdio(false);
        escrever(std::cout, (*grade)->cabecalhos());
        constexpr std::size_t kBloco = 2000;
        for (std::size_t i = 0;; i += kBloco) {
            auto bloco = (*grade)->lerBloco(i, kBloco);
            if (!bloco) throw FalhaOperacao(bloco.error().mensagem);
            if (bloco->empty()) break;
            for (const auto& linha : *bloco) escrever(std::cout, linha);
        }
        std::cout.flush();
        if (auto aviso = avisoLinhasInvalidas((*grade)->info().linhasInvalidas); !aviso.empty())
            std::cerr << "Aviso: " << aviso << '\n';
    }
};

RegistroComando registro([](CLI::App& app) {
    auto ler = std::make_shared<Ler>();
    auto* c = app.add_subcommand("ler", "Escreve todas as linhas de dados da origem (cabeçalho primeiro)");
    adicionarOpcoesOrigem(*c, ler->opcoes);
    c->add_option("--saida", ler->saida, "Formato da saída")->check(CLI::IsMember({"csv", "jsonl"}));
    c->callback([ler] { ler->executar(); });
});

}  // namespace
