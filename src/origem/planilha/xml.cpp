#include "origem/planilha/xml.hpp"

#include <expat.h>

#include <cstring>

#include "comum/erro.hpp"

namespace planilha {

namespace {

std::string_view local(const char* nome) {
    std::string_view s(nome);
    const auto p = s.rfind(':');
    return p == std::string_view::npos ? s : s.substr(p + 1);
}

}  // namespace

const char* atributo(const char** a, std::string_view nome) {
    for (; a && *a; a += 2)
        if (local(a[0]) == nome) return a[1];
    return nullptr;
}

LeitorXml::LeitorXml(ManipuladorXml& m) : p_(XML_ParserCreate("UTF-8")), m_(m) {
    if (!p_) throw FalhaOperacao("Memória insuficiente para ler a planilha.");
    XML_SetUserData(p_, this);
    XML_SetElementHandler(p_, cbInicio, cbFim);
    XML_SetCharacterDataHandler(p_, cbTexto);
    XML_SetStartDoctypeDeclHandler(p_, cbDoctype);
    XML_SetEntityDeclHandler(p_, cbEntidade);
    XML_SetParamEntityParsing(p_, XML_PARAM_ENTITY_PARSING_NEVER);
}

LeitorXml::~LeitorXml() { XML_ParserFree(p_); }

void LeitorXml::alimentar(const char* dados, std::size_t n, bool final) {
    if (XML_Parse(p_, dados, static_cast<int>(n), final ? 1 : 0) == XML_STATUS_ERROR) {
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
    self->recusado_ = true;
    XML_StopParser(self->p_, XML_FALSE);
}
void LeitorXml::cbEntidade(void* u, const char*, int, const char*, int, const char*, const char*, const char*,
                           const char*) {
    cbDoctype(u, nullptr, nullptr, nullptr, 0);
}

}  // namespace planilha
