// Leitura de pastas de trabalho: reconhece o contêiner pelos primeiros bytes,
// escolhe o leitor, monta a matriz de textos e traduz falhas em mensagens.
#include "origem/planilha.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>

#include <fmt/format.h>

#include "nativo/arquivos.hpp"
#include "origem/planilha/cfb.hpp"
#include "origem/planilha/folha.hpp"
#include "origem/planilha/leitor.hpp"
#include "comum/texto.hpp"
#include "origem/planilha/zip.hpp"

using planilha::Folha;

namespace {

// Looks at no more than the first 4096 bytes. Control bytes other than tab, line feed and carriage
// return rule text out; bytes from 0x80 up pass, so accented text qualifies. The answer only picks
// the error message in abrir, never a reader.
bool pareceTexto(std::span<const unsigned char> b) {
    const std::size_t n = std::min<std::size_t>(b.size(), 4096);
    for (std::size_t i = 0; i < n; ++i)
        if (b[i] == 0 || (b[i] < 0x20 && b[i] != '\t' && b[i] != '\n' && b[i] != '\r')) return false;
    return n > 0;
}

// O contêiner ZIP: ODS, XLSB ou XLSX pelo que há dentro.
std::unique_ptr<planilha::LeitorPasta> abrirZip(const planilha::FonteZip& fonte) {
    planilha::ArquivoZip z(fonte);
    // content.xml alone does not settle it: a ZIP that also holds an xl/ workbook goes to one of
    // the readers below. XLSX is also the fallback for a ZIP with none of these names.
    if (z.existe("content.xml") && !z.existe("xl/workbook.xml") && !z.existe("xl/workbook.bin"))
        return planilha::abrirOds(fonte);
    if (z.existe("xl/workbook.bin")) return planilha::abrirXlsb(fonte);
    return planilha::abrirXlsx(fonte);
}

// Um arquivo regular, não vazio, dentro do teto e que começa como ZIP: pode ser
// lido do disco. Os demais casos (e suas mensagens) ficam com a leitura inteira.
// Devolve o tamanho do arquivo quando ele pode; nullopt quando não.
std::optional<std::uint64_t> zipLegivelNoDisco(const std::string& caminho) {
    // This runs outside protegido, so the error_code overloads are used: a missing or unreadable
    // path becomes nullopt instead of an exception.
    std::error_code erro;
    if (!std::filesystem::is_regular_file(caminho, erro)) return std::nullopt;
    const std::uint64_t tamanho = std::filesystem::file_size(caminho, erro);
    if (erro || tamanho == 0 || tamanho > std::min<std::uint64_t>(kLimiteBytesPlanilha, kTetoBytesPadrao))
        return std::nullopt;
    unsigned char inicio[4] = {};
    std::ifstream f(caminho, std::ios::binary);
    if (!f.read(reinterpret_cast<char*>(inicio), sizeof inicio) || !planilha::pareceZip(inicio)) return std::nullopt;
    return tamanho;
}

// The order of the tests decides the message: empty, too large, the two signatures, and text last,
// once no container matched. Exactly 268435456 bytes (256 << 20) still pass; one more is refused.
std::unique_ptr<planilha::LeitorPasta> abrir(std::span<const unsigned char> bytes) {
    if (bytes.empty()) throw FalhaOperacao("O arquivo da planilha está vazio.");
    if (bytes.size() > kLimiteBytesPlanilha)
        throw FalhaOperacao(fmt::format("Planilha com {:.1f} MB excede o limite suportado.",
                                        static_cast<double>(bytes.size()) / 1048576.0));
    if (planilha::pareceZip(bytes)) return abrirZip(bytes);
    if (planilha::pareceOle(bytes)) return planilha::abrirXls(bytes);
    if (pareceTexto(bytes))
        throw FalhaOperacao("O arquivo não é uma planilha (XLSX, XLS ou ODS): parece ser texto, como um CSV. "
                            "Escolha o formato de texto delimitado.");
    throw FalhaOperacao("Arquivo de planilha inválido ou corrompido.");
}

// Runs f and wraps its value in Resultado. FalhaOperacao keeps its own message, and the two
// standard exceptions for oversized allocations share one text. Other exception types pass through
// to the caller.
template <class F>
auto protegido(F&& f) -> Resultado<decltype(f())> {
    try {
        return f();
    } catch (const FalhaOperacao& e) {
        return falha(e.what());
    } catch (const std::bad_alloc&) {
        return falha("Memória insuficiente para ler a planilha.");
    } catch (const std::length_error&) {
        return falha("Memória insuficiente para ler a planilha.");
    }
}

}  // namespace

