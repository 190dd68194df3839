// Leitor de JSON e JSON Lines: o texto inteiro pelo host, registros achatados em memória.
#include <algorithm>

#include "comum/texto.hpp"
#include "nativo/arquivos.hpp"
#include "origem/formato.hpp"
#include "origem/grade.hpp"
#include "origem/json_origem.hpp"
#include "origem/leitor_texto.hpp"

// Loads the whole file as text, turns it into records by one of two routes, flattens them into a
// grid and hands that to gradeEmMemoria. JSON Lines also yields the file line of each record and
// the list of rejected lines, which feed error messages and the grid's info. A plain document must
// contain at least one record, while a JSON Lines text with neither records nor invalid lines
// passes through with none.
Resultado<std::unique_ptr<GradeOrigem>> lerJsonOrigem(const ConfigOrigem& config) {
    if (!config.caminho) return falha(kMsgSemArquivo);
    auto texto = arquivoLerTexto(*config.caminho, std::nullopt, opcoesLeituraDe(config));
    if (!texto) return std::unexpected(texto.error());

    std::vector<Json> registros;
    std::vector<std::size_t> linhasRegistros;  // JSON Lines: a linha do arquivo de cada registro
    InfoExtra extra;
    if (config.formato.value_or("") == kFormatoJsonl) {
        auto lidas = lerJsonLinhas(*texto);
        registros = std::move(lidas.registros);
        linhasRegistros = std::move(lidas.linhas);
        extra.linhasInvalidas.assign(lidas.invalidas.begin(), lidas.invalidas.end());
        // Nenhuma linha aproveitável (um CSV lido como JSON Lines, por exemplo):
        // zero registros calados esconderiam o engano.
        if (registros.empty() && !extra.linhasInvalidas.empty())
            return falha("Nenhuma linha de JSON Lines válida. " + avisoLinhasInvalidas(extra.linhasInvalidas));
    } else {
        auto doc = analisarJson(*texto);
        if (!doc) return std::unexpected(doc.error());
        registros = localizarArrayRegistros(*doc, config.caminhoArray.value_or(""));
        if (registros.empty()) return falha(kMsgSemArray);
    }
    auto grade = registrosParaGrade(registros);
    registros.clear();
    if (const std::size_t r = grade.registroComColunasDemais)
        return falha(mensagemColunasDemais(r <= linhasRegistros.size() ? linhasRegistros[r - 1] : r));
    auto pularFim = static_cast<std::size_t>(std::max<std::int64_t>(0, config.pularFim.value_or(0)));
    // The min keeps the unsigned subtraction from wrapping: pularFim 10 on 4 rows leaves 0.
    grade.linhas.resize(grade.linhas.size() - std::min(pularFim, grade.linhas.size()));
    // Marks pair with rows by index, so they shrink together.
    grade.separadores.resize(grade.linhas.size());

    extra.encoding = config.encoding.value_or("utf-8");
    extra.tamanho = static_cast<std::int64_t>(comprimentoUtf16(*texto));
    return gradeEmMemoria(config, std::move(grade.cabecalhos), std::move(grade.linhas),
                          std::move(extra), std::move(grade.separadores));
}
