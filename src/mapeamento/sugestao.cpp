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

// De que coisa um nome fala, pelas suas palavras: um valor em dinheiro, um
// peso, um ano, um site... e de quem, quando não é do próprio registro (o pai,
// o responsável, a comissão...). Um casamento fraco (nome só parecido, ou só o
// conteúdo) entre nomes que falam de coisas ou de pessoas diferentes não vale:
// «Valor do contrato» não é `peso_kg`, «comissao[0].nome» não é `comissao_site`,
// «email» não é `email_pai`.
enum Especie : std::uint32_t {
    kDinheiro = 1u << 0, kPeso = 1u << 1, kAno = 1u << 2, kData = 1u << 3, kSite = 1u << 4,
    kEmail = 1u << 5, kTelefone = 1u << 6, kNome = 1u << 7, kCargo = 1u << 8, kCpf = 1u << 9,
    kCnpj = 1u << 10, kCep = 1u << 11, kAltura = 1u << 12, kQuantidade = 1u << 13, kMedida = 1u << 14,
    kRede = 1u << 15,
};
enum Pessoa : std::uint32_t {
    kPai = 1u << 0, kMae = 1u << 1, kConjuge = 1u << 2, kResponsavel = 1u << 3, kEmergencia = 1u << 4,
    kCrianca = 1u << 5, kCoordenador = 1u << 6, kComissao = 1u << 7,
};

struct Marcas {
    std::uint32_t especies = 0;
    std::uint32_t pessoas = 0;
};

Marcas marcasDoNome(std::string_view normalizado) {
    struct Palavra {
        std::string_view texto;
        std::uint32_t especie;
        std::uint32_t pessoa;
    };
    static constexpr Palavra kPalavras[] = {
        {"valor", kDinheiro, 0}, {"valores", kDinheiro, 0}, {"preco", kDinheiro, 0}, {"custo", kDinheiro, 0},
        {"mensalidade", kDinheiro, 0}, {"salario", kDinheiro, 0}, {"renda", kDinheiro, 0},
        {"montante", kDinheiro, 0}, {"peso", kPeso, 0}, {"kg", kPeso, 0}, {"ano", kAno, 0},
        {"data", kData, 0}, {"dt", kData, 0}, {"site", kSite, 0}, {"url", kSite, 0}, {"link", kSite, 0},
        {"website", kSite, 0}, {"pagina", kSite, 0}, {"email", kEmail, 0}, {"mail", kEmail, 0},
        {"telefone", kTelefone, 0}, {"fone", kTelefone, 0}, {"celular", kTelefone, 0},
        {"whatsapp", kTelefone, 0}, {"tel", kTelefone, 0}, {"cel", kTelefone, 0}, {"nome", kNome, 0},
        {"cargo", kCargo, 0}, {"funcao", kCargo, 0}, {"cpf", kCpf, 0}, {"cnpj", kCnpj, 0}, {"cep", kCep, 0},
        {"altura", kAltura, 0}, {"quantidade", kQuantidade, 0}, {"qtd", kQuantidade, 0},
        {"qtde", kQuantidade, 0}, {"cm", kMedida, 0}, {"mm", kMedida, 0}, {"m3", kMedida, 0},
        {"comprimento", kMedida, 0}, {"largura", kMedida, 0}, {"manga", kMedida, 0},
        {"instagram", kRede, 0}, {"facebook", kRede, 0}, {"linkedin", kRede, 0}, {"tiktok", kRede, 0},
        {"pai", 0, kPai}, {"mae", 0, kMae}, {"conjuge", 0, kConjuge},
        {"resp", 0, kResponsavel}, {"responsavel", 0, kResponsavel}, {"emergencia", 0, kEmergencia},
        {"crianca", 0, kCrianca}, {"coordenador", 0, kCoordenador}, {"coordenadora", 0, kCoordenador},
        {"comissao", 0, kComissao},
    };
    Marcas m;
    for (const auto palavra : palavrasDoNome(normalizado))
        for (const auto& p : kPalavras)
            if (p.texto == palavra) {
                m.especies |= p.especie;
                m.pessoas |= p.pessoa;
            }
    return m;
}

// A espécie que o tipo do campo já diz (um campo de e-mail fala de e-mail).
std::uint32_t especieDoTipo(TipoCampo tipo) {
    switch (tipo) {
        case TipoCampo::moeda: return kDinheiro;
        case TipoCampo::data:
        case TipoCampo::datahora: return kData;
        case TipoCampo::url: return kSite;
        case TipoCampo::email: return kEmail;
        case TipoCampo::telefone: return kTelefone;
        case TipoCampo::cpf: return kCpf;
        case TipoCampo::cnpj: return kCnpj;
        case TipoCampo::cpfCnpj: return kCpf | kCnpj;
        case TipoCampo::cep: return kCep;
        default: return 0;
    }
}

