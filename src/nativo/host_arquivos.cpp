/*
 * Connects the file-access interface to the real disk by forwarding each call, with its arguments
 * and result unchanged, to the matching free function. Callers receive it only as a reference to
 * the interface, so another implementation can take its place.
 */
#include "nativo/host_arquivos.hpp"

namespace {
// Holds no data members, which is why one shared object can serve all callers; the unnamed
// namespace keeps the concrete type out of reach of other source files.
class HostArquivosDisco final : public HostArquivos {
  public:
    Resultado<InfoArquivo> info(const std::string& caminho, const OpcoesLeitura& opcoes) override {
        return arquivoInfo(caminho, opcoes);
    }
    Resultado<JanelaLinhas> lerLinhas(const std::string& caminho, std::uint64_t inicio,
                                      std::uint64_t quantidade,
                                      const OpcoesLeitura& opcoes) override {
        return arquivoLerLinhas(caminho, inicio, quantidade, opcoes);
    }
    Resultado<std::string> lerTexto(const std::string& caminho,
                                    std::optional<std::uint64_t> limiteBytes,
                                    const OpcoesLeitura& opcoes) override {
        return arquivoLerTexto(caminho, limiteBytes, opcoes);
    }
    Resultado<std::vector<unsigned char>> lerBytes(
        const std::string& caminho, std::optional<std::uint64_t> limiteBytes) override {
        return arquivoLerBytes(caminho, limiteBytes);
    }
    Resultado<void> salvarBytes(const std::string& caminho,
                                std::span<const unsigned char> conteudo) override {
        return arquivoSalvarBytes(caminho, conteudo);
    }
    Resultado<std::string> amostraBruta(const std::string& caminho,
                                        std::optional<std::uint64_t> bytes) override {
        return arquivoAmostraBruta(caminho, bytes);
    }
};
}  // namespace

// Built on the first call, with initialization the language makes thread-safe. The reference is to
// a static object, so callers must not delete it.
HostArquivos& hostArquivosDisco() {
    static HostArquivosDisco host;
    return host;
}
