// Compilação (descida recursiva para um programa pós-fixo) e avaliação (uma
// pilha de valores) das fórmulas. A recursão só cresce com parênteses e
// chamadas de função, limitados por kAninhamentoMaximoExpressao; sequências
// de operadores e de sinais de menos são tratadas em laço.
#include <algorithm>
#include <cmath>

#include "comum/texto.hpp"
#include "valores/expressao_interno.hpp"
#include "valores/limites.hpp"

namespace {

// Decides whether a column reference is a position or a header name; empty text gives false, so it
// is treated as a name.
bool soDigitos(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// One method per precedence level, loosest first: comparacao, soma, produto, unario, primario.
// Each emits its operator after both operands, so 2+3*4 becomes 2 3 4 * +, and operators of equal
// level group from the left. An instance serves one compilation, since pos_ and profundidade_ are
// not reset.
class Compilador {
public:
    explicit Compilador(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    Resultado<std::unique_ptr<ExpressaoCompilada::Programa>> compilar() {
        auto programa = std::make_unique<ExpressaoCompilada::Programa>();
        // Borrowed pointer for emitir and the parsing methods; the local unique_ptr keeps
        // ownership, so a failed compilation discards the partial program.
        programa_ = programa.get();
        if (auto r = comparacao(); !r) return std::unexpected(r.error());
        return programa;
    }

private:
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    int profundidade_ = 0;
    ExpressaoCompilada::Programa* programa_ = nullptr;

    // Has no bounds check: it relies on the token list ending in a fim token. No parsing step
    // advances past fim, because primario fails on it and the operator tests do not match it.
    const Token& atual() const { return tokens_[pos_]; }
    bool ehOperador(std::string_view op) const {
        return atual().tipo == TipoToken::operador && atual().texto == op;
    }
    void emitir(Instrucao i) { programa_->codigo.push_back(i); }

    using Passo = Resultado<void>;

    Passo comparacao() {
        if (auto r = soma(); !r) return r;
        for (;;) {
            Operacao op;
            if (ehOperador("=="))
                op = Operacao::igual;
            else if (ehOperador("!="))
                op = Operacao::diferente;
            else if (ehOperador("<"))
                op = Operacao::menor;
            else if (ehOperador(">"))
                op = Operacao::maior;
            else if (ehOperador("<="))
                op = Operacao::menorIgual;
            else if (ehOperador(">="))
                op = Operacao::maiorIgual;
            else
                return {};
            ++pos_;
            if (auto r = soma(); !r) return r;
            emitir({op});
        }
    }

    Passo soma() {
        if (auto r = produto(); !r) return r;
        for (;;) {
            Operacao op;
            if (ehOperador("+"))
                op = Operacao::soma;
            else if (ehOperador("-"))
                op = Operacao::subtracao;
            else
                return {};
            ++pos_;
            if (auto r = produto(); !r) return r;
            emitir({op});
        }
    }

    Passo produto() {
        if (auto r = unario(); !r) return r;
        for (;;) {
            Operacao op;
            if (ehOperador("*"))
                op = Operacao::multiplicacao;
            else if (ehOperador("/"))
                op = Operacao::divisao;
            else if (ehOperador("%"))
                op = Operacao::resto;
            else
                return {};
            ++pos_;
            if (auto r = unario(); !r) return r;
            emitir({op});
        }
    }

    Passo unario() {
        // Counts the signs first and emits the negations after the operand, so -2*3 becomes 2 neg
        // 3 *. Pairs are not cancelled: each negation also converts its operand to a number, so
        // --x still has an effect when x is text.
        std::size_t negacoes = 0;
        while (ehOperador("-")) {
            ++negacoes;
            ++pos_;
        }
        if (auto r = primario(); !r) return r;
        for (std::size_t k = 0; k < negacoes; ++k) emitir({Operacao::negar});
        return {};
    }

    Passo esperar(std::string_view caractere) {
        if (!ehOperador(caractere)) return falha("Esperado '" + std::string(caractere) + "' na expressão.");
        ++pos_;
        return {};
    }

    // Entra num nível de parênteses ou de chamada.
    Passo aprofundar() {
        // Checked before recursing, which bounds the call stack; parentheses and calls share the
        // counter. Only the success paths decrement it, since any failure ends the whole
        // compilation.
        if (++profundidade_ > kAninhamentoMaximoExpressao)
            return falha("Expressão aninhada demais (mais de " + std::to_string(kAninhamentoMaximoExpressao) +
                         " níveis de parênteses).");
        return {};
    }

    Passo primario() {
        const Token& t = atual();
        switch (t.tipo) {
            case TipoToken::numero:
                emitir({Operacao::numero, 0, 0, t.numero});
                ++pos_;
                return {};
            case TipoToken::texto:
                // The instruction holds only an index into textos, so entries must not be removed
                // or reordered once emitted.
                programa_->textos.push_back(t.texto);
                emitir({Operacao::texto, 0, programa_->textos.size() - 1});
                ++pos_;
                return {};
            case TipoToken::coluna:
                coluna(t.texto);
                ++pos_;
                return {};
            case TipoToken::identificador: return chamada();
            case TipoToken::operador:
                // Parentheses emit nothing themselves; the order of the inner instructions already
                // expresses the grouping. Any other operator here, such as the ")" in "(2+)",
                // falls through to the incomplete expression error.
                if (t.texto == "(") {
                    if (auto r = aprofundar(); !r) return r;
                    ++pos_;
                    if (auto r = comparacao(); !r) return r;
                    if (auto r = esperar(")"); !r) return r;
                    --profundidade_;
                    return {};
                }
                break;
            case TipoToken::fim: break;
        }
        return falha("Expressão incompleta.");
    }

    void coluna(const std::string& nome) {
        if (soDigitos(nome)) {
            // Posição contada de 1; uma posição absurda só fica além da linha.
            std::size_t posicao = 0;
            // The cap applies at every digit, so with a 64-bit size_t a very long number cannot
            // wrap round to a valid position. "12" goes 1, then 12; "007" gives 7.
            for (char c : nome) posicao = std::min<std::size_t>(posicao * 10 + static_cast<std::size_t>(c - '0'), 1u << 30);
            emitir({Operacao::colunaPosicao, 0, posicao});
            return;
        }
        // Lowercased once at compile time, because celulaPorNome expects the wanted name in
        // lowercase and only lowers the headers.
        programa_->textos.push_back(minusculas(nome));
        emitir({Operacao::colunaNome, 0, programa_->textos.size() - 1});
    }

    Passo chamada() {
        const std::string nome = atual().texto;
        ++pos_;
        if (auto r = esperar("("); !r) return r;
        if (auto r = aprofundar(); !r) return r;
        uint32_t argumentos = 0;
        // F() has zero arguments and F(1;2) has two. After a ";" another argument is required, so
        // F(1;) fails in primario.
        if (!ehOperador(")")) {
            for (;;) {
                if (auto r = comparacao(); !r) return r;
                ++argumentos;
                if (!ehOperador(";")) break;
                ++pos_;
            }
        }
        if (auto r = esperar(")"); !r) return r;
        --profundidade_;
        // The name is resolved after the arguments, so an error inside them is reported before an
        // unknown function. The pointer is stored in the instruction, which spares evaluation the
        // lookup.
        const FuncaoExpressao funcao = acharFuncao(maiusculas(nome));
        if (!funcao) return falha("Função desconhecida: " + nome);
        Instrucao i{Operacao::funcao, argumentos};
        i.funcao = funcao;
        emitir(i);
        return {};
    }
};

// The first header that matches without regard to case wins, and an absent column reads as empty
// text. A number supplied for that column takes precedence over its text; the list of numbers may
// be shorter than the columns.
ValorExpressao celulaPorNome(const ContextoExpressao& contexto, const std::string& nomeMinusculo) {
    for (std::size_t k = 0; k < contexto.colunas.size(); ++k) {
        if (minusculas(contexto.colunas[k].first) != nomeMinusculo) continue;
        if (k < contexto.numerosColunas.size() && contexto.numerosColunas[k]) return *contexto.numerosColunas[k];
        return contexto.colunas[k].second;
    }
    return std::string();
}

ValorExpressao celulaPorPosicao(const ContextoExpressao& contexto, std::size_t posicao) {
    // Position 0 must be rejected before the subtraction below, where it would wrap to a huge
    // index. Positions past the row read as empty text.
    if (posicao < 1 || posicao > contexto.porIndice.size()) return std::string();
    if (posicao <= contexto.numerosPorIndice.size() && contexto.numerosPorIndice[posicao - 1])
        return *contexto.numerosPorIndice[posicao - 1];
    return contexto.porIndice[posicao - 1];
}

// Orders by UTF-16 code units, which differs from UTF-8 byte order: U+1F600 starts with the unit
// D83D and sorts before U+FF01, while their bytes sort the other way.
int compararUtf16(const std::string& a, const std::string& b) {
    const std::u16string ua = paraUtf16(a);
    const std::u16string ub = paraUtf16(b);
    return ua.compare(ub);
}

bool comparar(Operacao op, const ValorExpressao& a, const ValorExpressao& b) {
    // A single number on either side makes the comparison numeric. Otherwise both sides are
    // compared as lowercase text, so the text "10" is less than the text "9" because '1' precedes
    // '9'.
    if (std::holds_alternative<double>(a) || std::holds_alternative<double>(b)) {
        const double x = comoNumero(a), y = comoNumero(b);
        switch (op) {
            case Operacao::igual: return x == y;
            case Operacao::diferente: return x != y;
            case Operacao::menor: return x < y;
            case Operacao::maior: return x > y;
            case Operacao::menorIgual: return x <= y;
            default: return x >= y;
        }
    }
    const std::string x = minusculas(comoTexto(a)), y = minusculas(comoTexto(b));
    switch (op) {
        case Operacao::igual: return x == y;
        case Operacao::diferente: return x != y;
        default: break;
    }
    const int c = compararUtf16(x, y);
    switch (op) {
        case Operacao::menor: return c < 0;
        case Operacao::maior: return c > 0;
        case Operacao::menorIgual: return c <= 0;
        default: return c >= 0;
    }
}

ValorExpressao aritmetica(Operacao op, const ValorExpressao& a, const ValorExpressao& b) {
    if (op == Operacao::soma) {
        // Addition is numeric only when both sides look like numbers; otherwise it joins the
        // texts, so "1" + "a" gives "1a". The other operators always convert to numbers.
        if (pareceNumero(a) && pareceNumero(b)) return comoNumero(a) + comoNumero(b);
        return comoTexto(a) + comoTexto(b);
    }
    const double x = comoNumero(a), y = comoNumero(b);
    switch (op) {
        case Operacao::subtracao: return x - y;
        case Operacao::multiplicacao: return x * y;
        // A zero divisor gives 0 for both division and remainder instead of infinity or NaN. The
        // remainder keeps the sign of the dividend: -7 % 3 is -1.
        case Operacao::divisao: return y == 0 ? 0.0 : x / y;
        default: return y == 0 ? 0.0 : std::fmod(x, y);
    }
}

}  // namespace

void ContextoExpressao::definirColuna(std::string cabecalho, std::string valor) {
    // Headers match exactly here, so "Nome" and "nome" stay separate columns, although a formula
    // finds only the first. Overwriting in place keeps the column order, and so the indexes shared
    // with numerosColunas.
    for (auto& [c, v] : colunas)
        if (c == cabecalho) {
            v = std::move(valor);
            return;
        }
    colunas.emplace_back(std::move(cabecalho), std::move(valor));
}

// Defined here, where Programa is a complete type, as destroying one requires. A moved-from object
// has a null programa_, which avaliarComLimite evaluates as empty text.
ExpressaoCompilada::ExpressaoCompilada() = default;
ExpressaoCompilada::~ExpressaoCompilada() = default;
ExpressaoCompilada::ExpressaoCompilada(ExpressaoCompilada&&) noexcept = default;
ExpressaoCompilada& ExpressaoCompilada::operator=(ExpressaoCompilada&&) noexcept = default;

Resultado<ExpressaoCompilada> compilarExpressao(std::string_view expressao) {
    ExpressaoCompilada compilada;
    // The length, in bytes, is checked before any scanning, so oversized input costs almost
    // nothing.
    if (expressao.size() > kTamanhoMaximoExpressao)
        return falha("Expressão longa demais (mais de 1.000.000 de caracteres).");
    // Blank input compiles successfully to a program marked vazia; sent through the compiler, it
    // would fail as incomplete.
    if (aparar(expressao).empty()) {
        auto programa = std::make_unique<ExpressaoCompilada::Programa>();
        programa->vazia = true;
        compilada.programa_ = std::move(programa);
        return compilada;
    }
    auto tokens = tokenizar(expressao);
    if (!tokens) return std::unexpected(tokens.error());
    auto programa = Compilador(std::move(*tokens)).compilar();
    if (!programa) return std::unexpected(programa.error());
    compilada.programa_ = std::move(*programa);
    return compilada;
}

// Turns a limit failure into empty text, so the caller cannot tell it from an empty result; use
// avaliarComLimite when the difference matters.
std::string ExpressaoCompilada::avaliar(const ContextoExpressao& contexto) const {
    auto r = avaliarComLimite(contexto);
    return r ? std::move(*r) : std::string();
}

namespace {

std::size_t bytesDe(const ValorExpressao& v) {
    const auto* t = std::get_if<std::string>(&v);
    return t ? t->size() : 0;
}

// Conta o trabalho de um passo (o texto lido e o escrito) e confere os tetos:
// o valor produzido (ValorLongoDemais) e o total da avaliação.
struct Medidor {
    std::size_t trabalho = 0;
    bool pesada = false;

    // Joining "ab", "c" and "d" costs 6 bytes in the first step (3 read, 3 written) and 8 in the
    // second, 14 in total. Long chains thus add up even when each value is short. Numbers count as
    // zero.
    void passo(std::span<const ValorExpressao> entradas, const ValorExpressao& saida) {
        std::size_t maior = 0;
        for (const auto& e : entradas) {
            maior = std::max(maior, bytesDe(e));
            trabalho += bytesDe(e);
        }
        conferirSaida(bytesDe(saida), maior);
        trabalho += bytesDe(saida);
        if (trabalho > kLimiteTrabalhoFormula) pesada = true;
    }
};

}  // namespace

Resultado<std::string> ExpressaoCompilada::avaliarComLimite(const ContextoExpressao& contexto,
                                                            bool* numerico) const try {
    // Cleared before anything else, so failures and empty results also leave it false.
    if (numerico) *numerico = false;
    if (!programa_ || programa_->vazia) return std::string();
    Medidor medidor;
    std::vector<ValorExpressao> pilha;
    pilha.reserve(16);
    for (const Instrucao& i : programa_->codigo) {
        // The compiler emits operands before their operator, so the operators can take values from
        // the stack without checking its size. Pushing a literal or a cell is not metered; its
        // text counts when a function or binary operator reads it.
        switch (i.op) {
            case Operacao::numero: pilha.emplace_back(i.numero); break;
            case Operacao::texto: pilha.emplace_back(programa_->textos[i.indice]); break;
            case Operacao::colunaPosicao: pilha.push_back(celulaPorPosicao(contexto, i.indice)); break;
            case Operacao::colunaNome: pilha.emplace_back(celulaPorNome(contexto, programa_->textos[i.indice])); break;
            case Operacao::negar: pilha.back() = -comoNumero(pilha.back()); break;
            case Operacao::funcao: {
                // The arguments are the top values, in written order: with three values stacked
                // and two arguments, base is 1. The span points into the stack itself, so the
                // stack must not grow or shrink until the result is computed and measured.
                const std::size_t base = pilha.size() - i.argumentos;
                const std::span<ValorExpressao> args(pilha.data() + base, i.argumentos);
                ValorExpressao r = i.funcao(args);
                medidor.passo(args, r);
                pilha.resize(base);
                pilha.push_back(std::move(r));
                break;
            }
            default: {
                // The right operand is on top, so it comes off first; the left one keeps its slot,
                // which later receives the result.
                ValorExpressao b = std::move(pilha.back());
                pilha.pop_back();
                ValorExpressao& a = pilha.back();
                // Depends on the order of Operacao: comparisons must sit at or after igual, and
                // the arithmetic operators before it.
                ValorExpressao r = i.op >= Operacao::igual ? comparar(i.op, a, b) : aritmetica(i.op, a, b);
                // Moving the operands avoids copying long texts, and is possible only because r is
                // already computed; the emptied slot a is refilled below.
                const ValorExpressao entradas[] = {std::move(a), std::move(b)};
                medidor.passo(entradas, r);
                a = std::move(r);
                break;
            }
        }
        // Tested after every instruction, so evaluation stops at the first step that exceeds the
        // total.
        if (medidor.pesada) return falha(std::string(kMsgFormulaPesada));
    }
    if (pilha.empty()) return std::string();
    // Reflects the type of the result, not its look: the text "12" leaves it false.
    if (numerico) *numerico = std::holds_alternative<double>(pilha.back());
    return comoTexto(pilha.back());
} catch (const ValorLongoDemais&) {
    return falha(std::string(kMsgValorLongo));
}

// Compiles on every call; to apply one formula to many rows, keep the ExpressaoCompilada and
// evaluate it for each row.
Resultado<std::string> avaliarExpressao(std::string_view expressao, const ContextoExpressao& contexto) {
    auto compilada = compilarExpressao(expressao);
    if (!compilada) return std::unexpected(compilada.error());
    return compilada->avaliarComLimite(contexto);
}

// Checks by actually running the formula on a sample row where every cell is "1", returning the
// error message or nullopt on success. A column missing from the headers is not an error, since it
// reads as empty text.
std::optional<std::string> validarExpressao(std::string_view expressao, const std::vector<std::string>& cabecalhos) {
    ContextoExpressao contexto;
    for (const std::string& c : cabecalhos) contexto.definirColuna(c, "1");
    // Filled by position as well, one cell per header including repeated ones, which definirColuna
    // merges.
    contexto.porIndice.assign(cabecalhos.size(), "1");
    auto r = avaliarExpressao(expressao, contexto);
    if (!r) return r.error().mensagem;
    return std::nullopt;
}
