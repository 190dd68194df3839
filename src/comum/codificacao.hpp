#pragma once
// Codificações de texto pelos nomes e rótulos do WHATWG Encoding Standard:
// resolução de rótulos, decodificação leniente (sequências inválidas viram
// U+FFFD), teste estrito de UTF-8 e palpite estatístico de codificações legadas.
// As funções livres são sem estado e seguras entre threads; nada lança.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

using Bytes = std::span<const unsigned char>;

// Rótulo -> nome canônico WHATWG ("latin1" -> "windows-1252", " UTF8 " -> "UTF-8").
// Apara espaço ASCII e dobra letras ASCII; rótulo vazio ou desconhecido dá nullopt.
// O rótulo "replacement" e afins resolvem para "replacement", como no padrão.
std::optional<std::string> resolverRotuloEncoding(std::string_view rotulo);

// UTF-8 estritamente válido? Com toleraCorteNoFim, uma sequência multibyte
// incompleta no fim da amostra não conta contra.
bool utf8Valido(Bytes bytes, bool toleraCorteNoFim);

// Decodifica para UTF-8 com o codificador canônico dado, sem tratar marca de
// ordem de bytes; inválidos viram U+FFFD. Nome desconhecido decodifica como UTF-8.
std::string decodificar(Bytes bytes, std::string_view encodingCanonico);

// UTF-16LE sem marca de ordem (surrogate isolado vira U+FFFD) e ISO-8859-1
// verdadeiro (cada byte é o seu ponto de código, sem a troca de 0x80–0x9F do
// windows-1252) em UTF-8: as cadeias dos formatos binários de planilha.
std::string deUtf16le(Bytes bytes);
std::string deLatin1(Bytes bytes);

// Palpite estatístico de codificação legada (nunca "UTF-8": nesse caso
// "windows-1252"). "ISO-2022-JP" para sequências de escape sem byte > 0x7F.
// Texto português legível em windows-1252/ISO-8859-1 dá "windows-1252", mesmo
// em amostras pequenas em que o detector estatístico hesita; outros alfabetos e
// os multibyte do leste asiático seguem reconhecidos.
std::string adivinharEncodingLegado(Bytes amostra);

// Decodificador reutilizável para laços quentes (uma linha por vez): resolve o
// encoding uma vez (tabela ou decodificador). Cada chamada decodifica
// a entrada como um texto completo (sem estado entre chamadas), igual a
// decodificar(). Não é seguro entre threads: use um por thread.
class Decodificador {
public:
    explicit Decodificador(std::string_view encodingCanonico);
    ~Decodificador();
    Decodificador(Decodificador&&) noexcept;
    Decodificador& operator=(Decodificador&&) noexcept;

    // Acrescenta ao fim de saida o texto decodificado de bytes.
    void decodificar(Bytes bytes, std::string& saida);
    std::string decodificar(Bytes bytes);

    // Nome canônico efetivamente usado (desconhecido -> "UTF-8").
    const std::string& encoding() const { return encoding_; }

private:
    enum class Tipo : std::uint8_t;
    using FuncaoMultibyte = void (*)(Bytes, std::string&);

    std::string encoding_;
    Tipo tipo_;
    const std::uint32_t* tabela_ = nullptr;  // byte único: 128 entradas UTF-8 empacotadas
    FuncaoMultibyte multibyte_ = nullptr;     // leste asiático
};
