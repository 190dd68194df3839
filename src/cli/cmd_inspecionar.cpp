// `rozidurevo-cli inspecionar ARQUIVO [opções de leitura] [--linhas N] [--json]`:
// os fatos do arquivo (nome, tamanho, codificação, marca, linhas), o início do
// arquivo como texto e como ele será lido (opções detectadas ou dadas, colunas,
// primeiras linhas de dados, total). Com --json: {config, info, cabecalhos, linhas}.
// Erro em stderr, saída 1.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "cli/comandos.hpp"
#include "cli/opcoes_origem.hpp"
#include "origem/formato.hpp"
#include "origem/grade.hpp"
#include "origem/json_origem.hpp"
#include "comum/formatacao.hpp"
#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"
#include "nativo/arquivos.hpp"
#include "nativo/registro_comandos.hpp"

namespace {

struct OpcoesInspecionar {
    OpcoesOrigemCli origem;
    bool json = false;
};

constexpr std::uint64_t kLinhasMostradas = 5;
constexpr std::size_t kLarguraLinha = 120;  // unidades UTF-16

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
    std::cout << "Início do arquivo:\n";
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

std::string descreverDelimitador(const std::string& d) {
    if (d == "\t") return "tab";
    return "\"" + d + "\"";
}

void imprimirOrigem(const ConfigOrigem& c, const GradeOrigem& g, const LinhasGrade& linhas) {
    const auto& info = g.info();
    std::string rotulo = info.formato;
    for (const auto& f : formatosOrigem())
        if (f.formato == info.formato) rotulo = std::string(f.rotulo) + " (" + info.formato + ")";
    std::cout << "Formato:  " << rotulo << '\n';
    if (info.delimitador) std::cout << "Delimitador: " << descreverDelimitador(*info.delimitador) << '\n';
    if (!info.abas.empty()) {
        std::cout << "Abas:     ";
        for (std::size_t i = 0; i < info.abas.size(); ++i) std::cout << (i ? " | " : "") << info.abas[i];
        std::cout << '\n';
    }
    if (info.formato != "json" && info.formato != "jsonl") {
        auto lc = c.linhaCabecalho.value_or(info.formato == "txt_posicional" ? 0 : 1);
        std::cout << "Cabeçalho: " << (lc > 0 ? "linha " + std::to_string(lc) : std::string("nenhum"))
                  << '\n';
    }
    if (c.colunasPosicionais && info.formato == "txt_posicional") {
        std::cout << "Layout:\n";
        for (const auto& col : *c.colunasPosicionais)
            std::cout << "  " << col.nome << ": início " << col.inicio << ", tamanho " << col.tamanho
                      << (col.decimaisImplicitas.value_or(0) > 0
                              ? ", " + std::to_string(*col.decimaisImplicitas) + " decimais"
                              : std::string())
                      << '\n';
    }
    std::cout << "Colunas (" << g.cabecalhos().size() << "): ";
    for (std::size_t i = 0; i < g.cabecalhos().size(); ++i)
        std::cout << (i ? " | " : "") << g.cabecalhos()[i];
    std::cout << '\n'
              << "Linhas de dados: " << formatarInteiroBr(info.totalLinhas)
              << (info.estimado ? " (estimativa)" : "") << '\n';
    if (auto aviso = avisoLinhasInvalidas(info.linhasInvalidas); !aviso.empty())
        std::cout << "Aviso: " << aviso << '\n';
    if (linhas.empty()) return;
    std::cout << "Primeiras linhas de dados:\n";
    std::size_t numero = 1;
    for (const auto& linha : linhas) {
        std::string texto;
        for (std::size_t i = 0; i < linha.size(); ++i) texto += (i ? " | " : "") + linha[i];
        for (auto& ch : texto)
            if (ch == '\n' || ch == '\r') ch = ' ';
        if (comprimentoUtf16(texto) > kLarguraLinha) texto = fatiarUtf16(texto, 0, kLarguraLinha - 1) + "…";
        std::cout << "  " << numero++ << " | " << texto << '\n';
    }
}

void executarInspecionar(const OpcoesInspecionar& o) {
    OpcoesOrigemCli opcoes = o.origem;
    opcoes.arquivo = caminhoAbsoluto(o.origem.arquivo);
    const std::string& caminho = opcoes.arquivo;
    auto info = arquivoInfo(caminho, OpcoesLeitura{o.origem.encoding});
    if (!info) throw FalhaOperacao(info.error().mensagem);
    ConfigOrigem config = montarConfigOrigem(opcoes, info->tamanho);
    auto grade = abrirOrigem(config);
    if (!grade) throw FalhaOperacao(grade.error().mensagem);
    auto linhas = (*grade)->amostra(o.origem.linhas);
    if (!linhas) throw FalhaOperacao(linhas.error().mensagem);
    if (o.json) {
        Json j = Json::object();
        j["config"] = paraJson(config);
        j["info"] = paraJson((*grade)->info());
        j["cabecalhos"] = (*grade)->cabecalhos();
        j["linhas"] = *linhas;
        std::cout << j.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
        return;
    }
    imprimirFatos(*info);
    if (!info->binario) {
        if (int rc = imprimirPrimeirasLinhas(caminho); rc != 0) {
            codigoSaidaCli() = rc;
            return;
        }
    }
    imprimirOrigem(config, **grade, *linhas);
}

const RegistroComando registro([](CLI::App& app) {
    auto opcoes = std::make_shared<OpcoesInspecionar>();
    auto* sub = app.add_subcommand(
        "inspecionar",
        "Mostra os fatos de um arquivo e como ele será lido: formato, delimitador, cabeçalho, "
        "colunas e primeiras linhas");
    adicionarOpcoesOrigem(*sub, opcoes->origem);
    sub->add_option("--linhas", opcoes->origem.linhas, "Quantas linhas de dados mostrar");
    sub->add_flag("--json", opcoes->json, "Imprime {config, info, cabecalhos, linhas} em JSON");
    sub->callback([opcoes] { executarInspecionar(*opcoes); });
});

}  // namespace
