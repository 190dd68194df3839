#pragma once
// Memória curta dos comandos de linhas, para que blocos contíguos de um arquivo
// custem tempo proporcional ao arquivo e não ao quadrado: por arquivo (caminho +
// identidade: dispositivo, inode, tamanho e mtime) guarda a codificação já
// escolhida para cada rótulo e pontos (linha, posição em bytes) de inícios de linha
// já conhecidos. Uma janela que começa num ponto conhecido, ou depois dele, parte
// dali em vez de reler o arquivo do começo. Qualquer mudança de identidade descarta
// o que se sabia do arquivo. Guarda também, por arquivo, os bytes que a última
// janela leu além do seu fim (no máximo um buffer de 256 KiB), para a janela
// seguinte não os ler de novo. Limite: um arquivo reescrito com o mesmo tamanho e o
// mesmo mtime (em nanossegundos) não é percebido. Seguro entre threads.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nativo/io_posix.hpp"
#include "nativo/leitor_linhas.hpp"

struct PontoLinha {
    std::uint64_t linha = 0;
    std::uint64_t posicao = 0;
};

struct EncodingEscolhido {
    std::string encoding;       // escolhido pela amostra e pelo rótulo
    std::string encodingMarca;  // da marca de ordem de bytes do arquivo; vazio sem marca
};

class CacheContinuacao {
  public:
    static constexpr std::size_t kMaxArquivos = 8;
    static constexpr std::size_t kMaxPontos = 16;
    static constexpr std::size_t kMaxRotulos = 4;

    static CacheContinuacao& global();

    std::optional<EncodingEscolhido> encoding(const std::string& caminho,
                                              const IdentidadeArquivo& id,
                                              const std::optional<std::string>& rotulo);
    void guardarEncoding(const std::string& caminho, const IdentidadeArquivo& id,
                         const std::optional<std::string>& rotulo, EncodingEscolhido escolha);

    // O ponto conhecido de maior linha <= `linhaAlvo`; {0, 0} quando não há.
    PontoLinha melhorPonto(const std::string& caminho, const IdentidadeArquivo& id,
                           UnidadeLinha unidade, std::uint64_t linhaAlvo);
    void guardarPonto(const std::string& caminho, const IdentidadeArquivo& id, UnidadeLinha unidade,
                      PontoLinha ponto);

    // A sobra do leitor que parou em (unidade, linha); passa a ser de quem a pega.
    // Só uma por arquivo (a mais recente).
    std::optional<SobraLeitura> pegarSobra(const std::string& caminho, const IdentidadeArquivo& id,
                                           UnidadeLinha unidade, PontoLinha ponto);
    void guardarSobra(const std::string& caminho, const IdentidadeArquivo& id, UnidadeLinha unidade,
                      std::uint64_t linha, SobraLeitura sobra);

    void limpar();

  private:
    struct Rotulado {
        std::optional<std::string> rotulo;
        EncodingEscolhido escolha;
    };
    struct Ponto {
        UnidadeLinha unidade;
        PontoLinha ponto;
        std::uint64_t uso;
    };
    struct Entrada {
        std::string caminho;
        IdentidadeArquivo id;
        std::uint64_t uso = 0;
        std::vector<Rotulado> rotulos;
        std::vector<Ponto> pontos;
        UnidadeLinha unidadeSobra = UnidadeLinha::Byte;
        std::uint64_t linhaSobra = 0;
        std::optional<SobraLeitura> sobra;
    };

    // Entrada do arquivo (criada ou renovada quando a identidade mudou). Com mutex_.
    Entrada& entrada(const std::string& caminho, const IdentidadeArquivo& id);
    Entrada* procurar(const std::string& caminho, const IdentidadeArquivo& id);

    std::mutex mutex_;
    std::uint64_t relogio_ = 0;      // protegido por mutex_
    std::vector<Entrada> entradas_;  // protegido por mutex_
};
