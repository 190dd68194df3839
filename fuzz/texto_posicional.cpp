// Texto de largura fixa: detecção do layout pelas colunas em branco, o corte
// das posições (em unidades UTF-16), decimais implícitas e filtro de registro.
#include "fuzz/apoio_fuzz.hpp"
#include "origem/deteccao.hpp"
#include "origem/formato.hpp"
#include "origem/texto_posicional.hpp"

#include <algorithm>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string caminho = apoio_fuzz::arquivoTemporario(dados, tamanho, "txt");
    ConfigOrigem config = configInicial(caminho, static_cast<std::int64_t>(tamanho));
    config.formato = std::string(kFormatoTxtPosicional);
    auto detectada = detectarConfiguracao(config);
    if (!detectada) return 0;
    apoio_fuzz::lerGrade(*detectada);
    // Um layout escrito à mão, com decimais e filtro, sobre a mesma entrada.
    detectada->colunasPosicionais = std::vector<ColunaPosicional>{
        {"a", 1, 3, std::nullopt, std::nullopt}, {"b", 4, 8, false, 2}, {"c", 2, 1000, true, 30}};
    detectada->filtroRegistro = FiltroRegistro{1, 1, "1"};
    apoio_fuzz::lerGrade(*detectada, 1000);
    // Posições nos extremos do inteiro: o leitor recusa o layout, e o corte
    // direto de uma linha nunca estoura a aritmética.
    constexpr auto maximo = std::numeric_limits<std::int64_t>::max();
    constexpr auto minimo = std::numeric_limits<std::int64_t>::min();
    const std::vector<ColunaPosicional> extremos{
        {"x", maximo, maximo, std::nullopt, std::nullopt}, {"y", minimo, maximo, true, maximo}, {"z", 2, minimo, false, 3}};
    detectada->colunasPosicionais = extremos;
    apoio_fuzz::lerGrade(*detectada, 10);
    const std::string_view linha(reinterpret_cast<const char*>(dados), std::min<std::size_t>(tamanho, 4096));
    (void)cortarCamposPosicionais(linha, extremos);
    (void)registroPassaFiltro(linha, FiltroRegistro{maximo, maximo, "1"});
    return 0;
}
