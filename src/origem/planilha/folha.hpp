#pragma once
// Armazenamento compacto de uma aba lida: células com o texto exibido, guardadas
// por linha em blocos (sem realocações grandes), e as áreas mescladas. Os leitores
// de cada formato só acrescentam células; finalizar() ordena e resolve repetições.
// Não é seguro entre threads durante a escrita; a leitura depois de pronta é.
// Estourar os limites de tamanho lança FalhaOperacao com a mensagem ao usuário.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace planilha {

// Limites da folha (referências fora deles são recusadas pelos leitores).
inline constexpr std::uint32_t kMaxLinhas = 1048576;
inline constexpr std::uint32_t kMaxColunas = 16384;
// Células guardadas por aba, contando as criadas pelo preenchimento de mesclagens.
inline constexpr std::size_t kMaxCelulas = 60'000'000;

// Numero: texto do formato, com ponto decimal e vírgula de milhar (XLSX, XLSB, XLS e
// ODS que salvou assim); NumeroVirgula: número de ODS salvo com vírgula decimal;
// Data: "AAAA-MM-DD[ HH:MM:SS]" ou a hora/tempo decorrido como o formato mostra.
enum class TipoCelula : std::uint8_t { Texto, Numero, Data, Booleano, Erro, NumeroVirgula };

struct RefTexto {
    std::uint32_t pos = 0;
    std::uint32_t tam = 0;
};

// Textos em blocos de 1 MiB: a referência de um texto guardado nunca muda.
class ArmazemTexto {
public:
    RefTexto guardar(std::string_view s);
    std::string_view ver(RefTexto r) const {
        if (r.tam == 0) return {};
        return {blocos_[r.pos >> kBitsBloco].get() + (r.pos & kMascara), r.tam};
    }
    std::size_t bytes() const { return blocos_.size() << kBitsBloco; }

private:
    static constexpr unsigned kBitsBloco = 20;
    static constexpr std::uint32_t kMascara = (1u << kBitsBloco) - 1;
    std::vector<std::unique_ptr<char[]>> blocos_;
    std::uint32_t usadoNoUltimo_ = 1u << kBitsBloco;
};

// Vetor em blocos de tamanho fixo: crescer nunca copia o que já existe.
template <class T>
class VetorEmBlocos {
public:
    static constexpr std::size_t kPorBloco = 1 << 16;
    void push_back(const T& v) {
        if (n_ % kPorBloco == 0) blocos_.push_back(std::make_unique<T[]>(kPorBloco));
        blocos_[n_ / kPorBloco][n_ % kPorBloco] = v;
        ++n_;
    }
    T& operator[](std::size_t i) { return blocos_[i / kPorBloco][i % kPorBloco]; }
    const T& operator[](std::size_t i) const { return blocos_[i / kPorBloco][i % kPorBloco]; }
    std::size_t size() const { return n_; }
    void clear() {
        blocos_.clear();
        n_ = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> blocos_;
    std::size_t n_ = 0;
};

// Intervalo de células, base 0, inclusivo.
struct Intervalo {
    std::uint32_t linha0 = 0, coluna0 = 0, linha1 = 0, coluna1 = 0;
};

// "A1" -> (linha, coluna) base 0; aceita "$A$1". Falso fora de A1:XFD1048576 ou malformado.
bool lerReferencia(std::string_view ref, std::uint32_t& linha, std::uint32_t& coluna);
// "A1:C3" ou "B2" (uma célula). Linhas/colunas invertidas são ordenadas.
std::optional<Intervalo> lerIntervalo(std::string_view texto);
// Número da coluna (base 0) dado o nome ("A" = 0, "XFD" = 16383); -1 quando inválido.
int colunaDeNome(std::string_view nome);

class Folha {
public:
    struct Celula {
        RefTexto texto;
        std::uint16_t coluna = 0;
        TipoCelula tipo = TipoCelula::Texto;
    };

    ArmazemTexto& textos() { return textos_; }
    const ArmazemTexto& textos() const { return textos_; }

    // Acrescenta uma célula (linha e coluna base 0, já dentro dos limites).
    void adicionar(std::uint32_t linha, std::uint32_t coluna, TipoCelula tipo, RefTexto texto);
    // Textos curtos repetidos (datas, números, códigos) são guardados uma vez só.
    void adicionar(std::uint32_t linha, std::uint32_t coluna, TipoCelula tipo, std::string_view texto) {
        adicionar(linha, coluna, tipo, texto.size() <= kMaxCurto ? guardarCurto(texto) : textos_.guardar(texto));
    }
    void mesclar(const Intervalo& i) { mesclagens_.push_back(i); }
    const std::vector<Intervalo>& mesclagens() const { return mesclagens_; }

    // Ordena por linha e coluna; uma posição repetida fica com a última célula dada.
    void finalizar();

    // Acompanha a escrita: quando uma linha nova começa e a folha já tem `primeira`
    // linhas completas, chama `vigia` com a folha (as linhas dadas até ali, todas
    // completas); o valor devolvido é o número de linhas completas da próxima
    // chamada. A vigia pode lançar (FalhaOperacao) para interromper a leitura.
    using Vigia = std::function<std::size_t(const Folha&)>;
    void vigiar(Vigia vigia, std::size_t primeira) {
        vigia_ = std::move(vigia);
        proximaVigia_ = primeira;
    }

    // Cópia da célula do canto superior esquerdo de cada mesclagem nas demais posições.
    void preencherMesclagens();

    // Consulta (depois de finalizar).
    std::size_t quantidadeCelulas() const { return celulas_.size(); }
    const Celula* celula(std::uint32_t linha, std::uint32_t coluna) const;
    // Menor intervalo que contém todas as células (nullopt quando não há nenhuma).
    std::optional<Intervalo> intervaloUsado() const;

    // Linhas com células, em ordem: número da linha e faixa [primeira, fim) em celulas.
    struct Linha {
        std::uint32_t linha;
        std::uint32_t primeira;
    };
    std::size_t quantidadeLinhas() const { return linhas_.size(); }
    std::uint32_t numeroLinha(std::size_t i) const { return linhas_[i].linha; }
    std::size_t inicioLinha(std::size_t i) const { return linhas_[i].primeira; }
    std::size_t fimLinha(std::size_t i) const {
        return i + 1 < linhas_.size() ? linhas_[i + 1].primeira : celulas_.size();
    }
    const Celula& celulaEm(std::size_t k) const { return celulas_[k]; }
    // Índice em linhas_ da primeira linha com número >= linha.
    std::size_t buscarLinha(std::uint32_t linha) const;

private:
    static constexpr std::size_t kMaxCurto = 24;
    static constexpr std::size_t kBitsCache = 16;
    RefTexto guardarCurto(std::string_view texto);

    struct CelulaSolta {
        std::uint32_t linha;
        std::uint32_t ordem;
        Celula c;
    };
    void reorganizar();

    ArmazemTexto textos_;
    VetorEmBlocos<Celula> celulas_;
    std::vector<Linha> linhas_;
    std::vector<CelulaSolta> soltas_;  // chegaram fora de ordem; entram em finalizar()
    std::vector<Intervalo> mesclagens_;
    std::uint32_t ultimaColuna_ = 0;
    std::vector<RefTexto> cacheCurtos_;  // por hash do texto; uma entrada por posição
    Vigia vigia_;
    std::size_t proximaVigia_ = 0;
};

}  // namespace planilha
