#pragma once
// Analisador XML próprio, em fluxo, para os documentos UTF-8 das pastas de trabalho:
// o caminho rápido do LeitorXml. Entrega os mesmos eventos que o expat (texto com
// referências resolvidas e quebras de linha normalizadas, atributos normalizados),
// confere UTF-8, caracteres de controle e o aninhamento das marcas, e recusa DTD.
// Um documento malformado lança FalhaOperacao. Não é seguro entre threads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "origem/planilha/xml.hpp"

namespace planilha {

class AnalisadorXmlRapido {
public:
    explicit AnalisadorXmlRapido(ManipuladorXml& m) : m_(m) {}
    void alimentar(const char* dados, std::size_t n, bool final);

private:
    void validar(const char* p, std::size_t n, bool final);
    std::size_t processar(const char* p, std::size_t n, bool final);
    std::size_t marcaDeInicio(const char* p, std::size_t n);
    void marcaDeFim(const char* p, std::size_t n);
    void texto(const char* p, std::size_t n, int modo);
    void decodificar(const char* p, std::size_t n, int modo, std::string& saida);

    ManipuladorXml& m_;
    std::string pendente_;  // marca incompleta no fim do último pedaço
    // UTF-8 em validação atravessando pedaços
    unsigned faltam_ = 0;
    unsigned char minimo_ = 0x80, maximo_ = 0xBF;
    bool inicio_ = true;  // ainda pode vir o BOM
    // marcas abertas (nomes com prefixo, em sequência) para conferir os fechamentos
    std::string nomes_;
    std::vector<std::uint32_t> inicios_;
    bool raizFechada_ = false, raizVista_ = false;
    // atributos da marca atual: nomes e valores terminados em NUL, e os ponteiros
    std::string atributos_;
    std::vector<std::size_t> posicoes_;
    std::vector<const char*> ponteiros_;
    std::string decodificado_;
};

}  // namespace planilha