// Fills the private fields of MatrizPlanilha. It stands outside the unnamed namespaces because the
// friend declaration in the header refers to a class in the global namespace.
class ConstrutorMatriz {
public:
    // Needs a finalised sheet and linha1 >= linha0. Maps each row of the interval to its index in
    // the sheet: for rows 2 to 5 with cells only in 2 and 5, indiceLinha_ gets four entries, the
    // middle two kSemLinha. No cell text is copied.
    static MatrizPlanilha montar(std::shared_ptr<const Folha> folha, const planilha::Intervalo& r) {
        MatrizPlanilha m;
        m.coluna0_ = r.coluna0;
        m.coluna1_ = r.coluna1;
        m.indiceLinha_.assign(std::size_t{r.linha1} - r.linha0 + 1, MatrizPlanilha::kSemLinha);
        for (std::size_t i = folha->buscarLinha(r.linha0); i < folha->quantidadeLinhas(); ++i) {
            const std::uint32_t n = folha->numeroLinha(i);
            if (n > r.linha1) break;
            // Última célula da linha dentro das colunas do intervalo define a largura
            // (células só com estilo nem chegam à folha).
            std::size_t fim = folha->fimLinha(i), ini = folha->inicioLinha(i);
            while (fim > ini && folha->celulaEm(fim - 1).coluna > r.coluna1) --fim;
            // The cell found may still lie left of the interval, and then the row adds no width.
            // With columns 1 to 5 asked and a last cell in column 3, the row needs width 3; the
            // widest row wins.
            if (fim > ini && folha->celulaEm(fim - 1).coluna >= r.coluna0)
                m.largura_ = std::max<std::size_t>(m.largura_, folha->celulaEm(fim - 1).coluna - r.coluna0 + 1u);
            m.indiceLinha_[n - r.linha0] = static_cast<std::uint32_t>(i);
        }
        m.folha_ = std::move(folha);
        return m;
    }

    // Intervalo pedido sem células: nenhuma linha, a largura do intervalo.
    static MatrizPlanilha vazia(const planilha::Intervalo& r) {
        // folha_ stays null here. celula, linha and linhaVazia never reach it because indiceLinha_
        // is empty, and celulasPresentes tests for it.
        MatrizPlanilha m;
        m.coluna0_ = r.coluna0;
        m.coluna1_ = r.coluna1;
        m.largura_ = std::size_t{r.coluna1} - r.coluna0 + 1;
        return m;
    }

    static bool semCelulas(const MatrizPlanilha& m) { return m.largura_ == 0; }
};

namespace {

SeparadorDecimal separadorDe(planilha::TipoCelula t) {
    switch (t) {
    case planilha::TipoCelula::Numero: return SeparadorDecimal::Ponto;
    case planilha::TipoCelula::NumeroVirgula: return SeparadorDecimal::Virgula;
    default: return SeparadorDecimal::Adivinhar;
    }
}

}  // namespace

