#pragma once
// Escolha e decodificação da codificação de texto de um arquivo do usuário:
// rótulo WHATWG explícito, marca de ordem de bytes, UTF-8 estrito e, por fim,
// o palpite estatístico de codificações legadas. Sem estado; nunca falha.
#include <optional>
#include <string>
#include <string_view>

#include "comum/codificacao.hpp"

// Marca de ordem de bytes no início de `bytes`: EF BB BF (UTF-8), FF FE
// (UTF-16LE) ou FE FF (UTF-16BE). Devolve o nome canônico e o tamanho da marca.
struct MarcaOrdemBytes {
    std::string_view encoding;
    std::size_t tamanho;
};
std::optional<MarcaOrdemBytes> marcaOrdemBytes(Bytes bytes);

// Codificação escolhida para uma amostra (o início do arquivo, até 64 KiB):
// 1. rótulo reconhecido (aparado, sem caixa) vence; vazio/desconhecido é ignorado;
// 2. marca de ordem de bytes; 3. UTF-8 válido (sequência cortada no fim da amostra
// não conta contra quando o arquivo continua depois dela — `arquivoContinua`; no
// fim do arquivo o corte é real e um byte alto solto ali, como o "á" final de um
// texto windows-1252, não pode fazer o arquivo passar por UTF-8, a menos que a
// amostra tenha antes dele ao menos um caractere multibyte UTF-8 completo — aí é
// um arquivo UTF-8 truncado; amostra vazia é UTF-8); 4. palpite legado (nunca "UTF-8").
std::string detectarEncodingHost(Bytes amostra, std::optional<std::string_view> rotulo = {},
                                 bool arquivoContinua = true);

// Decodifica para UTF-8: uma marca no início vence a codificação dada (mesmo
// rótulo explícito) e é descartada; o resto vira texto com U+FFFD nos trechos
// malformados; todo U+FEFF que sobrar no início do texto é removido.
std::string decodificarHost(Bytes bytes, std::string_view encoding);

// Codificações de duas unidades por caractere (a quebra de linha é a unidade 0x000A).
bool ehUtf16(std::string_view encoding);

// Codificações de um byte por caractere do WHATWG (windows-125x, ISO-8859-x,
// KOI8, macintosh, IBM866, x-mac-cyrillic, x-user-defined): cada byte decodifica
// sozinho e só 0x0A vira U+000A, então decodificar várias linhas juntas dá o
// mesmo que decodificar cada uma.
bool ehByteUnico(std::string_view encoding);

// Codificações em que todo byte < 0x80 decodifica como o próprio ASCII (para
// elas, uma linha só de ASCII é o próprio texto e dispensa o decodificador).
bool asciiTransparente(std::string_view encoding);
