// Palpite de codificação legada. Ordem das etapas:
//  1. sem byte > 0x7F: ISO-2022-JP se houver sequência de escape japonesa,
//     senão windows-1252 (ASCII puro);
//  2. texto que em windows-1252 se lê como português (cada trecho de bytes
//     altos é curto e vira letras ou sinais do português): windows-1252;
//  3. o detector estatístico (uchardet), com o nome levado ao WHATWG; sem
//     resposta utilizável, windows-1252;
//  4. se a resposta é de byte único e só difere do windows-1252 em posições
//     onde este dá letra portuguesa e ela não, windows-1252; se é multibyte e
//     a amostra não decodifica sem erros nela, windows-1252.
#include <uchardet/uchardet.h>

#include <memory>

#include "comum/codificacao.hpp"
#include "comum/codificacao/interno.hpp"

using namespace codificacao_interno;

namespace {

constexpr std::string_view kPadrao = "windows-1252";

bool temEscapeIso2022Jp(Bytes b) {
    for (std::size_t i = 0; i + 2 < b.size(); ++i) {
        if (b[i] != 0x1B) continue;
        unsigned char x = b[i + 1], y = b[i + 2];
        if ((x == '$' && (y == '@' || y == 'B')) || (x == '(' && (y == 'B' || y == 'J' || y == 'I')))
            return true;
    }
    return false;
}

bool ehLetraPortuguesa(char16_t c) {
    switch (c) {
    case u'á': case u'à': case u'â': case u'ã': case u'é': case u'ê': case u'í': case u'ó':
    case u'ô': case u'õ': case u'ú': case u'ü': case u'ç':
    case u'Á': case u'À': case u'Â': case u'Ã': case u'É': case u'Ê': case u'Í': case u'Ó':
    case u'Ô': case u'Õ': case u'Ú': case u'Ü': case u'Ç':
        return true;
    default:
        return false;
    }
}

// Sinais que aparecem em texto português de escritório (planilhas, Word).
bool ehSinalComum(char16_t c) {
    switch (c) {
    case u'º': case u'ª': case u'°': case u'§': case u'€': case u'–': case u'—': case u'‘':
    case u'’': case u'“': case u'”': case u'…': case u'•': case u'«': case u'»': case u'·':
    case u'²': case u'³': case u'¹': case u'®': case u'©': case u'™': case u'±': case u'×':
    case u'½': case u'¼': case u'¾': case u'´': case u'\u00A0': case u'£': case u'¢': case u'¨':
        return true;
    default:
        return false;
    }
}

// Etapa 2: todos os trechos de bytes altos têm até 3 bytes, e em windows-1252
// viram letras portuguesas ou sinais comuns, com ao menos uma letra no total.
bool parecePortugues1252(Bytes b) {
    std::size_t letras = 0, trecho = 0;
    for (unsigned char x : b) {
        if (x < 0x80) {
            trecho = 0;
            continue;
        }
        if (++trecho > 3) return false;
        char16_t c = pontoByteUnico(kPadrao, x);
        if (ehLetraPortuguesa(c))
            ++letras;
        else if (!ehSinalComum(c))
            return false;
    }
    return letras > 0;
}

std::string perguntarUchardet(Bytes b) {
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> ud(uchardet_new(),
                                                                                      &uchardet_delete);
    if (!ud) return {};
    uchardet_handle_data(ud.get(), reinterpret_cast<const char*>(b.data()), b.size());
    uchardet_data_end(ud.get());
    const char* nome = uchardet_get_charset(ud.get());
    return nome ? std::string(nome) : std::string();
}

// Nome do uchardet -> nome canônico WHATWG; vazio quando não há equivalente
// útil (Unicode, ASCII, encodings fora do padrão ou que ele só "substitui").
std::string paraWhatwg(const std::string& nome) {
    if (nome.empty() || nome == "ASCII" || nome.starts_with("UTF-")) return {};
    std::string rotulo = nome;
    if (nome == "MAC-CYRILLIC") rotulo = "x-mac-cyrillic";
    else if (nome == "TIS-620") rotulo = "windows-874";
    auto canonico = resolverRotuloEncoding(rotulo);
    if (!canonico || *canonico == "replacement" || canonico->starts_with("UTF-")) return {};
    return *canonico;
}

// Etapa 4, byte único: as decodificações diferem só onde windows-1252 dá
// letra portuguesa e o candidato não (ou não diferem).
bool diferencaSoEmLetrasPortuguesas(Bytes b, std::string_view candidato) {
    for (unsigned char x : b) {
        if (x < 0x80) continue;
        char16_t padrao = pontoByteUnico(kPadrao, x);
        char16_t outro = pontoByteUnico(candidato, x);
        if (padrao == outro) continue;
        if (!ehLetraPortuguesa(padrao) || ehLetraPortuguesa(outro)) return false;
    }
    return true;
}

bool decodificaSemErro(Bytes b, std::string_view candidato) {
    // Um corte no fim da amostra pode partir o último caractere: ignora os
    // últimos bytes se forem o único erro.
    std::size_t n = b.size();
    std::string texto = decodificar(b.first(n > 4 ? n - 3 : n), candidato);
    return texto.find("\xEF\xBF\xBD") == std::string::npos;
}

}  // namespace

std::string adivinharEncodingLegado(Bytes amostra) {
    bool temAlto = false;
    for (unsigned char x : amostra)
        if (x >= 0x80) {
            temAlto = true;
            break;
        }
    if (!temAlto) return temEscapeIso2022Jp(amostra) ? "ISO-2022-JP" : std::string(kPadrao);

    if (parecePortugues1252(amostra)) return std::string(kPadrao);

    std::string candidato = paraWhatwg(perguntarUchardet(amostra));
    if (candidato.empty() || candidato == kPadrao) return std::string(kPadrao);

    if (tabelaByteUnico(candidato) != nullptr) {
        if (diferencaSoEmLetrasPortuguesas(amostra, candidato)) return std::string(kPadrao);
        return candidato;
    }
    if (!decodificaSemErro(amostra, candidato)) return std::string(kPadrao);
    return candidato;
}
