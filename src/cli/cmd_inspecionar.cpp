// `rozidurevo-cli inspecionar ARQUIVO [--json]`: os fatos do arquivo (nome,
// tamanho, codificação, marca, linhas) e, para texto, as primeiras linhas
// decodificadas; com --json, o registro de arquivo_info. Erro em stderr, saída 1.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "cli/comandos.hpp"
#include "comum/formatacao.hpp"
#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"
#include "nativo/arquivos.hpp"
#include "nativo/registro_comandos.hpp"

namespace {

constexpr std::uint64_t kLinhasMostradas = 5;
constexpr std::size_t kLarguraLinha = 120;  // unidades UTF-16

struct OpcoesInspecionar {
    std::string arquivo;
    bool json = false;
};

std::string caminhoAbsoluto(const std::string& arquivo) {
    std::error_code erro;
    auto absoluto = std::filesystem::absolute(arquivo, erro);
    return erro ? arquivo : absoluto.string();
}

void imprimirFatos(const InfoArquivo& info) {
    std::cout << "Arquivo:  " << info.nome << '\n'
              << "Tamanho:  " << formatarBytes(static_cast<double>(info.tamanho)) << " ("
              << formatarInteiroBr(static_cast<std::int64_t>(info.tamanho)) << " bytes)\n"
              << "Encoding: " << info.encoding << '\n'
              << "BOM:      " << (info.bom ? "sim" : "não") << '\n'
              << "Linhas:   "
              << (info.linhas ? formatarInteiroBr(static_cast<std::int64_t>(*info.linhas)) : "-")
              << '\n';
    if (info.binario) std::cout << "Planilha: o conteúdo não é lido como texto\n";
}

int imprimirPrimeirasLinhas(const std::string& caminho) {
    auto janela = arquivoLerLinhas(caminho, 0, kLinhasMostradas);
    if (!janela) {
        std::cerr << janela.error().mensagem << '\n';
        return 1;
    }
    if (janela->linhas.empty()) return 0;
    std::cout << "Primeiras linhas:\n";
    std::size_t numero = 1;
    for (std::string_view linha : janela->linhas) {
        std::string texto(linha);
        if (comprimentoUtf16(texto) > kLarguraLinha)
            texto = fatiarUtf16(texto, 0, kLarguraLinha - 1) + "…";
        std::cout << "  " << numero++ << " | " << texto << '\n';
    }
    if (janela->temMais) std::cout << "  …\n";
    return 0;
}

void executarInspecionar(const OpcoesInspecionar& o) {
    const std::string caminho = caminhoAbsoluto(o.arquivo);
    auto info = arquivoInfo(caminho);
    if (!info) {
        std::cerr << info.error().mensagem << '\n';
        codigoSaidaCli() = 1;
        return;
    }
    if (o.json) {
        std::cout << paraJson(*info).dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
        return;
    }
    imprimirFatos(*info);
    if (!info->binario) codigoSaidaCli() = imprimirPrimeirasLinhas(caminho);
}

const RegistroComando registro([](CLI::App& app) {
    auto opcoes = std::make_shared<OpcoesInspecionar>();
    auto* sub = app.add_subcommand("inspecionar",
                                   "Mostra os fatos de um arquivo: tamanho, codificação e linhas");
    sub->add_option("arquivo", opcoes->arquivo, "Arquivo a inspecionar")->required();
    sub->add_flag("--json", opcoes->json, "Imprime o registro de arquivo_info em JSON");
    sub->callback([opcoes] { executarInspecionar(*opcoes); });
});

}  // namespace
