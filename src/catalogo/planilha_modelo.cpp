/*
 * Builds the content of a destination's template spreadsheet in memory and later recognises its
 * example row in a file that was read back. camposDoModelo fixes which fields take part and in
 * what order, and abasDoModelo uses that one list for both sheets, so data columns and instruction
 * rows correspond. exemploCampo supplies the example text both when the row is written and when
 * exemplosDoModelo rebuilds it per file column, and ehLinhaDeExemplo compares against that result.
 * The comparison therefore holds only while both sides get their text from the same function.
 * gerarModelo hands the finished sheets to the spreadsheet writer.
 */
#include "catalogo/planilha_modelo.hpp"

#include <algorithm>

#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"

namespace {

// The last line assumes that whatever is neither string nor double is a bool. Another alternative
// added to ValorPadrao would make std::get throw there, so it needs its own branch first.
std::string textoDoPadrao(const ValorPadrao& padrao) {
    if (const auto* s = std::get_if<std::string>(&padrao)) return *s;
    if (const auto* d = std::get_if<double>(&padrao)) return textoDeNumero(*d);
    return std::get<bool>(padrao) ? "true" : "false";
}

std::string juntar(const std::vector<std::string>& partes, std::string_view separador) {
    std::string r;
    // The separator goes before every part but the first, so an empty list gives "" and a single
    // part comes back alone. Empty parts are joined too: callers must leave them out beforehand.
    for (std::size_t i = 0; i < partes.size(); ++i) {
        if (i > 0) r += separador;
        r += partes[i];
    }
    return r;
}

double larguraColunaDados(const CampoDestino& campo) {
    // The label is measured without the " *" that abasDoModelo may append; the extra 6 leaves
    // space for it. A label of 5 units gives 11 and is raised to 14, one of 20 gives 26, and one
    // of 50 gives 56 and is cut to 40.
    const auto largura = static_cast<double>(comprimentoUtf16(campo.rotulo)) + 6;
    return std::clamp(largura, 14.0, 40.0);
}

std::vector<ValorCelula> linhaTexto(std::string texto) { return {ValorCelula(std::move(texto))}; }

std::string linhaTurma(const Destino& d) {
    if (!d.escopo) return {};
    return std::string("A turma ") +
           (d.escopo->turma == ExigenciaTurma::obrigatorio ? "é obrigatória e" : "pode ser") +
           " escolhida no app, não vai na planilha.";
}

}  // namespace

// The pointers refer to elements of destino.campos, so destino must outlive the result and its
// field list must not change meanwhile.
std::vector<const CampoDestino*> camposDoModelo(const Destino& destino) {
    std::vector<const CampoDestino*> obrigatorios;
    std::vector<const CampoDestino*> demais;
    for (const auto& c : destino.campos) {
        if (c.auxiliar && !c.obrigatorio) continue;
        (c.obrigatorio ? obrigatorios : demais).push_back(&c);
    }
    // Two lists keep the original order inside each part. With A optional, B required and C
    // required, the result is B, C, A.
    obrigatorios.insert(obrigatorios.end(), demais.begin(), demais.end());
    return obrigatorios;
}

