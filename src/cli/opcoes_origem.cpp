/*
 * Turns the reading options typed on the command line into the final source configuration, and
 * reports how the file was read. Validators attached by adicionarOpcoesOrigem reject bad values
 * while CLI11 parses but leave the text as typed; montarConfigOrigem converts it later and merges
 * it with a saved configuration or a template. The small parsers for delimiters, columns and
 * filters throw ErroUso with a complete message, so callers add nothing to it. The sheet notice
 * and the reading hint come last, since they need the InfoOrigem of the source.
 */
#include "cli/opcoes_origem.hpp"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

#include "cli/interface_pt.hpp"
#include "comum/codificacao.hpp"
#include "comum/erro.hpp"
#include "comum/texto.hpp"
#include "nativo/arquivos.hpp"
#include "origem/dica_leitura.hpp"
#include "origem/formato.hpp"

namespace {

struct NomeDelimitador {
    const char* nome;
    const char* delimitador;
};
// The \\t entry is a backslash followed by t, as a shell usually passes it on. Names are compared
// exactly, which is why accented and plain spellings are separate entries.
constexpr NomeDelimitador kNomesDelimitador[] = {
    {"tab", "\t"},      {"\\t", "\t"},      {"virgula", ","}, {"vírgula", ","},
    {"ponto-e-virgula", ";"}, {"ponto-e-vírgula", ";"}, {"pipe", "|"}, {"espaco", " "},
    {"espaço", " "},
};
// Ends the error message of delimitadorDoNome. Nothing ties it to the table above, so a name added
// there has to be added here by hand.
constexpr const char* kListaDelimitadores =
    "auto, tab, virgula, ponto-e-virgula, pipe, espaco ou um caractere só (ex.: \";\")";

std::vector<std::string> formatosValidos() {
    std::vector<std::string> r;
    for (const auto& f : formatosOrigem()) r.emplace_back(f.formato);
    return r;
}

// For a CLI11 validator, an empty result means accepted and other text is the error. The test is
// resolverRotuloEncoding; the offered encodings only supply examples, so a label missing from them
// can still pass.
CLI::Validator encodingValido() {
    return CLI::Validator(
        [](std::string& valor) -> std::string {
            if (valor == "auto" || resolverRotuloEncoding(valor)) return {};
            std::string exemplos;
            for (const auto& e : encodingsOferecidos())
                if (!e.valor.empty()) exemplos += (exemplos.empty() ? "" : ", ") + std::string(e.valor);
            return "codificação desconhecida \"" + valor + "\". Use auto ou um rótulo como: " + exemplos + ".";
        },
        "");
}

// Calls delimitadorDoNome only to see whether it throws and drops the result; doUsuario converts
// the text later. Sharing the function keeps the check and the conversion in agreement.
CLI::Validator delimitadorValido() {
    return CLI::Validator(
        [](std::string& valor) -> std::string {
            try {
                delimitadorDoNome(valor);
            } catch (const ErroUso& e) {
                return e.what();
            }
            return {};
        },
        "");
}

// The caller's contexto is the whole error message, used both for text that does not convert and
// for a negative number.
std::int64_t inteiroDe(const std::string& texto, const std::string& contexto) {
    std::int64_t n = 0;
    if (!CLI::detail::lexical_cast(texto, n) || n < 0) throw ErroUso(contexto);
    return n;
}

// "1-30" -> {inicio, fim}; erro com `contexto`.
std::pair<std::int64_t, std::int64_t> intervaloDe(const std::string& texto, const std::string& contexto) {
    auto traco = texto.find('-');
    if (traco == std::string::npos) throw ErroUso(contexto);
    auto inicio = inteiroDe(texto.substr(0, traco), contexto);
    auto fim = inteiroDe(texto.substr(traco + 1), contexto);
    // Both ends are inclusive: 5-5 is a valid single character, while 0-3 and 9-4 are refused.
    // This keeps the length the callers compute, fim - inicio + 1, at 1 or more.
    if (inicio < 1 || fim < inicio) throw ErroUso(contexto);
    return {inicio, fim};
}

// Keeps empty pieces: "a,,b" gives three, and empty text gives one. colunasDoTexto relies on this
// to refuse a stray comma, whose empty piece has too few fields.
std::vector<std::string> partes(const std::string& texto, char separador) {
    std::vector<std::string> r;
    std::string atual;
    for (char c : texto) {
        if (c == separador) {
            r.push_back(std::move(atual));
            // A moved-from string has an unspecified value, so it is cleared before the next piece
            // is collected.
            atual.clear();
        } else {
            atual += c;
        }
    }
    r.push_back(std::move(atual));
    return r;
}

Json lerConfigJson(const std::string& valor) {
    std::string texto = valor;
    auto primeiro = valor.find_first_not_of(" \t\r\n");
    // An opening brace as the first non-blank character marks inline JSON. Anything else, even an
    // array or blank text, is tried as a file path.
    if (primeiro == std::string::npos || valor[primeiro] != '{') {
        std::ifstream f(valor, std::ios::binary);
        if (!f) throw FalhaOperacao("Não foi possível ler a configuração: " + valor);
        std::ostringstream s;
        s << f.rdbuf();
        texto = s.str();
    }
    try {
        auto j = Json::parse(texto);
        // ErroUso is not a Json::exception, so it passes the catch below and keeps its own
        // message.
        if (!j.is_object()) throw ErroUso("--config deve ser um objeto JSON.");
        return j;
    } catch (const Json::exception& e) {  // sintaxe ou número além do double (1e400)
        throw ErroUso(std::string("--config: JSON inválido: ") + e.what());
    }
}

// Carries over only what the person chose: "auto" for the encoding or the delimiter leaves the
// field unset instead of storing the word.
ConfigOrigem doUsuario(const OpcoesOrigemCli& o) {
    ConfigOrigem c;
    c.formato = o.formato;
    if (o.encoding && *o.encoding != "auto") c.encoding = o.encoding;
    if (o.delimitador) c.delimitador = delimitadorDoNome(*o.delimitador);
    c.linhaCabecalho = o.cabecalho;
    c.pularApos = o.pularApos;
    c.pularFim = o.pularFim;
    if (o.manterVazias) c.ignorarVazias = false;
    c.caminhoArray = o.caminhoArray;
    c.aba = o.aba;
    c.intervalo = o.intervalo;
    if (o.colunas) {
        c.colunasPosicionais = colunasDoTexto(*o.colunas);
        // A column layout implies fixed width, so --colunas alone is enough; an explicit --formato
        // is kept.
        if (!c.formato) c.formato = std::string(kFormatoTxtPosicional);
    }
    if (o.filtroRegistro) c.filtroRegistro = filtroDoTexto(*o.filtroRegistro);
    return c;
}

}  // namespace