// Os dois nomes falam de coisas ou de pessoas diferentes.
bool falamDeOutraCoisa(const Marcas& coluna, const Marcas& campo) {
    if (coluna.especies && campo.especies && !(coluna.especies & campo.especies)) return true;
    return (coluna.pessoas || campo.pessoas) && !(coluna.pessoas & campo.pessoas);
}

// Nomes normalizados de um campo, calculados uma vez por rodada.
struct CampoPreparado {
    const CampoDestino* campo = nullptr;
    NomePreparado nome;
    NomePreparado rotulo;
    std::vector<NomePreparado> aliases;
    Marcas marcas;               // do campo e do rótulo, mais a espécie do tipo
    bool identificador = false;  // `..._id`: id de registro, nunca adivinhado pelo conteúdo
};

std::vector<CampoPreparado> prepararCampos(const Destino& destino) {
    std::vector<CampoPreparado> campos;
    campos.reserve(destino.campos.size());
    for (const auto& c : destino.campos) {
        CampoPreparado p{&c, NomePreparado(normalizarNome(c.campo)), NomePreparado(normalizarNome(c.rotulo)), {}, {},
                         false};
        p.aliases.reserve(c.aliases.size());
        for (const auto& a : c.aliases) p.aliases.emplace_back(normalizarNome(a));
        const Marcas doCampo = marcasDoNome(p.nome.texto), doRotulo = marcasDoNome(p.rotulo.texto);
        p.marcas = {doCampo.especies | doRotulo.especies | especieDoTipo(c.tipo), doCampo.pessoas | doRotulo.pessoas};
        p.identificador = p.nome.texto == "id" || p.nome.texto.ends_with(" id");
        campos.push_back(std::move(p));
    }
    return campos;
}

// Os valores cabem na faixa que o campo pede para casar pelo conteúdo: um ano
// de 1900 a 2100 num campo de ano inteiro, uma medida plausível (sem símbolo de
// moeda) num campo de peso, altura ou medida.
bool conteudoPlausivel(const PerfilConteudo& perfil, const CampoPreparado& f) {
    if ((f.marcas.especies & kAno) && f.campo->tipo == TipoCampo::inteiro && perfil.anos <= 0.85) return false;
    if ((f.marcas.especies & (kPeso | kAltura | kMedida)) && perfil.medidas <= 0.85) return false;
    return true;
}

// Alguma palavra de 4 letras ou mais do nome da coluna está no nome ou no
// rótulo do campo («conclusao colacao» e `data_colacao`).
bool partilhaPalavra(std::string_view n, const CampoPreparado& f) {
    const auto nome = palavrasDoNome(f.nome.texto), rotulo = palavrasDoNome(f.rotulo.texto);
    const auto tem = [](const std::vector<std::string_view>& lista, std::string_view palavra) {
        return std::find(lista.begin(), lista.end(), palavra) != lista.end();
    };
    for (const auto palavra : palavrasDoNome(n))
        if (palavra.size() >= 4 && (tem(nome, palavra) || tem(rotulo, palavra))) return true;
    return false;
}

// Um campo de site só aceita um nome parecido quando a amostra, se houver,
// traz endereços de site.
bool amostraContradizSite(const PerfilConteudo& perfil, const CampoPreparado& f) {
    return (f.marcas.especies & kSite) && perfil.valores >= 3 && perfil.sites <= 0.7;
}

