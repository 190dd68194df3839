// Sugestão de colunas por campo e as duas passadas do mapeamento automático.
#include "mapeamento/sugestao.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "comum/numero_texto.hpp"

namespace {

// Um nome normalizado (só a–z, 0–9 e espaço) com a contagem de cada símbolo,
// para limitar a semelhança antes de calculá-la.
struct NomePreparado {
    std::string texto;
    std::array<std::uint16_t, 37> contagem{};

    explicit NomePreparado(std::string t) : texto(std::move(t)) {
        for (const char c : texto) {
            const std::size_t k = c >= 'a' && c <= 'z' ? static_cast<std::size_t>(c - 'a')
                                  : c >= '0' && c <= '9' ? 26 + static_cast<std::size_t>(c - '0')
                                                         : 36;
            if (contagem[k] < 0xFFFF) ++contagem[k];
        }
    }
    bool operator==(const std::string& outro) const { return texto == outro; }
};

// Nomes normalizados de um campo, calculados uma vez por rodada.
struct CampoPreparado {
    const CampoDestino* campo = nullptr;
    NomePreparado nome;
    NomePreparado rotulo;
    std::vector<NomePreparado> aliases;
};

std::vector<CampoPreparado> prepararCampos(const Destino& destino) {
    std::vector<CampoPreparado> campos;
    campos.reserve(destino.campos.size());
    for (const auto& c : destino.campos) {
        CampoPreparado p{&c, NomePreparado(normalizarNome(c.campo)), NomePreparado(normalizarNome(c.rotulo)), {}};
        p.aliases.reserve(c.aliases.size());
        for (const auto& a : c.aliases) p.aliases.emplace_back(normalizarNome(a));
        campos.push_back(std::move(p));
    }
    return campos;
}

struct Pontuacao {
    double valor = 0;
    TipoCasamento casamento = TipoCasamento::conteudo;
};

// Teto da semelhança de Jaro–Winkler: os casamentos não passam da soma dos
// mínimos das contagens de cada símbolo, as trocas não são negativas e o
// prefixo comum é o de fato. Poupa o cálculo quando o teto não chega ao
// limiar (ou ao melhor já achado), sem mudar nenhum resultado.
double tetoSimilaridade(const NomePreparado& a, const NomePreparado& b) {
    const std::size_t la = a.texto.size(), lb = b.texto.size();
    if (la == 0 || lb == 0) return 0;
    std::size_t m = 0;
    for (std::size_t k = 0; k < a.contagem.size(); ++k) m += std::min(a.contagem[k], b.contagem[k]);
    if (m == 0) return 0;
    std::size_t prefixo = 0;
    while (prefixo < 4 && prefixo < la && prefixo < lb && a.texto[prefixo] == b.texto[prefixo]) ++prefixo;
    const double md = static_cast<double>(m);
    const double jaro = (md / static_cast<double>(la) + md / static_cast<double>(lb) + 1.0) / 3.0;
    return jaro + static_cast<double>(prefixo) * 0.1 * (1.0 - jaro);
}

constexpr double kLimiarSemelhanca = 0.86;

double semelhancaAte(const NomePreparado& n, const NomePreparado& x, double melhor) {
    if (tetoSimilaridade(n, x) < std::max(melhor, kLimiarSemelhanca)) return 0;
    return similaridade(n.texto, x.texto);
}

Pontuacao pontuar(const NomePreparado& n, TipoConteudo conteudo, const CampoPreparado& f) {
    Pontuacao p;
    if (n.texto == f.nome.texto || n.texto == f.rotulo.texto) {
        p = {1, TipoCasamento::nomeExato};
    } else if (std::any_of(f.aliases.begin(), f.aliases.end(),
                           [&](const NomePreparado& a) { return a.texto == n.texto; })) {
        p = {0.97, TipoCasamento::alias};
    } else {
        double s = semelhancaAte(n, f.nome, 0);
        s = std::max(s, semelhancaAte(n, f.rotulo, s));
        for (const auto& a : f.aliases) s = std::max(s, semelhancaAte(n, a, s));
        if (s >= kLimiarSemelhanca) p = {s * 0.92, TipoCasamento::nomeSemelhante};
    }
    const bool combina = conteudoCombina(conteudo, f.campo->tipo);
    if (p.valor > 0 && combina) p.valor = std::min(1.0, p.valor + 0.05);
    else if (p.valor == 0 && combina) p = {0.72, TipoCasamento::conteudo};
    if (f.campo->obrigatorio && p.valor > 0) p.valor = std::min(1.0, p.valor + 0.02);
    return p;
}

// O melhor entre os campos dados (ponteiros para os preparados, na ordem do catálogo).
std::optional<SugestaoCampo> melhorCampo(std::string_view nomeColuna, std::size_t indiceColuna,
                                         const std::vector<const CampoPreparado*>& campos,
                                         const OpcoesSugestao& opcoes) {
    const NomePreparado n(normalizarNome(nomeColuna));
    if (n.texto.empty()) return std::nullopt;
    if (opcoes.aprendidos) {
        if (const auto it = opcoes.aprendidos->find(chaveColuna(nomeColuna)); it != opcoes.aprendidos->end())
            for (const auto* f : campos)
                if (f->campo->campo == it->second) return SugestaoCampo{it->second, 1, TipoCasamento::aprendido};
    }
    const TipoConteudo conteudo = opcoes.amostra && !opcoes.amostra->empty()
                                      ? detectarTipoConteudoColuna(*opcoes.amostra, indiceColuna, opcoes.marcas)
                                      : TipoConteudo::texto;
    const CampoPreparado* melhor = nullptr;
    Pontuacao melhorPontuacao;
    for (const auto* f : campos) {
        const Pontuacao p = pontuar(n, conteudo, *f);
        if (p.valor > melhorPontuacao.valor) {
            melhor = f;
            melhorPontuacao = p;
        }
    }
    if (!melhor || melhorPontuacao.valor < opcoes.minimo) return std::nullopt;
    return SugestaoCampo{melhor->campo->campo, melhorPontuacao.valor, melhorPontuacao.casamento};
}

double aoMilesimo(double x) { return std::round(x * 1000.0) / 1000.0; }

}  // namespace