std::string exemploCampo(const CampoDestino& campo) {
    // The default comes before everything else, so a numeric field with a default shows that
    // default and not the sample of its type. Changing this precedence also changes which rows are
    // recognised as the example.
    if (campo.padrao) return textoDoPadrao(*campo.padrao);
    if (!campo.enumValores.empty()) return campo.enumValores.front();
    switch (campo.tipo) {
        case TipoCampo::cpf: return "123.456.789-09";
        case TipoCampo::cnpj: return "12.345.678/0001-95";
        case TipoCampo::cpfCnpj: return "123.456.789-09";
        case TipoCampo::cep: return "01310-100";
        case TipoCampo::email: return "nome@exemplo.com";
        case TipoCampo::telefone: return "(11) 98888-7777";
        case TipoCampo::uf: return "SP";
        case TipoCampo::data: return "31/12/2026";
        case TipoCampo::hora: return "14:30";
        case TipoCampo::datahora: return "31/12/2026 14:30";
        case TipoCampo::moeda: return "1.234,56";
        case TipoCampo::decimal: return "10,5";
        case TipoCampo::percentual: return "12,5";
        case TipoCampo::inteiro: return "10";
        case TipoCampo::booleano: return "Sim";
        case TipoCampo::url: return "https://exemplo.com";
        case TipoCampo::json: return R"({"chave":"valor"})";
        case TipoCampo::lista: return "valor 1, valor 2";
        case TipoCampo::lookup: return "nome do registro existente";
        case TipoCampo::textoLongo: return "Texto livre";
        // An enumeration reaches this point only when it has no values. Like plain text it falls
        // through to the label, so "Nome" becomes "Exemplo de nome".
        case TipoCampo::texto:
        case TipoCampo::enumeracao: break;
    }
    return "Exemplo de " + minusculas(campo.rotulo);
}

std::string formatoAceito(const CampoDestino& campo) {
    switch (campo.tipo) {
        case TipoCampo::data: return "dd/mm/aaaa (também aceita aaaa-mm-dd)";
        case TipoCampo::hora: return "hh:mm";
        case TipoCampo::datahora: return "dd/mm/aaaa hh:mm";
        case TipoCampo::moeda:
        case TipoCampo::decimal:
        case TipoCampo::percentual: return "vírgula como separador decimal (1.234,56)";
        case TipoCampo::booleano: return "Sim/Não, S/N, 1/0, true/false";
        case TipoCampo::cpf:
        case TipoCampo::cnpj:
        case TipoCampo::cpfCnpj:
        case TipoCampo::cep:
        case TipoCampo::telefone: return "com ou sem pontuação";
        case TipoCampo::uf: return "sigla de 2 letras";
        case TipoCampo::lista: return "valores separados por vírgula";
        // An enumeration without values yields an empty text here, the same result as a type with
        // no format to explain.
        case TipoCampo::enumeracao: return juntar(campo.enumValores, " · ");
        case TipoCampo::lookup: return "o nome do registro; o app resolve o vínculo";
        default: return {};
    }
}

std::string observacoesCampo(const CampoDestino& campo) {
    // Only notes that exist enter the list, so the joined text has no stray separators. Help "Nome
    // completo" with a limit of 80 gives "Nome completo. Máximo de 80 caracteres", and a field
    // with no notes gives "".
    std::vector<std::string> partes;
    if (campo.ajuda && !campo.ajuda->empty()) partes.push_back(*campo.ajuda);
    if (campo.tamanhoMax) {
        partes.push_back("Máximo de " + std::to_string(*campo.tamanhoMax) + " caracteres");
    }
    if (campo.min || campo.max) {
        partes.push_back("Faixa: " + (campo.min ? textoDeNumero(*campo.min) : std::string()) +
                         " a " + (campo.max ? textoDeNumero(*campo.max) : std::string()));
    }
    if (campo.padrao) partes.push_back("Se ficar vazio, entra \"" + textoDoPadrao(*campo.padrao) + "\"");
    if (!campo.aliases.empty()) {
        partes.push_back("Também reconhece a coluna: " + juntar(campo.aliases, ", "));
    }
    return juntar(partes, ". ");
}

std::string nomeArquivoModelo(const Destino& destino) {
    std::string nome = "modelo-";
    // Tells whether the last character written was a substitute dash, so a run of refused bytes
    // yields one dash: "a//b" becomes "modelo-a-b.xlsx". The test is per byte, so a two-byte UTF-8
    // letter also gives a single dash. A dash present in the key is copied and ends the run.
    bool emSequencia = false;
    for (const char c : destino.chave) {
        const bool aceito = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (aceito) {
            nome += c;
            emSequencia = false;
        } else if (!emSequencia) {
            nome += '-';
            emSequencia = true;
        }
    }
    return nome + ".xlsx";
}