std::optional<std::string> delimitadorDoNome(const std::string& valor) {
    if (valor == "auto") return std::nullopt;
    for (const auto& n : kNomesDelimitador)
        if (valor == n.nome) return std::string(n.delimitador);
    // The length is not taken in bytes because one accented character fills two in UTF-8. Quotes
    // and line breaks are refused since they already have a role in delimited text.
    if (comprimentoUtf16(valor) == 1 && valor != "\"" && valor != "\n" && valor != "\r") return valor;
    throw ErroUso("--delimitador: \"" + valor + "\" não é um delimitador. Use " + kListaDelimitadores + ".");
}

std::vector<ColunaPosicional> colunasDoTexto(const std::string& texto) {
    // Composed up front because each failure below, including those inside intervaloDe and
    // inteiroDe, reports this same text.
    const std::string formato =
        "--colunas: \"" + texto +
        "\" não está no formato nome:início-fim[:decimais], separado por vírgulas "
        "(ex.: \"nome:1-30,cpf:31-41,valor:42-53:2\"; posições em caracteres, a partir de 1).";
    std::vector<ColunaPosicional> colunas;
    for (const auto& item : partes(texto, ',')) {
        auto campos = partes(item, ':');
        if (campos.size() < 2 || campos.size() > 3) throw ErroUso(formato);
        ColunaPosicional c;
        c.nome = std::string(aparar(campos[0]));
        if (c.nome.empty()) throw ErroUso(formato);
        auto [inicio, fim] = intervaloDe(std::string(aparar(campos[1])), formato);
        c.inicio = inicio;
        // For "valor:42-53:2" this gives 53 - 42 + 1 = 12 characters from position 42, with 2
        // implied decimals.
        c.tamanho = fim - inicio + 1;
        if (campos.size() == 3) c.decimaisImplicitas = inteiroDe(std::string(aparar(campos[2])), formato);
        colunas.push_back(std::move(c));
    }
    return colunas;
}

