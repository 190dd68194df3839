#pragma once
// Formatos de origem, suas extensões e as codificações oferecidas ao usuário.
// Tabelas fixas; funções puras e seguras entre threads.
#include <string>
#include <string_view>
#include <vector>

// Valor guardado em ConfigOrigem::formato.
inline constexpr std::string_view kFormatoCsv = "csv";
inline constexpr std::string_view kFormatoTxtDelimitado = "txt_delimitado";
inline constexpr std::string_view kFormatoTxtPosicional = "txt_posicional";
inline constexpr std::string_view kFormatoPlanilha = "planilha";
inline constexpr std::string_view kFormatoJson = "json";
inline constexpr std::string_view kFormatoJsonl = "jsonl";

struct FormatoOrigem {
    std::string_view formato;
    std::string_view rotulo;
    std::vector<std::string_view> extensoes;
};

// Os seis formatos na ordem do seletor.
const std::vector<FormatoOrigem>& formatosOrigem();

// As 14 extensões do filtro "Arquivos de dados", sem repetição, na ordem fixa.
const std::vector<std::string_view>& extensoesArquivosDados();

// Formato pela extensão do nome (nunca txt_posicional).
std::string formatoPorExtensao(std::string_view nomeArquivo);

struct OpcaoEncoding {
    std::string_view valor;   // vazio = detectar automaticamente
    std::string_view rotulo;
};
const std::vector<OpcaoEncoding>& encodingsOferecidos();

// Candidatos a delimitador, na ordem que desempata.
inline constexpr std::string_view kCandidatosDelimitador[] = {";", ",", "\t", "|"};
