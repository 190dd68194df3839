// rozidurevo-cli turmas [--email E] [--json]: as turmas de formatura que o
// servidor lista para o tenant da sessão, com o id e o nome que --turma aceita.
#include <fmt/format.h>

#include <iostream>
#include <memory>

#include "api/cliente_api.hpp"
#include "api/turmas.hpp"
#include "cli/comandos.hpp"
#include "cli/sessao_cli.hpp"

namespace {

const RegistroComando registro([](CLI::App& app) {
    // Shared with the callback, which runs during parsing, after this lambda has ended.
    auto email = std::make_shared<std::string>();
    auto comoJson = std::make_shared<bool>(false);
    auto* cmd =
        app.add_subcommand("turmas", "Lista as turmas do servidor (o id ou o nome vai em --turma)");
    adicionarOpcaoEntrada(cmd, email);
    cmd->add_flag("--json", *comoJson, "Saída em JSON");
    cmd->callback([email, comoJson] {
        // Has to come before the listing, since the classes depend on the tenant of the session.
        entrarParaComando(*email);
        const auto turmas = ou(listarTurmas(clienteApi()));
        if (*comoJson) {
            // Starts as an array so that no classes gives []. A missing year or institution is
            // written as null, which keeps the same keys in each item.
            Json saida = Json::array();
            for (const auto& t : turmas)
                saida.push_back(
                    {{"id", t.id},
                     {"nome", t.nome},
                     {"ano", t.ano ? Json(*t.ano) : Json(nullptr)},
                     {"instituicao", t.instituicao ? Json(*t.instituicao) : Json(nullptr)}});
            std::cout << saida.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
            return;
        }
        if (turmas.empty()) {
            std::cout << "O servidor não lista nenhuma turma neste tenant.\n";
            return;
        }
        // The id is right-aligned in six columns so the labels line up: 42 gets four spaces before
        // it. A longer id isn't cut, it just pushes its label to the right.
        for (const auto& t : turmas) std::cout << fmt::format("{:>6}  {}\n", t.id, rotuloTurma(t));
    });
});

}  // namespace