FiltroRegistro filtroDoTexto(const std::string& texto) {
    const std::string formato = "--filtro-registro: \"" + texto +
                                "\" não está no formato início-fim=valor (ex.: \"1-2=01\": só as linhas "
                                "cujos caracteres 1 a 2 são 01).";
    auto igual = texto.find('=');
    if (igual == std::string::npos) throw ErroUso(formato);
    auto [inicio, fim] = intervaloDe(std::string(aparar(std::string_view(texto).substr(0, igual))), formato);
    // "1-2=01" gives start 1, length 2 and value 01. The value is not trimmed, and since the split
    // is at the first equals sign, "1-3=a=b" compares with "a=b".
    return FiltroRegistro{inicio, fim - inicio + 1, texto.substr(igual + 1)};
}

// CLI11 writes into the fields of o during parsing, so o must still be alive then. --colunas,
// --filtro-registro and --config have no check here; their text is examined in montarConfigOrigem.
void adicionarOpcoesOrigem(CLI::App& c, OpcoesOrigemCli& o) {
    c.add_option("arquivo", o.arquivo, "Arquivo de origem")->required();
    c.add_option("--formato", o.formato, "Formato (padrão: pela extensão e pela detecção)")
        ->check(valoresValidos(formatosValidos()));
    c.add_option("--encoding", o.encoding, "Codificação: auto ou um rótulo (utf-8, windows-1252…)")
        ->check(encodingValido());
    c.add_option("--delimitador", o.delimitador,
                 "Delimitador: auto, tab, virgula, ponto-e-virgula, pipe, espaco ou um caractere")
        ->check(delimitadorValido());
    c.add_option("--cabecalho", o.cabecalho, "Linha do cabeçalho, a partir de 1; 0 = sem cabeçalho")
        ->check(inteiroNaoNegativo());
    c.add_option("--pular-apos", o.pularApos, "Linhas puladas logo após o cabeçalho")->check(inteiroNaoNegativo());
    c.add_option("--pular-fim", o.pularFim, "Linhas descartadas no fim")->check(inteiroNaoNegativo());
    c.add_flag("--manter-vazias", o.manterVazias, "Mantém as linhas em branco");
    c.add_option("--caminho-array", o.caminhoArray, "Caminho do array de registros no JSON (ex.: dados.itens)");
    c.add_option("--aba", o.aba, "Aba da planilha (padrão: a primeira)");
    c.add_option("--intervalo", o.intervalo, "Intervalo de células da planilha (ex.: A1:AZ9999)");
    c.add_option("--colunas", o.colunas,
                 "Layout de largura fixa: nome:início-fim[:decimais],… (ex.: nome:1-30,valor:42-53:2)");
    c.add_option("--filtro-registro", o.filtroRegistro,
                 "Largura fixa: só as linhas com este valor nas posições início-fim (ex.: 1-2=01)");
    c.add_option("--config", o.config, "Opções de leitura em JSON (texto ou caminho de arquivo)");
}

