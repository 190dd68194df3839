// Leitor de planilhas: a pasta inteira pelo host, a aba escolhida em memória.
// A grade guarda a matriz esparsa da aba e a lista das linhas de dados; cada
// bloco é montado quando pedido, de modo que memória e tempo acompanham as
// células presentes, não a largura × altura do intervalo usado.
#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "comum/texto.hpp"
#include "nativo/arquivos.hpp"
#include "origem/grade.hpp"
#include "origem/planilha.hpp"
#include "origem/texto_delimitado.hpp"

namespace {

// Uma grade mais larga × alta do que isto, e muito mais do que as células que a aba
// tem, é uma aba esparsa (uma célula perdida em XFD1048576) e é recusada: montá-la
// custaria gigabytes de células vazias. Abas densas nunca chegam a este teto.
constexpr std::size_t kMaxCelulasGrade = 20'000'000;
constexpr std::size_t kFolgaEsparsa = 4;

class GradePlanilha final : public GradeOrigem {
public:
    GradePlanilha(InfoOrigem info, std::vector<std::string> cabecalhos, MatrizPlanilha matriz,
                  std::vector<std::uint32_t> linhas)
        : matriz_(std::move(matriz)), linhas_(std::move(linhas)) {
        info_ = std::move(info);
        cabecalhos_ = std::move(cabecalhos);
    }

    Resultado<LinhasGrade> lerBloco(std::size_t inicio, std::size_t quantidade) override {
        return montar(inicio, quantidade, nullptr);
    }

    Resultado<BlocoGrade> lerBlocoMarcado(std::size_t inicio, std::size_t quantidade) override {
        BlocoGrade b;
        b.linhas = montar(inicio, quantidade, &b.separadores);
        return b;
    }

    void fechar() override {
        matriz_ = MatrizPlanilha();
        std::vector<std::uint32_t>().swap(linhas_);
    }

private:
    LinhasGrade montar(std::size_t inicio, std::size_t quantidade,
                       std::vector<std::vector<SeparadorDecimal>>* separadores) const {
        LinhasGrade r;
        if (inicio >= linhas_.size()) return r;
        const std::size_t fim = inicio + std::min(quantidade, linhas_.size() - inicio);
        r.reserve(fim - inicio);
        if (separadores) separadores->reserve(fim - inicio);
        for (std::size_t i = inicio; i < fim; ++i) {
            std::vector<SeparadorDecimal> marcas;
            auto linha = matriz_.linha(linhas_[i], separadores ? &marcas : nullptr);
            if (linha.size() < cabecalhos_.size()) {
                linha.resize(cabecalhos_.size());
                marcas.resize(separadores ? cabecalhos_.size() : 0, SeparadorDecimal::Adivinhar);
            }
            r.push_back(std::move(linha));
            if (separadores) separadores->push_back(std::move(marcas));
        }
        return r;
    }

    MatrizPlanilha matriz_;
    std::vector<std::uint32_t> linhas_;  // linha da matriz de cada linha de dados
};

}  // namespace

