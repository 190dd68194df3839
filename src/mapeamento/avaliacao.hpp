#pragma once
// Avaliação das entradas de mapeamento linha a linha: o texto de cada origem
// (coluna, constante, concat, fatia, expressão, condicional), seguido da
// tradução dePara. Ainda sem tratativas, normalização nem vínculos: a
// preparação de linhas aplica isso depois, nessa ordem.
//
// Desenho: MapeamentosCompilados prepara a lista uma vez (fórmulas
// compiladas, tabelas dePara em hash, posições do contexto das fórmulas) e
// avalia muitas linhas; avaliarMapeamentos é o atalho de uma linha só.
// Erros: uma fórmula que não compila não derruba a lista; cada linha recebe,
// para aquela entrada, valor vazio e o erro {campo, mensagem}; as outras
// entradas seguem. Nada lança.
// Threads: um MapeamentosCompilados é imutável depois de montado e pode
// avaliar em várias threads ao mesmo tempo (cada uma com o seu resultado).
// Custos: por linha, uma passada pelas entradas ativas; o contexto das
// fórmulas só é montado quando alguma entrada ativa é uma fórmula.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "comum/erro.hpp"
#include "comum/numero_texto.hpp"
#include "mapeamento/mapeamento.hpp"
#include "valores/expressao.hpp"

// Cabeçalho -> célula aparada (repetido: a última coluna vence) e as células
// aparadas por posição.
ContextoExpressao montarContextoExpressao(const std::vector<std::string>& linha,
                                         const std::vector<std::string>& cabecalhos);

// O texto de uma origem numa linha. Falha só para "expressao" inválida, com a
// mensagem da fórmula.
Resultado<std::string> avaliarOrigem(const OrigemValor& origem, const std::vector<std::string>& linha,
                                     const ContextoExpressao& contexto);

// Chave de comparação do dePara: aparado e em caixa baixa.
std::string chaveDePara(std::string_view texto);

struct ErroMapeamento {
    std::string campo;
    std::string mensagem;
};

struct ValoresMapeados {
    // campo -> texto, na ordem das entradas ativas.
    std::vector<std::pair<std::string, std::string>> valores;
    // A escrita de número de cada valor, na ordem de `valores`: a marca da célula
    // quando o valor é o texto de uma coluna tal como veio (sem dePara que o
    // traduziu); Ponto para a fórmula cujo resultado é um número (ela vê as células
    // marcadas como números, e escreve números com ponto decimal); Adivinhar para
    // o resto do que foi montado (constante, concat, fatia, condicional, fórmula
    // de texto) e quando a linha veio sem marcas.
    std::vector<SeparadorDecimal> escritas;
    std::vector<ErroMapeamento> erros;

    // Valor do campo (a última entrada com esse campo), ou nullptr.
    const std::string* valor(std::string_view campo) const;
};

class MapeamentosCompilados {
public:
    MapeamentosCompilados(const std::vector<Mapeamento>& entradas, const std::vector<std::string>& cabecalhos);
    ~MapeamentosCompilados();
    MapeamentosCompilados(MapeamentosCompilados&&) noexcept;
    MapeamentosCompilados& operator=(MapeamentosCompilados&&) noexcept;

    ValoresMapeados avaliar(const std::vector<std::string>& linha) const;
    // O mesmo, reaproveitando a memória de `saida` (laço quente de muitas linhas).
    void avaliar(const std::vector<std::string>& linha, ValoresMapeados& saida) const;
    // O mesmo com a marca de cada célula da linha (BlocoGrade::separadores, origem/grade.hpp).
    void avaliar(const std::vector<std::string>& linha, std::span<const SeparadorDecimal> marcas,
                 ValoresMapeados& saida) const;

    // Só o valor de uma entrada (índice na lista dada); usado pela amostra de
    // vínculos. Falha com a mensagem da fórmula.
    Resultado<std::string> avaliarEntrada(std::size_t indiceEntrada, const std::vector<std::string>& linha) const;

    // Fórmulas ativas que não compilam: {campo, mensagem}, uma vez cada.
    const std::vector<ErroMapeamento>& errosDeCompilacao() const;

    struct Dados;

private:
    std::unique_ptr<Dados> dados_;
};

// Uma linha: equivale a MapeamentosCompilados(entradas, cabecalhos).avaliar(linha).
ValoresMapeados avaliarMapeamentos(const std::vector<std::string>& linha, const std::vector<std::string>& cabecalhos,
                                   const std::vector<Mapeamento>& entradas);
