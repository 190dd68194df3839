#pragma once
// Linguagem de fórmulas das entradas de mapeamento: {Coluna}, números no
// padrão brasileiro, textos entre aspas, + - * / %, comparações e 18 funções
// em português separadas por ";". O resultado é sempre um texto.
// Compilar falha com a mensagem exata mostrada ao usuário; uma expressão
// compilada é imutável, avalia (só falha nos tetos de
// valores/limites.hpp) e pode ser usada por várias threads.
// Expressões hostis (aninhamento excessivo, texto gigante) falham com mensagem
// em vez de esgotar a pilha; avaliar uma que produziria valores enormes ou
// trabalho demais também (avaliarComLimite, avaliarExpressao).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comum/erro.hpp"

// Uma linha vista pela fórmula: cabeçalho -> célula e as células por posição.
struct ContextoExpressao {
    // Cabeçalhos na ordem em que apareceram pela primeira vez; um cabeçalho
    // repetido fica com a célula da última coluna (use definirColuna).
    std::vector<std::pair<std::string, std::string>> colunas;
    std::vector<std::string> porIndice;
    // O número das células cuja escrita a origem conhece (a célula de número de
    // planilha mostrada "12,800.75" vale 12800.75): a fórmula vê o número, não o
    // texto mostrado. Paralelos a `colunas` e a `porIndice`; vazios, ou nullopt na
    // posição, a fórmula vê o texto.
    std::vector<std::optional<double>> numerosColunas;
    std::vector<std::optional<double>> numerosPorIndice;

    void definirColuna(std::string cabecalho, std::string valor);
};

// Limites contra expressões hostis.
inline constexpr std::size_t kTamanhoMaximoExpressao = 1'000'000;  // bytes
inline constexpr int kAninhamentoMaximoExpressao = 200;

class ExpressaoCompilada {
public:
    ExpressaoCompilada();
    ~ExpressaoCompilada();
    ExpressaoCompilada(ExpressaoCompilada&&) noexcept;
    ExpressaoCompilada& operator=(ExpressaoCompilada&&) noexcept;

    // O texto da fórmula na linha, ou a mensagem quando um valor produzido
    // passaria de 1 MB ("Valor longo demais (mais de 1 MB)") ou a avaliação
    // processaria texto demais ("Fórmula pesada demais …"): valores/limites.hpp.
    // `numerico`, quando dado, diz se o resultado é um número (o texto dele é então
    // o do ECMAScript, com ponto decimal: textoDeNumero).
    Resultado<std::string> avaliarComLimite(const ContextoExpressao& contexto, bool* numerico = nullptr) const;
    // Como avaliarComLimite, com texto vazio no lugar da mensagem.
    std::string avaliar(const ContextoExpressao& contexto) const;

    struct Programa;

private:
    friend Resultado<ExpressaoCompilada> compilarExpressao(std::string_view expressao);
    std::unique_ptr<const Programa> programa_;
};

Resultado<ExpressaoCompilada> compilarExpressao(std::string_view expressao);

// Compila e avalia numa linha.
Resultado<std::string> avaliarExpressao(std::string_view expressao, const ContextoExpressao& contexto);

// nullopt quando a expressão é bem formada; senão a mensagem da falha. Avalia
// sobre um contexto em que cada cabeçalho e cada posição valem "1".
std::optional<std::string> validarExpressao(std::string_view expressao, const std::vector<std::string>& cabecalhos);

// Nomes das funções na ordem da ajuda do editor.
const std::vector<std::string_view>& nomesFuncoesExpressao();