namespace {

// Cabeçalho, linhas de dados e info sobre a matriz da aba. Na prévia (as
// primeiras linhas de uma aba que continua), `pularFim` não se aplica: o fim
// da aba ainda não foi lido.
Resultado<std::unique_ptr<GradePlanilha>> gradeDaMatriz(const ConfigOrigem& config, const MatrizPlanilha& m,
                                                        std::vector<std::string> abas, std::size_t bytes,
                                                        bool previa) {
    const auto linhaCabecalho =
        static_cast<std::size_t>(std::max<std::int64_t>(0, config.linhaCabecalho.value_or(1)));
    std::vector<std::string> cabecalhos;
    bool temCabecalho = false;
    std::size_t primeira = 0;
    // Linha do cabeçalho além da última linha da aba: sem cabeçalho e sem
    // colunas, como num arquivo de texto cuja linha do cabeçalho não existe.
    // (Um intervalo sem nenhuma célula não tem linhas: fica com a sua largura.)
    const bool cabecalhoAlemDaAba = m.linhas() > 0 && linhaCabecalho > m.linhas();
    if (linhaCabecalho > 0) {
        primeira = linhaCabecalho;
        if (!cabecalhoAlemDaAba) {
            temCabecalho = true;
            for (std::size_t c = 0; c < m.colunas(); ++c)
                cabecalhos.emplace_back(aparar(m.celula(linhaCabecalho - 1, c)));
            nomearCabecalhosEmBranco(cabecalhos);
        }
    }
    const auto pularApos = static_cast<std::size_t>(std::max<std::int64_t>(0, config.pularApos.value_or(0)));
    const auto pularFim =
        previa ? 0 : static_cast<std::size_t>(std::max<std::int64_t>(0, config.pularFim.value_or(0)));
    std::size_t inicio = std::min(m.linhas(), primeira + pularApos);
    std::size_t fim = m.linhas() - std::min(m.linhas() - inicio, pularFim);
    const bool ignorarVazias = config.ignorarVazias.value_or(true);

    std::vector<std::uint32_t> linhas;
    for (std::size_t i = inicio; i < fim; ++i)
        if (!ignorarVazias || !m.linhaVazia(i)) linhas.push_back(static_cast<std::uint32_t>(i));
    // Sem cabeçalho, as colunas são as da matriz (a largura do intervalo quando ele
    // não tem células: nomes "Coluna n" e nenhuma linha).
    if (!temCabecalho && !cabecalhoAlemDaAba) cabecalhos = nomesColunasPadrao(m.colunas());

    const std::size_t largura = cabecalhoAlemDaAba ? 0 : std::max(cabecalhos.size(), m.colunas());
    if (largura * linhas.size() > kMaxCelulasGrade &&
        largura * linhas.size() > kFolgaEsparsa * m.celulasPresentes())
        return falha(fmt::format(
            "A aba ocupa {} colunas × {} linhas, mas tem só {} células preenchidas: é esparsa demais para ler "
            "inteira. Informe no intervalo só as células de dados (ex.: A1:Z1000).",
            largura, linhas.size(), m.celulasPresentes()));

    InfoOrigem info;
    info.nome = config.nome.value_or("");
    info.tamanho = static_cast<std::int64_t>(bytes);
    info.encoding = "n/a";
    info.formato = config.formato.value_or("");
    info.abas = std::move(abas);
    info.totalLinhas = previa ? 0 : static_cast<std::int64_t>(linhas.size());
    info.estimado = false;
    return std::make_unique<GradePlanilha>(std::move(info), std::move(cabecalhos), m, std::move(linhas));
}

}  // namespace

Resultado<std::unique_ptr<GradeOrigem>> lerPlanilhaOrigem(const ConfigOrigem& config) {
    return lerPlanilhaOrigem(config, AcompanhamentoAbertura{});
}

Resultado<std::unique_ptr<GradeOrigem>> lerPlanilhaOrigem(const ConfigOrigem& config,
                                                          const AcompanhamentoAbertura& acompanhamento) {
    if (!config.caminho) return falha(kMsgSemArquivo);
    std::error_code erroTamanho;
    const auto tamanho = std::filesystem::file_size(*config.caminho, erroTamanho);
    const std::size_t bytesArquivo = erroTamanho ? 0 : static_cast<std::size_t>(tamanho);
    AcompanhamentoPlanilha a;
    a.parar = acompanhamento.parar;
    if (acompanhamento.aoTerPrevia && acompanhamento.linhasPrevia > 0) {
        // As linhas do cabeçalho e as puladas vêm antes das de dados.
        a.linhasPrevia = acompanhamento.linhasPrevia +
                         static_cast<std::size_t>(std::max<std::int64_t>(0, config.linhaCabecalho.value_or(1))) +
                         static_cast<std::size_t>(std::max<std::int64_t>(0, config.pularApos.value_or(0)));
        a.aoTerPrevia = [&](const PlanilhaLida& previa) {
            auto grade = gradeDaMatriz(config, previa.matriz, previa.abas, bytesArquivo, true);
            if (!grade) return;
            auto amostra = (*grade)->lerBlocoMarcado(0, acompanhamento.linhasPrevia);
            if (!amostra) return;
            PreviaOrigem p;
            p.info = (*grade)->info();
            p.cabecalhos = (*grade)->cabecalhos();
            p.amostra = std::move(*amostra);
            acompanhamento.aoTerPrevia(std::move(p));
        };
    }
    auto lida = lerPlanilhaDoArquivo(*config.caminho, config.aba, config.intervalo, a);
    if (!lida) return std::unexpected(lida.error());
    if (acompanhamento.parar.stop_requested()) return falha(kMsgLeituraInterrompida);
    auto grade = gradeDaMatriz(config, lida->matriz, std::move(lida->abas), lida->tamanhoArquivo, false);
    if (!grade) return std::unexpected(grade.error());
    return std::unique_ptr<GradeOrigem>(std::move(*grade));
}
