// O catálogo embutido confere com as tabelas publicadas: contagens, campos
// obrigatórios, chaves naturais, auxiliares e os quatro destinos dados por inteiro.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogo/embutido.hpp"
#include "catalogo/modelo.hpp"
#include "tabelas_esperadas.hpp"

namespace {

const Catalogo& cat() { return catalogoEmbutido(); }

// Throws when the key is missing, so a test stops with the key's name instead of dereferencing a
// null pointer.
const Destino& destino(std::string_view chave) {
    const Destino* d = acharDestino(cat(), chave);
    if (!d) throw std::runtime_error("destino ausente: " + std::string(chave));
    return *d;
}

std::string juntar(const std::vector<std::string>& v, std::string_view sep) {
    std::string r;
    // The separator goes before each item except the first, so an empty list gives an empty string
    // and a single item gets no separator.
    for (std::size_t i = 0; i < v.size(); ++i) r += (i ? std::string(sep) : "") + v[i];
    return r;
}

std::string numero(double v) {
    // Whole numbers are written without decimals, as in the tables: 31 gives "31", where to_string
    // on the double would give "31.000000".
    return std::trunc(v) == v ? std::to_string(static_cast<long long>(v)) : std::to_string(v);
}

// As demais propriedades de um campo, na notação das tabelas de campos por inteiro.
std::string outrasPropriedades(const CampoDestino& c) {
    // The order of these checks is part of the format, because the result is compared as one
    // string. A sensitive field with a limit of 14 gives "tamanhoMax 14; sensivel true", and a
    // field with none of these properties gives an empty string.
    std::vector<std::string> p;
    if (c.auxiliar) p.push_back("auxiliar true");
    if (c.tamanhoMax) p.push_back("tamanhoMax " + std::to_string(*c.tamanhoMax));
    if (c.sensivel) p.push_back("sensivel true");
    if (c.min) p.push_back("min " + numero(*c.min));
    if (c.max) p.push_back("max " + numero(*c.max));
    if (c.ajuda) p.push_back("ajuda \"" + *c.ajuda + "\"");
    if (c.grupoUi) p.push_back("grupoUi \"" + *c.grupoUi + "\"");
    return juntar(p, "; ");
}

}  // namespace

TEST(CatalogoEmbutido, CabecalhoEContagensGerais) {
    EXPECT_EQ(cat().versao, "2.0.0");
    EXPECT_EQ(cat().geradoEm, "2026-08-16");
    ASSERT_EQ(cat().destinos.size(), 94u);
    // Sets drop repeats, so 94 distinct keys among 94 destinations proves that no key is used
    // twice.
    std::set<std::string> chaves, modulos;
    std::size_t campos = 0;
    for (const auto& d : cat().destinos) {
        chaves.insert(d.chave);
        modulos.insert(d.grupo);
        campos += d.campos.size();
        EXPECT_EQ(d.nivel, NivelDestino::completo) << d.chave;
    }
    EXPECT_EQ(chaves.size(), 94u);
    EXPECT_EQ(modulos.size(), 30u);
    EXPECT_EQ(campos, 2098u);
}

TEST(CatalogoEmbutido, DestinosNaOrdemDosModulosComContagensEObrigatorios) {
    // Must hold before the loop, which reads both lists with the same index.
    ASSERT_EQ(contagens.size(), cat().destinos.size());
    // Highest module position reached so far; it starts at the first module.
    std::size_t ultimoModulo = 0;
    for (std::size_t i = 0; i < contagens.size(); ++i) {
        const auto& d = cat().destinos[i];
        const auto& esperado = contagens[i];
        // Stops at the first mismatch, since from there on every comparison would pair the wrong
        // destinations.
        ASSERT_EQ(d.chave, esperado.chave) << "posição " << i;
        EXPECT_EQ(d.campos.size(), esperado.campos) << d.chave;
        std::vector<std::string> obrigatorios;
        std::set<std::string> chavesCampo;
        for (const auto& c : d.campos) {
            if (c.obrigatorio) obrigatorios.push_back(c.campo);
            // insert reports false in second when the key was already there, which exposes a
            // repeated field within a destination.
            EXPECT_TRUE(chavesCampo.insert(c.campo).second) << d.chave << "." << c.campo;
        }
        EXPECT_EQ(obrigatorios.size(), esperado.obrigatorios) << d.chave;
        EXPECT_EQ(juntar(obrigatorios, ", "), esperado.listaObrigatorios) << d.chave;

        // For an unknown module find returns the end, so pos equals the size of the list and the
        // next assertion rejects it.
        const auto pos = static_cast<std::size_t>(
            std::ranges::find(ordemModulos, d.grupo) - ordemModulos.begin());
        ASSERT_LT(pos, ordemModulos.size()) << d.grupo;
        // Equal positions are allowed because a module holds several destinations, but going back
        // is not: 0, 0, 1 passes and 0, 1, 0 fails. Destinations of one module are therefore
        // contiguous.
        EXPECT_GE(pos, ultimoModulo) << d.chave;
        ultimoModulo = pos;
    }
}

