#include "origem/config_resolvida.hpp"

#include "origem/deteccao.hpp"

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
    // Com o delimitador do usuário, o cabeçalho é procurado com ele.
    const auto formato = r.config.formato.value_or("csv");
    if (delimitadorEscolhido(doUsuario) && !doUsuario.linhaCabecalho && !achado.colunasPosicionais &&
        (formato == "csv" || formato == "txt_delimitado")) {
        auto amostra = lerAmostraDeteccao(r.config);
        if (!amostra) return std::unexpected(amostra.error());
        if (!amostra->empty())
            achado.linhaCabecalho =
                static_cast<std::int64_t>(detectarLinhaCabecalho(*amostra, *doUsuario.delimitador));
    }
    aplicar(r, achado, FonteOpcao::detectada);
    if (salva) aplicar(r, *salva, FonteOpcao::salva);
    aplicar(r, doUsuario, FonteOpcao::usuario);
    return r;
}
