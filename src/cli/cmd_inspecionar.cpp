// `rozidurevo-cli inspecionar ARQUIVO [opções de leitura] [--linhas N] [--json]`:
// os fatos do arquivo (nome, tamanho, codificação, marca, linhas), o início do
// arquivo como texto e como ele será lido (opções detectadas ou dadas, colunas,
// primeiras linhas de dados, total). Planilha: as abas com linhas × colunas.
// JSON sem array de registros achado: os arrays que existem, com o caminho a
// passar em --caminho-array. Com --perfil: um resumo por coluna (preenchidas,
// vazias, distintas, tipo, exemplos) numa passada só, memória limitada.
// Com --json: {config, info, cabecalhos, dicaLeitura, linhas[, perfil]}. Erro em stderr, saída 1.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <stop_token>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/comandos.hpp"
#include "cli/interface_pt.hpp"
#include "cli/opcoes_origem.hpp"
#include "origem/formato.hpp"
#include "origem/grade.hpp"
#include "origem/json_arrays.hpp"
#include "origem/json_origem.hpp"
#include "origem/planilha.hpp"
#include "valores/perfil_colunas.hpp"
#include "comum/formatacao.hpp"
#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"
#include "nativo/arquivos.hpp"
#include "nativo/registro_comandos.hpp"

namespace {

struct OpcoesInspecionar {
    OpcoesOrigemCli origem;
    bool json = false;
    bool perfil = false;
};

std::atomic<bool> pararPerfil{false};
extern "C" void aoInterromperPerfil(int) { pararPerfil.store(true); }

constexpr std::uint64_t kLinhasMostradas = 5;
constexpr std::size_t kLarguraLinha = 120;  // unidades UTF-16
// Cada unidade UTF-16 vem de pelo menos um byte e um caractere tem no máximo
// quatro: um prefixo de 4 × largura bytes sempre basta para cortar na largura.
constexpr std::size_t kPrefixoLinha = 4 * kLarguraLinha;

// Até `bytes` bytes do início de `texto`, sem cortar um caractere UTF-8 ao meio.
std::string_view prefixoUtf8(std::string_view texto, std::size_t bytes) {
    if (texto.size() <= bytes) return texto;
    while (bytes > 0 && (static_cast<unsigned char>(texto[bytes]) & 0xC0) == 0x80) --bytes;
    return texto.substr(0, bytes);
}

// A linha como é mostrada: no máximo a largura, com "…" quando foi cortada.
// Só o prefixo é copiado (uma linha pode ter centenas de MB).
std::string cortarNaLargura(std::string_view linha) {
    std::string texto(prefixoUtf8(linha, kPrefixoLinha));
    if (texto.size() < linha.size() || comprimentoUtf16(texto) > kLarguraLinha)
        texto = fatiarUtf16(texto, 0, kLarguraLinha - 1) + "…";
    return texto;
}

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

// As primeiras linhas do arquivo como texto, já cortadas na largura mostrada.
// Lidas antes de a grade existir, para que uma linha enorme (um arquivo de um
// registro só) não fique na memória ao mesmo tempo que a amostra da grade.
struct PrimeirasLinhas {
    std::vector<std::string> linhas;
    bool temMais = false;
};

Resultado<PrimeirasLinhas> lerPrimeirasLinhas(const std::string& caminho) {
    // Uma linha por janela: a linha longa que o host acumulou é adotada pela
    // janela, não copiada para junto das anteriores.
    PrimeirasLinhas p;
    for (std::uint64_t i = 0; i < kLinhasMostradas; ++i) {
        auto janela = arquivoLerLinhas(caminho, i, 1);
        if (!janela) return std::unexpected(janela.error());
        if (janela->linhas.empty()) break;
        p.linhas.push_back(cortarNaLargura(janela->linhas[0]));
        p.temMais = janela->temMais;
        if (!p.temMais) break;
    }
    return p;
}

void imprimirPrimeirasLinhas(const PrimeirasLinhas& p) {
    if (p.linhas.empty()) return;
    std::cout << "Início do arquivo:\n";
    std::size_t numero = 1;
    for (const auto& texto : p.linhas) std::cout << "  " << numero++ << " | " << texto << '\n';
    if (p.temMais) std::cout << "  …\n";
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
        const bool pedida = c.aba && std::find(info.abas.begin(), info.abas.end(), *c.aba) != info.abas.end();
        std::cout << "Aba lida: " << (pedida ? *c.aba : info.abas.front()) << '\n';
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
    std::cout << "Colunas (" << formatarInteiroBr(static_cast<std::int64_t>(g.cabecalhos().size())) << "): ";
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
        std::string texto;  // as células juntas, só até passar do que se mostra
        for (std::size_t i = 0; i < linha.size() && texto.size() <= kPrefixoLinha; ++i) {
            if (i) texto += " | ";
            texto += prefixoUtf8(linha[i], kPrefixoLinha + 1);
        }
        for (auto& ch : texto)
            if (ch == '\n' || ch == '\r') ch = ' ';
        std::cout << "  " << numero++ << " | " << cortarNaLargura(texto) << '\n';
    }
}

