// Palpite de codificação legada, em etapas:
//  1. sem byte acima de 0x7F: ISO-2022-JP se houver sequência de escape
//     japonesa, senão windows-1252 (ASCII puro);
//  2. perfil português: se todo trecho de bytes altos, lido em windows-1252, é
//     curto (até 3 bytes) e feito de letras ou sinais de um cadastro
//     brasileiro, com ao menos uma letra, windows-1252 sem consultar o detector;
//  3. detector estatístico (uchardet), com o nome levado ao WHATWG; resposta
//     ausente, Unicode ou sem equivalente útil dá windows-1252;
//  4. candidato de byte único: windows-1252 se as duas leituras são iguais, ou
//     se o texto tem forma latina (acentos soltos entre ASCII) e elas diferem
//     só (ou quase só) onde o windows-1252 dá letra de cadastro brasileiro;
//  5. candidato multibyte: windows-1252 se a amostra não decodifica sem erro
//     nele ou se o perfil português predomina (texto português pode formar
//     pares válidos de GBK, como "S\xE3o").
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
        if ((x == '$' && (y == '@' || y == 'B')) || (x == '(' && (y == 'B' || y == 'J' || y == 'I'))) return true;
    }
    return false;
}

// Letras acentuadas do português, mais os indicadores ordinais (nº, 1ª).
bool ehLetraPortuguesa(char16_t c) {
    switch (c) {
    case u'º': case u'ª':
    case u'á': case u'à': case u'â': case u'ã': case u'é': case u'ê': case u'í': case u'ó':
    case u'ô': case u'õ': case u'ú': case u'ü': case u'ç':
    case u'Á': case u'À': case u'Â': case u'Ã': case u'É': case u'Ê': case u'Í': case u'Ó':
    case u'Ô': case u'Õ': case u'Ú': case u'Ü': case u'Ç':
        return true;
    default:
        return false;
    }
}

// Letras de um cadastro brasileiro: as do português e o "ñ" dos sobrenomes
// espanhóis (que o ISO-8859-2/10/13 leem como "ń" ou "ņ").
bool pesaPara1252(char16_t c) { return ehLetraPortuguesa(c) || c == u'ñ' || c == u'Ñ'; }

// Sinais que aparecem em texto português de escritório (planilhas, Word).
bool ehSinalComum(char16_t c) {
    switch (c) {
    case u'°': case u'§': case u'€': case u'–': case u'—': case u'‘': case u'’': case u'“':
    case u'”': case u'…': case u'•': case u'«': case u'»': case u'·': case u'²': case u'³':
    case u'¹': case u'®': case u'©': case u'™': case u'±': case u'×': case u'½': case u'¼':
    case u'¾': case u'´': case u'\u00A0': case u'£': case u'¢': case u'¨':
        return true;
    default:
        return false;
    }
}

struct PerfilPortugues {
    std::size_t trechosPortugueses = 0;  // trechos de bytes altos com cara de português
    std::size_t outrosTrechos = 0;
    std::size_t trechosLongos = 0;  // mais de 3 bytes altos seguidos (palavras de outro alfabeto)
    std::size_t letras = 0;

    bool soPortugues() const { return outrosTrechos == 0 && letras > 0; }
    bool predominaPortugues() const { return letras > 0 && trechosPortugueses >= 4 * outrosTrechos; }
    // Forma de texto latino: letras acentuadas soltas entre ASCII.
    bool formaLatina() const { return 4 * trechosLongos <= trechosPortugueses + outrosTrechos; }
};

PerfilPortugues perfilPortugues(Bytes b) {
    PerfilPortugues p;
    std::size_t tamanho = 0, letras = 0;
    bool ok = true;
    auto fecharTrecho = [&] {
        if (tamanho == 0) return;
        if (ok && tamanho <= 3) {
            ++p.trechosPortugueses;
            p.letras += letras;
        } else {
            ++p.outrosTrechos;
        }
        if (tamanho > 3) ++p.trechosLongos;
        tamanho = letras = 0;
        ok = true;
    };
    for (unsigned char x : b) {
        if (x < 0x80) {
            fecharTrecho();
            continue;
        }
        ++tamanho;
        char16_t c = pontoByteUnico(kPadrao, x);
        if (pesaPara1252(c))
            ++letras;
        else if (!ehSinalComum(c))
            ok = false;
    }
    fecharTrecho();
    return p;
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
    if (nome == "MAC-CYRILLIC")
        rotulo = "x-mac-cyrillic";
    else if (nome == "UHC")
        rotulo = "EUC-KR";
    auto canonico = resolverRotuloEncoding(rotulo);
    if (!canonico || *canonico == "replacement" || canonico->starts_with("UTF-")) return {};
    return *canonico;
}

// Etapa 4 (em texto de forma latina): compara as duas leituras byte a byte.
// Onde diferem, o byte favorece o windows-1252 (letra de cadastro brasileiro
// só nele), o candidato (letra portuguesa só nele) ou nenhum. Fica o
// windows-1252 se nada favorece o candidato e os neutros são no máximo um ou
// no máximo metade dos que o favorecem: um "Ø" perdido num cadastro não basta
// para virar windows-1250, e um texto polonês, em que só "ę" e "ń" viram "ê" e
// "ñ" e o resto ("ł", "ż", "ą"...) fica neutro, continua polonês.
bool diferencaFavorece1252(Bytes b, std::string_view candidato) {
    std::size_t pro1252 = 0, proCandidato = 0, neutros = 0;
    for (unsigned char x : b) {
        if (x < 0x80) continue;
        char16_t padrao = pontoByteUnico(kPadrao, x);
        char16_t outro = pontoByteUnico(candidato, x);
        if (padrao == outro) continue;
        if (pesaPara1252(padrao) && !pesaPara1252(outro))
            ++pro1252;
        else if (ehLetraPortuguesa(outro) && !ehLetraPortuguesa(padrao))
            ++proCandidato;
        else
            ++neutros;
    }
    return proCandidato == 0 && (neutros <= 1 || neutros * 2 <= pro1252);
}

bool leiturasIguais(Bytes b, std::string_view candidato) {
    for (unsigned char x : b)
        if (x >= 0x80 && pontoByteUnico(kPadrao, x) != pontoByteUnico(candidato, x)) return false;
    return true;
}

bool decodificaSemErro(Bytes b, std::string_view candidato) {
    // Um caractere partido pelo fim da amostra dá um único U+FFFD no fim.
    constexpr std::string_view kSubstituto = "\xEF\xBF\xBD";
    const std::string decodificado = decodificar(b, candidato);
    std::string_view texto = decodificado;
    if (texto.ends_with(kSubstituto)) texto.remove_suffix(kSubstituto.size());
    return texto.find(kSubstituto) == std::string_view::npos;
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

    const PerfilPortugues perfil = perfilPortugues(amostra);
    if (perfil.soPortugues()) return std::string(kPadrao);

    std::string candidato = paraWhatwg(perguntarUchardet(amostra));
    if (candidato.empty() || candidato == kPadrao) return std::string(kPadrao);

    if (tabelaByteUnico(candidato) != nullptr) {
        if (leiturasIguais(amostra, candidato)) return std::string(kPadrao);
        // Árabe em windows-1256 também dá muitas letras portuguesas em
        // windows-1252, mas em palavras inteiras de bytes altos.
        if (perfil.formaLatina() && diferencaFavorece1252(amostra, candidato)) return std::string(kPadrao);
        return candidato;
    }
    if (!decodificaSemErro(amostra, candidato) || perfil.predominaPortugues()) return std::string(kPadrao);
    return candidato;
}
