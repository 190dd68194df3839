// `rozidurevo-cli catalogo [DESTINO] [--buscar TERMO] [--json]`: os destinos do
// catálogo embutido agrupados por módulo (filtrados como na tela de destinos),
// ou um destino com todos os campos; com --json, o modelo do catálogo como JSON.
// `rozidurevo-cli modelo DESTINO [--saida ARQUIVO]` grava a planilha-modelo.
// Destino desconhecido ou falha de gravação: mensagem em stderr, saída 1.
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "catalogo/consulta.hpp"
#include "catalogo/embutido.hpp"
#include "catalogo/json_catalogo.hpp"
#include "catalogo/planilha_modelo.hpp"
#include "cli/comandos.hpp"
#include "comum/numero_texto.hpp"

namespace {

struct OpcoesCatalogo {
    std::string destino;
    std::string termo;
    bool json = false;
};

struct OpcoesModelo {
    std::string destino;
    std::string saida;
};

std::string contagem(std::size_t n) { return formatarInteiroBr(static_cast<std::int64_t>(n)); }

const Destino* destinoOuErro(const std::string& chave) {
    const Destino* d = acharDestino(catalogoEmbutido(), chave);
    if (!d) {
        std::cerr << "Destino não encontrado: " << chave << '\n';
        codigoSaidaCli() = 1;
    }
    return d;
}

void imprimirLista(const std::vector<const Destino*>& destinos, const std::string& termo) {
    const auto& cat = catalogoEmbutido();
    const auto e = estatisticasCatalogo(cat);
    std::cout << "Catálogo " << cat.versao << " (" << cat.geradoEm << "): " << contagem(e.destinos)
              << " destinos, " << contagem(e.modulos) << " módulos, " << contagem(e.campos)
              << " campos\n";
    if (destinos.empty()) {
        std::cout << "Nenhum destino encontrado para \"" << termo << "\".\n";
        return;
    }
    for (const auto& grupo : agruparDestinos(destinos)) {
        std::cout << '\n' << grupo.grupo << '\n';
        for (const Destino* d : grupo.destinos) {
            std::cout << "  " << d->chave << " — " << d->nome << " (" << contagem(d->campos.size())
                      << " campos): " << d->descricao << '\n';
        }
    }
}

std::string chavesNaturais(const Destino& d) {
    std::string r;
    for (const auto& chave : d.chavesNaturais) {
        if (!r.empty()) r += " ou ";
        for (std::size_t i = 0; i < chave.size(); ++i) r += (i ? "+" : "") + chave[i];
    }
    return r.empty() ? "-" : r;
}

void imprimirDestino(const Destino& d) {
    std::cout << d.nome << " (" << d.chave << ")\n"
              << "Módulo:    " << d.grupo << '\n'
              << "Descrição: " << d.descricao << '\n';
    if (d.escopo) {
        std::cout << "Turma:     " << (d.escopo->turma == ExigenciaTurma::obrigatorio ? "obrigatória" : "opcional")
                  << ", em " << d.escopo->campoTurma << '\n';
    }
    std::cout << "Chaves:    " << chavesNaturais(d) << '\n';
    const auto& ep = d.endpoints;
    std::cout << "Rotas:     criar" << (ep.lote ? ", lote" : "") << (ep.buscar ? ", buscar" : "")
              << (ep.valores ? ", valores" : "") << (ep.atualizar ? ", atualizar" : "")
              << (ep.excluir ? ", excluir" : "") << '\n';
    if (d.aviso) std::cout << "Aviso:     " << *d.aviso << '\n';
    std::cout << "Campos (" << d.campos.size() << "):\n";
    for (const auto& c : d.campos) {
        std::cout << "  " << c.campo << " — " << c.rotulo << " [" << rotuloTipo(c.tipo) << ']';
        if (c.obrigatorio) std::cout << " obrigatório";
        if (c.auxiliar) std::cout << " auxiliar";
        if (c.sensivel) std::cout << " sensível";
        if (c.tamanhoMax) std::cout << " até " << *c.tamanhoMax;
        std::cout << '\n';
    }
}

void executarCatalogo(const OpcoesCatalogo& o) {
    const auto& cat = catalogoEmbutido();
    if (!o.destino.empty()) {
        const Destino* d = destinoOuErro(o.destino);
        if (!d) return;
        if (o.json) std::cout << paraJson(*d).dump(2) << '\n';
        else imprimirDestino(*d);
        return;
    }
    const auto destinos = buscarDestinos(cat, o.termo);
    if (o.json) {
        Json j = paraJson(cat);
        if (!o.termo.empty()) {
            Json filtrados = Json::array();
            for (const Destino* d : destinos) filtrados.push_back(paraJson(*d));
            j["destinos"] = std::move(filtrados);
        }
        std::cout << j.dump(2) << '\n';
        return;
    }
    imprimirLista(destinos, o.termo);
}

void executarModelo(const OpcoesModelo& o) {
    const Destino* d = destinoOuErro(o.destino);
    if (!d) return;
    auto bytes = gerarModelo(*d);
    if (!bytes) {
        std::cerr << bytes.error().mensagem << '\n';
        codigoSaidaCli() = 1;
        return;
    }
    const std::string caminho = o.saida.empty() ? nomeArquivoModelo(*d) : o.saida;
    std::ofstream arquivo(caminho, std::ios::binary | std::ios::trunc);
    arquivo.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    arquivo.close();
    if (!arquivo) {
        std::cerr << "Não foi possível gravar " << caminho << '\n';
        codigoSaidaCli() = 1;
        return;
    }
    std::cout << "Modelo salvo em " << caminho << '\n';
}

const RegistroComando registroCatalogo([](CLI::App& app) {
    auto opcoes = std::make_shared<OpcoesCatalogo>();
    auto* sub = app.add_subcommand("catalogo", "Lista os destinos do catálogo ou mostra um destino");
    sub->add_option("destino", opcoes->destino, "Chave do destino a mostrar com todos os campos");
    sub->add_option("--buscar", opcoes->termo, "Filtra por nome, módulo, descrição ou campo");
    sub->add_flag("--json", opcoes->json, "Imprime o modelo do catálogo (ou do destino) em JSON");
    sub->callback([opcoes] { executarCatalogo(*opcoes); });
});

const RegistroComando registroModelo([](CLI::App& app) {
    auto opcoes = std::make_shared<OpcoesModelo>();
    auto* sub = app.add_subcommand("modelo", "Grava a planilha-modelo (.xlsx) de um destino");
    sub->add_option("destino", opcoes->destino, "Chave do destino")->required();
    sub->add_option("--saida", opcoes->saida, "Arquivo a gravar (padrão: modelo-{destino}.xlsx)");
    sub->callback([opcoes] { executarModelo(*opcoes); });
});

}  // namespace
