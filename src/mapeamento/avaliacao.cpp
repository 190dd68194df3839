/*
 * Works out the value of each mapped field from one row of the source: a column, a constant,
 * joined cells, a slice, a rule or a formula, followed by an optional translation table.
 * MapeamentosCompilados does the costly work once, in its constructor: it compiles the formulas,
 * normalises the table keys and resolves the headers. After that, avaliar runs the active entries
 * in order for each row, filling the formula context first when one of them needs it. A failing
 * formula becomes an error of its field and does not stop the others. The free functions serve
 * single evaluations.
 */
#include "mapeamento/avaliacao.hpp"

#include <optional>
#include <unordered_map>

#include "comum/texto.hpp"
#include "comum/texto_utf8.hpp"
#include "valores/condicao.hpp"
#include "valores/numeros.hpp"

namespace {

// A negative index or one past a short row gives empty text, so callers need no range check. The
// view points into the row and is valid only while the row is unchanged.
std::string_view celula(const std::vector<std::string>& linha, std::int64_t indice) {
    if (indice < 0 || static_cast<std::uint64_t>(indice) >= linha.size()) return {};
    return aparar(linha[static_cast<std::size_t>(indice)]);
}

// Empty cells are skipped together with their separator: "Ana", "" and "Lima" joined by " " give
// "Ana Lima", with no double space.
void concatenar(const OrigemValor& o, const std::vector<std::string>& linha, std::string& saida) {
    saida.clear();
    bool primeiro = true;
    for (const auto i : o.indices) {
        const auto c = celula(linha, i);
        if (c.empty()) continue;
        if (!primeiro) saida += o.separador;
        saida += c;
        primeiro = false;
    }
}

// Cuts the cell into pieces and takes one, trimmed. Two separators in a row count as an empty
// piece: in "a;;c", piece 1 is empty and piece 2 is "c".
void fatiar(const OrigemValor& o, const std::vector<std::string>& linha, std::string& saida) {
    saida.clear();
    const auto c = celula(linha, o.indice);
    if (c.empty()) return;
    std::vector<std::string_view> pedacos;
    // An empty separator needs its own path: find would match at the same position each time and
    // the loop below would not end.
    if (o.separador.empty()) {
        // Um pedaço por caractere.
        auto p = reinterpret_cast<const unsigned char*>(c.data());
        const auto fim = p + c.size();
        while (p < fim) {
            const auto inicio = p;
            // Moves p past one whole character, so "ação" gives 4 pieces although it has 6 bytes.
            utf8::decodificar(p, fim);
            pedacos.emplace_back(reinterpret_cast<const char*>(inicio), static_cast<std::size_t>(p - inicio));
        }
    } else {
        std::size_t inicio = 0;
        while (true) {
            const auto pos = c.find(o.separador, inicio);
            if (pos == std::string_view::npos) {
                // What follows the last separator is a piece too; a cell without the separator is
                // a single piece.
                pedacos.push_back(c.substr(inicio));
                break;
            }
            pedacos.push_back(c.substr(inicio, pos - inicio));
            inicio = pos + o.separador.size();
        }
    }
    // A negative part counts from the end: with 3 pieces, -1 becomes 2, the last one, while -4
    // becomes -1 and is out of range. Out of range leaves the output empty, as cleared at the
    // start.
    const std::int64_t n = o.parte >= 0 ? o.parte : static_cast<std::int64_t>(pedacos.size()) + o.parte;
    if (n < 0 || static_cast<std::uint64_t>(n) >= pedacos.size()) return;
    saida.assign(aparar(pedacos[static_cast<std::size_t>(n)]));
}

// The first rule that matches decides, so the order of the rules matters. With no match the value
// is `senao`, or empty when there is none.
void condicional(const OrigemValor& o, const std::vector<std::string>& linha, std::string& saida) {
    for (const auto& r : o.regras)
        if (avaliarCondicao(celula(linha, r.indice), r.operador, r.valor)) {
            saida.assign(r.entao);
            return;
        }
    saida.assign(o.senao.value_or(""));
}

// Origem sem fórmula (a fórmula é tratada por quem tem o programa compilado).
void avaliarSimples(const OrigemValor& o, const std::vector<std::string>& linha, std::string& saida) {
    // Cells arrive trimmed from celula, but a constant is used exactly as written.
    switch (o.tipo) {
        case TipoOrigem::coluna: saida.assign(celula(linha, o.indice)); return;
        case TipoOrigem::constante: saida.assign(o.valor); return;
        case TipoOrigem::concat: concatenar(o, linha, saida); return;
        case TipoOrigem::fatia: fatiar(o, linha, saida); return;
        case TipoOrigem::condicional: condicional(o, linha, saida); return;
        case TipoOrigem::expressao:
        case TipoOrigem::vazio:
        case TipoOrigem::desconhecido: saida.clear(); return;
    }
}

}  // namespace