// Returns a view into the text of the shared sheet, so it lasts only while some copy of this
// matrix does. Positions outside the matrix and missing cells give an empty view.
std::string_view MatrizPlanilha::celula(std::size_t linha, std::size_t coluna) const {
    if (linha >= indiceLinha_.size() || coluna >= largura_) return {};
    const std::uint32_t i = indiceLinha_[linha];
    if (i == kSemLinha) return {};
    const std::size_t alvo = coluna0_ + coluna;
    std::size_t a = folha_->inicioLinha(i), b = folha_->fimLinha(i);
    // Linha densa: a célula está na posição da coluna, sem busca.
    if (a < b && alvo >= folha_->celulaEm(a).coluna) {
        // Columns rise strictly within a row, so without gaps the offset is the column difference:
        // cells in 2, 3, 4 and target 4 give a + 2. With cells in 2, 5, 6 and target 5, a + 3 is
        // past the row's end and the binary search decides.
        const std::size_t palpite = a + (alvo - folha_->celulaEm(a).coluna);
        if (palpite < b && folha_->celulaEm(palpite).coluna == alvo)
            return textoCelula(folha_->textos().ver(folha_->celulaEm(palpite).texto));
    }
    while (a < b) {
        const std::size_t m = (a + b) / 2;
        if (folha_->celulaEm(m).coluna < alvo) a = m + 1;
        else b = m;
    }
    if (a >= folha_->fimLinha(i) || folha_->celulaEm(a).coluna != alvo) return {};
    return textoCelula(folha_->textos().ver(folha_->celulaEm(a).texto));
}

std::vector<std::string> MatrizPlanilha::linha(std::size_t l) const { return linha(l, nullptr); }

std::vector<std::string> MatrizPlanilha::linha(std::size_t l, std::vector<SeparadorDecimal>* separadores) const {
    std::vector<std::string> r(largura_);
    // Sized before the early return, so the caller gets one mark per column even for a row with no
    // cells.
    if (separadores) separadores->assign(largura_, SeparadorDecimal::Adivinhar);
    if (l >= indiceLinha_.size() || indiceLinha_[l] == kSemLinha) return r;
    const std::uint32_t i = indiceLinha_[l];
    for (std::size_t k = folha_->inicioLinha(i); k < folha_->fimLinha(i); ++k) {
        const auto& c = folha_->celulaEm(k);
        // The sheet row is whole and can hold cells on either side of the interval. Limiting by
        // width loses nothing wanted, since montar took the largest width over the rows.
        if (c.coluna < coluna0_ || c.coluna >= coluna0_ + largura_) continue;
        r[c.coluna - coluna0_] = std::string(textoCelula(folha_->textos().ver(c.texto)));
        if (separadores) (*separadores)[c.coluna - coluna0_] = separadorDe(c.tipo);
    }
    return r;
}

// A stored cell can trim down to nothing, so having cells does not make a row non-empty; texts are
// checked until one has content.
bool MatrizPlanilha::linhaVazia(std::size_t l) const {
    if (l >= indiceLinha_.size() || indiceLinha_[l] == kSemLinha) return true;
    const std::uint32_t i = indiceLinha_[l];
    for (std::size_t k = folha_->inicioLinha(i); k < folha_->fimLinha(i); ++k) {
        const auto& c = folha_->celulaEm(k);
        if (c.coluna < coluna0_ || c.coluna >= coluna0_ + largura_) continue;
        if (!textoCelula(folha_->textos().ver(c.texto)).empty()) return false;
    }
    return true;
}

// Counts the whole sheet, not only the interval.
std::size_t MatrizPlanilha::celulasPresentes() const { return folha_ ? folha_->quantidadeCelulas() : 0; }

std::string_view textoCelula(std::optional<std::string_view> valor) {
    if (!valor) return {};
    return aparar(*valor);
}

void preencherMesclagens(Folha& folha) { folha.preencherMesclagens(); }

Resultado<std::vector<std::string>> listarAbas(std::span<const unsigned char> bytes) {
    return protegido([&] { return abrir(bytes)->abas(); });
}

