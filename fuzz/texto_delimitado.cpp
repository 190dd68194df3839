// Texto delimitado (CSV, TXT): comandos de arquivo do host, escolha da
// codificação, detecção de delimitador e cabeçalho, e a leitura em blocos.
#include "fuzz/apoio_fuzz.hpp"
#include "origem/deteccao.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string caminho = apoio_fuzz::arquivoTemporario(dados, tamanho, "csv");
    ConfigOrigem config = configInicial(caminho, static_cast<std::int64_t>(tamanho));
    auto detectada = detectarConfiguracao(config);
    if (!detectada) return 0;
    apoio_fuzz::lerGrade(*detectada);
    // A mesma entrada com as opções que o usuário costuma trocar.
    detectada->delimitador = ";";
    detectada->linhaCabecalho = 0;
    detectada->ignorarVazias = false;
    apoio_fuzz::lerGrade(*detectada, 1000);
    return 0;
}
