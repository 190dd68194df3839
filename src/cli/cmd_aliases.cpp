// rozidurevo-cli aliases [DESTINO] [--json]: os nomes de coluna que o banco
// local aprendeu a ligar a um campo (por `mapear --aprender` ou pela escolha
// manual na tela do mapeamento), de um destino ou de todos.
// aliases esquecer DESTINO CABECALHO: esquece um deles, para que a próxima
// proposta volte a decidir sozinha aquela coluna.
#include <fmt/format.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "armazenamento/templates.hpp"
#include "catalogo/embutido.hpp"
#include "cli/comandos.hpp"
#include "cli/interface_pt.hpp"
#include "comum/formatacao.hpp"
#include "comum/numero_texto.hpp"

namespace {

// Destino dado na linha de comando que não está no catálogo: uso incorreto.
void conferirDestino(const std::string& chave) {
    if (!acharDestino(catalogoEmbutido(), chave))
        throw ErroUso(fmt::format(
            "O destino \"{}\" não existe no catálogo (veja rozidurevo-cli catalogo).", chave));
}

// Checks the key against the catalogue before opening the database, so a mistyped destination ends
// as a usage error and not as an empty list.
void listar(const std::optional<std::string>& destino, bool comoJson) {
    if (destino) conferirDestino(*destino);
    const auto aliases = ou(listarAliasesAprendidos(abrirBanco(), destino));
    if (comoJson) {
        // Starting from an array makes an empty result print as [] rather than null. This branch
        // comes before the empty-list message, so JSON output is never replaced by a sentence.
        Json saida = Json::array();
        for (const auto& a : aliases)
            saida.push_back({{"destino", a.destino},
                             {"coluna", a.coluna},
                             {"campo", a.campo},
                             {"ocorrencias", a.ocorrencias},
                             {"atualizadoEm", a.atualizadoEm}});
        // Learned headers come from users' files; the replace handler swaps invalid UTF-8 for a
        // replacement character, where the default one would throw.
        std::cout << saida.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
        return;
    }
    if (aliases.empty()) {
        std::cout << (destino ? fmt::format("Nenhum alias aprendido para o destino {}.\n", *destino)
                              : std::string("Nenhum alias aprendido.\n"));
        return;
    }
    // A heading is printed at each change of destination, so rows of one destination must arrive
    // together or its heading would repeat.
    std::string atual;
    for (const auto& a : aliases) {
        if (a.destino != atual) {
            atual = a.destino;
            // A stored alias may name a destination that the catalogue does not have; its key then
            // stands in for the name.
            const Destino* d = acharDestino(catalogoEmbutido(), a.destino);
            // Comparing addresses detects the first element, which gets no blank line before its
            // heading. It works because the loop takes references and not copies.
            std::cout << fmt::format("{}{} ({})\n", &a == &aliases.front() ? "" : "\n",
                                     d ? d->nome : a.destino, a.destino);
        }
        std::cout << fmt::format("  \"{}\" → {} · {} vez(es) · {}\n", a.coluna, a.campo,
                                 formatarInteiroBr(a.ocorrencias),
                                 formatarDataCurta(a.atualizadoEm));
    }
}

const RegistroComando registro([](CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "aliases", "Lista ou esquece os nomes de coluna aprendidos para cada destino");
    // The options are written during parsing, after this lambda has returned. The callbacks
    // capture the shared pointers by value, which keeps the storage alive. Without the argument
    // the optional stays empty, meaning all destinations.
    auto destino = std::make_shared<std::optional<std::string>>();
    auto comoJson = std::make_shared<bool>(false);
    cmd->add_option("destino", *destino, "Chave do destino (padrão: todos)");
    cmd->add_flag("--json", *comoJson, "Saída em JSON");

    auto destinoEsquecer = std::make_shared<std::string>();
    auto cabecalho = std::make_shared<std::string>();
    auto* esquecer =
        cmd->add_subcommand("esquecer", "Esquece o campo aprendido para um cabeçalho do destino");
    esquecer->add_option("destino", *destinoEsquecer, "Chave do destino")->required();
    esquecer
        ->add_option("cabecalho", *cabecalho, "Cabeçalho da coluna (sem diferença de maiúsculas)")
        ->required();
    esquecer->callback([destinoEsquecer, cabecalho] {
        conferirDestino(*destinoEsquecer);
        // A false result means there was nothing to forget, and it becomes a failure so that the
        // message below is printed only after an actual removal.
        if (!ou(esquecerAliasAprendido(abrirBanco(), *destinoEsquecer, *cabecalho)))
            throw FalhaOperacao(fmt::format("Não há alias aprendido para \"{}\" no destino {}.",
                                            *cabecalho, *destinoEsquecer));
        std::cout << fmt::format("Alias esquecido: \"{}\" no destino {}.\n", *cabecalho,
                                 *destinoEsquecer);
    });

    cmd->callback([cmd, destino, comoJson] {
        // CLI11 runs the parent's callback even when a subcommand was given. Without this test,
        // "esquecer" would also print the whole list.
        if (cmd->get_subcommands().empty()) listar(*destino, *comoJson);
    });
});

}  // namespace
