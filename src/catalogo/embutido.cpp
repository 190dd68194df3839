/*
 * Builds the embedded catalogue by joining two text tables: one gives the destinations, the other
 * their fields. Each field gets its label and synonyms from the general rules, unless an exception
 * for that destination and field replaces them. The destination parcelas_unificadas goes further
 * and takes whole definitions from a list written here. The two tables must agree on the
 * destinations, otherwise building throws std::logic_error. The shared catalogue is built on first
 * use and then handed out by reference.
 */
#include "catalogo/embutido.hpp"

#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "catalogo/dados_embutidos.hpp"
#include "catalogo/leitura_tabelas.hpp"
#include "catalogo/rotulos.hpp"

namespace {

// Campo escrito por inteiro, fora das regras de rótulo e sinônimo.
struct CampoEscrito {
    // Entries below are filled by position, so reordering these members would change what each
    // initializer means; min and max would even swap without a compile error.
    std::string_view campo;
    std::string_view rotulo;
    std::vector<std::string> aliases;
    std::optional<double> min;
    std::optional<double> max;
    std::optional<std::string> ajuda;
};

// "Parcelas em linha única": uma linha por formando vira N parcelas; rótulos,
// sinônimos, faixas e ajudas próprios. O último campo é campoObservacoes().
const std::vector<CampoEscrito>& camposParcelasUnificadas() {
    static const std::vector<CampoEscrito> campos = {
        {"cpf_formando", "CPF do formando",
         {"cpf_formando", "cpf", "cpf formando", "documento", "cpf do titular"}, {}, {},
         "O formando é localizado por este CPF"},
        {"valor_total", "Valor total do plano",
         {"valor_total", "valor total", "total", "valor do plano", "total valor"}, {}, {}, {}},
        {"numero_parcelas", "Número de parcelas",
         {"numero_parcelas", "numero parcelas", "qtd parcelas", "quantidade de parcelas", "parcelas"},
         1, {}, {}},
        {"data_primeira_parcela", "Data da 1ª parcela",
         {"data_primeira_parcela", "data primeira parcela", "primeiro vencimento",
          "vencimento inicial"},
         {}, {},
         "Sem esta data as parcelas pagas ficam com a data de hoje e as pendentes vencem nos "
         "meses seguintes"},
        {"dia_vencimento", "Dia do vencimento",
         {"dia_vencimento", "dia vencimento", "dia de vencimento", "vencimento dia"}, 1, 31, {}},
        {"parcelas_pagas", "Parcelas já pagas",
         {"parcelas_pagas", "parcelas pagas", "qtd pagas", "pagas"}, 0, {},
         "Quantas das parcelas já estão quitadas"},
        {"parcelas_restantes", "Parcelas restantes",
         {"parcelas_restantes", "parcelas restantes", "qtd restantes", "a vencer", "restantes"}, 0,
         {}, "Alternativa a Parcelas já pagas: uma das duas basta"},
        {"valor_pago", "Valor já pago", {"valor_pago", "valor pago", "total pago", "pago"}, {}, {},
         "Usado para deduzir quantas parcelas estão quitadas quando as colunas de quantidade não "
         "vierem"},
        {"metodo_pagamento_preferido", "Forma de pagamento",
         {"metodo_pagamento_preferido", "forma de pagamento", "forma pagamento", "metodo",
          "método de pagamento"},
         {}, {}, {}},
    };
    return campos;
}

// Exceções pontuais às regras, por destino e campo.
std::optional<std::string> rotuloExcecao(std::string_view destino, std::string_view campo) {
    if (destino == "wms_estruturas" && campo == "capacidade_volume_m3") {
        return "Capacidade volume m³";
    }
    return std::nullopt;
}

// The two destinations listed share one synonym list for bom_id; elsewhere that field follows the
// general rule.
std::optional<std::vector<std::string>> aliasesExcecao(std::string_view destino,
                                                       std::string_view campo) {
    if (campo == "bom_id" && (destino == "pcp_ordens" || destino == "pcp_bom_itens")) {
        return std::vector<std::string>{"bom_id", "bom id", "estrutura", "id bom"};
    }
    return std::nullopt;
}

CampoDestino montarCampo(std::string_view destino, const CampoTabela& t) {
    ExtrasCampo extras;
    extras.tamanhoMax = t.tamanhoMax;
    extras.auxiliar = t.auxiliar;
    extras.sensivel = t.sensivel;
    if (t.auxiliar) extras.ajuda = std::string(ajudaCampoAuxiliar);

    std::string rotulo = rotuloExcecao(destino, t.campo).value_or(rotuloDoCampo(t.campo));
    // The label is settled first because the synonym rule receives it: a label from rotuloExcecao
    // therefore also feeds the synonyms.
    std::vector<std::string> aliases =
        aliasesExcecao(destino, t.campo).value_or(aliasesDoCampo(t.campo, rotulo));

    if (destino == "parcelas_unificadas") {
        if (t.campo == "observacoes") {
            // Label, synonyms and UI group come from the shared definition, while type, obligation
            // and maximum size come from the table. The table's size replaces the shared 2000 even
            // when the table gives none.
            CampoDestino c = campoObservacoes();
            c.tipo = t.tipo;
            c.obrigatorio = t.obrigatorio;
            c.tamanhoMax = t.tamanhoMax;
            return c;
        }
        // A match overwrites label, synonyms, range and help, including with empty values: an
        // entry without help also removes the auxiliary help set above. Size, auxiliar and
        // sensivel stay as the table has them. A field missing from the list keeps the results of
        // the general rules.
        for (const auto& e : camposParcelasUnificadas()) {
            if (e.campo != t.campo) continue;
            rotulo = std::string(e.rotulo);
            aliases = e.aliases;
            extras.min = e.min;
            extras.max = e.max;
            extras.ajuda = e.ajuda;
        }
    }
    // Both builders have the same signature, so the choice is a plain function pointer.
    auto construir = t.obrigatorio ? campoObrigatorio : campoOpcional;
    return construir(t.campo, std::move(rotulo), t.tipo, std::move(aliases), std::move(extras));
}

}  // namespace

