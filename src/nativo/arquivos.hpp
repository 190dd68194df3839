#pragma once
// Comandos de acesso a arquivos do host: fatos do arquivo, janela de linhas,
// texto ou bytes inteiros sob um teto, amostra bruta decodificada e gravação.
// Cada comando abre, usa e fecha o arquivo; devolve o resultado ou o texto de
// erro mostrado ao usuário (o do sistema vem após ": "). Seguros entre threads.
//
// Linhas: o arquivo é cortado em bytes 0x0A antes de decodificar; um arquivo
// UTF-16 (pela marca de ordem de bytes ou pelo rótulo) é cortado nas suas
// próprias unidades 0x000A e contado do mesmo modo. Quando o arquivo começa com
// uma marca, é ela que decodifica todas as linhas (como no texto inteiro), mesmo
// que o rótulo diga outra coisa; `encoding` continua sendo o escolhido.
// Janelas contíguas continuam de onde a anterior parou (ver cache_continuacao.hpp).
// Uma pasta passa pelos metadados e pela abertura e falha na leitura, com
// "Falha ao ler: Is a directory"; gravar nunca cria pastas.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "comum/erro.hpp"
#include "nativo/linhas_texto.hpp"

struct OpcoesLeitura {
    std::optional<std::string> encoding;  // rótulo WHATWG; vazio/desconhecido é ignorado
};

struct InfoArquivo {
    std::string caminho;
    std::string nome;      // vazio quando o nome não é UTF-8 válido
    std::string extensao;  // sem o ponto, em caixa baixa
    std::uint64_t tamanho = 0;
    std::string encoding;  // "binary" para planilhas
    bool bom = false;
    std::optional<std::uint64_t> linhas;  // nullopt para planilhas
    bool binario = false;
    bool operator==(const InfoArquivo&) const = default;
};

struct JanelaLinhas {
    LinhasTexto linhas;  // sem as quebras (0x0A e 0x0D finais removidos)
    std::uint64_t inicio = 0;
    bool temMais = false;  // ao menos mais uma linha depois da janela
    std::string encoding;
};

inline constexpr std::uint64_t kAmostraDeteccao = 65536;
inline constexpr std::uint64_t kAmostraBrutaPadrao = 8192;
inline constexpr std::uint64_t kTetoTextoPadrao = 64ull << 20;
inline constexpr std::uint64_t kTetoBytesPadrao = 256ull << 20;

// Extensões de planilha, nunca lidas como texto: xls, ods, xlsx, xlsm, xlsb.
bool ehExtensaoPlanilha(std::string_view extensaoMinuscula);

// Nome (último componente) e extensão (minúscula, sem ponto) de um caminho.
std::string nomeDoCaminho(const std::string& caminho);
std::string extensaoDoNome(std::string_view nome);

Resultado<InfoArquivo> arquivoInfo(const std::string& caminho, const OpcoesLeitura& opcoes = {});

Resultado<JanelaLinhas> arquivoLerLinhas(const std::string& caminho, std::uint64_t inicio,
                                         std::uint64_t quantidade,
                                         const OpcoesLeitura& opcoes = {});
// O mesmo, montando a janela sobre a memória de `reuso` (esvaziado antes): quem
// lê janela após janela do mesmo arquivo devolve a anterior e não paga de novo
// a alocação e as faltas de página do texto.
Resultado<JanelaLinhas> arquivoLerLinhas(const std::string& caminho, std::uint64_t inicio,
                                         std::uint64_t quantidade, const OpcoesLeitura& opcoes,
                                         LinhasTexto&& reuso);

// Teto padrão: 64 MiB; tamanho igual ao teto é aceito.
Resultado<std::string> arquivoLerTexto(const std::string& caminho,
                                       std::optional<std::uint64_t> limiteBytes = {},
                                       const OpcoesLeitura& opcoes = {});

// Teto padrão: 256 MiB.
Resultado<std::vector<unsigned char>> arquivoLerBytes(
    const std::string& caminho, std::optional<std::uint64_t> limiteBytes = {});

// Como salvar: `substituir` falso recusa um arquivo que já existe.
struct OpcoesSalvar {
    bool substituir = true;
};

// Cria ou substitui o conteúdo; a pasta precisa existir (nunca é criada). É o
// único caminho por onde o aplicativo grava um arquivo para o usuário
// (relatórios, modelos, o comando arquivo_salvar_bytes). Os bytes vão para um
// arquivo temporário na mesma pasta, que só no fim, inteiro e sincronizado,
// é renomeado por cima do destino: uma falha no meio (disco cheio) deixa o
// arquivo antigo intacto e não deixa o temporário. Nunca grava sobre um banco
// SQLite nem sobre os arquivos -wal, -shm e -journal de um (o banco local do
// aplicativo é um deles): mensagemSalvarSobreBanco. Com `substituir` falso e
// o arquivo já existente, falha com mensagemArquivoExiste, sem tocá-lo.
Resultado<void> arquivoSalvarBytes(const std::string& caminho,
                                   std::span<const unsigned char> conteudo,
                                   const OpcoesSalvar& opcoes = {});
// As recusas de arquivoSalvarBytes (pasta, banco, arquivo que já existe) sem
// gravar nada: para recusar antes de um trabalho longo ou de pedir a senha.
Resultado<void> conferirDestinoSalvar(const std::string& caminho, const OpcoesSalvar& opcoes = {});
std::string mensagemSalvarSobreBanco(const std::string& caminho);

// Marca `banco` (e seus -wal, -shm e -journal) como intocável por
// arquivoSalvarBytes neste processo, exista ele ou não. O banco local se marca
// ao abrir; os front ends marcam o caminho padrão na partida. Um banco marcado
// é reconhecido pelo caminho e pela identidade do arquivo, sem ser aberto (abrir
// e fechar o arquivo de um banco aberto soltaria as travas do SQLite). Seguro
// entre threads.
void protegerArquivoDeBanco(const std::filesystem::path& banco);
std::string mensagemArquivoExiste(const std::string& caminho);

// Uma única leitura de até `bytes` (padrão 8.192) do início, decodificada com a
// codificação detectada (sem rótulo).
Resultado<std::string> arquivoAmostraBruta(const std::string& caminho,
                                           std::optional<std::uint64_t> bytes = {});
