#include "origem/dica_leitura.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "comum/texto.hpp"
#include "origem/deteccao.hpp"
#include "origem/formato.hpp"
#include "origem/texto_delimitado.hpp"

namespace {

constexpr std::size_t kRegistrosOlhados = 30;
constexpr std::int64_t kLinhasCabecalhoTentadas = 15;

// Só dígitos, pontos e vírgulas (ao menos um dígito), com um "-" opcional na
// frente: a vírgula de "1.234,56" não indica um separador.
bool pareceNumero(std::string_view c) {
    if (!c.empty() && c[0] == '-') c.remove_prefix(1);
    return std::any_of(c.begin(), c.end(), [](char ch) { return ch >= '0' && ch <= '9'; }) &&
           std::all_of(c.begin(), c.end(), [](char ch) { return (ch >= '0' && ch <= '9') || ch == '.' || ch == ','; });
}

struct Leitura {
    std::size_t largura = 0;        // colunas do cabeçalho
    std::size_t registros = 0;      // olhados
    std::size_t concordam = 0;      // com a largura do cabeçalho ou menos (o leitor completa), e duas ou mais
    std::size_t iguais = 0;         // com a largura exata do cabeçalho
    bool pareceCabecalho = false;   // células do cabeçalho não vazias, distintas e nenhuma número
    std::size_t contaminados = 0;   // com uma célula que contém `outro` e não é número

    static bool maioria(std::size_t n, std::size_t de) { return 2 * n > de; }
    bool concorda() const { return largura >= 2 && registros >= 2 && maioria(concordam, registros); }
    bool discorda() const { return registros >= 2 && (largura < 2 || 2 * concordam < registros); }
    bool contaminada() const { return registros >= 2 && maioria(contaminados, registros); }
    bool largurasIguais() const { return largura >= 2 && registros >= 2 && maioria(iguais, registros); }
};

// Cabeçalho na linha `linha` (1-based, brancas contadas) e os registros depois dele.
Leitura medir(const std::vector<std::string>& amostra, const std::string& delimitador, std::int64_t linha,
              std::string_view outro) {
    Leitura c;
    if (linha < 1 || static_cast<std::size_t>(linha) > amostra.size()) return c;
    OpcoesDelimitado opcoes;
    opcoes.delimitador = delimitador;
    const std::vector<std::string> resto(amostra.begin() + (linha - 1), amostra.end());
    auto juntados = juntarRegistros(resto, opcoes).registros;
    std::erase_if(juntados, [](const std::string& r) { return ehVazioOuBranco(r); });
    if (juntados.empty()) return c;
    const auto cabecalho = dividirCampos(juntados[0], opcoes);
    c.largura = cabecalho.size();
    std::set<std::string> distintas;
    c.pareceCabecalho = std::all_of(cabecalho.begin(), cabecalho.end(), [&](const std::string& cel) {
        return !cel.empty() && !pareceNumero(cel) && distintas.insert(minusculas(cel)).second;
    });
    if (juntados.size() > 3) juntados.pop_back();  // o último pode ter sido cortado na amostra
    for (std::size_t i = 1; i < juntados.size() && c.registros < kRegistrosOlhados; ++i) {
        const auto celulas = dividirCampos(juntados[i], opcoes);
        ++c.registros;
        if (celulas.size() >= 2 && celulas.size() <= c.largura) ++c.concordam;
        if (celulas.size() == c.largura) ++c.iguais;
        if (!outro.empty() && std::any_of(celulas.begin(), celulas.end(), [&](const std::string& cel) {
                return cel.find(outro) != std::string::npos && !pareceNumero(cel);
            }))
            ++c.contaminados;
    }
    return c;
}

OpcoesDelimitado opcoesDe(const std::string& delimitador) {
    OpcoesDelimitado o;
    o.delimitador = delimitador;
    return o;
}

// Alguma linha não branca entre `de` e `ate` (exclusive, 1-based) tem `largura` células?
bool temLarguraEntre(const std::vector<std::string>& amostra, const OpcoesDelimitado& opcoes, std::int64_t de,
                     std::int64_t ate, std::size_t largura) {
    for (std::int64_t l = de + 1; l < ate; ++l) {
        const auto& texto = amostra[static_cast<std::size_t>(l - 1)];
        if (!ehVazioOuBranco(texto) && dividirCampos(texto, opcoes).size() == largura) return true;
    }
    return false;
}

std::string nomeSeparador(const std::string& d) { return d == "\t" ? std::string("tabulação") : d; }

}  // namespace