// By name, each header gets its cell, or empty text when the row is short. By index, the row's own
// cells are used, including those past the last header.
ContextoExpressao montarContextoExpressao(const std::vector<std::string>& linha,
                                         const std::vector<std::string>& cabecalhos) {
    ContextoExpressao contexto;
    for (std::size_t i = 0; i < cabecalhos.size(); ++i)
        contexto.definirColuna(cabecalhos[i], std::string(i < linha.size() ? aparar(linha[i]) : std::string_view{}));
    contexto.porIndice.reserve(linha.size());
    for (const auto& c : linha) contexto.porIndice.emplace_back(aparar(c));
    return contexto;
}

// Evaluates the source alone, without any translation table. Only a formula can fail here.
Resultado<std::string> avaliarOrigem(const OrigemValor& origem, const std::vector<std::string>& linha,
                                     const ContextoExpressao& contexto) {
    if (origem.tipo == TipoOrigem::expressao) return avaliarExpressao(origem.expressao, contexto);
    std::string saida;
    avaliarSimples(origem, linha, saida);
    return saida;
}

// Used both to build the table and to look it up, so " SIM " and "sim" meet at the same key. The
// two sides must keep using the same function.
std::string chaveDePara(std::string_view texto) { return minusculas(aparar(texto)); }

// Searches from the end, so when two entries fill the same field the later one wins, even if its
// value is empty. The pointer is valid only until `valores` changes.
const std::string* ValoresMapeados::valor(std::string_view campo) const {
    for (auto it = valores.rbegin(); it != valores.rend(); ++it)
        if (it->first == campo) return &it->second;
    return nullptr;
}

struct MapeamentosCompilados::Dados {
    // For a formula entry the constructor sets exactly one of `formula` and `erroFormula`; for
    // other sources both stay empty.
    struct Entrada {
        std::string campo;
        OrigemValor origem;
        std::optional<ExpressaoCompilada> formula;       // expressão que compilou
        std::optional<std::string> erroFormula;          // expressão que não compilou
        std::unordered_map<std::string, std::string> dePara;  // chave normalizada -> valor da 1ª chave
        // Kept apart from the table because a table that is present but empty still counts as one
        // in valorDe.
        bool temDePara = false;
        bool ativa = true;
    };
    std::vector<Entrada> entradas;
    // Holds active entries only; an inactive formula that fails to compile keeps its message in
    // its own entry.
    std::vector<ErroMapeamento> errosCompilacao;
    // Contexto das fórmulas: cabeçalhos distintos e a coluna (a última) de cada um.
    bool precisaContexto = false;
    std::vector<std::pair<std::string, std::size_t>> colunasContexto;

    // `marcas`: a escrita de cada célula; a célula de número marcada entra como o
    // número que ela mostra (a fórmula não vê "12,800.75", vê 12800.75).
    void preencherContexto(const std::vector<std::string>& linha, std::span<const SeparadorDecimal> marcas,
                           ContextoExpressao& contexto) const {
        // Resizing and assigning over the old texts reuses their memory from row to row. Each
        // position is overwritten, so nothing of the previous row remains.
        contexto.porIndice.resize(linha.size());
        // Resets the numbers of the previous row. Without marks both number lists are left empty,
        // and the formulas get text only.
        contexto.numerosPorIndice.assign(marcas.empty() ? 0 : linha.size(), std::nullopt);
        for (std::size_t i = 0; i < linha.size(); ++i) {
            contexto.porIndice[i].assign(aparar(linha[i]));
            if (i < marcas.size() && marcas[i] != SeparadorDecimal::Adivinhar && !contexto.porIndice[i].empty())
                contexto.numerosPorIndice[i] = valorDoNumero(contexto.porIndice[i], marcas[i]);
        }
        contexto.colunas.resize(colunasContexto.size());
        contexto.numerosColunas.assign(marcas.empty() ? 0 : colunasContexto.size(), std::nullopt);
        // Runs after the pass by index because it copies the numbers found there. The size test
        // also covers a row without marks, where there is no number to copy and numerosColunas has
        // no positions.
        for (std::size_t k = 0; k < colunasContexto.size(); ++k) {
            const auto& [nome, indice] = colunasContexto[k];
            contexto.colunas[k].first.assign(nome);
            contexto.colunas[k].second.assign(celula(linha, static_cast<std::int64_t>(indice)));
            if (indice < contexto.numerosPorIndice.size())
                contexto.numerosColunas[k] = contexto.numerosPorIndice[indice];
        }
    }