// Abas com o tamanho de cada uma (a pasta é lida uma vez; cada aba, analisada).
void imprimirAbas(const std::string& caminho) {
    auto bytes = arquivoLerBytes(caminho);
    if (!bytes) return;
    auto abas = listarAbas(*bytes);
    if (!abas || abas->empty()) return;
    std::cout << "Abas (" << abas->size() << "):\n";
    for (const auto& aba : *abas) {
        auto lida = lerPlanilha(*bytes, aba);
        std::cout << "  " << aba;
        if (lida)
            std::cout << ": " << formatarInteiroBr(static_cast<std::int64_t>(lida->matriz.linhas()))
                      << " linhas × " << formatarInteiroBr(static_cast<std::int64_t>(lida->matriz.colunas())) << " colunas";
        std::cout << '\n';
    }
}

// JSON cujo array de registros não foi achado: o que há no documento.
void imprimirArraysJson(const std::string& caminho) {
    auto texto = arquivoLerTexto(caminho);
    if (!texto) return;
    auto doc = analisarJson(*texto);
    if (!doc) return;
    auto arrays = arraysDoDocumento(*doc);
    if (arrays.empty()) {
        std::cout << "Arrays no documento: nenhum\n";
        return;
    }
    std::cout << "Arrays no documento (passe o caminho em --caminho-array):\n";
    for (const auto& a : arrays)
        std::cout << "  " << (a.caminho.empty() ? "(o documento)" : a.caminho) << ": "
                  << formatarInteiroBr(static_cast<std::int64_t>(a.itens)) << " itens, "
                  << formatarInteiroBr(static_cast<std::int64_t>(a.objetos)) << " registros\n";
}

std::string percentual(std::uint64_t parte, std::uint64_t total) {
    if (total == 0) return "0%";
    return std::to_string((parte * 100 + total / 2) / total) + "%";
}

void imprimirPerfil(const PerfilGrade& p) {
    std::cout << "Perfil das colunas (" << formatarInteiroBr(static_cast<std::int64_t>(p.linhas))
              << " linhas de dados" << (p.interrompido ? ", interrompido antes do fim" : "") << "):\n";
    for (const auto& c : p.colunas) {
        std::cout << "  " << c.nome << '\n'
                  << "    preenchidas " << formatarInteiroBr(static_cast<std::int64_t>(c.preenchidas))
                  << ", vazias " << formatarInteiroBr(static_cast<std::int64_t>(c.vazias)) << ", distintas "
                  << (c.distintasNoLimite ? "mais de " : "")
                  << formatarInteiroBr(static_cast<std::int64_t>(c.distintas)) << '\n'
                  << "    tipo: " << rotuloTipoConteudo(c.tipo);
        if (c.preenchidas > 0 && c.proporcaoTipo < 0.995)
            std::cout << " (" << percentual(static_cast<std::uint64_t>(c.proporcaoTipo * 1000), 1000) << ")";
        std::cout << '\n';
        if (!c.exemplos.empty()) {
            std::cout << "    exemplos:";
            for (std::size_t i = 0; i < c.exemplos.size(); ++i) {
                std::string e = c.exemplos[i];
                if (comprimentoUtf16(e) > 40) e = fatiarUtf16(e, 0, 39) + "…";
                std::cout << (i ? " | " : " ") << e;
            }
            std::cout << '\n';
        }
    }
}

