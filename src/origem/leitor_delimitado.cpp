// Leitor em fluxo de arquivos delimitados (csv, txt_delimitado).
#include <algorithm>
#include <vector>

#include "comum/texto.hpp"
#include "nativo/arquivos.hpp"
#include "origem/deteccao.hpp"
#include "origem/grade.hpp"
#include "origem/leitor_texto.hpp"
#include "origem/texto_delimitado.hpp"

namespace {

// Um valor entre aspas pode atravessar no máximo estas linhas físicas; além
// disso a aspa é tratada como não fechada e a leitura segue da linha seguinte,
// para que uma aspa perdida não prenda o resto de um arquivo enorme na memória.
constexpr std::size_t kMaxLinhasPorRegistro = 10000;

bool linhaVazia(const std::vector<std::string>& celulas) {
    return std::all_of(celulas.begin(), celulas.end(), [](const std::string& c) { return c.empty(); });
}

class GradeDelimitada final : public GradeOrigem {
public:
    GradeDelimitada(InfoOrigem info, std::vector<std::string> cabecalhos, OpcoesDelimitado opcoes,
                    CursorLinhas cursor, bool ignorarVazias)
        : opcoes_(std::move(opcoes)), cursor_(std::move(cursor)), ignorarVazias_(ignorarVazias) {
        info_ = std::move(info);
        cabecalhos_ = std::move(cabecalhos);
    }

    Resultado<LinhasGrade> lerBloco(std::size_t inicio, std::size_t quantidade) override {
        LinhasGrade linhas;
        auto lido = lerBlocoEm(inicio, quantidade, linhas);
        if (!lido) return std::unexpected(lido.error());
        return linhas;
    }

    // Texto delimitado não marca nada: as linhas reaproveitadas, sem marcas.
    Resultado<void> lerBlocoMarcadoEm(std::size_t inicio, std::size_t quantidade, BlocoGrade& bloco) override {
        bloco.separadores.clear();
        return lerBlocoEm(inicio, quantidade, bloco.linhas);
    }

    Resultado<void> lerBlocoEm(std::size_t inicio, std::size_t quantidade, LinhasGrade& linhas) override {
        std::size_t usadas = 0;  // linhas de `linhas` já preenchidas neste bloco; as outras são reaproveitadas
        struct Ajuste {
            LinhasGrade& linhas;
            std::size_t& usadas;
            ~Ajuste() { linhas.resize(usadas); }
        } ajuste{linhas, usadas};
        if (quantidade == 0) return {};
        if (inicio < proximaLinha_) {
            cursor_.reiniciar();
            proximaLinha_ = 0;
        }
        const std::size_t lote = quantidade + (quantidade + 3) / 4 + 8;
        while (proximaLinha_ < inicio + quantidade) {
            auto registro = proximoRegistro(lote);
            if (!registro) return std::unexpected(registro.error());
            if (!*registro) break;
            // Divide direto na linha de saída; linhas antes de `inicio` vão para o descarte.
            const bool guardar = proximaLinha_ >= inicio;
            if (guardar && usadas == linhas.size()) {
                if (linhas.empty()) linhas.reserve(quantidade);
                linhas.emplace_back().reserve(std::max<std::size_t>(cabecalhos_.size(), 4));
            }
            auto& celulas = guardar ? linhas[usadas] : descarte_;
            dividirCamposEm(**registro, opcoes_, celulas);
            if (celulas.size() > kMaxColunasGrade) return falha(mensagemColunasDemais(linhaRegistro_));
            if (ignorarVazias_ && linhaVazia(celulas)) continue;
            ++proximaLinha_;
            if (!guardar) continue;
            if (celulas.size() < cabecalhos_.size()) celulas.resize(cabecalhos_.size());
            ++usadas;
        }
        return {};
    }