Catalogo montarCatalogoEmbutido() {
    Catalogo catalogo;
    catalogo.versao = "2.0.0";
    catalogo.geradoEm = "2026-08-16";
    catalogo.destinos = lerTabelaDestinos(textoDestinosEmbutidos);

    auto tabelaCampos = lerTabelaCampos(textoCamposEmbutidos);
    // Keys and pointers refer to elements of tabelaCampos, which must not grow or be destroyed
    // while this map is in use.
    std::unordered_map<std::string_view, const CamposTabela*> porDestino;
    for (const auto& entrada : tabelaCampos) porDestino.emplace(entrada.destino, &entrada);
    // emplace ignores a repeated key, so a destination listed twice in the fields table lowers
    // this count: 94 lines with one repeated give 93 keys, which differs from 94 destinations and
    // throws. With distinct destination keys, equal counts plus the lookup below also rule out
    // field lists that belong to no destination.
    if (porDestino.size() != catalogo.destinos.size()) {
        throw std::logic_error("campos: número de destinos difere da tabela de destinos");
    }
    for (auto& destino : catalogo.destinos) {
        const auto it = porDestino.find(destino.chave);
        if (it == porDestino.end()) {
            throw std::logic_error("campos: destino sem lista de campos: " + destino.chave);
        }
        destino.campos.reserve(it->second->campos.size());
        for (const auto& campo : it->second->campos) {
            destino.campos.push_back(montarCampo(destino.chave, campo));
        }
    }
    return catalogo;
}

CampoDestino campoObservacoes() {
    return campoOpcional("observacoes", "Observações", TipoCampo::textoLongo,
                         {"observacoes", "observações", "obs", "observação", "notas", "notes",
                          "comentarios"},
                         {.tamanhoMax = 2000, .grupoUi = "Outros"});
}

const Catalogo& catalogoEmbutido() {
    // If building throws, the static stays uninitialised, the exception reaches the caller and the
    // next call tries again.
    static const Catalogo catalogo = montarCatalogoEmbutido();
    return catalogo;
}
