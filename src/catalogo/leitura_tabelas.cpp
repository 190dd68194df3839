/*
 * Parses the two text tables of the embedded catalogue into destinations and field lists. Both
 * readers split the text into lines and hand each line to smaller parsers, which cut it at fixed
 * separators. The pieces are views into the original text until they are copied into the result,
 * so the text must stay alive during the call. Anything unrecognised goes to defeito, which
 * throws, so no partial table is returned.
 */
#include "catalogo/leitura_tabelas.hpp"

#include <charconv>
#include <stdexcept>
#include <utility>

namespace {

// Returns at least one part: empty text gives one empty part, and two separators in a row give an
// empty part between them. The separator must not be empty, or inicio would never advance.
std::vector<std::string_view> separar(std::string_view texto, std::string_view separador) {
    std::vector<std::string_view> partes;
    std::size_t inicio = 0;
    while (true) {
        const auto pos = texto.find(separador, inicio);
        if (pos == std::string_view::npos) {
            partes.push_back(texto.substr(inicio));
            return partes;
        }
        partes.push_back(texto.substr(inicio, pos - inicio));
        inicio = pos + separador.size();
    }
}

std::vector<std::string_view> linhas(std::string_view texto) {
    std::vector<std::string_view> r;
    for (const auto linha : separar(texto, "\n")) {
        if (!linha.empty()) r.push_back(linha);
    }
    return r;
}

// Being noreturn, it lets callers use a checked value right after the call. The message quotes at
// most the first 80 bytes of the line.
[[noreturn]] void defeito(std::string_view tabela, std::string_view linha, std::string_view motivo) {
    throw std::logic_error(std::string(tabela) + ": " + std::string(motivo) + ": " +
                           std::string(linha.substr(0, 80)));
}

std::optional<int> lerInteiro(std::string_view s) {
    int n = 0;
    const auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), n);
    // The whole text must be a number: "12" gives 12, while "", "12a", " 12" and a value too large
    // for int give nullopt.
    if (erro != std::errc{} || fim != s.data() + s.size()) return std::nullopt;
    return n;
}

// Changes s on a match and leaves it intact otherwise, which is what lets callers try several
// prefixes in an else-if chain.
bool tiraPrefixo(std::string_view& s, std::string_view prefixo) {
    if (!s.starts_with(prefixo)) return false;
    s.remove_prefix(prefixo.size());
    return true;
}

// "cpf+turma or email" gives {{cpf, turma}, {email}}. The order of the alternatives is kept
// because it is the order of preference.
std::vector<std::vector<std::string>> lerChavesNaturais(std::string_view s) {
    std::vector<std::vector<std::string>> chaves;
    for (const auto alternativa : separar(s, " or ")) {
        std::vector<std::string> campos;
        for (const auto campo : separar(alternativa, "+")) campos.emplace_back(campo);
        chaves.push_back(std::move(campos));
    }
    return chaves;
}

// "sem lote, excluir" turns off those two routes and leaves the others at their defaults. The
// creation route has no name here, so "sem criar" is rejected as unknown.
ChavesEndpoints lerRotasRetiradas(std::string_view s, std::string_view linha) {
    ChavesEndpoints chaves;
    if (!tiraPrefixo(s, "sem ")) defeito("destinos", linha, "rotas sem \"sem\"");
    for (const auto nome : separar(s, ", ")) {
        if (nome == "lote") chaves.lote = false;
        else if (nome == "buscar") chaves.buscar = false;
        else if (nome == "valores") chaves.valores = false;
        else if (nome == "atualizar") chaves.atualizar = false;
        else if (nome == "excluir") chaves.excluir = false;
        else defeito("destinos", linha, "rota desconhecida");
    }
    return chaves;
}

EscopoDestino lerEscopo(std::string_view s, std::string_view linha) {
    EscopoDestino escopo;
    if (tiraPrefixo(s, "obrigatorio ")) escopo.turma = ExigenciaTurma::obrigatorio;
    else if (tiraPrefixo(s, "opcional ")) escopo.turma = ExigenciaTurma::opcional;
    else defeito("destinos", linha, "exigência de turma desconhecida");
    // What remains after the prefix is the field name: "opcional turma_id" leaves "turma_id".
    escopo.campoTurma = std::string(s);
    return escopo;
}