    void definirCabecalhos(std::vector<std::string> c) { cabecalhos_ = std::move(c); }

private:
    // Próximo registro (uma ou mais linhas físicas). A vista vale até a próxima chamada.
    Resultado<std::optional<std::string_view>> proximoRegistro(std::size_t lote) {
        auto primeira = cursor_.proxima(lote);
        if (!primeira || !*primeira) return primeira;
        linhaRegistro_ = cursor_.numeroLinha();
        bool dentro = aspasAbertas(**primeira, opcoes_.aspas, opcoes_.aspasDobradas);
        if (!dentro) return primeira;
        std::string& registro = registro_;
        registro.assign(**primeira);
        const std::size_t tamanhoPrimeira = registro.size();
        std::vector<std::string> seguintes;
        while (dentro) {
            auto linha = cursor_.proxima(lote);
            if (!linha) return std::unexpected(linha.error());
            if (!*linha) break;  // aspa não fechada até o fim: o registro vai como está
            dentro = aspasAbertas(**linha, opcoes_.aspas, opcoes_.aspasDobradas, true);
            registro.push_back('\n');
            registro.append(**linha);
            seguintes.emplace_back(**linha);
            if (dentro && seguintes.size() >= kMaxLinhasPorRegistro) {
                for (auto it = seguintes.rbegin(); it != seguintes.rend(); ++it)
                    cursor_.devolver(std::move(*it));
                registro.resize(tamanhoPrimeira);
                break;
            }
        }
        return std::optional<std::string_view>(registro);
    }

    std::string registro_;
    std::uint64_t linhaRegistro_ = 0;  // linha do arquivo onde começa o registro atual
    std::vector<std::string> descarte_;

    OpcoesDelimitado opcoes_;
    CursorLinhas cursor_;
    bool ignorarVazias_;
    std::size_t proximaLinha_ = 0;   // índice da próxima linha de dados que o cursor entrega
};

}  // namespace

Resultado<std::unique_ptr<GradeOrigem>> lerDelimitado(const ConfigOrigem& config) {
    if (!config.caminho) return falha(kMsgSemArquivo);
    const std::string& caminho = *config.caminho;
    const auto encoding = opcoesLeituraDe(config);
    auto fatos = arquivoInfo(caminho, encoding);
    if (!fatos) return std::unexpected(fatos.error());
    OpcoesDelimitado opcoes;
    if (config.delimitador && !config.delimitador->empty() && *config.delimitador != "auto") {
        opcoes.delimitador = *config.delimitador;
    } else {
        auto primeiras = arquivoLerLinhas(caminho, 0, 30, encoding);
        if (!primeiras) return std::unexpected(primeiras.error());
        opcoes.delimitador = detectarDelimitador(primeiras->linhas.paraVetor());
    }
    if (config.aspas && !config.aspas->empty()) opcoes.aspas = *config.aspas;
    opcoes.aspasDobradas = config.aspasDobradas.value_or(true);

    const std::int64_t linhaCabecalho = std::max<std::int64_t>(0, config.linhaCabecalho.value_or(1));
    const FaixaDados faixa = faixaDados(config, 1, fatos->linhas.value_or(0));
    InfoOrigem info = infoEmFluxo(config, *fatos, faixa, "csv");
    info.delimitador = opcoes.delimitador;

    std::vector<std::string> cabecalhos;
    bool temCabecalho = false;
    if (linhaCabecalho > 0) {
        auto linha = arquivoLerLinhas(caminho, static_cast<std::uint64_t>(linhaCabecalho - 1), 1, encoding);
        if (!linha) return std::unexpected(linha.error());
        if (!linha->linhas.empty()) {
            cabecalhos = dividirCampos(linha->linhas[0], opcoes);
            if (cabecalhos.size() > kMaxColunasGrade)
                return falha(mensagemColunasDemais(static_cast<std::uint64_t>(linhaCabecalho)));
            nomearCabecalhosEmBranco(cabecalhos);
            temCabecalho = true;
        }
    }
    auto grade = std::make_unique<GradeDelimitada>(
        std::move(info), std::vector<std::string>{}, opcoes, CursorLinhas(caminho, encoding, faixa.primeira, faixa.fim),
        config.ignorarVazias.value_or(true));
    if (!temCabecalho) {
        auto primeira = grade->lerBloco(0, 1);
        if (!primeira) return std::unexpected(primeira.error());
        cabecalhos = nomesColunasPadrao(primeira->empty() ? 0 : primeira->front().size());
    }
    // O cabeçalho só entra depois da primeira leitura, para que ela não seja completada.
    grade->definirCabecalhos(std::move(cabecalhos));
    return std::unique_ptr<GradeOrigem>(std::move(grade));
}