namespace {

// A matriz da folha já finalizada: o intervalo usado, ou o pedido. O intervalo
// pedido manda no início; o fim não passa da última linha usada. Fora das
// células usadas ele dá os nomes das suas colunas e nenhuma linha.
MatrizPlanilha matrizDaFolha(std::shared_ptr<Folha> folha, const std::optional<planilha::Intervalo>& pedido) {
    auto usado = folha->intervaloUsado();
    if (!pedido) return usado ? ConstrutorMatriz::montar(std::move(folha), *usado) : MatrizPlanilha();
    MatrizPlanilha m;
    planilha::Intervalo faixa = *pedido;
    // Asking for rows 0 to 99 when the last used row is 9 gives 10 rows. linha0 is not adjusted,
    // so a request starting below the used rows ends with linha1 < linha0 and skips montar, whose
    // row count would wrap.
    if (usado) faixa.linha1 = std::min(faixa.linha1, usado->linha1);
    if (usado && faixa.linha1 >= faixa.linha0) m = ConstrutorMatriz::montar(std::move(folha), faixa);
    // Reached by an empty sheet, a request below the used rows, and rows with no cell in the
    // requested columns.
    if (ConstrutorMatriz::semCelulas(m)) m = ConstrutorMatriz::vazia(*pedido);
    return m;
}

// Linhas a ler entre duas consultas do pedido de parada (uns poucos milissegundos).
constexpr std::size_t kLinhasEntreParadas = 1024;

// Leaves by exception because the watch is called from inside the reading of the sheet; protegido
// turns it into an ordinary failure.
[[noreturn]] void interromper() { throw FalhaOperacao(kMsgLeituraInterrompida); }

// A vigia da folha em leitura: a prévia ao chegar às linhas pedidas, depois só a parada.
Folha::Vigia vigiaDaLeitura(const AcompanhamentoPlanilha& a, const std::optional<planilha::Intervalo>& pedido,
                            const std::vector<std::string>& abas) {
    const std::uint32_t linha0 = pedido ? pedido->linha0 : 0;
    // Held by pointer because std::function can copy its target and the copies must share one
    // flag. It starts true, which turns the preview off, when there is no callback or no row
    // count.
    auto previaFeita = std::make_shared<bool>(!a.aoTerPrevia || a.linhasPrevia == 0);
    // Returns the number of stored rows at which the sheet should call it again. It holds a and
    // abas by reference, so it must be removed before either goes away.
    return [&a, &abas, pedido, linha0, previaFeita](const Folha& f) -> std::size_t {
        if (a.parar.stop_requested()) interromper();
        if (*previaFeita) return f.quantidadeLinhas() + kLinhasEntreParadas;
        const std::size_t primeira = f.buscarLinha(linha0);
        const std::size_t lidas = f.quantidadeLinhas() - primeira;
        // Too few rows yet, so it asks to be called at the next new row. Rows before linha0 do not
        // count.
        if (lidas < a.linhasPrevia) return f.quantidadeLinhas() + 1;
        // linhasPrevia is at least 1 here, so primeira is a valid row. If it lies past the
        // interval there is nothing to preview, and the flag stays false.
        if (pedido && f.numeroLinha(primeira) > pedido->linha1) return f.quantidadeLinhas() + kLinhasEntreParadas;
        *previaFeita = true;
        // The preview's matrix must not change while f goes on growing, hence a separate sheet
        // with its own texts.
        auto copia = std::make_shared<Folha>();
        for (std::size_t i = primeira; i < f.quantidadeLinhas(); ++i)
            for (std::size_t k = f.inicioLinha(i); k < f.fimLinha(i); ++k) {
                const auto& c = f.celulaEm(k);
                copia->adicionar(f.numeroLinha(i), c.coluna, c.tipo, f.textos().ver(c.texto));
            }
        for (const auto& m : f.mesclagens()) copia->mesclar(m);
        copia->finalizar();
        preencherMesclagens(*copia);
        PlanilhaLida previa;
        previa.abas = abas;
        previa.matriz = matrizDaFolha(std::move(copia), pedido);
        a.aoTerPrevia(previa);
        return f.quantidadeLinhas() + kLinhasEntreParadas;
    };
}

template <class Abrir>
Resultado<PlanilhaLida> lerPlanilhaCom(Abrir&& abrirLeitor, const std::optional<std::string>& aba,
                                       const std::optional<std::string>& intervalo,
                                       const AcompanhamentoPlanilha& acompanhamento) {
    return protegido([&]() -> PlanilhaLida {
        std::optional<planilha::Intervalo> pedido;
        if (intervalo && !aparar(*intervalo).empty()) {
            pedido = planilha::lerIntervalo(*intervalo);
            if (!pedido)
                throw FalhaOperacao("Intervalo inválido: \"" + *intervalo + "\". Use o formato A1:D100.");
        }
        if (acompanhamento.parar.stop_requested()) interromper();
        auto leitor = abrirLeitor();
        PlanilhaLida r;
        r.abas = leitor->abas();
        // A workbook without sheets is a success with an empty matrix.
        if (r.abas.empty()) return r;
        std::size_t escolhida = 0;
        if (aba)
            if (auto it = std::find(r.abas.begin(), r.abas.end(), *aba); it != r.abas.end())
                escolhida = static_cast<std::size_t>(it - r.abas.begin());
        auto folha = std::make_shared<Folha>();
        folha->vigiar(vigiaDaLeitura(acompanhamento, pedido, r.abas), 0);
        leitor->lerAba(escolhida, *folha);
        // The names are already in r.abas, so the reader can go before the sheet is reorganised,
        // which needs memory of its own.
        leitor.reset();
        // The watch refers to acompanhamento and r.abas, and the sheet outlives this call inside
        // the matrix, so the watch is taken off here.
        folha->vigiar({}, 0);
        // Many rows may have been read since the watch last checked.
        if (acompanhamento.parar.stop_requested()) interromper();
        folha->finalizar();
        preencherMesclagens(*folha);
        r.matriz = matrizDaFolha(std::move(folha), pedido);
        return r;
    });
}

}  // namespace