ConfigResolvida montarConfigOrigem(const OpcoesOrigemCli& o, std::optional<std::uint64_t> tamanho,
                                   std::optional<std::uint64_t> linhasArquivo) {
    const ConfigOrigem usuario = doUsuario(o);
    std::optional<ConfigOrigem> salva;
    if (o.config) salva = configOrigemDeJson(lerConfigJson(*o.config));
    // Without a size, both facts come from arquivoInfo, replacing a line count passed alone. With
    // a size but no count, the header check below is skipped.
    if (!tamanho) {
        auto fatos = arquivoInfo(o.arquivo, OpcoesLeitura{usuario.encoding});
        if (!fatos) throw FalhaOperacao(fatos.error().mensagem);
        tamanho = fatos->tamanho;
        linhasArquivo = fatos->linhas;
    }
    // The cast needs a non-negative number, which the option's validator ensures. In a file of 10
    // lines, 10 passes, 11 is refused and 0 passes as no header.
    if (o.cabecalho && linhasArquivo && static_cast<std::uint64_t>(*o.cabecalho) > *linhasArquivo)
        throw ErroUso("--cabecalho " + std::to_string(*o.cabecalho) + ": o arquivo tem " +
                      std::to_string(*linhasArquivo) + " linha(s); use de 0 a " +
                      std::to_string(*linhasArquivo) + ".");
    Resultado<ConfigResolvida> r;
    // A --config takes the place of the template's reading options, which are then not consulted.
    if (!salva && o.leituraTemplate) {
        auto t = resolverConfigComTemplate(o.arquivo, static_cast<std::int64_t>(*tamanho), usuario, *o.leituraTemplate);
        if (!t) throw FalhaOperacao(t.error().mensagem);
        if (t->aviso) std::cerr << "Aviso: " << *t->aviso << '\n';
        r = std::move(t->resolvida);
    } else {
        r = resolverConfigOrigem(o.arquivo, static_cast<std::int64_t>(*tamanho), usuario, salva);
    }
    if (!r) throw FalhaOperacao(r.error().mensagem);
    const auto formato = r->config.formato.value_or("");
    // Tested on the resolved configuration, not on the options, because the layout may also come
    // from --config.
    if (formato == kFormatoTxtPosicional && o.filtroRegistro && !r->config.colunasPosicionais)
        throw ErroUso("--filtro-registro precisa do layout: informe --colunas.");
    return std::move(*r);
}

void avisarAbaLida(const ConfigOrigem& config, const InfoOrigem& info) {
    if (info.abas.empty()) return;
    const bool pedidaExiste =
        config.aba && std::find(info.abas.begin(), info.abas.end(), *config.aba) != info.abas.end();
    // Silent when the requested sheet exists, or when none was requested and there is only one. A
    // missing name is reported even if the file has a single sheet.
    if (pedidaExiste || (!config.aba && info.abas.size() == 1)) return;
    std::string lista;
    for (const auto& a : info.abas) lista += (lista.empty() ? "" : ", ") + ("\"" + a + "\"");
    if (config.aba)
        std::cerr << "Aba \"" << *config.aba << "\" não encontrada; lida a primeira, \"" << info.abas.front()
                  << "\". Abas: " << lista << ".\n";
    else
        std::cerr << "Lida a aba \"" << info.abas.front() << "\" (a primeira). Abas: " << lista
                  << ". Escolha outra com --aba.\n";
}

namespace {

// A dica sobre a leitura feita (o delimitador que o leitor usou); nada quando a amostra não se lê.
std::optional<DicaLeitura> dicaDaLeitura(const ConfigOrigem& config, const InfoOrigem& info) {
    ConfigOrigem lida = config;
    if (info.delimitador) lida.delimitador = info.delimitador;
    auto dica = dicaLeitura(lida);
    // A failed read and a successful read without a hint both end as nullopt, so callers test only
    // once.
    return dica ? *dica : std::nullopt;
}

}  // namespace

Json dicaLeituraJson(const ConfigOrigem& config, const InfoOrigem& info) {
    const auto dica = dicaDaLeitura(config, info);
    if (!dica) return nullptr;
    return {{"tipo", dica->tipo == TipoDicaLeitura::separador ? "separador" : "cabecalho"},
            {"mensagem", dica->mensagem},
            {"ajuste", paraJson(dica->ajuste)}};
}

void mostrarDicaLeitura(const ConfigOrigem& config, const InfoOrigem& info, std::ostream& saida) {
    const auto dica = dicaDaLeitura(config, info);
    if (!dica) return;
    std::string opcoes;
    if (dica->ajuste.delimitador) {
        const std::string& d = *dica->ajuste.delimitador;
        // Tab goes out by name because the raw character would be invisible; the others are quoted
        // so that a shell does not act on ; or |.
        opcoes += "--delimitador " + (d == "\t" ? std::string("tab") : "\"" + d + "\"");
    }
    // Suggested only when it differs from the line in use. With both adjustments the text reads
    // like --delimitador ";" --cabecalho 3.
    if (dica->ajuste.linhaCabecalho && dica->ajuste.linhaCabecalho != config.linhaCabecalho)
        opcoes += (opcoes.empty() ? "" : " ") + ("--cabecalho " + std::to_string(*dica->ajuste.linhaCabecalho));
    saida << "Dica: " << dica->mensagem << " (use " << opcoes << ")\n";
}
