/*
 * Assembles interface strings from plain data, with no state kept between calls. Counts that may
 * grow large pass through milharBr() for dot grouping, and the file line adds its parts only when
 * the data exists.
 */
#include "telas/assistente/textos_assistente.hpp"

#include "catalogo/consulta.hpp"
#include "comum/formatacao.hpp"

std::string milharBr(std::int64_t n) {
    const bool negativo = n < 0;
    // Negating the lowest int64 would overflow, so 1 is added before the sign flips and restored
    // in unsigned arithmetic: -5 becomes 4, then 5.
    const auto magnitude = negativo ? static_cast<unsigned long long>(-(n + 1)) + 1 : static_cast<unsigned long long>(n);
    const std::string d = std::to_string(magnitude);
    std::string r;
    for (std::size_t i = 0; i < d.size(); ++i) {
        // A dot goes in when the digits left are a multiple of 3: "1234567" gets one at i = 1 (6
        // left) and i = 4 (3 left). Testing i avoids a leading dot in "123456".
        if (i && (d.size() - i) % 3 == 0) r += '.';
        r += d[i];
    }
    return negativo ? "-" + r : r;
}

std::string linhaCartaoDestino(const Destino& d) {
    std::string r = milharBr(static_cast<std::int64_t>(d.campos.size())) + " campos";
    if (d.escopo) r += " · exige turma";
    if (!d.chavesNaturais.empty()) r += " · deduplica";
    return r;
}

std::string subtituloDestinos(const Catalogo& c) {
    const auto e = estatisticasCatalogo(c);
    return milharBr(static_cast<std::int64_t>(e.destinos)) + " destinos em " +
           milharBr(static_cast<std::int64_t>(e.modulos)) + " módulos, " +
           milharBr(static_cast<std::int64_t>(e.campos)) + " campos mapeáveis";
}

std::string rotuloCampoTurma(const EscopoDestino& e) {
    return e.turma == ExigenciaTurma::obrigatorio ? "Turma (obrigatória)" : "Turma (opcional)";
}

std::string textoUsoTemplate(const TemplateGuardado& t) {
    // An empty description counts as absent.
    if (t.descricao && !t.descricao->empty()) return *t.descricao;
    return "Usado " + std::to_string(t.usos) + "x";
}

std::string linhaArquivo(const ConfigOrigem& config, const InfoOrigem* info) {
    // The configured size wins over the one in info; with neither, 0 is formatted.
    std::string r = formatarBytes(static_cast<double>(config.tamanho.value_or(info ? info->tamanho : 0)));
    if (!info) return r;
    r += " · " + milharBr(info->totalLinhas) + " linhas de dados";
    if (!info->encoding.empty() && info->encoding != "n/a") r += " · " + info->encoding;
    if (info->delimitador && !info->delimitador->empty())
        r += " · separador \"" + (*info->delimitador == "\t" ? std::string("Tab") : *info->delimitador) + "\"";
    return r;
}

std::string linhaArquivoContando(const ConfigOrigem& config) {
    // Passing null info makes linhaArquivo() stop after the size.
    return linhaArquivo(config, nullptr) + " · contando linhas…";
}

std::string tituloPrevia(std::size_t colunas) { return "Como o app entendeu (" + std::to_string(colunas) + " colunas)"; }
std::string tituloLayout(std::size_t campos) { return "Layout posicional (" + std::to_string(campos) + " campos)"; }