TEST(CatalogoEmbutido, ContagemPorTipoTamanhoMaximoESensiveis) {
    std::map<std::string, std::size_t> porTipo;
    std::size_t comTamanho = 0, sensiveis = 0, comMinMax = 0;
    for (const auto& d : cat().destinos) {
        for (const auto& c : d.campos) {
            ++porTipo[std::string(chaveTipo(c.tipo))];
            // A bool adds 0 or 1, so this counts the fields that have a maximum length.
            comTamanho += c.tamanhoMax.has_value();
            sensiveis += c.sensivel;
            // No embedded field uses a default, an enumeration, a regex or a lookup; adding one to
            // the catalogue requires changing this check.
            EXPECT_FALSE(c.padrao || !c.enumValores.empty() || c.regex || c.lookup)
                << d.chave << "." << c.campo;
            if (c.min || c.max) {
                ++comMinMax;
                // Numeric limits may appear only in this destination; the total of 4 is checked
                // after the loop.
                EXPECT_EQ(d.chave, "parcelas_unificadas") << c.campo;
            }
            ASSERT_FALSE(c.aliases.empty()) << d.chave << "." << c.campo;
            // The field's own key must be the first alias, which also guarantees that a column
            // named exactly like the field is in the list.
            EXPECT_EQ(c.aliases.front(), c.campo) << d.chave;
        }
    }
    const std::map<std::string, std::size_t> esperado = {
        {"texto", 830},   {"inteiro", 407},  {"booleano", 169}, {"texto_longo", 146},
        {"moeda", 108},   {"data", 90},      {"decimal", 87},   {"datahora", 67},
        {"telefone", 38}, {"email", 36},     {"url", 33},       {"cpf", 22},
        {"percentual", 19}, {"uf", 18},      {"cep", 14},       {"cnpj", 5},
        {"cpf_cnpj", 4},  {"hora", 3},       {"json", 2},
    };
    // Comparing whole maps also catches a type that is missing or unexpected. The expected counts
    // add up to 2098, the total number of fields.
    EXPECT_EQ(porTipo, esperado);
    EXPECT_EQ(comTamanho, 959u);
    EXPECT_EQ(sensiveis, 117u);
    EXPECT_EQ(comMinMax, 4u);
}

TEST(CatalogoEmbutido, ChavesNaturaisNomeiamCamposOuOCampoDaTurma) {
    for (const auto& d : cat().destinos) {
        // Each natural key is a list of columns used together, and a destination may have several
        // alternative ones.
        for (const auto& chave : d.chavesNaturais) {
            ASSERT_FALSE(chave.empty()) << d.chave;
            for (const auto& nome : chave) {
                const bool ehCampo = acharCampo(d, nome) != nullptr;
                // A column need not be a field of the destination: the one that receives the
                // chosen class is accepted as well.
                const bool ehTurma = d.escopo && d.escopo->campoTurma == nome;
                EXPECT_TRUE(ehCampo || ehTurma) << d.chave << ": " << nome;
            }
        }
    }
    EXPECT_TRUE(destino("parcelas_unificadas").chavesNaturais.empty());
    // Two alternatives: the code alone, or class name and graduation year together.
    const std::vector<std::vector<std::string>> turmas = {{"codigo"}, {"nome_turma", "ano_formatura"}};
    EXPECT_EQ(destino("turmas").chavesNaturais, turmas);
    const std::vector<std::vector<std::string>> contas = {{"numero_documento", "fornecedor"},
                                                          {"descricao", "data_vencimento", "valor"}};
    EXPECT_EQ(destino("contas_pagar").chavesNaturais, contas);
    // subturmas usa turma_id, que só a turma escolhida fornece.
    EXPECT_EQ(acharCampo(destino("subturmas"), "turma_id"), nullptr);
    EXPECT_EQ(destino("subturmas").escopo->campoTurma, "turma_id");
}

