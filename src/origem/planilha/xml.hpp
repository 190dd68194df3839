#pragma once
// Análise XML em fluxo para os leitores de planilha. Documentos UTF-8 (quase todos)
// passam pelo analisador próprio, enxuto; os declarados em outra codificação, pelo
// expat. Recusa declaração de tipo de documento (DTD) e entidades: arquivos de
// planilha legítimos não têm. Nomes chegam sem o prefixo de namespace ("x:c" vira
// "c"). Erros lançam FalhaOperacao.
#include <cstddef>
#include <exception>
#include <memory>
#include <string>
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
// Nome sem o prefixo de namespace ("x:r" -> "r").
std::string_view nomeLocal(const char* nome);

class AnalisadorXmlRapido;

class LeitorXml {
public:
    enum class Analisador { Automatico, Expat };
    explicit LeitorXml(ManipuladorXml& m, Analisador a = Analisador::Automatico);
    ~LeitorXml();
    LeitorXml(const LeitorXml&) = delete;
    LeitorXml& operator=(const LeitorXml&) = delete;
    void alimentar(const char* dados, std::size_t n, bool final);

private:
    void escolher(bool final);
    void criarExpat();
    void alimentarExpat(const char* dados, std::size_t n, bool final);

    std::unique_ptr<AnalisadorXmlRapido> rapido_;
    std::string inicio_;  // primeiros bytes, até decidir o analisador
    bool decidido_ = false;
    XML_ParserStruct* p_ = nullptr;
    ManipuladorXml& m_;
    bool recusado_ = false;
    std::exception_ptr excecao_;
    // O expat reexamina desde o começo um token ainda incompleto (um comentário de
    // 100 MB) a cada pedaço recebido; juntar os pedaços até um quarto do já lido
    // deixa o número de reexames logarítmico e o custo total linear.
    std::string pendenteExpat_;
    std::size_t totalExpat_ = 0;
    template <class F>
    static void protegido(void* u, F&& f);
    static void cbInicio(void*, const char*, const char**);
    static void cbFim(void*, const char*);
    static void cbTexto(void*, const char*, int);
    static void cbDoctype(void*, const char*, const char*, const char*, int);
    static void cbEntidade(void*, const char*, int, const char*, int, const char*, const char*, const char*, const char*);
};

}  // namespace planilha
