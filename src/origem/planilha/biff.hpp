#pragma once
// Registros BIFF do XLS (Excel 95 a 2003): tipo, tamanho e dados lidos em sequência
// de um fluxo em memória, e os textos do formato, inclusive os que continuam em
// registros CONTINUE. Dados curtos ou incoerentes lançam FalhaOperacao
// ("Arquivo de planilha inválido ou corrompido."). Não é seguro entre threads.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct UConverter;

namespace planilha {

[[noreturn]] void biffCorrompido();

inline constexpr std::uint16_t kRegContinue = 0x003C;

struct Registro {
    std::uint16_t tipo = 0;
    std::span<const unsigned char> dados;
};

class LeitorRegistrosBiff {
public:
    LeitorRegistrosBiff(std::span<const unsigned char> fluxo, std::size_t inicio);
    // Próximo registro; falso no fim do fluxo. Um registro cortado pelo fim lança.
    bool proximo(Registro& r);
    // Posição do próximo registro no fluxo.
    std::size_t posicao() const { return pos_; }
    // Acrescenta a `partes` os dados dos registros CONTINUE logo adiante (consumindo-os).
    void continuacoes(std::vector<std::span<const unsigned char>>& partes);

private:
    std::span<const unsigned char> fluxo_;
    std::size_t pos_;
};

// Textos de 8 bits do BIFF5 na página de código da pasta (registro CODEPAGE).
class PaginaCodigo {
public:
    PaginaCodigo() = default;
    ~PaginaCodigo();
    PaginaCodigo(const PaginaCodigo&) = delete;
    PaginaCodigo& operator=(const PaginaCodigo&) = delete;
    void definir(unsigned codigo);
    std::string decodificar(const unsigned char* p, std::size_t n) const;

private:
    UConverter* conversor_ = nullptr;  // nullptr: windows-1252
};

// Cursor sobre os dados de um registro e das suas continuações. Números atravessam
// o limite entre partes; os caracteres de um texto que continua na parte seguinte
// retomam com um byte de opções (comprimido ou UTF-16).
class CursorBiff {
public:
    explicit CursorBiff(std::span<const unsigned char> dados) : partes_{dados} {}
    explicit CursorBiff(std::vector<std::span<const unsigned char>> partes) : partes_(std::move(partes)) {}

    bool fim();
    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    double f64();
    void pular(std::size_t n);

    // XLUnicodeString do BIFF8 (contagem de 8 ou 16 bits, opções, caracteres); com
    // `estendido` (textos compartilhados) também os trechos de formatação e fonéticos.
    std::string textoBiff8(bool contagem16, bool estendido);
    // Texto do BIFF5: contagem de 8 ou 16 bits e bytes na página de código.
    std::string textoBiff5(bool contagem16, const PaginaCodigo& pagina);

private:
    std::string caracteres(std::size_t n, bool largo);
    std::vector<std::span<const unsigned char>> partes_;
    std::size_t k_ = 0, i_ = 0;
    std::vector<unsigned char> utf16_;
};

// Número RK: inteiro de 30 bits ou os 30 bits altos de um double, talvez dividido por 100.
double numeroRk(std::uint32_t v);

}  // namespace planilha
