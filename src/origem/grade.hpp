#pragma once
// A grade de origem: todo formato vira nomes de coluna mais leitura de linhas
// de dados em blocos, como listas de células de texto. Arquivos de texto são
// lidos do disco a cada bloco (nada fica em memória além do cabeçalho e da
// posição onde o bloco anterior terminou); planilhas e JSON ficam inteiros em
// memória até `fechar`.
//
// Células de número. Uma planilha entrega o texto que o formato de cada célula
// mostra, nas convenções do inglês dos Estados Unidos ("1.234" sob General é um
// vírgula dois três quatro; "1,234.50" sob "#,##0.00"); datas já chegam como
// "AAAA-MM-DD[ HH:MM:SS]". Para que a adivinhação de separadores, feita para texto
// digitado por brasileiros, não leia "1.234" como mil duzentos e trinta e quatro,
// `lerBlocoMarcado` devolve com as linhas a marca SeparadorDecimal de cada célula
// (comum/numero_texto.hpp): Ponto nas células de número de XLSX/XLSM/XLSB/XLS,
// Ponto ou Virgula nas de ODS conforme o texto salvo, Ponto nos números de JSON
// e JSON Lines, Adivinhar em todo o resto (células de texto, "números armazenados
// como texto", textos de JSON, CSV). Todo consumidor de valores das linhas honra
// as marcas: a preparação e a simulação (pela cadeia de tratativas e por
// normalizarPorTipo, quando o valor de um campo é o texto de uma célula tal como
// veio), as fórmulas (que veem o número da célula marcada), a prévia do campo, a
// amostra dos vínculos, o mapeamento por conteúdo, o perfil das colunas e a
// planilha de correção (as células guardadas levam as marcas); `lerBloco` é a
// mesma leitura sem as marcas.
//
// Uma grade não é segura entre threads: um consumidor por vez, que lê blocos
// em ordem crescente e contígua de `inicio` (outra ordem funciona, mas pode
// recomeçar do início do arquivo).
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "comum/erro.hpp"
#include "origem/config_origem.hpp"

#include "comum/numero_texto.hpp"

using LinhasGrade = std::vector<std::vector<std::string>>;

// Um bloco de linhas com a marca de escrita de número de cada célula.
struct BlocoGrade {
    LinhasGrade linhas;
    // Vazio quando a origem não marca nada; senão uma entrada por linha de `linhas`,
    // com uma marca por célula da linha.
    std::vector<std::vector<SeparadorDecimal>> separadores;

    // Marca da célula; Adivinhar fora das marcas (origem sem marcas, índice além).
    SeparadorDecimal separador(std::size_t linha, std::size_t coluna) const {
        if (linha >= separadores.size() || coluna >= separadores[linha].size()) return SeparadorDecimal::Adivinhar;
        return separadores[linha][coluna];
    }
    // As marcas da linha, uma por célula; vazio quando a origem não marca.
    std::span<const SeparadorDecimal> marcas(std::size_t linha) const {
        if (linha >= separadores.size()) return {};
        return separadores[linha];
    }
};

class GradeOrigem {
public:
    virtual ~GradeOrigem() = default;

    const InfoOrigem& info() const { return info_; }
    const std::vector<std::string>& cabecalhos() const { return cabecalhos_; }

    // Linhas de dados [inicio, inicio + quantidade): menos no fim, nenhuma além.
    // Falha só quando o host falha ao ler o arquivo (mensagem do host).
    virtual Resultado<LinhasGrade> lerBloco(std::size_t inicio, std::size_t quantidade) = 0;
    // O mesmo que lerBloco, com as linhas postas em `linhas` (o que havia lá sai).
    // Para quem lê o arquivo inteiro em laço: o leitor de texto delimitado
    // reaproveita as linhas e strings do bloco anterior em vez de alocar cada
    // célula de novo; os outros leitores entregam o bloco de lerBloco.
    virtual Resultado<void> lerBlocoEm(std::size_t inicio, std::size_t quantidade, LinhasGrade& linhas) {
        auto bloco = lerBloco(inicio, quantidade);
        if (!bloco) return std::unexpected(bloco.error());
        linhas = std::move(*bloco);
        return {};
    }
    // O mesmo bloco com as marcas de escrita de número (sem marcas nas origens de texto).
    virtual Resultado<BlocoGrade> lerBlocoMarcado(std::size_t inicio, std::size_t quantidade) {
        auto linhas = lerBloco(inicio, quantidade);
        if (!linhas) return std::unexpected(linhas.error());
        return BlocoGrade{std::move(*linhas), {}};
    }
    // O mesmo que lerBlocoMarcado, posto em `bloco` (o que havia lá sai): o leitor de
    // texto delimitado, que não marca nada, reaproveita as linhas e strings do bloco
    // anterior como em lerBlocoEm; os outros entregam o bloco de lerBlocoMarcado.
    virtual Resultado<void> lerBlocoMarcadoEm(std::size_t inicio, std::size_t quantidade, BlocoGrade& bloco) {
        auto lido = lerBlocoMarcado(inicio, quantidade);
        if (!lido) return std::unexpected(lido.error());
        bloco = std::move(*lido);
        return {};
    }
    // As primeiras n linhas de dados (o mesmo que lerBloco(0, n)).
    Resultado<LinhasGrade> amostra(std::size_t n) { return lerBloco(0, n); }
    // Planilhas e JSON: libera as linhas; depois disso as leituras vêm vazias.
    virtual void fechar() {}

protected:
    InfoOrigem info_;
    std::vector<std::string> cabecalhos_;
};

