// Gravar um arquivo por cima de outro: uma gravação que falha no meio deixa o
// arquivo anterior inteiro e nenhum temporário na pasta.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "nativo/arquivos.hpp"
#include "apoio/pasta_temporaria.hpp"

namespace {

std::string conteudo(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

std::size_t arquivosNaPasta(const std::string& pasta) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(pasta), {}));
}

// Limita o tamanho dos arquivos que o processo escreve (write falha com EFBIG).
class LimiteTamanho {
public:
    explicit LimiteTamanho(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &antes_);
        sinal_ = signal(SIGXFSZ, SIG_IGN);
        rlimit novo = antes_;
        novo.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &novo);
    }
    ~LimiteTamanho() {
        setrlimit(RLIMIT_FSIZE, &antes_);
        signal(SIGXFSZ, sinal_);
    }

private:
    rlimit antes_{};
    sighandler_t sinal_;
};

}  // namespace

TEST(GravacaoAtomica, FalhaNoMeioDeixaOArquivoAnteriorInteiro) {
    PastaTemporaria pasta;
    const std::string destino = pasta.caminho("modelo.xlsx");
    const std::vector<unsigned char> bom(1000, 'b');
    ASSERT_TRUE(arquivoSalvarBytes(destino, bom));
    const std::vector<unsigned char> grande(64 * 1024, 'g');
    {
        LimiteTamanho limite(4096);
        auto r = arquivoSalvarBytes(destino, grande);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().mensagem.rfind("Falha ao salvar: ", 0), 0u) << r.error().mensagem;
    }
    EXPECT_EQ(conteudo(destino), std::string(1000, 'b'));
    EXPECT_EQ(arquivosNaPasta(pasta.caminho("")), 1u);  // nenhum temporário ficou

    // Sem limite, a troca acontece inteira, com as permissões de um arquivo novo.
    ASSERT_TRUE(arquivoSalvarBytes(destino, grande));
    EXPECT_EQ(conteudo(destino).size(), grande.size());
    EXPECT_EQ(arquivosNaPasta(pasta.caminho("")), 1u);
    struct stat st{};
    ASSERT_EQ(::stat(destino.c_str(), &st), 0);
    const mode_t mascara = ::umask(0);
    ::umask(mascara);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mascara);
}
