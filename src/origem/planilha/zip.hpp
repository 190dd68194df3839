#pragma once
// Leitura de um arquivo ZIP, em memória ou no disco (contêiner de XLSX, XLSB e ODS), com
// limites contra "bombas": tamanho por entrada, total descompactado e taxa de
// compressão. As entradas são lidas em pedaços, sem descompactar tudo de uma vez.
// Falhas lançam FalhaOperacao com a mensagem ao usuário. Não é seguro entre threads.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

struct zip;

namespace planilha {

inline constexpr std::uint64_t kMaxEntradaZip = 1ull << 30;      // 1 GiB por entrada
inline constexpr std::uint64_t kMaxTotalZip = 2ull << 30;        // 2 GiB somando as entradas lidas
inline constexpr std::uint64_t kMaxTaxaCompressao = 500;         // para entradas acima de 1 MiB

// Verdadeiro quando os bytes começam como um ZIP ("PK\3\4").
bool pareceZip(std::span<const unsigned char> bytes);

// De onde vêm os bytes do ZIP: da memória, ou do próprio arquivo, lido aos
// pedaços (só as entradas lidas passam pela memória, e só em pedaços).
struct FonteZip {
    FonteZip(std::span<const unsigned char> b) : bytes(b) {}  // NOLINT: a forma comum
    explicit FonteZip(std::filesystem::path a) : arquivo(std::move(a)) {}
    std::span<const unsigned char> bytes;
    std::filesystem::path arquivo;  // não vazio: lê do arquivo
};

class ArquivoZip {
public:
    explicit ArquivoZip(const FonteZip& fonte);
    explicit ArquivoZip(std::span<const unsigned char> bytes) : ArquivoZip(FonteZip(bytes)) {}
    ~ArquivoZip();
    ArquivoZip(const ArquivoZip&) = delete;
    ArquivoZip& operator=(const ArquivoZip&) = delete;

    bool existe(std::string_view nome) const;
    // Entrega o conteúdo descompactado em pedaços; falso quando a entrada não existe.
    bool ler(std::string_view nome, const std::function<void(const char*, std::size_t)>& receber);
    // Conteúdo inteiro de uma entrada pequena (até `limite` bytes); vazio quando não existe.
    std::string lerTudo(std::string_view nome, std::size_t limite = 64u << 20);

private:
    zip* z_ = nullptr;
    std::uint64_t totalLido_ = 0;
};

}  // namespace planilha