Destino lerDestino(std::string_view linha, const std::string& grupo) {
    // The separator includes its spaces, so a bare "|" stays inside the text. " | " within a
    // description would split it, and the tail would be read as an optional part.
    const auto partes = separar(linha, " | ");
    if (partes.size() < 3) defeito("destinos", linha, "faltam chave, nome ou descrição");
    Destino d;
    d.chave = std::string(partes[0]);
    d.nome = std::string(partes[1]);
    d.descricao = std::string(partes[2]);
    d.grupo = grupo;
    d.nivel = NivelDestino::completo;
    ChavesEndpoints rotas;
    for (std::size_t i = 3; i < partes.size(); ++i) {
        auto p = partes[i];
        if (tiraPrefixo(p, "turma: ")) d.escopo = lerEscopo(p, linha);
        else if (tiraPrefixo(p, "chaves: ")) d.chavesNaturais = lerChavesNaturais(p);
        else if (tiraPrefixo(p, "rotas: ")) rotas = lerRotasRetiradas(p, linha);
        else if (tiraPrefixo(p, "aviso: ")) d.aviso = std::string(p);
        else if (tiraPrefixo(p, "estrategia: ")) d.estrategia = std::string(p);
        else defeito("destinos", linha, "parte desconhecida");
    }
    // Optional parts may come in any order, so the endpoints wait until the loop has seen them
    // all.
    d.endpoints = montarEndpoints(d.chave, rotas);
    return d;
}

CampoTabela lerCampo(std::string_view texto, std::string_view linha) {
    // Fields need single spaces: a double one produces an empty token, which is rejected as a type
    // or as a mark. "nome texto * ≤120" gives a required text field of at most 120.
    const auto tokens = separar(texto, " ");
    if (tokens.size() < 2) defeito("campos", linha, "campo sem tipo");
    CampoTabela c;
    c.campo = std::string(tokens[0]);
    const auto tipo = tipoDeChave(tokens[1]);
    if (!tipo) defeito("campos", linha, "tipo desconhecido");
    c.tipo = *tipo;
    for (std::size_t i = 2; i < tokens.size(); ++i) {
        auto marca = tokens[i];
        if (marca == "*") c.obrigatorio = true;
        else if (marca == "aux") c.auxiliar = true;
        else if (marca == "sens") c.sensivel = true;
        else if (tiraPrefixo(marca, "≤")) {
            c.tamanhoMax = lerInteiro(marca);
            if (!c.tamanhoMax) defeito("campos", linha, "tamanho máximo inválido");
        } else {
            defeito("campos", linha, "marca desconhecida");
        }
    }
    return c;
}

}  // namespace

std::vector<Destino> lerTabelaDestinos(std::string_view texto) {
    std::vector<Destino> destinos;
    std::string grupo;
    // The line is a mutable copy because tiraPrefixo cuts the heading mark from it. Each heading
    // sets the module for the destinations below it, up to the next heading.
    for (auto linha : linhas(texto)) {
        if (tiraPrefixo(linha, "== ")) {
            grupo = std::string(linha);
            continue;
        }
        if (grupo.empty()) defeito("destinos", linha, "destino antes do primeiro módulo");
        destinos.push_back(lerDestino(linha, grupo));
    }
    return destinos;
}

std::vector<CamposTabela> lerTabelaCampos(std::string_view texto) {
    std::vector<CamposTabela> tabela;
    for (const auto linha : linhas(texto)) {
        const auto doisPontos = linha.find("): ");
        const auto parenteses = linha.find(" (");
        // Besides rejecting a bad header, this order check keeps the length computed below from
        // wrapping around.
        if (doisPontos == std::string_view::npos || parenteses == std::string_view::npos ||
            parenteses > doisPontos) {
            defeito("campos", linha, "cabeçalho \"chave (N): \" ausente");
        }
        // In "itens (2): a texto; b data", " (" is at 5 and "): " at 8, so the number starts at 7
        // with length 1, and the fields start at 11.
        const auto anunciados = lerInteiro(linha.substr(parenteses + 2, doisPontos - parenteses - 2));
        if (!anunciados) defeito("campos", linha, "número de campos inválido");
        CamposTabela entrada;
        entrada.destino = std::string(linha.substr(0, parenteses));
        // Splitting yields at least one piece and lerCampo rejects an empty one, so each
        // destination needs at least one field.
        for (const auto campo : separar(linha.substr(doisPontos + 3), "; ")) {
            entrada.campos.push_back(lerCampo(campo, linha));
        }
        // The announced count catches a field lost or added while editing the table. A negative
        // number turns into a huge size_t and fails here too.
        if (entrada.campos.size() != static_cast<std::size_t>(*anunciados)) {
            defeito("campos", linha, "número de campos difere do anunciado");
        }
        tabela.push_back(std::move(entrada));
    }
    return tabela;
}
