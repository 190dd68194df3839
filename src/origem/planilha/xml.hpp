#pragma once
// Análise XML em fluxo (expat) para os leitores de planilha. Recusa declaração de
// tipo de documento (DTD) e entidades: arquivos de planilha legítimos não têm.
// Nomes chegam sem o prefixo de namespace ("x:c" vira "c"). Erros lançam FalhaOperacao.
#include <cstddef>
#include <exception>
#include <string_view>

struct XML_ParserStruct;

namespace planilha {

class ManipuladorXml {
public:
    virtual ~ManipuladorXml() = default;
    // `atributos`: pares nome/valor terminados em nullptr; consulte com atributo().
    virtual void inicio(std::string_view nome, const char** atributos) = 0;
    virtual void fim(std::string_view nome) = 0;
    virtual void texto(const char* s, std::size_t n) = 0;
};

// Valor do atributo de nome local `nome` (ignora prefixo), ou nullptr.
const char* atributo(const char** atributos, std::string_view nome);

class LeitorXml {
public:
    explicit LeitorXml(ManipuladorXml& m);
    ~LeitorXml();
    LeitorXml(const LeitorXml&) = delete;
    LeitorXml& operator=(const LeitorXml&) = delete;
    void alimentar(const char* dados, std::size_t n, bool final);

private:
    XML_ParserStruct* p_;
    ManipuladorXml& m_;
    bool recusado_ = false;
    std::exception_ptr excecao_;
    template <class F>
    static void protegido(void* u, F&& f);
    static void cbInicio(void*, const char*, const char**);
    static void cbFim(void*, const char*);
    static void cbTexto(void*, const char*, int);
    static void cbDoctype(void*, const char*, const char*, const char*, int);
    static void cbEntidade(void*, const char*, int, const char*, int, const char*, const char*, const char*, const char*);
};

}  // namespace planilha