PerfilGrade perfilar(GradeOrigem& grade) {
    struct sigaction acao {};
    acao.sa_handler = aoInterromperPerfil;
    sigemptyset(&acao.sa_mask);
    sigaction(SIGINT, &acao, nullptr);
    std::stop_source fonte;
    const bool terminal = isatty(STDERR_FILENO) == 1;
    auto inicio = std::chrono::steady_clock::now();
    auto progresso = [&](std::uint64_t linhas) {
        if (pararPerfil.load()) fonte.request_stop();
        if (!terminal) return;
        auto agora = std::chrono::steady_clock::now();
        if (agora - inicio < std::chrono::milliseconds(200)) return;
        inicio = agora;
        std::cerr << "\rLendo: " << formatarInteiroBr(static_cast<std::int64_t>(linhas)) << " linhas   "
                  << std::flush;
    };
    auto perfil = perfilarGrade(grade, fonte.get_token(), progresso);
    if (terminal) std::cerr << "\r\033[K" << std::flush;
    if (!perfil) throw FalhaOperacao(perfil.error().mensagem);
    return std::move(*perfil);
}

void executarInspecionar(const OpcoesInspecionar& o) {
    OpcoesOrigemCli opcoes = o.origem;
    opcoes.arquivo = caminhoAbsoluto(o.origem.arquivo);
    const std::string& caminho = opcoes.arquivo;
    auto info = arquivoInfo(caminho, OpcoesLeitura{o.origem.encoding});
    if (!info) throw FalhaOperacao(info.error().mensagem);
    ConfigOrigem config = montarConfigOrigem(opcoes, info->tamanho, info->linhas).config;
    std::optional<Resultado<PrimeirasLinhas>> primeiras;
    if (!o.json && !info->binario) primeiras = lerPrimeirasLinhas(caminho);
    auto grade = abrirOrigem(config);
    if (!grade) {
        if (grade.error().mensagem == kMsgSemArray && !o.json) {
            imprimirFatos(*info);
            imprimirArraysJson(caminho);
        }
        throw FalhaOperacao(grade.error().mensagem);
    }
    avisarAbaLida(config, (*grade)->info());
    auto linhas = (*grade)->amostra(static_cast<std::size_t>(o.origem.linhas));
    if (!linhas) throw FalhaOperacao(linhas.error().mensagem);
    if (o.json) {
        Json j = Json::object();
        j["config"] = paraJson(config);
        j["info"] = paraJson((*grade)->info());
        j["cabecalhos"] = (*grade)->cabecalhos();
        j["dicaLeitura"] = dicaLeituraJson(config, (*grade)->info());
        j["linhas"] = std::move(*linhas);
        *linhas = {};
        if (o.perfil) j["perfil"] = paraJson(perfilar(**grade));
        std::cout << j.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
        return;
    }
    imprimirFatos(*info);
    if (primeiras) {
        if (!*primeiras) {
            std::cerr << primeiras->error().mensagem << '\n';
            codigoSaidaCli() = 1;
            return;
        }
        imprimirPrimeirasLinhas(**primeiras);
    }
    if (info->binario && config.formato == "planilha") imprimirAbas(caminho);
    imprimirOrigem(config, **grade, *linhas);
    mostrarDicaLeitura(config, (*grade)->info(), std::cout);
    *linhas = {};  // o perfil relê o arquivo: a amostra não fica na memória ao mesmo tempo
    if (o.perfil) imprimirPerfil(perfilar(**grade));
}

const RegistroComando registro([](CLI::App& app) {
    auto opcoes = std::make_shared<OpcoesInspecionar>();
    auto* sub = app.add_subcommand(
        "inspecionar",
        "Mostra os fatos de um arquivo e como ele será lido: formato, delimitador, cabeçalho, "
        "colunas e primeiras linhas");
    adicionarOpcoesOrigem(*sub, opcoes->origem);
    sub->add_option("--linhas", opcoes->origem.linhas, "Quantas linhas de dados mostrar")
        ->check(inteiroNaoNegativo());
    sub->add_flag("--json", opcoes->json, "Imprime {config, info, cabecalhos, linhas} em JSON");
    sub->add_flag("--perfil", opcoes->perfil,
                  "Resume cada coluna lendo o arquivo inteiro: preenchidas, vazias, distintas, tipo, exemplos");
    sub->callback([opcoes] { executarInspecionar(*opcoes); });
});

}  // namespace
