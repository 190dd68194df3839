/*
 * Feeds XML chunks to one of two parsers and passes their events to the same handler. LeitorXml
 * holds the first bytes until escolher can tell the encoding, then replays them into the chosen
 * parser and sends later chunks straight to it. On the expat path, chunks are gathered into larger
 * blocks, and the callbacks record exceptions or a refusal that alimentarExpat turns into a throw
 * once XML_Parse returns.
 */
#include "origem/planilha/xml.hpp"

#include <expat.h>

#include <algorithm>
#include <cstring>

#include "comum/erro.hpp"
#include "comum/texto.hpp"
#include "origem/planilha/xml_rapido.hpp"

namespace planilha {

namespace {

std::string_view local(const char* nome) { return nomeLocal(nome); }

}  // namespace

std::string_view nomeLocal(const char* nome) {
    const char* ini = nome;
    const char* p = nome;
    for (; *p; ++p)
        if (*p == ':') ini = p + 1;
    return {ini, static_cast<std::size_t>(p - ini)};
}

const char* atributo(const char** a, std::string_view nome) {
    // Accepts a null list. With "r:id" and "id" on one element, both match "id" and the first in
    // document order wins. The result points into the parser's own strings.
    for (; a && *a; a += 2)
        if (nomeLocal(a[0]) == nome) return a[1];
    return nullptr;
}

// Only a reference to the handler is kept, so it must outlive the reader.
LeitorXml::LeitorXml(ManipuladorXml& m, Analisador a) : m_(m) {
    if (a == Analisador::Expat) {
        decidido_ = true;
        criarExpat();
    }
}

LeitorXml::~LeitorXml() {
    if (p_) XML_ParserFree(p_);
}

// O analisador próprio cobre UTF-8 (com ou sem BOM); uma declaração de outra
// codificação ou um BOM de UTF-16 vai para o expat, que respeita a declaração.
void LeitorXml::escolher(bool final) {
    const std::string_view s = inicio_;
    bool outra = false;
    // Besides the two UTF-16 byte order marks, a zero byte next to the first '<' reveals UTF-16
    // without a mark.
    if (s.size() >= 2 && ((s[0] == '\xFE' && s[1] == '\xFF') || (s[0] == '\xFF' && s[1] == '\xFE') ||
                          (s[0] == '\0' && s[1] == '<') || (s[0] == '<' && s[1] == '\0'))) {
        outra = true;
    } else if (s.starts_with("<?xml")) {
        const auto fim = s.find("?>");
        // Waits for the end of the declaration, but for no more than 1024 bytes; past that it
        // decides on what has arrived.
        if (fim == std::string_view::npos && !final && s.size() < 1024) return;  // declaração ainda incompleta
        const std::string_view decl = s.substr(0, fim);
        const auto e = decl.find("encoding");
        if (e != std::string_view::npos) {
            auto q = decl.find_first_of("\"'", e);
            auto q2 = q == std::string_view::npos ? q : decl.find(decl[q], q + 1);
            if (q2 != std::string_view::npos) {
                const std::string nome = minusculasAscii(decl.substr(q + 1, q2 - q - 1));
                outra = nome != "utf-8" && nome != "utf8";
            }
        }
    } else if (s.size() < 5 && !final) {
        return;
    }
    decidido_ = true;
    if (outra) criarExpat();
    else rapido_ = std::make_unique<AnalisadorXmlRapido>(m_);
}

void LeitorXml::alimentar(const char* dados, std::size_t n, bool final) {
    if (!decidido_) {
        inicio_.append(dados, n);
        escolher(final);
        if (!decidido_) return;
        // inicio_ already includes the current chunk, so replaying it loses nothing. decidido_ is
        // now true, so this recursion goes one level deep.
        std::string s = std::move(inicio_);
        inicio_.clear();
        alimentar(s.data(), s.size(), final);
        return;
    }
    if (rapido_) rapido_->alimentar(dados, n, final);
    else alimentarExpat(dados, n, final);
}

void LeitorXml::criarExpat() {
    // With no encoding given, expat works it out from the document itself.
    p_ = XML_ParserCreate(nullptr);
    if (!p_) throw FalhaOperacao("Memória insuficiente para ler a planilha.");
    XML_SetUserData(p_, this);
    XML_SetElementHandler(p_, cbInicio, cbFim);
    XML_SetCharacterDataHandler(p_, cbTexto);
    XML_SetStartDoctypeDeclHandler(p_, cbDoctype);
    XML_SetEntityDeclHandler(p_, cbEntidade);
    XML_SetParamEntityParsing(p_, XML_PARAM_ENTITY_PARSING_NEVER);
}

void LeitorXml::alimentarExpat(const char* dados, std::size_t n, bool final) {
    pendenteExpat_.append(dados, n);
    totalExpat_ += n;
    // The threshold is 64 KiB or a quarter of everything received, whichever is larger: at 100 MB
    // in total it parses once 25 MB are waiting. Handler events can therefore lag behind the
    // chunks, and the last call must pass `final` to flush the rest.
    if (!final && pendenteExpat_.size() < std::max<std::size_t>(std::size_t{1} << 16, totalExpat_ / 4)) return;
    const std::string bloco = std::move(pendenteExpat_);
    pendenteExpat_.clear();
    if (XML_Parse(p_, bloco.data(), static_cast<int>(bloco.size()), final ? 1 : 0) == XML_STATUS_ERROR) {
        // Stopping the parser also makes XML_Parse report an error, so the recorded causes are
        // tested before blaming the XML. The handler's own exception comes first.
        if (excecao_) std::rethrow_exception(excecao_);
        if (recusado_)
            throw FalhaOperacao("A planilha contém declarações de tipo de documento (DTD) ou entidades externas e foi recusada.");
        throw FalhaOperacao("Arquivo de planilha inválido ou corrompido (XML malformado).");
    }
}

// Exceções não atravessam o código C do expat: são guardadas e relançadas depois.
template <class F>
void LeitorXml::protegido(void* u, F&& f) {
    auto* self = static_cast<LeitorXml*>(u);
    // Expat may still deliver some callbacks after XML_StopParser; the handler must not see events
    // after it has thrown.
    if (self->excecao_) return;
    try {
        f(self->m_);
    } catch (...) {
        self->excecao_ = std::current_exception();
        XML_StopParser(self->p_, XML_FALSE);
    }
}

void LeitorXml::cbInicio(void* u, const char* nome, const char** atrs) {
    protegido(u, [&](ManipuladorXml& m) { m.inicio(local(nome), atrs); });
}
void LeitorXml::cbFim(void* u, const char* nome) {
    protegido(u, [&](ManipuladorXml& m) { m.fim(local(nome)); });
}
void LeitorXml::cbTexto(void* u, const char* s, int n) {
    protegido(u, [&](ManipuladorXml& m) { m.texto(s, static_cast<std::size_t>(n)); });
}
void LeitorXml::cbDoctype(void* u, const char*, const char*, const char*, int) {
    auto* self = static_cast<LeitorXml*>(u);
    // Sets a flag instead of throwing, since this runs inside expat's C code.
    self->recusado_ = true;
    XML_StopParser(self->p_, XML_FALSE);
}
void LeitorXml::cbEntidade(void* u, const char*, int, const char*, int, const char*, const char*, const char*,
                           const char*) {
    cbDoctype(u, nullptr, nullptr, nullptr, 0);
}

}  // namespace planilha