std::string_view chaveTipoCasamento(TipoCasamento tipo) {
    switch (tipo) {
        case TipoCasamento::aprendido: return "aprendido";
        case TipoCasamento::nomeExato: return "nome";
        case TipoCasamento::alias: return "alias";
        case TipoCasamento::nomeSemelhante: return "semelhante";
        case TipoCasamento::conteudo: return "conteudo";
    }
    return "";
}

std::optional<SugestaoCampo> sugerirCampo(std::string_view nomeColuna, std::size_t indiceColuna,
                                          const Destino& destino, const OpcoesSugestao& opcoes) {
    const auto preparados = prepararCampos(destino);
    std::vector<const CampoPreparado*> campos;
    for (const auto& p : preparados) campos.push_back(&p);
    return melhorCampo(nomeColuna, indiceColuna, campos, opcoes);
}

std::vector<SugestaoMapeamento> sugerirMapeamento(const std::vector<std::string>& cabecalhos, const Destino& destino,
                                                  const OpcoesSugestao& opcoes) {
    const auto preparados = prepararCampos(destino);
    std::vector<const CampoPreparado*> todos;
    for (const auto& p : preparados) todos.push_back(&p);

    struct Tomado {
        std::size_t coluna;
        SugestaoCampo sugestao;
    };
    std::vector<std::optional<Tomado>> tomados(preparados.size());
    const auto posicaoDoCampo = [&](const std::string& campo) {
        for (std::size_t i = 0; i < preparados.size(); ++i)
            if (preparados[i].campo->campo == campo) return i;
        return preparados.size();
    };

    // Primeira passada: da esquerda para a direita, limiar padrão.
    OpcoesSugestao primeira = opcoes;
    primeira.minimo = 0.7;
    std::vector<std::size_t> perdedoras;
    for (std::size_t c = 0; c < cabecalhos.size(); ++c) {
        auto s = melhorCampo(cabecalhos[c], c, todos, primeira);
        if (!s) continue;
        const std::size_t f = posicaoDoCampo(s->campo);
        if (f == preparados.size()) continue;
        auto& tomado = tomados[f];
        if (!tomado) {
            tomado = Tomado{c, std::move(*s)};
        } else if (s->confianca > tomado->sugestao.confianca) {
            perdedoras.push_back(tomado->coluna);
            tomado = Tomado{c, std::move(*s)};
        } else {
            perdedoras.push_back(c);
        }
    }

    // Segunda passada: as perdedoras, na ordem em que perderam, só nos campos livres.
    OpcoesSugestao segunda = opcoes;
    segunda.minimo = 0.82;
    for (const std::size_t c : perdedoras) {
        std::vector<const CampoPreparado*> livres;
        for (std::size_t f = 0; f < preparados.size(); ++f)
            if (!tomados[f]) livres.push_back(&preparados[f]);
        if (livres.empty()) break;
        auto s = melhorCampo(cabecalhos[c], c, livres, segunda);
        if (!s) continue;
        const std::size_t f = posicaoDoCampo(s->campo);
        if (f < preparados.size()) tomados[f] = Tomado{c, std::move(*s)};
    }

    std::vector<SugestaoMapeamento> saida;
    for (auto& t : tomados)
        if (t) saida.push_back({t->coluna, std::move(t->sugestao.campo), aoMilesimo(t->sugestao.confianca),
                                t->sugestao.casamento});
    std::sort(saida.begin(), saida.end(),
              [](const auto& a, const auto& b) { return a.indiceColuna < b.indiceColuna; });
    return saida;
}

