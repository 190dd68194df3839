/*
 * Works out reading options for a file from a sample of its lines. detectarConfiguracao reads the
 * sample only for formats that are read as text lines, then detectarConfiguracaoDeAmostra decides
 * between a fixed-width layout and a delimiter with a header row. The delimiter has to be chosen
 * first, because the header search splits each line with it. The functions share no mutable state,
 * and the result carries only the options that were decided, leaving the rest absent for the
 * caller to merge.
 */
#include "origem/deteccao.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "comum/texto.hpp"
#include "nativo/arquivos.hpp"
#include "origem/formato.hpp"
#include "origem/texto_delimitado.hpp"
#include "origem/texto_posicional.hpp"

namespace {

// Keeps file order but loses the original line positions, so an index into the result can't serve
// as a line number.
std::vector<std::string> naoBrancas(const std::vector<std::string>& linhas, std::size_t maximo) {
    std::vector<std::string> r;
    for (const auto& l : linhas) {
        if (r.size() == maximo) break;
        if (!ehVazioOuBranco(l)) r.push_back(l);
    }
    return r;
}

// Counts non-overlapping matches and ignores quoting; an empty token would match forever without
// advancing, hence the early 0.
std::size_t contarSimples(std::string_view linha, std::string_view token) {
    if (token.empty()) return 0;
    std::size_t n = 0;
    for (auto p = linha.find(token); p != std::string_view::npos;
         p = linha.find(token, p + token.size()))
        ++n;
    return n;
}

// Só dígitos, pontos e vírgulas (ao menos um), com um "-" opcional na frente.
bool pareceNumero(std::string_view c) {
    if (!c.empty() && c[0] == '-') c.remove_prefix(1);
    // all_of is true on an empty range, so without this test an empty cell or a lone "-" would
    // pass as a number.
    if (c.empty()) return false;
    return std::all_of(c.begin(), c.end(),
                       [](char ch) { return (ch >= '0' && ch <= '9') || ch == '.' || ch == ','; });
}

}  // namespace

// Splits at LF and drops one CR right before it. The text after the last LF is also a line, even
// when empty: "a\r\nb\n" gives "a", "b" and "", and an empty text gives one empty line.
std::vector<std::string> quebrarLinhas(std::string_view texto, std::size_t maximo) {
    std::vector<std::string> linhas;
    std::size_t i = 0;
    while (linhas.size() < maximo && i <= texto.size()) {
        auto fim = texto.find('\n', i);
        if (fim == std::string_view::npos) {
            linhas.emplace_back(texto.substr(i));
            break;
        }
        std::size_t corte = fim;
        if (corte > i && texto[corte - 1] == '\r') --corte;
        linhas.emplace_back(texto.substr(i, corte - i));
        i = fim + 1;
    }
    return linhas;
}

// A config with no path gives an empty sample, not an error; only a failed read is passed on as
// one.
Resultado<std::vector<std::string>> lerAmostraDeteccao(const ConfigOrigem& config) {
    if (!config.caminho) return std::vector<std::string>{};
    auto texto = arquivoAmostraBruta(*config.caminho, kBytesAmostraDeteccao);
    if (!texto) return std::unexpected(texto.error());
    return quebrarLinhas(*texto, kLinhasAmostraDeteccao);
}

bool pareceLarguraFixa(const std::vector<std::string>& linhas) {
    auto uteis = naoBrancas(linhas, 30);
    if (uteis.size() < 3) return false;
    for (auto delim : kCandidatosDelimitador) {
        std::vector<double> contagens;
        double soma = 0;
        for (const auto& l : uteis) {
            contagens.push_back(static_cast<double>(contarSimples(l, delim)));
            soma += contagens.back();
        }
        double media = soma / static_cast<double>(uteis.size());
        // A candidate that appears about equally often in every line marks the text as delimited.
        // Counts 3, 3, 4 have mean 3.33 and all lie within 1 of it, so the answer is no.
        if (media >= 1 && std::all_of(contagens.begin(), contagens.end(),
                                      [&](double c) { return std::fabs(c - media) <= 1; }))
            return false;
    }
    std::size_t menor = SIZE_MAX, maior = 0;
    for (const auto& l : uteis) {
        std::size_t n = comprimentoUtf16(l);
        menor = std::min(menor, n);
        maior = std::max(maior, n);
    }
    // Line lengths may differ by less than 5% of the longest: 96 against 100 gives 0.04 and
    // passes, 90 against 100 gives 0.10 and fails.
    return maior > 0 &&
           static_cast<double>(maior - menor) / static_cast<double>(maior) < 0.05;
}

// Counts only delimiters outside double quotes, so a;"b;c";d gives 2 for ";". A doubled quote
// inside quotes is skipped as a pair and leaves the state unchanged. The state starts afresh on
// each call, so a quoted field isn't followed across lines.
std::size_t contarDelimitador(std::string_view linha, std::string_view delimitador) {
    if (delimitador.empty()) return 0;
    std::size_t n = 0;
    bool dentro = false;
    for (std::size_t i = 0; i < linha.size();) {
        if (linha[i] == '"') {
            if (dentro && i + 1 < linha.size() && linha[i + 1] == '"') {
                i += 2;
                continue;
            }
            dentro = !dentro;
            ++i;
        } else if (!dentro && linha.compare(i, delimitador.size(), delimitador) == 0) {
            ++n;
            i += delimitador.size();
        } else {
            ++i;
        }
    }
    return n;
}