TEST(CatalogoEmbutido, EscoposDeTurma) {
    std::map<std::string, std::string> escopos;
    for (const auto& d : cat().destinos) {
        if (d.escopo) {
            // Joins requirement and column into one text, such as "obrigatorio turma_id", so a
            // single map comparison covers both and also shows destinations with a missing or
            // extra scope.
            escopos[d.chave] = std::string(chaveExigencia(d.escopo->turma)) + " " + d.escopo->campoTurma;
        }
    }
    const std::map<std::string, std::string> esperado = {
        {"formandos", "obrigatorio codigo_turma_id"}, {"subturmas", "obrigatorio turma_id"},
        {"eventos", "opcional turma_id"},             {"planos_pagamento", "obrigatorio turma_id"},
        {"contas_pagar", "opcional codigo_turma_id"}, {"contas_receber", "opcional codigo_turma_id"},
        {"contratos", "obrigatorio codigo_turma_id"}, {"pedidos_compra", "opcional codigo_turma_id"},
        {"enquetes", "obrigatorio codigo_turma_id"},  {"rifas", "obrigatorio turma_id"},
        {"tarefas_internas", "opcional TurmaId"},     {"kids_criancas", "obrigatorio codigo_turma_id"},
        {"kids_diario", "obrigatorio codigo_turma_id"},
    };
    EXPECT_EQ(escopos, esperado);
}

TEST(CatalogoEmbutido, RotasAvisosEEstrategia) {
    for (const auto& d : cat().destinos) {
        const std::string base = "/api/admin/rozidurevo/" + d.chave;
        EXPECT_EQ(d.endpoints.criar, base);
        if (d.chave == "parcelas_unificadas") {
            // This destination has the creation route and nothing else, so each of the other
            // routes must be empty.
            EXPECT_FALSE(d.endpoints.lote || d.endpoints.buscar || d.endpoints.valores ||
                         d.endpoints.atualizar || d.endpoints.excluir);
            EXPECT_EQ(d.estrategia, "parcelas_unificadas");
            EXPECT_EQ(d.aviso, "Cada linha gera várias parcelas conforme o valor total e o número de "
                               "parcelas. O formando é localizado pelo CPF.");
            // Skips the general rules below, which this destination does not follow.
            continue;
        }
        // Comparing an optional with a string also fails when the optional is empty, so these
        // lines check both presence and value.
        EXPECT_EQ(d.endpoints.lote, base + "/lote") << d.chave;
        EXPECT_EQ(d.endpoints.buscar, base + "/existentes") << d.chave;
        EXPECT_EQ(d.endpoints.valores, base + "/valores") << d.chave;
        // The ":id" is literal text in the catalogue, a placeholder and not a real identifier.
        EXPECT_EQ(d.endpoints.atualizar, base + "/:id") << d.chave;
        EXPECT_FALSE(d.estrategia) << d.chave;
        if (d.chave == "vinculos_foto_formando") {
            // A link cannot be undone, so there is no deletion route, and the notice must say so.
            EXPECT_FALSE(d.endpoints.excluir);
            EXPECT_EQ(d.aviso, "Use quando a separação vier de um sistema anterior. O vínculo não é "
                               "desfeito pelo rollback.");
        } else {
            EXPECT_EQ(d.endpoints.excluir, base + "/:id") << d.chave;
            EXPECT_FALSE(d.aviso) << d.chave;
        }
    }
}

TEST(CatalogoEmbutido, CamposAuxiliares) {
    // The destinations in each list follow catalogue order, because achados is filled while
    // walking it; moving a destination may require reordering them here.
    const std::map<std::string, std::vector<std::string>> esperado = {
        {"cpf_formando", {"campos_customizados", "parcelas", "ingressos", "treino_inscricoes",
                          "acordos_negociacao"}},
        {"cliente_documento", {"crm_oportunidades", "crm_atividades"}},
        {"cpf_funcionario", {"ponto_marcacoes", "exames_sst", "sst_treinamento_participacoes"}},
        {"sku", {"estoque_movimentacoes", "wms_lotes", "pcp_ordens", "pcp_boms"}},
        {"contrato_numero", {"contrato_assinaturas"}},
        {"placa", {"abastecimentos", "frota_manutencoes", "frota_multas"}},
    };
    std::map<std::string, std::vector<std::string>> achados;
    for (const auto& d : cat().destinos) {
        for (const auto& c : d.campos) {
            if (!c.auxiliar) {
                // The standard help text belongs to auxiliary fields alone, so an ordinary field
                // carrying it would point to a lost auxiliary mark.
                EXPECT_FALSE(c.ajuda && *c.ajuda == ajudaCampoAuxiliar) << d.chave << "." << c.campo;
                continue;
            }
            achados[c.campo].push_back(d.chave);
            // Every auxiliary field must be mandatory.
            EXPECT_TRUE(c.obrigatorio) << d.chave << "." << c.campo;
            EXPECT_EQ(c.ajuda, std::string(ajudaCampoAuxiliar)) << d.chave << "." << c.campo;
            // The three document fields may be typed as CPF or as text; the remaining auxiliary
            // fields must be text.
            const bool documento = c.campo == "cpf_formando" || c.campo == "cliente_documento" ||
                                   c.campo == "cpf_funcionario";
            if (documento) {
                EXPECT_TRUE(c.tipo == TipoCampo::cpf || c.tipo == TipoCampo::texto) << d.chave;
            } else {
                EXPECT_EQ(c.tipo, TipoCampo::texto) << d.chave << "." << c.campo;
            }
        }
    }
    // Catches auxiliary fields that are missing as well as ones that were not expected.
    EXPECT_EQ(achados, esperado);
}