struct Pontuacao {
    double valor = 0;
    TipoCasamento casamento = TipoCasamento::conteudo;
    // Só no casamento pelo conteúdo: o campo partilha uma palavra com a coluna,
    // o que desempata entre campos do mesmo tipo.
    bool partilha = false;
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

// Dois nomes parecidos pelas letras só são o mesmo nome quando o que um tem e
// o outro não é acréscimo («telefone celular» / «telefone»), grafia («e mail» /
// «email») ou erro de digitação («ativa» / «is ativo»). Uma palavra trocada por
// outra sem parentesco («comissao 0 cargo» / «comissao observacoes») faz nomes
// de coisas diferentes, por mais que o prefixo comum puxe a semelhança.
bool palavrasCompativeis(std::string_view a, std::string_view b) {
    const auto pa = palavrasDoNome(a), pb = palavrasDoNome(b);
    const auto soA = palavrasQueSobram(pa, pb), soB = palavrasQueSobram(pb, pa);
    if (soA.empty() || soB.empty()) return true;
    std::string juntoA, juntoB;
    for (const auto p : soA) juntoA += p;
    for (const auto p : soB) juntoB += p;
    if (juntoA == juntoB) return true;
    for (const auto x : soA)
        for (const auto y : soB)
            if (similaridade(x, y) >= 0.8) return true;
    return false;
}

double semelhancaAte(const NomePreparado& n, const NomePreparado& x, double melhor) {
    if (tetoSimilaridade(n, x) < std::max(melhor, kLimiarSemelhanca)) return 0;
    return similaridade(n.texto, x.texto);
}

Pontuacao pontuar(const NomePreparado& n, const Marcas& marcas, const PerfilConteudo& perfil,
                  const CampoPreparado& f) {
    Pontuacao p;
    if (n.texto == f.nome.texto || n.texto == f.rotulo.texto) {
        p = {1, TipoCasamento::nomeExato};
    } else if (std::any_of(f.aliases.begin(), f.aliases.end(),
                           [&](const NomePreparado& a) { return a.texto == n.texto; })) {
        p = {0.97, TipoCasamento::alias};
    } else {
        double s = 0;
        const auto considerar = [&](const NomePreparado& x) {
            const double v = semelhancaAte(n, x, s);
            if (v > s && palavrasCompativeis(n.texto, x.texto)) s = v;
        };
        considerar(f.nome);
        considerar(f.rotulo);
        for (const auto& a : f.aliases) considerar(a);
        if (s >= kLimiarSemelhanca) p = {s * 0.92, TipoCasamento::nomeSemelhante};
    }
    // Nome igual ou alias são escolhas de quem fez o catálogo; um nome só
    // parecido, ou só o conteúdo, não vence quando o nome fala de outra coisa.
    const bool fraco = p.valor == 0 || p.casamento == TipoCasamento::nomeSemelhante;
    if (fraco && falamDeOutraCoisa(marcas, f.marcas)) return {};
    if (p.casamento == TipoCasamento::nomeSemelhante && amostraContradizSite(perfil, f)) return {};
    // Um id de registro com nome parecido («Vendedor» / `vendedor_id`) não recebe
    // uma coluna de nomes: a amostra, quando há, tem de trazer números inteiros.
    if (p.casamento == TipoCasamento::nomeSemelhante && f.identificador && perfil.valores >= 3 &&
        perfil.tipo != TipoConteudo::inteiro)
        return {};
    const bool combina = conteudoCombina(perfil.tipo, f.campo->tipo) && conteudoPlausivel(perfil, f);
    if (p.valor > 0 && combina) p.valor = std::min(1.0, p.valor + 0.05);
    else if (p.valor == 0 && combina && !f.identificador)
        p = {0.72, TipoCasamento::conteudo, partilhaPalavra(n.texto, f)};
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
    const PerfilConteudo perfil = opcoes.amostra && !opcoes.amostra->empty()
                                      ? perfilConteudoColuna(*opcoes.amostra, indiceColuna, opcoes.marcas)
                                      : PerfilConteudo{};
    const Marcas marcas = marcasDoNome(n.texto);
    const CampoPreparado* melhor = nullptr;
    Pontuacao melhorPontuacao;
    for (const auto* f : campos) {
        const Pontuacao p = pontuar(n, marcas, perfil, *f);
        // Empate: fica o primeiro do catálogo, a não ser que só o novo, casado
        // pelo conteúdo, partilhe uma palavra com a coluna.
        const bool desempata = p.valor == melhorPontuacao.valor && p.partilha && !melhorPontuacao.partilha;
        if (p.valor > melhorPontuacao.valor || (p.valor > 0 && desempata)) {
            melhor = f;
            melhorPontuacao = p;
        }
    }
    if (!melhor || melhorPontuacao.valor < opcoes.minimo) return std::nullopt;
    return SugestaoCampo{melhor->campo->campo, melhorPontuacao.valor, melhorPontuacao.casamento,
                         melhorPontuacao.partilha};
}

double aoMilesimo(double x) { return std::round(x * 1000.0) / 1000.0; }

}  // namespace

std::vector<std::string_view> palavrasDoNome(std::string_view normalizado) {
    std::vector<std::string_view> p;
    std::size_t i = 0;
    while (i < normalizado.size()) {
        std::size_t fim = normalizado.find(' ', i);
        if (fim == std::string_view::npos) fim = normalizado.size();
        if (fim > i) p.push_back(normalizado.substr(i, fim - i));
        i = fim + 1;
    }
    return p;
}

std::vector<std::string_view> palavrasQueSobram(const std::vector<std::string_view>& a,
                                                std::vector<std::string_view> b) {
    std::vector<std::string_view> resto;
    for (const auto p : a) {
        const auto it = std::find(b.begin(), b.end(), p);
        if (it == b.end()) resto.push_back(p);
        else b.erase(it);
    }
    return resto;
}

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
        } else if (s->confianca > tomado->sugestao.confianca ||
                   (s->confianca == tomado->sugestao.confianca && s->partilhaPalavra &&
                    !tomado->sugestao.partilhaPalavra)) {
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