std::string detectarDelimitador(const std::vector<std::string>& linhas) {
    auto uteis = naoBrancas(linhas, 30);
    std::string melhor = ";";
    if (uteis.empty()) return melhor;
    double melhorNota = -1;
    for (auto delim : kCandidatosDelimitador) {
        std::vector<double> contagens;
        double soma = 0;
        for (const auto& l : uteis) {
            contagens.push_back(static_cast<double>(contarDelimitador(l, delim)));
            soma += contagens.back();
        }
        const double n = static_cast<double>(uteis.size());
        double media = soma / n;
        if (media < 0.5) continue;
        double variancia = 0;
        for (double c : contagens) variancia += (c - media) * (c - media);
        variancia /= n;
        // Variance weighs heavily, so a steady count beats an erratic one: counts 4 and 4 score 4,
        // while 2 and 6 have the same mean but variance 4 and score 4/33, about 0.12.
        double nota = media / (1 + 8 * variancia);
        // Strictly greater, so on a tie the earlier candidate stays; if none averages 0.5 per
        // line, ";" is returned.
        if (nota > melhorNota) {
            melhorNota = nota;
            melhor = std::string(delim);
        }
    }
    return melhor;
}

// Returns a 1-based position in the sample, blank lines included, or 1 when no line examined has
// two non-empty cells. Only the first 15 non-blank lines are examined.
std::size_t detectarLinhaCabecalho(const std::vector<std::string>& amostra,
                                   std::string_view delimitador) {
    OpcoesDelimitado opcoes;
    opcoes.delimitador = std::string(delimitador);
    std::size_t melhorLinha = 1;
    long long melhorNota = 0;
    bool achou = false;
    long long i = 0;
    for (std::size_t pos = 0; pos < amostra.size() && i < 15; ++pos) {
        const auto& linha = amostra[pos];
        if (ehVazioOuBranco(linha)) continue;
        auto celulas = dividirCampos(linha, opcoes);
        std::erase_if(celulas, [](const std::string& c) { return c.empty(); });
        if (celulas.size() >= 2) {
            std::set<std::string> distintas;
            long long k = 0;
            for (const auto& c : celulas) {
                distintas.insert(minusculas(c));
                if (pareceNumero(c)) ++k;
            }
            long long n = static_cast<long long>(celulas.size());
            long long d = static_cast<long long>(distintas.size());
            // Rewards many distinct cells and penalises numbers and later lines.
            // "Nome;Idade;Cidade" on the first line scores 6 + 6 - 0 - 0 = 12; "Ana;30;Recife"
            // right below scores 6 + 6 - 4 - 1 = 7.
            long long nota = 2 * n + 2 * d - 4 * k - i;
            // Scores can be negative, so achou, not the initial 0, lets the first candidate in.
            if (!achou || nota > melhorNota) {
                achou = true;
                melhorNota = nota;
                melhorLinha = pos + 1;
            }
        }
        ++i;
    }
    return melhorLinha;
}

ConfigOrigem detectarConfiguracaoDeAmostra(const ConfigOrigem& config,
                                          const std::vector<std::string>& amostra) {
    ConfigOrigem r;
    const std::string formato = config.formato.value_or(std::string(kFormatoCsv));
    // Pastas de trabalho e JSON não se leem por linhas de texto: a amostra bruta
    // (bytes do ZIP, por exemplo) não diz nada sobre o cabeçalho.
    if (formato == kFormatoPlanilha) {
        r.linhaCabecalho = 1;
        return r;
    }
    if (formato == kFormatoJson || formato == kFormatoJsonl) {
        r.linhaCabecalho = 0;
        return r;
    }
    auto uteis = naoBrancas(amostra, amostra.size());
    if (uteis.empty()) return r;
    // CSV, which is also the default when no format is given, never goes through the fixed-width
    // test.
    if (formato != kFormatoCsv && pareceLarguraFixa(uteis)) {
        r.formato = std::string(kFormatoTxtPosicional);
        r.colunasPosicionais = detectarLayoutPosicional(uteis, 60);
        r.linhaCabecalho = 0;
        return r;
    }
    r.delimitador = detectarDelimitador(uteis);
    // Takes the unfiltered sample so that blank lines count: a header after two blank lines gives
    // 3, whereas uteis would give 1.
    r.linhaCabecalho = static_cast<std::int64_t>(detectarLinhaCabecalho(amostra, *r.delimitador));
    return r;
}

Resultado<ConfigOrigem> detectarConfiguracao(const ConfigOrigem& config) {
    const std::string formato = config.formato.value_or(std::string(kFormatoCsv));
    if (formato == kFormatoPlanilha || formato == kFormatoJson || formato == kFormatoJsonl)
        return detectarConfiguracaoDeAmostra(config, {});
    auto amostra = lerAmostraDeteccao(config);
    if (!amostra) return std::unexpected(amostra.error());
    return detectarConfiguracaoDeAmostra(config, *amostra);
}
