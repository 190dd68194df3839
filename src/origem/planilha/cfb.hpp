#pragma once
// Contêiner de arquivo composto OLE2 (CFB), onde vivem o XLS e as pastas OOXML
// protegidas por senha: cabeçalho, FAT/DIFAT, miniFAT e diretório, e os fluxos da
// raiz pelo nome. Só leitura, sobre bytes que o chamador mantém vivos. Cadeias de
// setores com ciclo, setores fora do arquivo ou tamanhos incoerentes lançam
// FalhaOperacao ("Arquivo de planilha inválido ou corrompido."). Não é seguro entre threads.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace planilha {

// Verdadeiro quando os bytes começam com a assinatura do contêiner OLE2.
bool pareceOle(std::span<const unsigned char> bytes);

class ArquivoCfb {
public:
    explicit ArquivoCfb(std::span<const unsigned char> bytes);

    // Fluxo (não armazenamento) filho direto da raiz com esse nome ASCII, sem
    // diferenciar maiúsculas.
    bool existe(std::string_view nome) const { return entrada(nome).has_value(); }

    // Bytes do fluxo; nullopt quando não existe. Quando os setores do fluxo são
    // contíguos no arquivo, a vista aponta para os bytes originais; senão o
    // conteúdo é copiado para `copia`, que deve viver tanto quanto a vista.
    std::optional<std::span<const unsigned char>> fluxo(std::string_view nome, std::vector<unsigned char>& copia);

private:
    struct Entrada {
        std::uint8_t tipo = 0;  // 1 armazenamento, 2 fluxo, 5 raiz
        std::uint32_t esquerda = 0, direita = 0, filho = 0, inicio = 0;
        std::uint64_t tamanho = 0;
    };

    std::uint32_t u32(std::size_t pos) const;
    std::size_t inicioSetor(std::uint32_t setor) const;
    std::uint32_t fat(std::uint32_t setor) const;
    std::uint32_t miniFat(std::uint32_t setor) const;
    // Setores da cadeia a partir de `inicio`, no máximo `maximo` (para antes, sem erro).
    std::vector<std::uint32_t> cadeia(std::uint32_t inicio, std::size_t maximo, bool mini) const;
    void carregarMini();
    std::size_t posEntrada(std::uint32_t i) const;
    Entrada lerEntrada(std::uint32_t i) const;
    std::optional<Entrada> entrada(std::string_view nome) const;
    std::span<const unsigned char> juntar(const std::vector<std::uint32_t>& setores, std::size_t tamSetor,
                                          std::uint64_t tamanho, bool mini, std::vector<unsigned char>& copia) const;

    std::span<const unsigned char> bytes_;
    unsigned bitsSetor_ = 9;
    std::size_t tamSetor_ = 512;
    std::uint32_t setores_ = 0;                // setores que começam dentro do arquivo
    std::vector<std::uint32_t> setoresFat_;    // onde estão os setores da FAT
    std::vector<std::uint32_t> setoresMiniFat_;
    std::vector<std::uint32_t> setoresDiretorio_;
    std::uint32_t entradas_ = 0;
    Entrada raiz_;
    bool miniCarregado_ = false;               // miniFAT e fluxo das miniseções, lidos no primeiro uso
    std::vector<unsigned char> copiaMini_;
    std::span<const unsigned char> mini_;
};

}  // namespace planilha
