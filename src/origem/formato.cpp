/*
 * Serves fixed tables of source formats, file extensions and encodings, and maps a file name to a
 * format. Each table is a function-local static, built on the first call and returned by reference
 * from then on. The extension list is derived from the format table, but the name-to-format
 * mapping has its own comparisons, so the two must be kept in step.
 */
#include "origem/formato.hpp"

#include <algorithm>
#include <cctype>

const std::vector<FormatoOrigem>& formatosOrigem() {
    static const std::vector<FormatoOrigem> formatos{
        {kFormatoCsv, "CSV", {"csv"}},
        {kFormatoTxtDelimitado, "TXT delimitado", {"txt", "tsv", "dat"}},
        {kFormatoTxtPosicional, "TXT posicional (largura fixa)", {"txt", "dat", "ret", "rem"}},
        {kFormatoPlanilha, "Planilha (XLSX/XLS/ODS)", {"xlsx", "xls", "xlsm", "xlsb", "ods"}},
        {kFormatoJson, "JSON", {"json"}},
        {kFormatoJsonl, "JSONL", {"jsonl", "ndjson"}},
    };
    return formatos;
}

const std::vector<std::string_view>& extensoesArquivosDados() {
    static const std::vector<std::string_view> extensoes = [] {
        std::vector<std::string_view> todas;
        // txt and dat occur under two formats; keeping only the first occurrence turns 16 entries
        // into 14.
        for (const auto& f : formatosOrigem())
            for (auto e : f.extensoes)
                if (std::find(todas.begin(), todas.end(), e) == todas.end()) todas.push_back(e);
        return todas;
    }();
    return extensoes;
}

std::string formatoPorExtensao(std::string_view nomeArquivo) {
    auto ponto = nomeArquivo.rfind('.');
    // Without a dot the whole name counts as the extension, so a file called "csv" gives CSV.
    std::string_view ext = ponto == std::string_view::npos ? nomeArquivo : nomeArquivo.substr(ponto + 1);
    std::string e;
    e.reserve(ext.size());
    // The cast is needed because tolower is undefined for negative char values.
    for (char c : ext) e.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (e == "xlsx" || e == "xls" || e == "xlsm" || e == "xlsb" || e == "ods")
        return std::string(kFormatoPlanilha);
    if (e == "csv") return std::string(kFormatoCsv);
    if (e == "jsonl" || e == "ndjson") return std::string(kFormatoJsonl);
    if (e == "json") return std::string(kFormatoJson);
    // Unmatched extensions, such as "ret", fall back to delimited text.
    return std::string(kFormatoTxtDelimitado);
}

const std::vector<OpcaoEncoding>& encodingsOferecidos() {
    static const std::vector<OpcaoEncoding> opcoes{
        {"", "Detectar automaticamente"},
        {"utf-8", "UTF-8"},
        {"windows-1252", "Windows-1252 (ANSI)"},
        {"iso-8859-1", "ISO-8859-1 (Latin-1)"},
        {"utf-16le", "UTF-16 LE"},
        {"utf-16be", "UTF-16 BE"},
        {"macintosh", "Mac OS Roman"},
    };
    return opcoes;
}