struct InfoExtra {
    std::string encoding;
    std::int64_t tamanho = 0;
    std::vector<std::string> abas;
    std::optional<std::string> delimitador;
    std::vector<std::int64_t> linhasInvalidas;
};

// Grade sobre linhas já em memória (totalLinhas = número de linhas, estimado false),
// com as marcas de cada célula quando `separadores` não é vazio (uma entrada por linha).
std::unique_ptr<GradeOrigem> gradeEmMemoria(const ConfigOrigem& config,
                                            std::vector<std::string> cabecalhos,
                                            LinhasGrade linhas, InfoExtra extra,
                                            std::vector<std::vector<SeparadorDecimal>> separadores = {});

// Abre a origem pelo formato: planilha, json/jsonl, txt_posicional ou delimitado.
// Falha com a mensagem para o usuário ("Nenhum arquivo informado." etc.).
Resultado<std::unique_ptr<GradeOrigem>> abrirOrigem(const ConfigOrigem& config);

// O começo de uma pasta de trabalho ainda em leitura: as colunas e as primeiras
// linhas de dados pelas mesmas opções da grade completa, que ainda conta as
// linhas (info.totalLinhas fica 0 até ela chegar).
struct PreviaOrigem {
    InfoOrigem info;
    std::vector<std::string> cabecalhos;
    BlocoGrade amostra;  // até `linhasPrevia` linhas, com as marcas
};

struct AcompanhamentoAbertura {
    // Pastas de trabalho: assim que as primeiras `linhasPrevia` linhas de dados
    // (mais as do cabeçalho e as puladas) forem lidas, `aoTerPrevia` as recebe,
    // uma vez, na thread da abertura, e a leitura segue até a grade completa.
    // A grade completa manda: a prévia não vê as mesclagens do fim da aba nem
    // as linhas que `pularFim` tira. Origens de texto (lidas por partes) e JSON
    // não dão prévia.
    std::size_t linhasPrevia = 0;
    std::function<void(PreviaOrigem)> aoTerPrevia;
    // Pedida a parada, a leitura de uma pasta de trabalho termina logo com
    // kMsgLeituraInterrompida (as outras origens abrem sem ler tudo).
    std::stop_token parar;
};

Resultado<std::unique_ptr<GradeOrigem>> abrirOrigem(const ConfigOrigem& config,
                                                    const AcompanhamentoAbertura& acompanhamento);

Resultado<std::unique_ptr<GradeOrigem>> lerDelimitado(const ConfigOrigem& config);
Resultado<std::unique_ptr<GradeOrigem>> lerPosicional(const ConfigOrigem& config);
Resultado<std::unique_ptr<GradeOrigem>> lerJsonOrigem(const ConfigOrigem& config);
Resultado<std::unique_ptr<GradeOrigem>> lerPlanilhaOrigem(const ConfigOrigem& config);
Resultado<std::unique_ptr<GradeOrigem>> lerPlanilhaOrigem(const ConfigOrigem& config,
                                                          const AcompanhamentoAbertura& acompanhamento);

// "O arquivo tem colunas demais (mais de 16.384) na linha {n}" (n: a linha no arquivo, a partir de 1).
std::string mensagemColunasDemais(std::uint64_t linha);

inline constexpr const char* kMsgSemArquivo = "Nenhum arquivo informado.";
inline constexpr const char* kMsgSemLayout = "Defina o layout de colunas do arquivo posicional.";
inline constexpr const char* kMsgSemArray =
    "Nenhum array de registros encontrado. Informe o caminho do array (ex.: dados.registros).";
