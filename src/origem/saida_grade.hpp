#pragma once
// Escrita em fluxo das linhas de uma grade de origem: CSV (o padrão, ou o CSV
// que o Excel em português abre direito), JSON Lines e XLSX. Serve à conversão
// de arquivos pela linha de comando e a quem exportar uma grade inteira.
//
// Desenho. Um EscritorGrade recebe o cabeçalho e depois as linhas, uma a uma,
// e só guarda um buffer de 1 MiB (CSV e JSON Lines) ou o que a libxlsxwriter
// guarda no modo de memória constante (uma linha por vez mais as strings da
// linha corrente). CSV: aspas só nas células que precisam (delimitador, aspas
// ou quebra de linha), aspas internas dobradas, "\n" no fim de cada linha.
// CSV para o Excel: ";" como delimitador, marca UTF-8 (BOM) no início,
// vírgula decimal só nos valores que são números escritos com ponto (quando a
// origem escreve números assim: planilhas e JSON) e um apóstrofo antes de um
// texto que o Excel tomaria por fórmula (=, +, -, @, tab, CR no início).
// XLSX: toda célula é texto (nunca fórmula); no máximo 1.048.576 linhas e
// 16.384 colunas, 32.767 caracteres por célula.
//
// Erros: a primeira falha de gravação (mensagem para o usuário) fica guardada;
// `linha` passa a não fazer nada e `concluir` a devolve. Um escritor não é
// seguro entre threads.
#include <memory>
#include <string>
#include <vector>

#include "comum/erro.hpp"

enum class FormatoSaida { csv, jsonl, xlsx };

struct OpcoesSaida {
    FormatoSaida formato = FormatoSaida::csv;
    bool excel = false;            // só CSV: o CSV do Excel em português
    bool numerosComPonto = false;  // a origem escreve números com ponto decimal
};

class EscritorGrade {
public:
    virtual ~EscritorGrade() = default;
    virtual void linha(const std::vector<std::string>& celulas) = 0;
    // Grava o que falta (buffer, arquivo XLSX) e fecha; a primeira falha, se houve.
    virtual Resultado<void> concluir() = 0;
    // Linhas recebidas, cabeçalho incluído.
    std::size_t linhas() const { return linhas_; }

protected:
    std::size_t linhas_ = 0;
};

// CSV ou JSON Lines num descritor aberto para escrita (não é fechado).
std::unique_ptr<EscritorGrade> escritorTexto(int fd, const OpcoesSaida& opcoes);
// XLSX em `caminho` (criado ou substituído ao concluir), uma aba "Dados".
Resultado<std::unique_ptr<EscritorGrade>> escritorXlsx(const std::string& caminho);

// "-12", "3.5", "0.25": um número como planilhas e JSON o escrevem (sinal
// opcional, dígitos, ponto decimal opcional, expoente opcional).
bool ehNumeroComPonto(std::string_view texto);