Resultado<PlanilhaLida> lerPlanilha(std::span<const unsigned char> bytes, const std::optional<std::string>& aba,
                                    const std::optional<std::string>& intervalo) {
    return lerPlanilha(bytes, aba, intervalo, AcompanhamentoPlanilha{});
}

Resultado<PlanilhaLida> lerPlanilha(std::span<const unsigned char> bytes, const std::optional<std::string>& aba,
                                    const std::optional<std::string>& intervalo,
                                    const AcompanhamentoPlanilha& acompanhamento) {
    auto r = lerPlanilhaCom([&] { return abrir(bytes); }, aba, intervalo, acompanhamento);
    if (r) r->tamanhoArquivo = bytes.size();
    return r;
}

Resultado<PlanilhaLida> lerPlanilhaDoArquivo(const std::string& caminho, const std::optional<std::string>& aba,
                                             const std::optional<std::string>& intervalo) {
    return lerPlanilhaDoArquivo(caminho, aba, intervalo, AcompanhamentoPlanilha{});
}

Resultado<PlanilhaLida> lerPlanilhaDoArquivo(const std::string& caminho, const std::optional<std::string>& aba,
                                             const std::optional<std::string>& intervalo,
                                             const AcompanhamentoPlanilha& acompanhamento) {
    // What zipLegivelNoDisco turns down goes through the full read below, which supplies the error
    // messages.
    if (auto tamanho = zipLegivelNoDisco(caminho)) {
        auto r = lerPlanilhaCom([&] { return abrirZip(planilha::FonteZip(std::filesystem::path(caminho))); }, aba,
                                intervalo, acompanhamento);
        if (r) r->tamanhoArquivo = *tamanho;
        return r;
    }
    auto bytes = arquivoLerBytes(caminho);
    if (!bytes) return std::unexpected(bytes.error());
    return lerPlanilha(*bytes, aba, intervalo, acompanhamento);
}
