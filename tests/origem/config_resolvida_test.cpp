// Opções do usuário sobre as detectadas: cada opção sabe de onde veio, e a
// escolha do usuário sai da busca da detecção.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "apoio/pasta_temporaria.hpp"
#include "origem/config_resolvida.hpp"

namespace {

namespace fs = std::filesystem;

// Os arquivos ficam na pasta do processo, apagada no fim.
std::string gravar(const std::string& nome, const std::string& conteudo) {
    static const PastaTemporaria pasta("config_resolvida");
    return pasta.escrever(nome, conteudo);
}

}  // namespace

TEST(ConfigResolvida, FonteDeCadaOpcao) {
    const std::string texto = "titulo do relatorio\nnome;valor\nAna;1\nBia;2\nCaio;3\n";
    const auto caminho = gravar("a.csv", texto);
    const auto tamanho = static_cast<std::int64_t>(texto.size());

    auto detectada = resolverConfigOrigem(caminho, tamanho, {});
    ASSERT_TRUE(detectada.has_value());
    EXPECT_EQ(detectada->config.delimitador, ";");
    EXPECT_EQ(detectada->fonte("delimitador"), FonteOpcao::detectada);
    EXPECT_EQ(detectada->fonte("formato"), FonteOpcao::padrao);
    EXPECT_FALSE(detectada->fonte("aba").has_value());

    ConfigOrigem salva;
    salva.pularFim = 1;
    salva.delimitador = ",";
    ConfigOrigem usuario;
    usuario.delimitador = ";";
    usuario.linhaCabecalho = 2;
    auto r = resolverConfigOrigem(caminho, tamanho, usuario, salva);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->config.delimitador, ";");
    EXPECT_TRUE(r->doUsuario("delimitador"));
    EXPECT_EQ(r->config.linhaCabecalho, 2);
    EXPECT_TRUE(r->doUsuario("linhaCabecalho"));
    EXPECT_EQ(r->config.pularFim, 1);
    EXPECT_EQ(r->fonte("pularFim"), FonteOpcao::salva);
    fs::remove(caminho);
}

TEST(ConfigResolvida, CabecalhoProcuradoComODelimitadorDoUsuario) {
    // Pela detecção o delimitador seria ";" (mais frequente); com "|" do usuário,
    // o cabeçalho é a linha 2, a primeira com "|".
    const std::string texto = "a;b;c;d;e\nnome|valor\nAna|1\nBia|2\n";
    const auto caminho = gravar("b.txt", texto);
    ConfigOrigem usuario;
    usuario.delimitador = "|";
    auto r = resolverConfigOrigem(caminho, static_cast<std::int64_t>(texto.size()), usuario);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->config.delimitador, "|");
    EXPECT_EQ(r->config.linhaCabecalho, 2);
    EXPECT_EQ(r->fonte("linhaCabecalho"), FonteOpcao::detectada);
    fs::remove(caminho);
}

TEST(ConfigResolvida, LarguraFixaDoUsuarioIgnoraADeteccaoDelimitada) {
    const std::string texto = "01Ana;x\n02Bia;y\n";
    const auto caminho = gravar("c.txt", texto);
    ConfigOrigem usuario;
    usuario.formato = "txt_posicional";
    usuario.colunasPosicionais = std::vector<ColunaPosicional>{{"tipo", 1, 2, {}, {}}};
    auto r = resolverConfigOrigem(caminho, static_cast<std::int64_t>(texto.size()), usuario);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->config.linhaCabecalho, 0);
    EXPECT_FALSE(r->config.delimitador.has_value());
    fs::remove(caminho);
}

TEST(ConfigResolvida, FalhaDeLeituraPassaAMensagem) {
    auto r = resolverConfigOrigem("/nao/existe.csv", 10, {});
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().mensagem.find("não encontrado"), std::string::npos) << r.error().mensagem;
}
