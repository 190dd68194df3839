// rozidurevo-cli templates [--json]: os templates do banco local (favoritos
// primeiro, depois os usados mais recentemente), com destino e usos.
// templates remover NOME [--destino D] · templates favorito NOME [--destino D] [--desmarcar].
#include <fmt/format.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "catalogo/embutido.hpp"
#include "cli/comandos.hpp"
#include "comum/formatacao.hpp"
#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"
#include "importacao/assistente.hpp"

namespace {

// O mesmo nome pode existir em destinos diferentes: --destino escolhe qual.
TemplateGuardado porNome(Banco& banco, const std::string& nome, const std::optional<std::string>& destino) {
    auto t = ou(acharTemplatePorNome(banco, nome, destino));
    // Tested before the general case so that the message can name the destination searched; a
    // template of that name may still exist in another one.
    if (!t && destino)
        throw FalhaOperacao(fmt::format("Não há template chamado \"{}\" no destino {}.", nome, *destino));
    if (!t) throw FalhaOperacao(fmt::format("Não há template chamado \"{}\".", nome));
    // Both not-found cases have thrown by now, so the optional holds a value and its content can
    // be moved out.
    return std::move(*t);
}

// An absent value becomes an explicit null, so the key stays in the output and readers find the
// same fields in each item.
Json opcional(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }

void listar(bool comoJson) {
    Banco& banco = abrirBanco();
    const auto lista = ou(listarTemplatesGuardados(banco));
    const Catalogo& catalogo = catalogoEmbutido();
    if (comoJson) {
        // Created as an array so that an empty list prints [] and not null, which is what a
        // default Json would give.
        Json saida = Json::array();
        for (const auto& t : lista) {
            // Null when the template's destination key isn't in the embedded catalogue. The key is
            // still written and just the name becomes null; the text list below shows the key with
            // a note instead.
            const Destino* d = acharDestino(catalogo, t.destino);
            saida.push_back({{"id", t.id},
                             {"nome", t.nome},
                             {"destino", t.destino},
                             {"destinoNome", d ? Json(d->nome) : Json(nullptr)},
                             {"descricao", opcional(t.descricao)},
                             {"favorito", t.favorito},
                             {"usos", t.usos},
                             {"usadoEm", opcional(t.usadoEm)},
                             {"atualizadoEm", t.atualizadoEm}});
        }
        std::cout << saida.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
        return;
    }
    // Reached in text mode alone: with --json the function has already returned, so a script gets
    // [] and not this sentence.
    if (lista.empty()) {
        std::cout << "Nenhum template salvo.\n";
        return;
    }
    for (const auto& t : lista) {
        const Destino* d = acharDestino(catalogo, t.destino);
        const std::string destino = d ? d->nome : t.destino + " (destino que não existe mais)";
        // Templates that aren't favourites get a space where the star would be, to keep the names
        // aligned.
        std::cout << fmt::format("{} {} · {} · {} uso(s) · usado em {}\n", t.favorito ? "★" : " ", t.nome, destino,
                                 formatarInteiroBr(t.usos), t.usadoEm ? formatarDataCurta(*t.usadoEm) : std::string("-"));
        if (t.descricao) std::cout << "    " << *t.descricao << '\n';
    }
}

}  // namespace

namespace {

RegistroComando registro([](CLI::App& app) {
    auto* cmd = app.add_subcommand("templates", "Lista, remove e marca os templates salvos no banco local");
    auto comoJson = std::make_shared<bool>(false);
    cmd->add_flag("--json", *comoJson, "Saída em JSON");

    auto nomeRemover = std::make_shared<std::string>();
    // Being optional, it tells an omitted --destino from a given one. When omitted, porNome
    // searches by name without a destination and words its error accordingly.
    auto destinoRemover = std::make_shared<std::optional<std::string>>();
    auto* remover = cmd->add_subcommand("remover", "Remove o template com este nome");
    remover->add_option("nome", *nomeRemover, "Nome do template")->required();
    remover->add_option("--destino", *destinoRemover, "Destino do template (quando o nome se repete)");
    remover->callback([nomeRemover, destinoRemover] {
        Banco& banco = abrirBanco();
        // The name is resolved to one record and the removal goes by its id, so a template with
        // the same name in another destination isn't touched. The record is a copy held here,
        // which is why its name can still be printed after the removal.
        const auto t = porNome(banco, *nomeRemover, *destinoRemover);
        ou(excluirTemplate(banco, t.id));
        std::cout << fmt::format("Template removido: {}\n", t.nome);
    });

    auto nomeFavorito = std::make_shared<std::string>();
    auto destinoFavorito = std::make_shared<std::optional<std::string>>();
    auto desmarcar = std::make_shared<bool>(false);
    auto* favorito = cmd->add_subcommand("favorito", "Marca o template como favorito (ou desmarca)");
    favorito->add_option("nome", *nomeFavorito, "Nome do template")->required();
    favorito->add_option("--destino", *destinoFavorito, "Destino do template (quando o nome se repete)");
    favorito->add_flag("--desmarcar", *desmarcar, "Tira a marca de favorito");
    favorito->callback([nomeFavorito, destinoFavorito, desmarcar] {
        Banco& banco = abrirBanco();
        const auto t = porNome(banco, *nomeFavorito, *destinoFavorito);
        // One subcommand covers both directions: without --desmarcar the value passed is true and
        // the template is marked, with it the value is false.
        ou(marcarFavorito(banco, t.id, !*desmarcar));
        std::cout << fmt::format("{}: {}\n", *desmarcar ? "Favorito desmarcado" : "Favorito marcado", t.nome);
    });

    // CLI11 also runs the parent's callback when a subcommand was used. Without this test,
    // `templates remover X` would print the whole list as well; get_subcommands() returns the ones
    // found on the command line.
    cmd->callback([cmd, comoJson] {
        if (cmd->get_subcommands().empty()) listar(*comoJson);
    });
});

}  // namespace
