#include "importacao/processar_linha.hpp"

#include <unordered_map>

#include "catalogo/planilha_modelo.hpp"
#include "comum/texto.hpp"
#include "importacao/configuracao_regras.hpp"
#include "mapeamento/avaliacao.hpp"
#include "mapeamento/sugestao.hpp"
#include "valores/normalizacao.hpp"
#include "valores/tratativas.hpp"
#include "valores/validacao.hpp"

Json montarEscopo(const Destino& destino, const std::optional<Json>& turmaId) {
    Json escopo = Json::object();
    // The scope stays an empty object unless the destination names a class field and a non-null
    // class was given.
    if (destino.escopo && !destino.escopo->campoTurma.empty() && turmaId && !turmaId->is_null())
        escopo[destino.escopo->campoTurma] = *turmaId;
    return escopo;
}

std::vector<std::string> camposPreenchidosPorVinculo(const Destino& destino, const Json& escopo) {
    if (!destino.escopo || destino.escopo->campoTurma.empty()) return {};
    const std::string& campo = destino.escopo->campoTurma;
    if (auto it = escopo.find(campo); it != escopo.end() && !it->is_null()) return {};
    return {campo};
}

namespace {

// Uma entrada ativa já resolvida contra o destino.
struct EntradaPronta {
    std::string campo;
    int indiceCampo = -1;  // posição em destino.campos; -1 quando o destino não tem o campo
    CadeiaTratativas cadeia;
};

}  // namespace

struct PreparadorLinhas::Dados {
    const ContextoProcessamento& ctx;
    const Destino& destino;
    MapeamentosCompilados mapeamentos;
    std::vector<EntradaPronta> entradas;                  // ativas, na ordem da lista
    std::vector<const TabelaVinculos*> vinculos;          // por campo do destino (nullptr: sem lookup/tabela)
    std::vector<std::optional<std::string>> padroes;      // por campo do destino
    std::unordered_map<std::string, int> posicaoCampo;    // nome -> posição
    std::vector<std::optional<std::string>> exemplos;     // da planilha-modelo, por coluna (vazio: não é o modelo)
    // Os campos que uma linha pode preencher ou cobrar, em ordem do catálogo: os
    // mapeados, os com padrão e os obrigatórios. Os outros ficam sempre vazios e
    // nem padrão nem validação têm o que fazer com eles.
    std::vector<std::size_t> visitados;
    std::vector<std::size_t> comPadrao;
    std::vector<bool> porVinculo;  // por campo do destino: preenchido por um vínculo de conciliação

    explicit Dados(const ContextoProcessamento& c)
        : ctx(c), destino(*c.destino), mapeamentos(c.config.mapeamentos, c.cabecalhos),
          exemplos(exemplosDoModelo(*c.destino, c.cabecalhos)) {
        for (std::size_t i = 0; i < destino.campos.size(); ++i)
            posicaoCampo.emplace(destino.campos[i].campo, static_cast<int>(i));
        for (const auto& m : c.config.mapeamentos) {
            if (!m.estaAtivo()) continue;
            // O campo que o escopo preenche (a turma escolhida) vem só do escopo,
            // mesmo que uma coluna ou um alias aprendido também o alimente.
            if (c.escopo.contains(m.campo) && !c.escopo[m.campo].is_null()) continue;
            auto it = posicaoCampo.find(m.campo);
            entradas.push_back({m.campo, it == posicaoCampo.end() ? -1 : it->second, CadeiaTratativas(m.transformacoes)});
        }
        vinculos.assign(destino.campos.size(), nullptr);
        padroes.resize(destino.campos.size());
        porVinculo.assign(destino.campos.size(), false);
        for (const auto& campo : c.preenchidosPorVinculo)
            if (auto it = posicaoCampo.find(campo); it != posicaoCampo.end())
                porVinculo[static_cast<std::size_t>(it->second)] = true;
        for (std::size_t i = 0; i < destino.campos.size(); ++i) {
            const auto& campo = destino.campos[i];
            if (campo.lookup) {
                static const TabelaVinculos vazia;
                auto t = c.lookups.find(campo.campo);
                vinculos[i] = t == c.lookups.end() ? &vazia : &t->second;
            }
            if (campo.padrao) padroes[i] = textoDoPadrao(*campo.padrao);
        }
        std::vector<bool> mapeado(destino.campos.size(), false);
        for (const auto& e : entradas)
            if (e.indiceCampo >= 0) mapeado[static_cast<std::size_t>(e.indiceCampo)] = true;
        for (std::size_t i = 0; i < destino.campos.size(); ++i) {
            if (padroes[i]) comPadrao.push_back(i);
            if (mapeado[i] || padroes[i] || destino.campos[i].obrigatorio) visitados.push_back(i);
        }
    }
};

