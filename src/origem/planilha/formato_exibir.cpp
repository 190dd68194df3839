// Apresentação das seções numéricas: casas decimais, milhar, escala por vírgula,
// porcentagem, notação científica e frações, com os literais em seus lugares.
// Como nas planilhas, o valor vale com 15 algarismos significativos antes de ser
// arredondado às casas do formato (2.675 em "0.00" mostra 2.68).
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "comum/numero_texto.hpp"
#include "origem/planilha/formato_secao.hpp"
#include "origem/planilha/formato_geral.hpp"

namespace planilha {

namespace {

// Melhor fração de x com denominador até d (frações contínuas); {inteiro, numerador, denominador}.
void fracao(double x, double d, bool misto, double& q, double& num, double& den) {
    const double sinal = x < 0 ? -1 : 1;
    double b = x * sinal;
    double p2 = 0, p1 = 1, p = 0, q2 = 1, q1 = 0, qq = 0;
    double a = std::floor(b);
    // p/qq is the current convergent, p1/q1 and p2/q2 the two before it. For 3.14159265 with d = 9
    // the turns give 3/1, 22/7 and 333/106, and the last ends the loop because q1 has reached d.
    while (q1 < d) {
        a = std::floor(b);
        p = a * p1 + p2;
        qq = a * q1 + q2;
        // Stops once the remainder is practically zero. A whole b would otherwise divide by zero
        // in the next line.
        if (b - a < 0.00000005) break;
        b = 1 / (b - a);
        p2 = p1, p1 = p;
        q2 = q1, q1 = qq;
    }
    // The last convergent may overshoot d, so the previous one is used. After a normal exit q1
    // already holds the overshoot and the previous one is in q2; after the break the shift did not
    // happen and it is still in q1. In the 3.14159265 case, 106 > 9 falls back to 22/7.
    if (qq > d) {
        if (q1 > d) qq = q2, p = p2;
        else qq = q1, p = p1;
    }
    if (!misto) {
        q = 0, num = sinal * p, den = qq;
        return;
    }
    // Splits off the whole part: 22/7 becomes q = 3 and num = 22 - 21 = 1, shown as 3 1/7. Without
    // misto the whole stays in the numerator.
    q = std::floor(sinal * p / qq);
    num = sinal * p - q * qq, den = qq;
}

std::string inteiro(double v) {
    // The largest double has 309 integer digits and "%.0f" writes them out in full, so 400
    // characters are enough.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

// a / 10^expoente sem passar pelos limites do double no caminho: 10^expoente
// sozinho vira 0 ou infinito antes de |expoente| chegar a 330, e a mantissa de
// um número subnormal com muitos dígitos inteiros pede expoentes assim.
double semExpoente(double a, int expoente) {
    while (expoente > 300) a /= 1e300, expoente -= 300;
    while (expoente < -300) a *= 1e300, expoente += 300;
    // The loops leave expoente between -300 and 300, where the power is neither zero nor infinite.
    return a / std::pow(10.0, expoente);
}

std::string espacos(std::size_t n) { return std::string(n, ' '); }
std::string esquerda(std::string s, std::size_t n) { return s.size() >= n ? s : espacos(n - s.size()) + s; }
std::string direita(std::string s, std::size_t n) { return s.size() >= n ? s : s + espacos(n - s.size()); }

// Distribui os dígitos inteiros pelos marcadores (da direita para a esquerda), com milhar.
void preencherInteiro(const std::vector<Token>& tk, const std::vector<std::size_t>& marcas, std::string digitos,
                      bool milhar, std::vector<std::string>& saida) {
    // A zero integer part counts as having no digits, so '#' shows nothing, '?' a space and '0'
    // its own zero: 0.5 in "#.0" gives ".5".
    if (digitos == "0") digitos.clear();
    std::size_t usados = 0;  // posições de dígito já escritas (para a vírgula de milhar)
    // Digits arrive from right to left, hence the insertions at the front. With 1234567 in "#,##0"
    // the last three markers take 5, 6 and 7, and the first ends up with "1,234,". Spaces from '?'
    // do not advance usados, so they draw no comma.
    auto emitir = [&](std::string& alvo, char d) {
        if (milhar && usados > 0 && usados % 3 == 0) alvo.insert(alvo.begin(), ',');
        alvo.insert(alvo.begin(), d);
        ++usados;
    };
    std::size_t k = digitos.size();
    for (std::size_t m = marcas.size(); m-- > 0;) {
        std::string& alvo = saida[marcas[m]];
        const char ph = tk[marcas[m]].c;
        if (k > 0) emitir(alvo, digitos[--k]);
        else if (ph == '0') emitir(alvo, '0');
        else if (ph == '?') alvo.insert(alvo.begin(), ' ');
        // The leftmost marker takes the digits left over, so a number wider than its format is not
        // cut.
        if (m == 0)
            while (k > 0) emitir(alvo, digitos[--k]);
    }
}

// `digitos` mais curto que as marcas (mantissa de um número no limite do double)
// conta como completado com zeros: nunca se lê além do texto.
void preencherDecimais(const std::vector<Token>& tk, const std::vector<std::size_t>& marcas, std::string dig,
                       std::vector<std::string>& saida) {
    if (dig.size() < marcas.size()) dig.append(marcas.size() - dig.size(), '0');
    // A '0' marker stops the trimming, even if '#' markers precede it. With "50" in ".0#" corte
    // drops from 2 to 1 and only the 5 is written.
    std::size_t corte = marcas.size();  // a partir daqui, zeros finais somem (#) ou viram espaço (?)
    while (corte > 0 && dig[corte - 1] == '0' && tk[marcas[corte - 1]].c != '0') --corte;
    for (std::size_t i = 0; i < marcas.size(); ++i) {
        if (i < corte) saida[marcas[i]] = std::string(1, dig[i]);
        else saida[marcas[i]] = tk[marcas[i]].c == '?' ? " " : "";
    }
}

// Fast path for the shape recognised by detectarSimples: it writes straight into one string
// instead of one slot per token. 1234.5 in "#,##0.00" becomes "1234.50"; total is 4, and at k = 0
// restantes is 4, so a comma follows the 1, giving "1,234.50".
std::string aplicarSimples(const FormatoNumero::Secao::Simples& f, double v, bool mostrarSinal) {
    double a = std::fabs(v);
    for (int k = 0; k < f.porcento; ++k) a *= 100;
    if (!std::isfinite(a)) return textoGeral(v);  // percentual de um número enorme passa do double
    const std::string fixo = textoFixoQuinzeAlgarismos(a, f.casas);
    const auto p = fixo.find('.');
    std::string_view dig = std::string_view(fixo).substr(0, p);
    if (dig == "0") dig = {};
    std::string r;
    r.reserve(fixo.size() + f.prefixo.size() + f.sufixo.size() + 8);
    if (mostrarSinal && v < 0) r += '-';
    r += f.prefixo;
    const std::size_t total = std::max<std::size_t>(dig.size(), static_cast<std::size_t>(f.minInteiros));
    for (std::size_t k = 0; k < total; ++k) {
        const std::size_t restantes = total - k;  // dígitos daqui até o fim, contando este
        // Positions before the first real digit are filled with zeros up to minInteiros: 7 in
        // "000" has total 3 and dig.size() 1, so k = 0 and 1 write '0'.
        r += k + dig.size() < total ? '0' : dig[k + dig.size() - total];
        if (f.milhar && restantes > 1 && (restantes - 1) % 3 == 0) r += ',';
    }
    if (f.ponto) r += '.';
    // The test is needed because npos + 1 wraps to 0, which would append the whole number again.
    if (p != std::string::npos) r.append(fixo, p + 1);
    r += f.sufixo;
    return r;
}

}  // namespace

// Walks the tokens once with a single index, collecting into the local f. An early return leaves s
// untouched, and the section is then handled by the token-by-token path of aplicarNumero.
void detectarSimples(FormatoNumero::Secao& s) {
    // literais* ("#"* "0"* com vírgulas entre dígitos) ["." "0"*] "%"* literais*
    const auto& tk = s.tokens;
    FormatoNumero::Secao::Simples f;
    std::size_t i = 0;
    for (; i < tk.size() && tk[i].tipo == Tok::Literal; ++i) f.prefixo += tk[i].texto;
    bool algumDigito = false;
    for (; i < tk.size(); ++i) {
        if (tk[i].tipo == Tok::Digito && (tk[i].c == '#' || tk[i].c == '0')) {
            if (tk[i].c == '#' && f.minInteiros > 0) return;  // "0#": fora da forma simples
            f.minInteiros += tk[i].c == '0';
            algumDigito = true;
        } else if (tk[i].tipo == Tok::Virgula) {
            if (!algumDigito || i + 1 >= tk.size() || tk[i + 1].tipo != Tok::Digito) return;  // escala
            f.milhar = true;
        } else {
            break;
        }
    }
    if (!algumDigito) return;
    if (i < tk.size() && tk[i].tipo == Tok::Ponto) {
        f.ponto = true;
        for (++i; i < tk.size() && tk[i].tipo == Tok::Digito; ++i) {
            // '#' and '?' decimals need trailing zeros removed or blanked, which aplicarSimples
            // does not do.
            if (tk[i].c != '0') return;
            ++f.casas;
        }
    }
    for (; i < tk.size() && tk[i].tipo == Tok::Porcento; ++i) f.sufixo += '%', ++f.porcento;
    for (; i < tk.size() && tk[i].tipo == Tok::Literal; ++i) f.sufixo += tk[i].texto;
    // A token left over here (a '?', an exponent, a slash, a literal between digits) means the
    // section does not fit the simple shape.
    if (i != tk.size() || f.casas > 100) return;
    s.forma = std::move(f);
    s.simples = true;
}

// Each token owns the slot of the same index in saida, and the result is the slots joined in
// order, which keeps literals in place among the digits. The steps depend on each other: find the
// special tokens, scale by percent and commas, sort the markers, then fill the slots as fraction,
// scientific or plain number.
std::string aplicarNumero(const FormatoNumero::Secao& s, double v, bool mostrarSinal) {
    if (s.simples) return aplicarSimples(s.forma, v, mostrarSinal);
    const auto& tk = s.tokens;
    std::vector<std::string> saida(tk.size());
    bool negativo = mostrarSinal && v < 0;
    double a = std::fabs(v);

    // tk.size() stands for "absent". It lies past every index, so the position comparisons below
    // work without separate checks.
    std::size_t barra = tk.size(), expoente = tk.size(), ponto = tk.size();
    int porcento = 0;
    bool temDigito = false;
    for (std::size_t i = 0; i < tk.size(); ++i) {
        switch (tk[i].tipo) {
        case Tok::Barra: if (barra == tk.size() && temDigito) barra = i; break;
        case Tok::Expoente: if (expoente == tk.size()) expoente = i; break;
        case Tok::Ponto: if (ponto == tk.size() && barra == tk.size()) ponto = i; else saida[i] = "."; break;
        case Tok::Porcento: ++porcento; saida[i] = "%"; break;
        case Tok::Digito: temDigito = true; break;
        case Tok::Literal: saida[i] = tk[i].texto; break;
        // textoGeral writes the minus sign itself, so negativo is cleared to avoid a second one.
        case Tok::Arroba: case Tok::Geral: saida[i] = textoGeral(v); negativo = false; break;
        default: break;
        }
    }
    for (int k = 0; k < porcento; ++k) a *= 100;
    if (!std::isfinite(a)) return textoGeral(v);  // percentual de um número enorme passa do double
    // The slash is a fraction bar only if a digit marker or a literal starting with a digit, as in
    // "# ?/16", comes after it.
    if (barra < tk.size() && tk[barra].tipo == Tok::Barra) {
        bool achou = false;
        for (std::size_t i = barra + 1; i < tk.size(); ++i)
            if (tk[i].tipo == Tok::Digito || (tk[i].tipo == Tok::Literal && std::isdigit(static_cast<unsigned char>(tk[i].texto[0])))) achou = true;
        if (!achou) barra = tk.size();
    }
    if (barra < tk.size()) saida[barra] = "/";

    // Vírgulas: milhar quando há marcador inteiro depois; escala (÷1000) quando não há.
    const std::size_t fimInteiro = std::min({ponto, expoente, barra});
    bool milhar = false;
    for (std::size_t i = 0; i < tk.size(); ++i) {
        if (tk[i].tipo != Tok::Virgula) continue;
        bool digitoDepois = false;
        for (std::size_t j = i + 1; j < fimInteiro && j < tk.size(); ++j)
            if (tk[j].tipo == Tok::Digito) digitoDepois = true;
        bool digitoAntes = false;
        for (std::size_t j = 0; j < i; ++j)
            if (tk[j].tipo == Tok::Digito) digitoAntes = true;
        // In "0.0,," both commas come after the point, so 1234567 is divided twice to 1.234567 and
        // shows "1.2". A comma before the first digit marker has no effect.
        if (i < fimInteiro && digitoDepois && digitoAntes) milhar = true;
        else if (digitoAntes) a /= 1000;
    }

    std::vector<std::size_t> inteiros, decimais, expo;
    for (std::size_t i = 0; i < tk.size(); ++i) {
        if (tk[i].tipo != Tok::Digito) continue;
        if (i < fimInteiro) inteiros.push_back(i);
        else if (i > ponto && i < expoente && i < barra) decimais.push_back(i);
        else if (i > expoente) expo.push_back(i);
    }

    if (barra < tk.size()) {
        // Fração: [inteiro] numerador / denominador.
        std::vector<std::size_t> numerador, inteiraF;
        std::size_t i = barra;
        // Walks left from the bar. Spaces are skipped only until the first numerator marker is
        // found, so in "# ?/?" the space before the '?' ends the numerator and the '#' becomes the
        // whole part.
        while (i > 0 && (tk[i - 1].tipo == Tok::Digito || (tk[i - 1].tipo == Tok::Literal && tk[i - 1].texto == " " && numerador.empty()))) {
            --i;
            if (tk[i].tipo == Tok::Digito) numerador.insert(numerador.begin(), i);
        }
        for (std::size_t j = 0; j < i; ++j)
            if (tk[j].tipo == Tok::Digito) inteiraF.push_back(j);
        std::size_t nDen = 0;
        double denFixo = 0;
        std::vector<std::size_t> denom;
        for (std::size_t j = barra + 1; j < tk.size(); ++j) {
            if (tk[j].tipo == Tok::Digito) denom.push_back(j), ++nDen;
            else if (tk[j].tipo == Tok::Literal && std::isdigit(static_cast<unsigned char>(tk[j].texto[0])) && denom.empty()) {
                std::size_t n = 0;
                while (n < tk[j].texto.size() && std::isdigit(static_cast<unsigned char>(tk[j].texto[n]))) ++n;
                // Denominador fixo de mais de 15 algarismos não existe numa planilha:
                // a seção mostra o número no General, sem estourar a conversão.
                if (n > 15) return textoGeral(mostrarSinal ? v : std::fabs(v));
                std::from_chars(tk[j].texto.data(), tk[j].texto.data() + n, denFixo);
                nDen = n;
                saida[j] = tk[j].texto.substr(n);
                denom.push_back(j);
                break;
            } else if (tk[j].tipo != Tok::Literal || tk[j].texto != " ") break;
        }
        const bool misto = !inteiraF.empty();
        const std::size_t nNum = numerador.size();
        double q = 0, num = 0, den = 1;
        if (denFixo > 0) {
            // A fixed denominator is not reduced: 2.3 in "# ?/8" gives rr = 18, q = 2, num = 2, so
            // "2 2/8". Rounding before the split lets 1.99 carry to q = 2 with num = 0.
            const double rr = std::round(a * denFixo);
            q = misto ? std::floor(rr / denFixo) : 0;
            num = rr - q * denFixo;
            den = denFixo;
        } else {
            // The marker count sets the largest denominator: two markers allow up to 99. It is
            // capped at seven digits.
            const int ri = static_cast<int>(std::min<std::size_t>(misto ? std::max(nNum, nDen) : nDen, 7));
            fracao(a, std::pow(10.0, ri) - 1, misto, q, num, den);
        }
        for (auto j : inteiraF) saida[j].clear();
        for (auto j : numerador) saida[j].clear();
        for (auto j : denom) if (tk[j].tipo == Tok::Digito) saida[j].clear();
        if (misto) saida[inteiraF.back()] = q != 0 ? inteiro(q) : (num != 0 ? "" : "0");
        if (num == 0 && misto) {
            // Sem parte fracionária: espaços no lugar de "n/d".
            const std::size_t largura = (denFixo > 0 ? nNum + nDen : 2 * std::max(nNum, nDen)) + 1;
            for (std::size_t j = i; j < tk.size() && j <= (denom.empty() ? barra : denom.back()); ++j)
                if (tk[j].tipo != Tok::Literal || j > barra) saida[j].clear();
            // Set after the loop, which also clears the bar's slot. For "# ?/?" the width is 2 * 1
            // + 1 = 3, the same as "n/d", so columns stay aligned.
            saida[barra] = espacos(largura);
        } else {
            const std::size_t largNum = denFixo > 0 || !misto ? nNum : std::max(nNum, nDen);
            if (!numerador.empty()) saida[numerador.back()] = esquerda(inteiro(num), largNum);
            if (!denom.empty() && tk[denom.front()].tipo == Tok::Digito)
                saida[denom.front()] = denFixo > 0 ? inteiro(den) : direita(inteiro(den), misto ? std::max(nNum, nDen) : nDen);
            else if (!denom.empty()) saida[denom.front()] = inteiro(den) + saida[denom.front()];
        }
    } else if (expoente < tk.size()) {
        const int nInt = std::max<int>(1, static_cast<int>(inteiros.size()));
        bool engenharia = false;
        for (auto j : inteiros) if (tk[j].c == '#') engenharia = nInt > 1;
        int e = 0;
        std::string mant;
        const int casas = static_cast<int>(decimais.size());
        // Zero is kept apart because its logarithm is minus infinity; it keeps exponent 0.
        if (a != 0) {
            e = static_cast<int>(std::floor(std::log10(a)));
            for (int tentativa = 0; tentativa < 2; ++tentativa) {
                // In engineering form the exponent is a multiple of nInt: 12345 in "##0.0E+0" has
                // e = 4, ee = 3 and shows "12.3E+3". The floor on a double also rounds negatives
                // down, so e = -4 gives -6. Otherwise the mantissa fills the nInt integer places.
                int ee = engenharia ? static_cast<int>(std::floor(static_cast<double>(e) / nInt)) * nInt : e - (nInt - 1);
                const std::string m = textoFixoQuinzeAlgarismos(semExpoente(a, ee), casas);
                const std::size_t digInt = m.find('.') == std::string::npos ? m.size() : m.find('.');
                // Rounding can add a digit: 9.99 in "0.0E+0" gives "10.0", so e rises to 1 and the
                // second attempt yields "1.0E+1". That attempt is accepted as it comes, so mant is
                // set when the loop ends.
                if (!engenharia && static_cast<int>(digInt) > nInt && tentativa == 0) { ++e; continue; }
                if (engenharia && static_cast<int>(digInt) > nInt && tentativa == 0) { ++e; continue; }
                mant = m;
                e = ee;
                break;
            }
        } else {
            mant = textoFixoQuinzeAlgarismos(0, casas);
        }
        const auto p = mant.find('.');
        preencherInteiro(tk, inteiros, mant.substr(0, p), false, saida);
        if (!decimais.empty()) preencherDecimais(tk, decimais, mant.substr(p + 1), saida);
        std::string ex = std::to_string(std::abs(e));
        if (ex.size() < expo.size()) ex.insert(0, expo.size() - ex.size(), '0');
        if (ponto < tk.size()) saida[ponto] = ".";
        // The whole exponent goes into the E slot, padded with zeros to the marker count. A minus
        // is written for negative exponents, a plus only if the format has one.
        saida[expoente] = std::string("E") + (e < 0 ? "-" : (tk[expoente].c == '+' ? "+" : "")) + ex;
        for (auto j : expo) saida[j].clear();
    } else if (!inteiros.empty() || !decimais.empty()) {
        const std::string f = textoFixoQuinzeAlgarismos(a, static_cast<int>(decimais.size()));
        const auto p = f.find('.');
        const std::string intDig = f.substr(0, p);
        if (!inteiros.empty()) preencherInteiro(tk, inteiros, intDig, milhar, saida);
        else if (intDig != "0" && ponto < tk.size()) saida[ponto] = intDig;
        if (ponto < tk.size()) saida[ponto] += ".";
        if (!decimais.empty()) preencherDecimais(tk, decimais, f.substr(p + 1), saida);
    } else if (ponto < tk.size()) {
        saida[ponto] = ".";
    }
    // The sign goes before the first slot, so it also precedes leading literals.
    std::string r = negativo ? "-" : "";
    for (const auto& x : saida) r += x;
    return r;
}

}  // namespace planilha