std::optional<DicaLeitura> dicaLeituraDeAmostra(const std::vector<std::string>& amostra,
                                                const std::string& delimitador, std::int64_t linhaCabecalho) {
    if (linhaCabecalho < 1) return std::nullopt;
    const Leitura atual = medir(amostra, delimitador, linhaCabecalho, {});

    // Outro separador: a leitura atual discorda do cabeçalho ou tem, na maioria
    // das linhas, células com o candidato dentro; a do candidato concorda, é
    // mais larga e não tem o separador atual dentro das células.
    for (std::string_view candidato : kCandidatosDelimitador) {
        if (candidato == delimitador) continue;
        const std::string d(candidato);
        if (!atual.discorda() && !medir(amostra, delimitador, linhaCabecalho, d).contaminada()) continue;
        const auto linha = static_cast<std::int64_t>(detectarLinhaCabecalho(amostra, d));
        const Leitura outra = medir(amostra, d, linha, delimitador);
        if (!outra.concorda() || outra.contaminada() || outra.largura <= atual.largura) continue;
        DicaLeitura dica{TipoDicaLeitura::separador, fmt::format("O separador parece ser {}", nomeSeparador(d)), {}};
        dica.ajuste.delimitador = d;
        dica.ajuste.linhaCabecalho = linha;
        if (linha != linhaCabecalho) dica.mensagem += fmt::format(" e o cabeçalho parece estar na linha {}", linha);
        return dica;
    }
    // Outra linha de cabeçalho com o mesmo separador: quando a maioria dos
    // registros não tem a largura do cabeçalho, a primeira linha com jeito de
    // cabeçalho cuja largura a maioria dos registros seguintes tem.
    if (atual.largurasIguais()) return std::nullopt;
    for (std::int64_t linha = 1; linha <= kLinhasCabecalhoTentadas && linha <= static_cast<std::int64_t>(amostra.size());
         ++linha) {
        if (linha == linhaCabecalho || ehVazioOuBranco(amostra[static_cast<std::size_t>(linha - 1)])) continue;
        const Leitura outra = medir(amostra, delimitador, linha, {});
        if (!outra.largurasIguais() || !outra.pareceCabecalho) continue;
        // Uma linha entre os dois com a largura do cabeçalho atual mostra que ele
        // já tinha registros: o que vem depois só é irregular.
        if (linha > linhaCabecalho && temLarguraEntre(amostra, opcoesDe(delimitador), linhaCabecalho, linha,
                                                      atual.largura))
            break;
        DicaLeitura dica{TipoDicaLeitura::cabecalho, fmt::format("O cabeçalho parece estar na linha {}", linha), {}};
        dica.ajuste.linhaCabecalho = linha;
        return dica;
    }
    return std::nullopt;
}

Resultado<std::optional<DicaLeitura>> dicaLeitura(const ConfigOrigem& config) {
    const auto formato = config.formato.value_or(std::string(kFormatoCsv));
    if (formato != kFormatoCsv && formato != kFormatoTxtDelimitado) return std::optional<DicaLeitura>();
    const auto delimitador = config.delimitador.value_or("auto");
    if (delimitador == "auto" || delimitador.empty()) return std::optional<DicaLeitura>();
    auto amostra = lerAmostraDeteccao(config);
    if (!amostra) return std::unexpected(amostra.error());
    return dicaLeituraDeAmostra(*amostra, delimitador, config.linhaCabecalho.value_or(1));
}
