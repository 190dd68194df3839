#pragma once
// Os seis comandos de arquivo atrás de uma interface, para que quem lê fontes
// (e seus testes) possa trocar o disco por uma implementação em memória.
// hostArquivosDisco() é a implementação real: sem estado próprio, segura entre threads.
#include "nativo/arquivos.hpp"

class HostArquivos {
  public:
    virtual ~HostArquivos() = default;
    virtual Resultado<InfoArquivo> info(const std::string& caminho,
                                        const OpcoesLeitura& opcoes) = 0;
    virtual Resultado<JanelaLinhas> lerLinhas(const std::string& caminho, std::uint64_t inicio,
                                              std::uint64_t quantidade,
                                              const OpcoesLeitura& opcoes) = 0;
    virtual Resultado<std::string> lerTexto(const std::string& caminho,
                                            std::optional<std::uint64_t> limiteBytes,
                                            const OpcoesLeitura& opcoes) = 0;
    virtual Resultado<std::vector<unsigned char>> lerBytes(
        const std::string& caminho, std::optional<std::uint64_t> limiteBytes) = 0;
    virtual Resultado<void> salvarBytes(const std::string& caminho,
                                        std::span<const unsigned char> conteudo) = 0;
    virtual Resultado<std::string> amostraBruta(const std::string& caminho,
                                                std::optional<std::uint64_t> bytes) = 0;
};

HostArquivos& hostArquivosDisco();
