// `rozidurevo-cli catalogo [DESTINO] [--buscar TERMO] [--json]`: os destinos do
// catálogo embutido agrupados por módulo (filtrados como na tela de destinos),
// ou um destino com todos os campos; com --json, o modelo do catálogo como JSON.
// `rozidurevo-cli modelo DESTINO [--saida ARQUIVO.xlsx] [--sobrescrever]` grava a
// planilha-modelo; um arquivo existente só é substituído com --sobrescrever.
// Destino desconhecido ou falha de gravação: mensagem em stderr, saída 1.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "catalogo/consulta.hpp"
#include "catalogo/embutido.hpp"
#include "catalogo/json_catalogo.hpp"
#include "catalogo/planilha_modelo.hpp"
#include "cli/comandos.hpp"
#include "cli/interface_pt.hpp"
#include "cli/relatorio_cli.hpp"
#include "comum/texto.hpp"
#include "nativo/arquivos.hpp"
#include "comum/numero_texto.hpp"

namespace {

// An empty destino selects the listing; termo is read only in that case.
struct OpcoesCatalogo {
    std::string destino;
    std::string termo;
    bool json = false;
};

// An empty saida means the file name is derived from the destination key by nomeArquivoModelo.
struct OpcoesModelo {
    std::string destino;
    std::string saida;
    bool sobrescrever = false;
};

std::string contagem(std::size_t n) { return formatarInteiroBr(static_cast<std::int64_t>(n)); }

// Distância de edição entre dois textos curtos (por bytes, já dobrados).
std::size_t distancia(std::string_view a, std::string_view b) {
    // Keeps two rows of the edit-distance table instead of the full matrix. Cell j of a row is the
    // cost of turning the bytes of a read so far into the first j bytes of b. "turma" against
    // "turna" costs 1, a single replacement.
    std::vector<std::size_t> anterior(b.size() + 1), atual(b.size() + 1);
    // From an empty prefix of a, reaching j bytes takes j insertions.
    for (std::size_t j = 0; j <= b.size(); ++j) anterior[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Reaching an empty b from i bytes takes i deletions.
        atual[0] = i;
        // Each cell takes the cheapest of a deletion, an insertion and a replacement, the last one
        // free when the bytes are equal.
        for (std::size_t j = 1; j <= b.size(); ++j)
            atual[j] = std::min({anterior[j] + 1, atual[j - 1] + 1, anterior[j - 1] + (a[i - 1] != b[j - 1])});
        // The finished row becomes the previous one without allocating. That is why the answer is
        // read from anterior after the loop, which also gives b.size() when a is empty.
        std::swap(anterior, atual);
    }
    return anterior[b.size()];
}

// Chaves parecidas com a digitada: até 2 edições (sem acento nem caixa), ou
// que a contêm; no máximo 5, as mais próximas primeiro.
std::vector<std::string> chavesParecidas(const std::string& chave) {
    // Only the typed text goes through dobrar; d.chave is compared as stored, so the matching
    // relies on catalogue keys already being in folded form.
    const std::string termo = dobrar(chave);
    std::vector<std::pair<std::size_t, std::string>> candidatas;
    for (const auto& d : catalogoEmbutido().destinos) {
        const std::size_t dist = distancia(termo, d.chave);
        // Containment catches partial keys that edit distance rejects: "turma" is 8 edits away
        // from "turmas_alunos" but is contained in it. The minimum of 4 bytes stops very short
        // terms from matching many keys.
        if (dist <= 2 || (termo.size() >= 4 && d.chave.find(termo) != std::string::npos))
            candidatas.emplace_back(dist, d.chave);
    }
    // Pairs compare by distance and then by key, so equal distances come out in key order. Sorting
    // has to precede the cut to five, or closer keys could be lost.
    std::stable_sort(candidatas.begin(), candidatas.end());
    std::vector<std::string> r;
    for (const auto& [_, c] : candidatas)
        if (r.size() < 5) r.push_back(c);
    return r;
}

// On an unknown key this prints the message and suggestions, sets the exit code and returns null.
// Callers must test the pointer and return without printing anything more.
const Destino* destinoOuErro(const std::string& chave) {
    const Destino* d = acharDestino(catalogoEmbutido(), chave);
    if (!d) {
        std::cerr << "Destino não encontrado: " << chave << '\n';
        auto parecidas = chavesParecidas(chave);
        if (!parecidas.empty()) {
            std::cerr << "Você quis dizer: ";
            for (std::size_t i = 0; i < parecidas.size(); ++i) std::cerr << (i ? ", " : "") << parecidas[i];
            std::cerr << "?\n";
        } else {
            std::cerr << "Veja as chaves com: rozidurevo-cli catalogo --buscar TERMO\n";
        }
        // The code is assigned and not thrown, so the command ends by its normal path and the
        // process reports 1.
        codigoSaidaCli() = 1;
    }
    return d;
}

// The heading counts the whole catalogue even when destinos holds only the matches of a search;
// termo is used just for the message about an empty result.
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

// The outer list holds alternatives and each inner list the fields of one composite key. {cpf} and
// {nome, data} are printed as "cpf ou nome+data"; with no keys the result is "-".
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
    // "criar" is printed for every destination, while the other routes appear only when the
    // endpoint entry is set.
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

// A destination key takes precedence: when one is given, the search term has no effect. The other
// path filters first and then picks JSON or text.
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
        // The test is on the term and not on the matches, so a search without results gives an
        // empty array. Only "destinos" is replaced; the other members stay those of the full
        // catalogue.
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

// Key, generated bytes and file extension are all settled before the file is written, so a failure
// in any of them leaves the disk untouched.
void executarModelo(const OpcoesModelo& o) {
    const Destino* d = destinoOuErro(o.destino);
    if (!d) return;
    auto bytes = gerarModelo(*d);
    // Generation failures are printed as they come from the writer, with exit code 1, and no file
    // is created.
    if (!bytes) {
        std::cerr << bytes.error().mensagem << '\n';
        codigoSaidaCli() = 1;
        return;
    }
    std::string caminho = o.saida.empty() ? nomeArquivoModelo(*d) : o.saida;
    // A planilha-modelo é XLSX: um nome sem extensão ganha ".xlsx"; outra extensão é recusada.
    const std::string extensao = minusculas(std::filesystem::path(caminho).extension().string());
    // The test uses a lowercase copy, so "A.XLSX" is accepted and keeps its spelling. "notas"
    // becomes "notas.xlsx". A dot in the name counts as an extension: "turma.2026" is refused
    // because it ends in ".2026".
    if (extensao.empty()) {
        caminho += ".xlsx";
    } else if (extensao != ".xlsx") {
        throw ErroUso("--saida: a planilha-modelo é um arquivo .xlsx; \"" + caminho +
                      "\" termina em " + extensao + ". Use um nome terminado em .xlsx.");
    }
    // The name has its final extension by now, so the overwrite rule applies to the file that is
    // really written.
    salvarArquivoCli(caminho, *bytes, o.sobrescrever);
    std::cout << "Modelo salvo em " << caminho << '\n';
}

const RegistroComando registroCatalogo([](CLI::App& app) {
    // Parsing writes into this structure after the lambda has returned; the copy of the pointer
    // held by the callback keeps it alive until the command runs.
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
    sub->add_option("--saida", opcoes->saida, "Arquivo .xlsx a gravar (padrão: modelo-{destino}.xlsx)");
    adicionarOpcaoSobrescrever(*sub, opcoes->sobrescrever);
    sub->callback([opcoes] { executarModelo(*opcoes); });
});

}  // namespace