std::string textoDoPadrao(const ValorPadrao& padrao) {
    if (const auto* b = std::get_if<bool>(&padrao)) return *b ? "true" : "false";
    if (const auto* d = std::get_if<double>(&padrao)) return textoDeNumero(*d);
    return std::get<std::string>(padrao);
}

std::vector<Mapeamento> montarMapeamentos(const std::vector<SugestaoMapeamento>& sugestoes, const Destino& destino) {
    std::vector<Mapeamento> lista;
    lista.reserve(sugestoes.size());
    for (const auto& s : sugestoes) {
        Mapeamento m;
        m.campo = s.campo;
        m.origem = OrigemValor::coluna(static_cast<std::int64_t>(s.indiceColuna));
        m.confianca = s.confianca;
        m.ativo = true;
        lista.push_back(std::move(m));
    }
    for (const auto& c : destino.campos) {
        if (!c.padrao || acharMapeamento(lista, c.campo)) continue;
        Mapeamento m;
        m.campo = c.campo;
        m.origem = OrigemValor::constante(textoDoPadrao(*c.padrao));
        m.ativo = true;
        lista.push_back(std::move(m));
    }
    return lista;
}

std::vector<Tratativa> tratativasPadrao(const CampoDestino& campo) {
    const auto passo = [](std::string tipo, Json params = Json::object()) {
        return Tratativa{std::move(tipo), std::move(params), std::nullopt};
    };
    switch (campo.tipo) {
        case TipoCampo::cpf: return {passo("cpf_limpar")};
        case TipoCampo::cnpj: return {passo("cnpj_limpar")};
        case TipoCampo::cep: return {passo("cep_limpar")};
        case TipoCampo::email: return {passo("email_normalizar"), passo("email_corrigir_dominio")};
        case TipoCampo::telefone: return {passo("telefone_limpar")};
        case TipoCampo::uf: return {passo("uf_normalizar")};
        case TipoCampo::data: return {passo("data_formato", Json{{"saida", "iso"}, {"ordem", "auto"}})};
        case TipoCampo::moeda:
        case TipoCampo::decimal: return {passo("remover_moeda"), passo("numero_br")};
        case TipoCampo::booleano: return {passo("booleano", Json{{"saida", "booleano"}})};
        default: return {passo("trim")};
    }
}

std::vector<Mapeamento> mapearAutomaticamente(const Destino& destino, const std::vector<std::string>& cabecalhos,
                                              const std::vector<std::vector<std::string>>& amostra,
                                              const AliasesAprendidos& aprendidos, const MarcasAmostra* marcas) {
    OpcoesSugestao opcoes;
    opcoes.aprendidos = &aprendidos;
    opcoes.amostra = &amostra;
    opcoes.marcas = marcas;
    auto lista = montarMapeamentos(sugerirMapeamento(cabecalhos, destino, opcoes), destino);
    for (auto& m : lista) {
        if (m.origem.tipo != TipoOrigem::coluna || !m.transformacoes.empty()) continue;
        if (const auto* campo = acharCampo(destino, m.campo)) m.transformacoes = tratativasPadrao(*campo);
    }
    return lista;
}
