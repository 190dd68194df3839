#include "origem/config_resolvida.hpp"

#include <fmt/format.h>

#include "origem/deteccao.hpp"
#include "origem/formato.hpp"

namespace {

// Chama f(nome, membro) para cada opção de leitura de ConfigOrigem (as de
// identidade do arquivo — caminho, nome, tamanho — ficam de fora).
template <class F>
void paraCadaOpcao(F&& f) {
    f("formato", &ConfigOrigem::formato);
    f("encoding", &ConfigOrigem::encoding);
    f("delimitador", &ConfigOrigem::delimitador);
    f("aspas", &ConfigOrigem::aspas);
    f("aspasDobradas", &ConfigOrigem::aspasDobradas);
    f("linhaCabecalho", &ConfigOrigem::linhaCabecalho);
    f("pularApos", &ConfigOrigem::pularApos);
    f("pularFim", &ConfigOrigem::pularFim);
    f("ignorarVazias", &ConfigOrigem::ignorarVazias);
    f("aba", &ConfigOrigem::aba);
    f("intervalo", &ConfigOrigem::intervalo);
    f("caminhoArray", &ConfigOrigem::caminhoArray);
    f("colunasPosicionais", &ConfigOrigem::colunasPosicionais);
    f("filtroRegistro", &ConfigOrigem::filtroRegistro);
}

// Copia para `r` cada opção presente em `sobre`, anotando a fonte.
void aplicar(ConfigResolvida& r, const ConfigOrigem& sobre, FonteOpcao fonte) {
    paraCadaOpcao([&](const char* nome, auto membro) {
        if (sobre.*membro) {
            r.config.*membro = sobre.*membro;
            r.fontes[nome] = fonte;
        }
    });
}

bool delimitadorEscolhido(const ConfigOrigem& c) { return c.delimitador && *c.delimitador != "auto"; }

std::string rotuloFormato(const std::string& formato) {
    for (const auto& f : formatosOrigem())
        if (f.formato == formato) return std::string(f.rotulo);
    return formato;
}

}  // namespace

std::optional<FonteOpcao> ConfigResolvida::fonte(std::string_view opcao) const {
    auto it = fontes.find(opcao);
    if (it == fontes.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> opcoesPresentes(const ConfigOrigem& c) {
    std::vector<std::string> nomes;
    paraCadaOpcao([&](const char* nome, auto membro) {
        if (c.*membro) nomes.emplace_back(nome);
    });
    return nomes;
}

Resultado<ConfigResolvida> resolverConfigOrigem(const std::string& caminho, std::int64_t tamanho,
                                                const ConfigOrigem& doUsuario,
                                                const std::optional<ConfigOrigem>& salva) {
    ConfigResolvida r;
    const ConfigOrigem inicial = configInicial(caminho, tamanho);
    r.config = inicial;
    paraCadaOpcao([&](const char* nome, auto membro) {
        if (inicial.*membro) r.fontes[nome] = FonteOpcao::padrao;
    });

    // A detecção roda sobre o que já foi escolhido: formato salvo ou do
    // usuário, e o que o usuário disse (encoding, delimitador…).
    if (salva && salva->formato) aplicar(r, ConfigOrigem{.formato = salva->formato}, FonteOpcao::salva);
    aplicar(r, doUsuario, FonteOpcao::usuario);
    ConfigOrigem paraDetectar = r.config;
    if (!delimitadorEscolhido(paraDetectar)) paraDetectar.delimitador.reset();

    auto detectado = detectarConfiguracao(paraDetectar);
    if (!detectado) return std::unexpected(detectado.error());
    ConfigOrigem achado = *detectado;
    // Uma escolha do usuário tira a opção da busca.
    paraCadaOpcao([&](const char*, auto membro) {
        if (doUsuario.*membro) (achado.*membro).reset();
    });
    // Largura fixa escolhida (formato ou layout dado) sem que a amostra pareça
    // largura fixa: o que a detecção achou como delimitado não vale.
    if (r.config.formato == "txt_posicional" && !detectado->colunasPosicionais) {
        achado.delimitador.reset();
        if (!doUsuario.linhaCabecalho) achado.linhaCabecalho = 0;
    }
    // Forçar o delimitador não faz a detecção rodar de novo: a linha do
    // cabeçalho continua a que ela achou no arquivo.
    aplicar(r, achado, FonteOpcao::detectada);
    if (salva) aplicar(r, *salva, FonteOpcao::salva);
    aplicar(r, doUsuario, FonteOpcao::usuario);
    return r;
}

Resultado<ResolucaoComTemplate> resolverConfigComTemplate(const std::string& caminho, std::int64_t tamanho,
                                                          const ConfigOrigem& doUsuario,
                                                          const ConfigOrigem& doTemplate) {
    ResolucaoComTemplate r;
    std::optional<std::string> formatoArquivo = doUsuario.formato;
    if (!formatoArquivo && doTemplate.formato) {
        auto semTemplate = resolverConfigOrigem(caminho, tamanho, doUsuario);
        if (!semTemplate) return std::unexpected(semTemplate.error());
        formatoArquivo = semTemplate->config.formato;
        if (formatoArquivo != doTemplate.formato) r.resolvida = std::move(*semTemplate);
    }
    if (!doTemplate.formato || formatoArquivo == doTemplate.formato) {
        auto comTemplate = resolverConfigOrigem(caminho, tamanho, doUsuario, doTemplate);
        if (!comTemplate) return std::unexpected(comTemplate.error());
        r.resolvida = std::move(*comTemplate);
        return r;
    }
    if (doUsuario.formato) {
        auto semTemplate = resolverConfigOrigem(caminho, tamanho, doUsuario);
        if (!semTemplate) return std::unexpected(semTemplate.error());
        r.resolvida = std::move(*semTemplate);
    }
    r.aviso = fmt::format(
        "O template foi salvo de um arquivo no formato {} e este está no formato {}: as opções de leitura do template não foram usadas; "
        "valem as detectadas neste arquivo.",
        rotuloFormato(*doTemplate.formato), rotuloFormato(formatoArquivo.value_or("")));
    return r;
}
