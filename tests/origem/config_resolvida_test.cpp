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

    // With nothing chosen or saved, ";" comes from the sample, while formato keeps its default. An
    // option that nobody set, such as aba, has no source at all.
    auto detectada = resolverConfigOrigem(caminho, tamanho, {});
    ASSERT_TRUE(detectada.has_value());
    EXPECT_EQ(detectada->config.delimitador, ";");
    EXPECT_EQ(detectada->fonte("delimitador"), FonteOpcao::detectada);
    EXPECT_EQ(detectada->fonte("formato"), FonteOpcao::padrao);
    EXPECT_FALSE(detectada->fonte("aba").has_value());

    ConfigOrigem salva;
    // Precedence is tested by overlap: both configurations set delimitador and the user's wins,
    // while pularFim is set only here and so survives, marked as saved.
    salva.pularFim = 1;
    salva.delimitador = ",";
    ConfigOrigem usuario;
    usuario.delimitador = ";";
    // Lines count from 1, so 2 is "nome;valor", below the title.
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
    // A detecção também acha "|" (três linhas iguais contra uma) e o cabeçalho
    // na linha 2; com "|" do usuário os dois continuam.
    const std::string texto = "a;b;c;d;e\nnome|valor\nAna|1\nBia|2\n";
    const auto caminho = gravar("b.txt", texto);
    ConfigOrigem usuario;
    usuario.delimitador = "|";
    auto r = resolverConfigOrigem(caminho, static_cast<std::int64_t>(texto.size()), usuario);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->config.delimitador, "|");
    EXPECT_EQ(r->config.linhaCabecalho, 2);
    // The user's delimiter only steers the search; the line found still counts as detected.
    EXPECT_EQ(r->fonte("linhaCabecalho"), FonteOpcao::detectada);
    fs::remove(caminho);
}

TEST(ConfigResolvida, LarguraFixaDoUsuarioIgnoraADeteccaoDelimitada) {
    const std::string texto = "01Ana;x\n02Bia;y\n";
    const auto caminho = gravar("c.txt", texto);
    ConfigOrigem usuario;
    usuario.formato = "txt_posicional";
    // Start 1 and length 2 cover "01". Both lines also contain ";", yet no delimiter may be filled
    // in.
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
    // Only this fragment is compared, so the rest of the message may vary.
    EXPECT_NE(r.error().mensagem.find("não encontrado"), std::string::npos) << r.error().mensagem;
}

// Forçar o delimitador não refaz a detecção: a linha do cabeçalho continua a
// que a detecção achou com o delimitador dela.
TEST(ConfigResolvida, DelimitadorForcadoMantemALinhaDoCabecalho) {
    struct Caso {
        const char* nome;
        const char* texto;
        const char* delimitador;
        std::int64_t linhaCabecalho;
    };
    const Caso casos[] = {
        // Arquivo com ";" lido com ",": sem vírgulas, nenhuma linha "parece" cabeçalho, e ele fica na 1.
        {"virgula num arquivo com ponto e vírgula", "nome;valor;obs\nAna;1;x\nBia;2;y\nCaio;3;z\n", ",", 1},
        // Título antes do cabeçalho: a detecção acha a linha 2, e ela fica com o delimitador forçado.
        {"título na primeira linha", "RELAÇÃO DE ALUNOS\nnome;valor;obs\nAna;1;x\nBia;2;y\n", "|", 2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto caminho = gravar("forcado.csv", c.texto);
        const auto tamanho = static_cast<std::int64_t>(std::string(c.texto).size());
        auto detectada = resolverConfigOrigem(caminho, tamanho, {});
        ASSERT_TRUE(detectada.has_value());
        ASSERT_EQ(detectada->config.linhaCabecalho, c.linhaCabecalho);
        ConfigOrigem usuario;
        usuario.delimitador = c.delimitador;
        auto r = resolverConfigOrigem(caminho, tamanho, usuario);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->config.delimitador, c.delimitador);
        EXPECT_EQ(r->config.linhaCabecalho, c.linhaCabecalho);
        EXPECT_EQ(r->fonte("linhaCabecalho"), FonteOpcao::detectada);
        fs::remove(caminho);
    }
}

// As opções de leitura de um template valem como "salva" num arquivo do mesmo
// formato; num de outro formato fica a detecção, com um aviso.
TEST(ConfigResolvida, OpcoesDoTemplateSoNoMesmoFormato) {
    const std::string texto = "titulo\nnome|valor\nAna|1\nBia|2\n";
    const auto csv = gravar("t.csv", texto);
    const auto tamanho = static_cast<std::int64_t>(texto.size());
    ConfigOrigem doCsv;
    doCsv.formato = "csv";
    doCsv.delimitador = "|";
    doCsv.linhaCabecalho = 2;
    doCsv.pularFim = 1;

    auto mesmo = resolverConfigComTemplate(csv, tamanho, {}, doCsv);
    ASSERT_TRUE(mesmo.has_value());
    EXPECT_FALSE(mesmo->aviso);
    EXPECT_EQ(mesmo->resolvida.config.pularFim, 1);
    EXPECT_EQ(mesmo->resolvida.fonte("pularFim"), FonteOpcao::salva);
    EXPECT_EQ(mesmo->resolvida.fonte("delimitador"), FonteOpcao::salva);

    // O mesmo template aplicado a um JSON: formato e opções são os detectados.
    const std::string json = R"([{"nome":"Ana"},{"nome":"Bia"}])";
    const auto caminhoJson = gravar("t.json", json);
    auto outro = resolverConfigComTemplate(caminhoJson, static_cast<std::int64_t>(json.size()), {}, doCsv);
    ASSERT_TRUE(outro.has_value());
    ASSERT_TRUE(outro->aviso);
    EXPECT_NE(outro->aviso->find("formato CSV e este está no formato JSON"), std::string::npos) << *outro->aviso;
    EXPECT_EQ(outro->resolvida.config.formato, "json");
    EXPECT_FALSE(outro->resolvida.config.pularFim);
    EXPECT_NE(outro->resolvida.fonte("delimitador"), FonteOpcao::salva);

    // O formato dado pelo usuário é o que se compara; sem formato no template, tudo vale.
    ConfigOrigem usuario;
    usuario.formato = "txt_delimitado";
    auto pedido = resolverConfigComTemplate(csv, tamanho, usuario, doCsv);
    ASSERT_TRUE(pedido.has_value());
    EXPECT_TRUE(pedido->aviso);
    EXPECT_EQ(pedido->resolvida.config.formato, "txt_delimitado");
    ConfigOrigem semFormato = doCsv;
    semFormato.formato.reset();
    auto livre = resolverConfigComTemplate(csv, tamanho, {}, semFormato);
    ASSERT_TRUE(livre.has_value());
    EXPECT_FALSE(livre->aviso);
    EXPECT_EQ(livre->resolvida.config.pularFim, 1);
    fs::remove(csv);
    fs::remove(caminhoJson);
}