    // Fonte + dePara de uma entrada; false com a mensagem em `saida` quando a fórmula falha.
    // `escrita`, quando dado: Ponto para a fórmula cujo resultado é um número (o texto
    // dele tem ponto decimal, como textoDeNumero), senão não muda.
    bool valorDe(const Entrada& e, const std::vector<std::string>& linha, const ContextoExpressao* contexto,
                 std::string& saida, SeparadorDecimal* escrita = nullptr) const {
        if (e.origem.tipo == TipoOrigem::expressao) {
            // Must be tested before `formula` is used, as there is no compiled formula in this
            // case.
            if (e.erroFormula) {
                saida.assign(*e.erroFormula);
                return false;
            }
            // Um resultado além de 1 MB (ou trabalho demais) é a falha da fórmula,
            // não um campo vazio calado.
            bool numerico = false;
            auto valor = e.formula->avaliarComLimite(*contexto, &numerico);
            if (!valor) {
                saida.assign(valor.error().mensagem);
                return false;
            }
            saida = std::move(*valor);
            // With a translation table the final text may not be the formula's number, so the mark
            // is left alone, even if no key turns out to match.
            if (numerico && escrita && !e.temDePara) *escrita = SeparadorDecimal::Ponto;
        } else {
            avaliarSimples(e.origem, linha, saida);
        }
        // An empty value is not looked up, so a table key of empty text has no effect. Text
        // without a match passes unchanged: with "S" mapped to "sim", "s" gives "sim" and "N"
        // stays "N".
        if (e.temDePara && !saida.empty()) {
            if (const auto it = e.dePara.find(chaveDePara(saida)); it != e.dePara.end()) saida.assign(it->second);
        }
        return true;
    }
};

// A formula that does not compile does not stop the construction: its message is kept and returned
// when the entry is evaluated.
MapeamentosCompilados::MapeamentosCompilados(const std::vector<Mapeamento>& entradas,
                                             const std::vector<std::string>& cabecalhos)
    : dados_(std::make_unique<Dados>()) {
    auto& d = *dados_;
    d.entradas.reserve(entradas.size());
    for (const auto& m : entradas) {
        Dados::Entrada e;
        e.campo = m.campo;
        e.origem = m.origem;
        e.ativa = m.estaAtivo();
        if (m.origem.tipo == TipoOrigem::expressao) {
            auto compilada = compilarExpressao(m.origem.expressao);
            if (compilada) {
                e.formula = std::move(*compilada);
            } else {
                e.erroFormula = compilada.error().mensagem;
                if (e.ativa) d.errosCompilacao.push_back({m.campo, *e.erroFormula});
            }
            if (e.ativa) d.precisaContexto = true;
        }
        if (m.dePara) {
            e.temDePara = true;
            e.dePara.reserve(m.dePara->size());
            // emplace keeps the first of two keys that become equal: with "Sim" and then "sim ",
            // the value of "Sim" is used.
            for (const auto& [de, para] : *m.dePara) e.dePara.emplace(chaveDePara(de), para);
        }
        d.entradas.push_back(std::move(e));
    }
    // Inactive formulas count here, unlike in precisaContexto, because avaliarEntrada can evaluate
    // them and needs the columns as well.
    bool algumaFormula = false;
    for (const auto& e : d.entradas) algumaFormula |= e.origem.tipo == TipoOrigem::expressao;
    if (algumaFormula) {
        std::unordered_map<std::string_view, std::size_t> posicao;
        for (std::size_t i = 0; i < cabecalhos.size(); ++i) {
            // A repeated header keeps its place but points to its last column: "Nome", "Valor",
            // "Nome" gives Nome at 2 and Valor at 1.
            const auto [it, novo] = posicao.emplace(cabecalhos[i], d.colunasContexto.size());
            if (novo) d.colunasContexto.emplace_back(cabecalhos[i], i);
            else d.colunasContexto[it->second].second = i;
        }
    }
}