PreparadorLinhas::PreparadorLinhas(const ContextoProcessamento& contexto)
    : dados_(std::make_unique<Dados>(contexto)) {}
// The destructor and the move are defaulted here because unique_ptr needs the complete Dados to
// destroy it. A moved-from object has no data left and must not process rows.
PreparadorLinhas::~PreparadorLinhas() = default;
PreparadorLinhas::PreparadorLinhas(PreparadorLinhas&&) noexcept = default;
const ContextoProcessamento& PreparadorLinhas::contexto() const { return dados_->ctx; }

ResultadoLinha PreparadorLinhas::processar(const std::vector<std::string>& celulas, std::int64_t indice,
                                          std::span<const SeparadorDecimal> marcas, bool comPayload) const {
    ResultadoLinha r;
    processar(celulas, indice, marcas, comPayload, r);
    return r;
}

void PreparadorLinhas::processar(const std::vector<std::string>& celulas, std::int64_t indice,
                                 std::span<const SeparadorDecimal> marcas, bool comPayload,
                                 ResultadoLinha& r) const {
    const Dados& d = *dados_;
    const Destino& destino = d.destino;
    r.indice = indice;
    r.numeroLinha = indice + 2;
    // O resultado anterior sai; as capacidades ficam.
    if (!r.payload.is_object()) r.payload = Json::object();
    else if (!r.payload.empty()) r.payload.clear();
    r.problemas.clear();
    r.chaveDedupe.reset();
    r.ignorada = false;
    r.lookupsPendentes.clear();
    r.correcoes.clear();
    r.estagioErro.reset();

    // 1. Filtros.
    if (!linhaPassaFiltros(celulas, d.ctx.config.filtros)) {
        r.ignorada = true;
        r.textos.clear();
        return;
    }
    // A linha de exemplo da planilha-modelo deixada como veio não é um registro.
    if (ehLinhaDeExemplo(d.exemplos, celulas)) {
        r.ignorada = true;
        r.problemas.push_back({"__modelo", "Planilha-modelo", Severidade::aviso, "linha_exemplo",
                               std::string(kMsgLinhaDeExemplo), {}, std::nullopt});
        r.textos.clear();
        return;
    }

    // 2. Origens dos valores (com dePara).
    // Reaproveitado de linha em linha (um por thread): avaliar reescreve os textos
    // no lugar, sem alocar os nomes dos campos e os valores de novo a cada linha.
    thread_local ValoresMapeados mapeados;
    d.mapeamentos.avaliar(celulas, marcas, mapeados);
    for (const auto& e : mapeados.erros) {
        r.problemas.push_back({e.campo, e.campo, Severidade::erro, "expressao", e.mensagem, {}, std::nullopt});
        if (!r.estagioErro) r.estagioErro = EstagioErro::mapeamento;
    }

    // 3. Tratativas e forma normal, na ordem das entradas. Um valor vazio na origem
    // continua vazio (a cadeia não o transforma; a forma normal de vazio é vazio).
    // Só os campos visitados podem ter ganho texto numa chamada anterior deste
    // preparador: os outros já estão vazios.
    if (r.textos.size() != destino.campos.size()) {
        r.textos.assign(destino.campos.size(), std::string());
    } else {
        for (std::size_t i : d.visitados) r.textos[i].clear();
    }
    // Só com "Apagar o valor gravado": os campos cujo valor veio em branco da origem.
    const bool apagarVazios = !d.ctx.config.regras.naoSobrescreverComVazio;
    std::vector<bool> vazioNaOrigem(apagarVazios ? destino.campos.size() : 0, false);
    for (std::size_t i = 0; i < d.entradas.size(); ++i) {
        const EntradaPronta& e = d.entradas[i];
        if (e.indiceCampo < 0) continue;
        std::size_t k = i;
        if (k >= mapeados.valores.size() || mapeados.valores[k].first != e.campo) {
            k = mapeados.valores.size();
            for (std::size_t j = mapeados.valores.size(); j-- > 0;)
                if (mapeados.valores[j].first == e.campo) {
                    k = j;
                    break;
                }
            if (k == mapeados.valores.size()) continue;
        }
        const std::string& bruto = mapeados.valores[k].second;
        if (apagarVazios) vazioNaOrigem[e.indiceCampo] = aparar(bruto).empty();
        SeparadorDecimal escrita = mapeados.escritas[k];
        const CampoDestino& campo = destino.campos[e.indiceCampo];
        // A cadeia muda `escrita` (depois de "numero_br" o texto tem ponto decimal):
        // a forma normal lê o resultado com a escrita de depois da cadeia.
        std::string tratado;
        if (e.cadeia.vazia()) {
            tratado = bruto;
        } else if (auto saida = e.cadeia.aplicarComLimite(bruto, escrita)) {
            tratado = std::move(*saida);
        } else {
            // Um passo passaria de 1 MB: erro da linha nesse campo, e nada da
            // entrada (que "mascarar" esconderia) vai adiante.
            r.problemas.push_back({campo.campo, campo.rotulo, Severidade::erro, "valor_longo",
                                   saida.error().mensagem, {}, std::nullopt});
            if (!r.estagioErro) r.estagioErro = EstagioErro::mapeamento;
            continue;
        }
        std::string texto = d.porVinculo[e.indiceCampo] ? std::string(aparar(tratado))
                                                        : normalizarPorTipo(tratado, campo, escrita);

        // 4. Vínculo com registro do sistema.
        if (const TabelaVinculos* tabela = d.vinculos[e.indiceCampo]; tabela && !texto.empty()) {
            if (auto id = resolverVinculo(*tabela, texto)) {
                texto = std::move(*id);
            } else {
                if (campo.obrigatorio) {
                    r.problemas.push_back({campo.campo, campo.rotulo, Severidade::erro, "lookup_nao_encontrado",
                                           mensagemLookupNaoEncontrado(texto, campo.rotulo), texto, std::nullopt});
                    if (!r.estagioErro) r.estagioErro = EstagioErro::lookup;
                }
                r.lookupsPendentes.push_back({campo.campo, std::move(texto)});
                texto.clear();
            }
        }
        r.textos[e.indiceCampo] = std::move(texto);
    }

    // 5. Padrões dos campos que ficaram sem texto.
    for (std::size_t i : d.comPadrao)
        if (r.textos[i].empty()) r.textos[i] = *d.padroes[i];

    // 6. Validação em ordem do catálogo, com as correções automáticas.
    for (std::size_t i : d.visitados) {
        const CampoDestino& campo = destino.campos[i];
        std::string& texto = r.textos[i];
        if (texto.empty() && !campo.obrigatorio) continue;
        // O vínculo da conciliação troca este valor pelo id gerado antes do envio.
        if (d.porVinculo[i]) continue;
        // O campo da turma vem do escopo, que o payload já leva: não falta.
        if (texto.empty() && d.ctx.escopo.contains(campo.campo) && !d.ctx.escopo[campo.campo].is_null()) continue;
        auto problemas = validarCampo(campo, texto.empty() ? std::nullopt : std::optional<std::string_view>(texto));
        if (problemas.empty()) continue;
        if (d.ctx.aplicarCorrecoes) {
            CampoCorrigido c = aplicarCorrecoes(campo.campo, texto, std::move(problemas));
            texto = std::move(c.texto);
            for (auto& correcao : c.correcoes) r.correcoes.push_back(std::move(correcao));
            problemas = std::move(c.problemas);
        }
        for (auto& p : problemas) {
            if (p.severidade == Severidade::erro && !r.estagioErro) r.estagioErro = EstagioErro::validacao;
            r.problemas.push_back(std::move(p));
        }
    }

    // 7. Payload e 8. chave.
    if (comPayload) r.payload = montarPayload(r.textos, destino, d.ctx.escopo);
    if (comPayload)
        for (std::size_t i = 0; i < destino.campos.size(); ++i)
            if (d.porVinculo[i] && !r.textos[i].empty()) r.payload[destino.campos[i].campo] = r.textos[i];
    // "Apagar o valor gravado": o campo mapeado que veio em branco vai como null, o
    // que numa atualização apaga o valor guardado (numa criação o executor o tira).
    if (comPayload && apagarVazios)
        for (std::size_t i = 0; i < destino.campos.size(); ++i) {
            const CampoDestino& campo = destino.campos[i];
            if (vazioNaOrigem[i] && r.textos[i].empty() && !campo.auxiliar && !r.payload.contains(campo.campo))
                r.payload[campo.campo] = nullptr;
        }
    r.chaveDedupe = calcularChaveDedupe(r.textos, destino, d.ctx.escopo, [&](const std::string& nome) {
        auto it = d.posicaoCampo.find(nome);
        return it == d.posicaoCampo.end() ? -1 : it->second;
    });
}

ResultadoLinha processarLinha(const std::vector<std::string>& celulas, std::int64_t indice,
                              const ContextoProcessamento& contexto) {
    // Compiles the whole context on each call, so a loop over many rows should keep one
    // PreparadorLinhas.
    return PreparadorLinhas(contexto).processar(celulas, indice);
}