std::vector<AbaPlanilha> abasDoModelo(const Destino& destino) {
    const auto campos = camposDoModelo(destino);

    // Both rows and the width vector must exist before the loop, which indexes linhas[0] and
    // linhas[1] and dereferences larguras.
    AbaPlanilha dados{"Dados", {{}, {}}, std::vector<double>{}};
    for (const CampoDestino* c : campos) {
        // exemplosDoModelo looks for this same " *" suffix, so the two must change together.
        dados.linhas[0].emplace_back(c->rotulo + (c->obrigatorio ? " *" : ""));
        dados.linhas[1].emplace_back(exemploCampo(*c));
        dados.larguras->push_back(larguraColunaDados(*c));
    }

    // The five widths belong to the five columns of the table added further down.
    AbaPlanilha instrucoes{"Instruções", {}, std::vector<double>{30, 13, 22, 42, 70}};
    auto& linhas = instrucoes.linhas;
    linhas.push_back(linhaTexto("Modelo de importação  " + destino.nome));
    linhas.push_back(linhaTexto(destino.descricao));
    // The class and warning rows are added even when their text is empty, which keeps the table
    // header on the eighth row for every destination.
    linhas.push_back(linhaTexto(linhaTurma(destino)));
    linhas.push_back(linhaTexto(destino.aviso.value_or("")));
    linhas.push_back(linhaTexto("Preencha a aba Dados. A linha de exemplo pode ser apagada ou substituída."));
    linhas.push_back(linhaTexto("Colunas com * são obrigatórias. Colunas que você não usa podem ser removidas."));
    linhas.push_back(linhaTexto(""));
    linhas.push_back({std::string("Coluna"), std::string("Obrigatório"), std::string("Tipo"),
                      std::string("Formato aceito"), std::string("Observações")});
    for (const CampoDestino* c : campos) {
        linhas.push_back({c->rotulo, std::string(c->obrigatorio ? "Sim" : "Não"),
                          std::string(rotuloTipo(c->tipo)), formatoAceito(*c), observacoesCampo(*c)});
    }
    return {std::move(dados), std::move(instrucoes)};
}

std::vector<std::optional<std::string>> exemplosDoModelo(const Destino& destino,
                                                         const std::vector<std::string>& cabecalhos) {
    const auto campos = camposDoModelo(destino);
    std::vector<std::optional<std::string>> exemplos(cabecalhos.size());
    std::size_t doModelo = 0;
    for (std::size_t i = 0; i < cabecalhos.size(); ++i) {
        const std::string_view cabecalho = aparar(cabecalhos[i]);
        // The match is exact after trimming, so case and accents count. The break makes the first
        // field win when two share a label.
        for (const CampoDestino* c : campos)
            if (cabecalho == c->rotulo || cabecalho == c->rotulo + " *") {
                exemplos[i] = exemploCampo(*c);
                ++doModelo;
                break;
            }
    }
    // With one recognised column, a real row that happens to hold "SP" under a state field could
    // pass for the example. The count is of file columns, so a repeated header counts each time.
    if (doModelo < 2) exemplos.clear();
    return exemplos;
}

bool ehLinhaDeExemplo(const std::vector<std::optional<std::string>>& exemplos,
                      const std::vector<std::string>& celulas) {
    // Without this test the loop would find nothing to refuse and any row would be taken for the
    // example.
    if (exemplos.empty()) return false;
    for (std::size_t i = 0; i < exemplos.size(); ++i) {
        if (!exemplos[i]) continue;
        // A row may have fewer cells than the header; the missing ones are compared as empty text
        // instead of being read past the end.
        const std::string_view celula = i < celulas.size() ? aparar(celulas[i]) : std::string_view();
        if (celula != *exemplos[i]) return false;
    }
    return true;
}

Resultado<std::vector<unsigned char>> gerarModelo(const Destino& destino) {
    return gerarPlanilha(abasDoModelo(destino));
}
