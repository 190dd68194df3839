/*
 * Builds a per-column profile of a grid by reading it in blocks and sorting the content of the
 * cells into types. For each filled cell, perfilarGrade asks tipoDoValor for a type and adds it to
 * an Acumulador that sits at the same index as the column's public entry. tipoDoValor tries its
 * tests in a fixed order and returns the first match, so moving a test changes results. Once
 * reading ends, the counts become a dominant type, its share of the filled cells and a distinct
 * count. paraJson then turns the profile into JSON using the display labels.
 */
#include "valores/perfil_colunas.hpp"

#include <array>
#include <cmath>
#include <unordered_set>

#include "comum/texto.hpp"
#include "valores/datas.hpp"
#include "valores/documentos.hpp"
#include "valores/numeros.hpp"
#include "valores/validacao.hpp"

namespace {

// Distinct values are compared on this prefix, so two long cells that agree in their first 200
// bytes count as one.
constexpr std::size_t kBytesGuardados = 200;
// Also sets how often cancellation is checked and progress is reported, since both happen once per
// block.
constexpr std::size_t kBloco = 2000;
// Sizes an array indexed by the enum value, so texto must remain the last enumerator; one added
// after it would index past the end.
constexpr std::size_t kTipos = static_cast<std::size_t>(TipoConteudo::texto) + 1;

// Returning false for empty input matters to tipoDoValor: a lone "-" leaves nothing after its sign
// and must not pass as an integer.
bool soDigitos(std::string_view t) {
    if (t.empty()) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

bool pareceEmail(std::string_view t) {
    auto arroba = t.find('@');
    if (arroba == 0 || arroba == std::string_view::npos || t.find(' ') != std::string_view::npos) return false;
    auto ponto = t.find('.', arroba);
    return ponto != std::string_view::npos && ponto > arroba + 1 && ponto + 1 < t.size();
}

// The length range and the need for "/" or "-" are checked before the date parser runs. "1/2/24",
// at six characters, is the shortest kind of text that reaches it.
bool pareceData(std::string_view t) {
    if (t.size() < 6 || t.size() > 30) return false;
    bool separador = false;
    for (char c : t) separador |= c == '/' || c == '-';
    return separador && interpretarData(t).has_value();
}

// Working state that stays out of the result: the set behind the distinct count and one counter
// per TipoConteudo value.
struct Acumulador {
    std::unordered_set<std::string> distintos;
    std::array<std::uint64_t, kTipos> porTipo{};
};

}  // namespace

std::string_view rotuloTipoConteudo(TipoConteudo t) {
    switch (t) {
        case TipoConteudo::vazio: return "vazia";
        case TipoConteudo::inteiro: return "número inteiro";
        case TipoConteudo::numero: return "número";
        case TipoConteudo::data: return "data";
        case TipoConteudo::cpf: return "CPF";
        case TipoConteudo::cnpj: return "CNPJ";
        case TipoConteudo::email: return "e-mail";
        case TipoConteudo::cep: return "CEP";
        case TipoConteudo::telefone: return "telefone";
        case TipoConteudo::booleano: return "sim/não";
        case TipoConteudo::texto: return "texto";
    }
    // Reached only by a value outside the enumerators, for instance one cast from an integer.
    return "texto";
}

TipoConteudo tipoDoValor(std::string_view bruto, SeparadorDecimal escrita) {
    const std::string_view v = aparar(bruto);
    if (v.empty()) return TipoConteudo::vazio;
    // A cell with a known decimal separator that reads as a number is settled here, before any
    // document or date test. Under Ponto, "1,234" is worth 1234 and shows no ".", so it is
    // inteiro; "1,234.00" has the same value but shows one, so it is numero. Text that is not a
    // number falls through to the tests below.
    if (escrita != SeparadorDecimal::Adivinhar)
        if (const std::optional<double> x = numeroInterpretado(v, escrita)) {
            const char decimal = escrita == SeparadorDecimal::Ponto ? '.' : ',';
            const bool inteiro = *x == std::trunc(*x) && v.find(decimal) == std::string_view::npos;
            return inteiro ? TipoConteudo::inteiro : TipoConteudo::numero;
        }
    if (pareceEmail(v)) return TipoConteudo::email;
    const std::size_t digitos = contarDigitos(v);
    const bool pontuacaoDocumento = v.find_first_not_of("0123456789.-/ ") == std::string_view::npos;
    if (pontuacaoDocumento && digitos == 11 && !soDigitos(v) && cpfValido(v)) return TipoConteudo::cpf;
    if (pontuacaoDocumento && digitos == 14 && cnpjValido(v)) return TipoConteudo::cnpj;
    // Matches the shape 00000-000: nine characters, the hyphen at index 5 and eight digits. It
    // comes before the date test, which also accepts text with hyphens.
    if (v.size() == 9 && v[5] == '-' && digitos == 8) return TipoConteudo::cep;
    if (pareceData(v)) return TipoConteudo::data;
    if (soDigitos(v) && digitos == 11 && cpfValido(v)) return TipoConteudo::cpf;
    // The limit of 15 characters includes the sign, so a run of 16 digits is texto, and so is a
    // minus followed by 15 digits.
    if (soDigitos(v) || ((v.front() == '-' || v.front() == '+') && soDigitos(v.substr(1))))
        return v.size() > 15 ? TipoConteudo::texto : TipoConteudo::inteiro;
    // Ten to thirteen digits are not enough: a parenthesis, a space or a leading "+" is needed
    // too. "(11) 5555-0000" qualifies, while a bare run of ten digits has already returned as
    // inteiro.
    if (v.find_first_not_of("0123456789()+- ") == std::string_view::npos && digitos >= 10 && digitos <= 13 &&
        (v.find('(') != std::string_view::npos || v.find(' ') != std::string_view::npos || v.front() == '+'))
        return TipoConteudo::telefone;
    if (v.find_first_not_of("0123456789.,-+R$% ") == std::string_view::npos && digitos > 0 &&
        numeroInterpretado(v))
        return TipoConteudo::numero;
    if (v.size() > 32) return TipoConteudo::texto;  // longe de sim/não: não dobra (copia) um valor enorme
    const std::string d = dobrar(v);
    if (d == "sim" || d == "nao" || d == "true" || d == "false" || d == "s" || d == "n")
        return TipoConteudo::booleano;
    return TipoConteudo::texto;
}

Resultado<PerfilGrade> perfilarGrade(GradeOrigem& grade, std::stop_token parar,
                                     const std::function<void(std::uint64_t)>& progresso) {
    PerfilGrade p;
    for (const auto& nome : grade.cabecalhos()) p.colunas.push_back(PerfilColuna{.nome = nome});
    // Kept parallel to p.colunas: index c means the same column in both.
    std::vector<Acumulador> acc(p.colunas.size());
    // The start moves by the block size, not by the rows received, so a short block is expected
    // only at the end of the grid. An empty block ends the loop.
    for (std::size_t inicio = 0;; inicio += kBloco) {
        if (parar.stop_requested()) {
            // Cancelling is not an error: the rows read so far are still summarised below, with
            // the flag set.
            p.interrompido = true;
            break;
        }
        auto bloco = grade.lerBlocoMarcado(inicio, kBloco);
        if (!bloco) return std::unexpected(bloco.error());
        if (bloco->linhas.empty()) break;
        for (std::size_t l = 0; l < bloco->linhas.size(); ++l) {
            const auto& linha = bloco->linhas[l];
            ++p.linhas;
            for (std::size_t c = 0; c < p.colunas.size(); ++c) {
                // A row shorter than the header counts its missing cells as empty, and cells
                // beyond the header are ignored. For each column, preenchidas plus vazias
                // therefore equals linhas.
                const std::string_view valor = c < linha.size() ? aparar(linha[c]) : std::string_view();
                PerfilColuna& col = p.colunas[c];
                if (valor.empty()) {
                    ++col.vazias;
                    continue;
                }
                ++col.preenchidas;
                // Counted before the distinct limit is checked, so the type share covers the
                // filled cells read even after distinct counting has stopped.
                ++acc[c].porTipo[static_cast<std::size_t>(tipoDoValor(valor, bloco->separador(l, c)))];
                if (col.distintasNoLimite) continue;
                auto [it, novo] = acc[c].distintos.emplace(valor.substr(0, kBytesGuardados));
                if (!novo) continue;
                if (col.exemplos.size() < kExemplos) col.exemplos.emplace_back(*it);
                // Exactly 10000 distinct values are still an exact count; the 10001st sets the
                // flag. The check on distintasNoLimite above then keeps the cleared set from
                // filling again.
                if (acc[c].distintos.size() > kLimiteDistintos) {
                    col.distintasNoLimite = true;
                    acc[c].distintos.clear();  // libera: a contagem exata acabou
                }
            }
        }
        if (progresso) progresso(p.linhas);
    }
    for (std::size_t c = 0; c < p.colunas.size(); ++c) {
        PerfilColuna& col = p.colunas[c];
        col.distintas = col.distintasNoLimite ? kLimiteDistintos : acc[c].distintos.size();
        // Leaves the column as vazio with share 0 and avoids dividing by zero.
        if (col.preenchidas == 0) continue;
        std::size_t melhor = static_cast<std::size_t>(TipoConteudo::texto);
        std::uint64_t contagem = 0;
        // Starts at 1 to skip vazio. The strict comparison gives a tie to the type declared first:
        // five dates and five texts yield data with a share of 0.5.
        for (std::size_t t = 1; t < kTipos; ++t)
            if (acc[c].porTipo[t] > contagem) {
                melhor = t;
                contagem = acc[c].porTipo[t];
            }
        // Inteiros misturados a números com decimais são números.
        const auto inteiros = acc[c].porTipo[static_cast<std::size_t>(TipoConteudo::inteiro)];
        const auto numeros = acc[c].porTipo[static_cast<std::size_t>(TipoConteudo::numero)];
        if ((melhor == static_cast<std::size_t>(TipoConteudo::inteiro) ||
             melhor == static_cast<std::size_t>(TipoConteudo::numero)) && inteiros && numeros) {
            // With 6 integers, 3 decimals and 1 text, the column becomes numero with a share of
            // 9/10 instead of inteiro with 6/10.
            melhor = static_cast<std::size_t>(TipoConteudo::numero);
            contagem = inteiros + numeros;
        }
        col.tipo = static_cast<TipoConteudo>(melhor);
        col.proporcaoTipo = static_cast<double>(contagem) / static_cast<double>(col.preenchidas);
    }
    return p;
}

// The type is written as its Portuguese label, so changing a label in rotuloTipoConteudo also
// changes this output.
Json paraJson(const PerfilGrade& p) {
    Json colunas = Json::array();
    for (const auto& c : p.colunas) {
        colunas.push_back({{"nome", c.nome},
                           {"preenchidas", c.preenchidas},
                           {"vazias", c.vazias},
                           {"distintas", c.distintas},
                           {"distintasNoLimite", c.distintasNoLimite},
                           {"tipo", std::string(rotuloTipoConteudo(c.tipo))},
                           {"proporcaoTipo", c.proporcaoTipo},
                           {"exemplos", c.exemplos}});
    }
    return {{"linhas", p.linhas}, {"interrompido", p.interrompido}, {"colunas", std::move(colunas)}};
}