TEST(CatalogoEmbutido, QuatroDestinosPorInteiro) {
    // Counts the rows already read for each destination, which gives the position of the next
    // field to compare.
    std::map<std::string, std::size_t> vistos;
    for (const auto& e : camposPorInteiro) {
        const Destino& d = destino(e.destino);
        // The increment happens after the read: a destination's first row gets 0, the second 1.
        // Table rows must therefore follow field order within each destination, though rows of
        // different destinations could be mixed.
        const std::size_t i = vistos[e.destino]++;
        ASSERT_LT(i, d.campos.size()) << e.destino;
        const CampoDestino& c = d.campos[i];
        // Adds destination and field to any failure message below, since the individual checks do
        // not name them.
        SCOPED_TRACE(std::string(e.destino) + "." + e.campo);
        EXPECT_EQ(c.campo, e.campo);
        EXPECT_EQ(c.rotulo, e.rotulo);
        EXPECT_EQ(chaveTipo(c.tipo), e.tipo);
        EXPECT_EQ(c.obrigatorio, e.obrigatorio);
        EXPECT_EQ(outrasPropriedades(c), e.outras);
        EXPECT_EQ(c.aliases, e.aliases);
    }
    // The loop above only proves that the listed fields match; equal counts also rule out extra
    // fields at the end of a destination.
    for (const auto& [chave, n] : vistos) EXPECT_EQ(destino(chave).campos.size(), n) << chave;

    EXPECT_EQ(destino("subturmas").nome, "Subturmas");
    EXPECT_EQ(destino("vinculos_foto_formando").nome, "Vínculos foto → formando");
    EXPECT_EQ(destino("vinculos_foto_formando").grupo, "Galerias");
    EXPECT_EQ(destino("parcelas").descricao, "Parcelas do formando, uma linha por parcela");
    EXPECT_EQ(destino("parcelas_unificadas").campos.back().grupoUi, "Outros");
}

TEST(CatalogoEmbutido, ExcecoesDeRotuloESinonimo) {
    const auto* m3 = acharCampo(destino("wms_estruturas"), "capacidade_volume_m3");
    ASSERT_NE(m3, nullptr);
    EXPECT_EQ(m3->rotulo, "Capacidade volume m³");
    // The label uses the superscript ³ while the key uses a plain 3, so the aliases have to
    // contain both spellings.
    const std::vector<std::string> m3Aliases = {"capacidade_volume_m3", "capacidade volume m3",
                                                "capacidade volume m³", "m3 volume capacidade"};
    EXPECT_EQ(m3->aliases, m3Aliases);
    // The same list must hold in both destinations below, where the label is "Estrutura" and not a
    // form of the key.
    const std::vector<std::string> bom = {"bom_id", "bom id", "estrutura", "id bom"};
    for (const auto* chave : {"pcp_ordens", "pcp_bom_itens"}) {
        const auto* c = acharCampo(destino(chave), "bom_id");
        // Asserted first because the pointer is dereferenced right after.
        ASSERT_NE(c, nullptr) << chave;
        EXPECT_EQ(c->rotulo, "Estrutura");
        EXPECT_EQ(c->aliases, bom);
    }
    const CampoDestino obs = campoObservacoes();
    EXPECT_EQ(obs.campo, "observacoes");
    EXPECT_EQ(obs.tipo, TipoCampo::textoLongo);
    EXPECT_FALSE(obs.obrigatorio);
}

TEST(CatalogoEmbutido, MontadoUmaVezECompartilhado) {
    // Equal addresses mean that both calls return the same object. The helpers here depend on
    // that, since they hand out references into the catalogue obtained by separate calls.
    EXPECT_EQ(&catalogoEmbutido(), &catalogoEmbutido());
}