// Defined here because unique_ptr needs the complete Dados to destroy it. A moved-from object has
// no Dados and can only be destroyed or assigned to.
MapeamentosCompilados::~MapeamentosCompilados() = default;
MapeamentosCompilados::MapeamentosCompilados(MapeamentosCompilados&&) noexcept = default;
MapeamentosCompilados& MapeamentosCompilados::operator=(MapeamentosCompilados&&) noexcept = default;

const std::vector<ErroMapeamento>& MapeamentosCompilados::errosDeCompilacao() const { return dados_->errosCompilacao; }

ValoresMapeados MapeamentosCompilados::avaliar(const std::vector<std::string>& linha) const {
    ValoresMapeados saida;
    avaliar(linha, saida);
    return saida;
}

void MapeamentosCompilados::avaliar(const std::vector<std::string>& linha, ValoresMapeados& saida) const {
    avaliar(linha, {}, saida);
}

void MapeamentosCompilados::avaliar(const std::vector<std::string>& linha, std::span<const SeparadorDecimal> marcas,
                                    ValoresMapeados& saida) const {
    const auto& d = *dados_;
    // Shared by all the instances used on this thread, to save allocations. It may hold another
    // row's data, which is harmless when it is not refilled: no active entry is then a formula.
    thread_local ContextoExpressao contexto;
    if (d.precisaContexto) d.preencherContexto(linha, marcas, contexto);
    saida.erros.clear();
    std::size_t n = 0;
    for (const auto& e : d.entradas) {
        if (!e.ativa) continue;
        // Positions left in `saida` by an earlier row are reused with their memory; new ones are
        // added only when missing.
        if (n == saida.valores.size()) saida.valores.emplace_back();
        auto& [campo, valor] = saida.valores[n++];
        if (campo != e.campo) campo.assign(e.campo);
        if (n > saida.escritas.size()) saida.escritas.resize(n);
        SeparadorDecimal& escrita = saida.escritas[n - 1];
        escrita = SeparadorDecimal::Adivinhar;
        if (!d.valorDe(e, linha, &contexto, valor, &escrita)) {
            escrita = SeparadorDecimal::Adivinhar;
            // The message came in `valor`. It moves to the errors, and the field stays in the list
            // with empty text.
            saida.erros.push_back({e.campo, std::move(valor)});
            valor.clear();
        } else if (e.origem.tipo == TipoOrigem::coluna && e.origem.indice >= 0 &&
                   static_cast<std::uint64_t>(e.origem.indice) < marcas.size() &&
                   valor == celula(linha, e.origem.indice)) {
            escrita = marcas[static_cast<std::size_t>(e.origem.indice)];
        }
    }
    // Cuts what is left over when `saida` was last used with more active entries.
    saida.valores.resize(n);
    saida.escritas.resize(n);
}

// The index counts all the entries, inactive ones included, and one past the end gives empty text,
// not a failure. No marks are used, so formulas see the cells as text.
Resultado<std::string> MapeamentosCompilados::avaliarEntrada(std::size_t indiceEntrada,
                                                             const std::vector<std::string>& linha) const {
    const auto& d = *dados_;
    if (indiceEntrada >= d.entradas.size()) return std::string();
    const auto& e = d.entradas[indiceEntrada];
    ContextoExpressao contexto;
    // Looks at the entry itself, since precisaContexto is false when the only formulas are
    // inactive.
    if (e.origem.tipo == TipoOrigem::expressao) d.preencherContexto(linha, {}, contexto);
    std::string valor;
    if (!d.valorDe(e, linha, &contexto, valor)) return falha(std::move(valor));
    return valor;
}

// Compiles everything on each call, so it suits a single row; for many rows, keep one
// MapeamentosCompilados.
ValoresMapeados avaliarMapeamentos(const std::vector<std::string>& linha, const std::vector<std::string>& cabecalhos,
                                   const std::vector<Mapeamento>& entradas) {
    return MapeamentosCompilados(entradas, cabecalhos).avaliar(linha);
}
