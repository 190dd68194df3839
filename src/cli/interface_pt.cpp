/*
 * Puts the CLI11 interface into Portuguese: help layout, value checks and parse errors.
 * prepararEmPortugues walks the command tree and installs the shared formatter, whose overrides
 * build the option texts. When parsing fails, traduzirErroCli chooses a branch by exception class
 * and then picks the names and values out of CLI11's English message with regular expressions. The
 * validators here already answer in Portuguese, so traduzirValidacao lets their messages through
 * unchanged. The translation depends on the library's exact wording: a message that no pattern
 * matches still comes out, partly in English.
 */
#include "cli/interface_pt.hpp"

#include <regex>

// Codes 3 and 4 repeat kSaidaComErros and kSaidaPausado from execucao_cli.hpp as plain text, so a
// change there has to be made here too.
const char* const kRodapeCli =
    "Códigos de saída: 0 sucesso; 1 falha (a mensagem sai em stderr); 2 uso incorreto\n"
    "(opção, valor ou argumento inválido); 3 importação concluída com linhas com erro;\n"
    "4 importação pausada ou cancelada; 130 interrompido com Ctrl-C.\n"
    "Servidor: variável ROZIDUREVO_API_URL (padrão http://127.0.0.1:6206).";

namespace {

// The separator goes in once r has text, so {"a","b"} gives "a, b" and an empty list gives an
// empty string.
std::string juntar(const std::vector<std::string>& itens, const char* separador = ", ") {
    std::string r;
    for (const auto& i : itens) r += (r.empty() ? "" : separador) + i;
    return r;
}

// "TEXT", "INT:{a,b}", "UINT:INT in [0 - 9]"… -> o mesmo com o tipo em português.
std::string traduzirTipo(std::string tipo) {
    static const std::pair<const char*, const char*> kTipos[] = {
        {"TEXT", "TEXTO"}, {"UINT", "INTEIRO"}, {"INT", "INTEIRO"}, {"FLOAT", "NÚMERO"},
        {"NUMBER", "NÚMERO"}, {"BOOLEAN", "SIM/NÃO"}, {"FILE", "ARQUIVO"}, {"DIR", "PASTA"},
        {"PATH(existing)", "CAMINHO"}, {"PATH(non-existing)", "CAMINHO"}};
    // Just the leading type name is replaced, and only when the text ends there or a colon or
    // space follows: "INT in [0 - 9]" becomes "INTEIRO in [0 - 9]". An already translated "TEXTO"
    // doesn't match TEXT, because an O follows.
    for (const auto& [de, para] : kTipos) {
        std::string_view d(de);
        if (tipo.starts_with(d) && (tipo.size() == d.size() || tipo[d.size()] == ':' || tipo[d.size()] == ' '))
            return para + tipo.substr(d.size());
    }
    return tipo;
}

// Accepts null, which acharOpcao returns for a name it can't find. The prefix tests also cover
// types with a suffix, such as "INT:{1,2}".
std::string descreverTipoEsperado(const CLI::Option* opcao) {
    if (!opcao) return "um valor válido";
    const std::string tipo = opcao->get_type_name();
    if (tipo.starts_with("INT") || tipo.starts_with("UINT")) return "um número inteiro";
    if (tipo.starts_with("FLOAT") || tipo.starts_with("NUMBER")) return "um número";
    if (tipo.starts_with("BOOLEAN")) return "sim ou não (true/false)";
    return "um valor válido";
}

// O subcomando mais fundo escolhido na linha de comando (ou o próprio app).
const CLI::App* subcomandoEscolhido(const CLI::App& app) {
    const CLI::App* atual = &app;
    for (;;) {
        // Without a filter, get_subcommands returns the subcommands found in the parsed line, not
        // the declared ones. If several were given at one level, the last is followed.
        auto escolhidos = atual->get_subcommands();
        if (escolhidos.empty()) return atual;
        atual = escolhidos.back();
    }
}

// Climbs from the command to the root and puts each parent's name in front, so the result reads in
// typing order.
std::string caminhoComando(const CLI::App* app) {
    std::string r;
    for (const CLI::App* a = app; a; a = a->get_parent()) r = a->get_name() + (r.empty() ? "" : " " + r);
    return r;
}

// The nearest command wins; the parents are searched too, because the option in the message may
// belong to one of them.
const CLI::Option* acharOpcao(const CLI::App* app, const std::string& nome) {
    for (const CLI::App* a = app; a; a = a->get_parent())
        if (auto* o = a->get_option_no_throw(nome)) return o;
    return nullptr;
}

std::vector<std::string> nomesSubcomandos(const CLI::App* app) {
    std::vector<std::string> nomes;
    // Passing a filter makes CLI11 return the declared subcommands. Unnamed ones are option
    // groups, which nobody can type, so they are left out.
    for (const CLI::App* s : app->get_subcommands([](const CLI::App* s) { return !s->get_name().empty(); }))
        nomes.push_back(s->get_name());
    return nomes;
}

// The first group in each pattern is the option name, up to the first colon and space. "--modo: x
// not in {a,b}" gives the name --modo, the value x and the list "a,b", which the loop spaces out
// to "a, b".
std::string traduzirValidacao(const std::string& m) {
    std::smatch g;
    static const std::regex foraDaLista(R"(^(.*?): (.*) not in \{(.*)\}$)");
    static const std::regex foraDoIntervalo(R"(^(.*?): Value (.*) not in range (.*) to (.*)$)");
    static const std::regex arquivoAusente(R"(^(.*?): File does not exist: (.*)$)");
    static const std::regex ehPasta(R"(^(.*?): File is actually a directory: (.*)$)");
    // Covers two CLI11 wordings for a failed conversion, one starting with "Failed parsing" and
    // one with "Value".
    static const std::regex naoConverte(R"(^(.*?): (?:Failed parsing|Value) (.*?) (?:as a|could not be converted).*$)");
    if (std::regex_match(m, g, foraDaLista)) {
        std::string lista;
        for (char c : g[3].str()) lista += c == ',' ? std::string(", ") : std::string(1, c);
        return g[1].str() + ": valor inválido \"" + g[2].str() + "\". Valores válidos: " + lista + ".";
    }
    if (std::regex_match(m, g, foraDoIntervalo))
        return g[1].str() + ": " + g[2].str() + " está fora do intervalo de " + g[3].str() + " a " +
               g[4].str() + ".";
    if (std::regex_match(m, g, arquivoAusente)) return g[1].str() + ": arquivo não encontrado: " + g[2].str();
    if (std::regex_match(m, g, ehPasta)) return g[1].str() + ": é uma pasta, não um arquivo: " + g[2].str();
    if (std::regex_match(m, g, naoConverte))
        return g[1].str() + ": valor inválido \"" + g[2].str() + "\".";
    return m;  // validadores nossos já falam português
}

}  // namespace

// The keys are CLI11's own English labels and must match them exactly; a label without an entry is
// shown as its key. make_option_opts reads REQUIRED and Env back through get_label.
FormatadorPt::FormatadorPt() {
    label("Usage", "Uso");
    label("OPTIONS", "OPÇÕES");
    label("SUBCOMMAND", "SUBCOMANDO");
    label("SUBCOMMANDS", "SUBCOMANDOS");
    label("Positionals", "Argumentos");
    label("REQUIRED", "OBRIGATÓRIO");
    label("Env", "Variável");
    label("Needs", "Exige");
    label("Excludes", "Exclui");
    column_width(34);
}

std::string FormatadorPt::make_option_opts(const CLI::Option* opcao) const {
    // A text set by hand on the option replaces everything else, including the type, the required
    // mark and the variable name.
    if (!opcao->get_option_text().empty()) return " " + opcao->get_option_text();
    std::string r;
    // Type size 0 means a flag, which takes no value, so type and required mark are skipped. A
    // required text option gives " TEXTO OBRIGATÓRIO", and an option with no upper limit of values
    // also gets the ellipsis.
    if (opcao->get_type_size() != 0) {
        if (!opcao->get_type_name().empty()) r += " " + traduzirTipo(opcao->get_type_name());
        if (opcao->get_expected_max() == CLI::detail::expected_max_vector_size) r += " …";
        if (opcao->get_required()) r += " " + get_label("REQUIRED");
    }
    if (!opcao->get_envname().empty()) r += " (" + get_label("Env") + ": " + opcao->get_envname() + ")";
    return r;
}

std::string FormatadorPt::make_option_desc(const CLI::Option* opcao) const {
    // The default is added after the description, as in "(padrão: 5)", unless the description
    // already mentions one; that keeps it from being shown twice.
    std::string r = opcao->get_description();
    const std::string padrao = opcao->get_default_str();
    // Um argumento obrigatório não tem padrão a mostrar (o CLI11 guarda o valor
    // inicial da variável, como 0, que nunca vale).
    if (opcao->get_type_size() != 0 && !opcao->get_required() && !padrao.empty() &&
        r.find("padrão") == std::string::npos)
        r += " (padrão: " + padrao + ")";
    return r;
}

// Replaces CLI11's version, so the English notes it adds about how many options are required don't
// appear. An empty description gives no blank line.
std::string FormatadorPt::make_description(const CLI::App* app) const {
    const std::string& d = app->get_description();
    return d.empty() ? std::string() : d + "\n";
}

// The comparison is exact and case-sensitive, and an empty list rejects every value. The list is
// captured by copy because the validator outlives this call. Its "{a,b}" description joins the
// type name in the help, where traduzirTipo leaves that part alone.
CLI::Validator valoresValidos(std::vector<std::string> valores) {
    std::string descricao = "{";
    for (std::size_t i = 0; i < valores.size(); ++i) descricao += (i ? "," : "") + valores[i];
    descricao += "}";
    return CLI::Validator(
        [valores](std::string& valor) -> std::string {
            for (const auto& v : valores)
                if (v == valor) return {};
            return "valor inválido \"" + valor + "\". Valores válidos: " + juntar(valores) + ".";
        },
        descricao);
}

// Both limits are accepted: with 1 and 9, "9" passes and "10" is refused. An empty return string
// means valid to CLI11; any other text becomes the error, with the option name in front.
CLI::Validator inteiroEntre(long long minimo, long long maximo) {
    return CLI::Validator(
        [minimo, maximo](std::string& valor) -> std::string {
            long long n = 0;
            if (!CLI::detail::lexical_cast(valor, n))
                return "\"" + valor + "\" não é um número inteiro.";
            if (n < minimo || n > maximo)
                return "\"" + valor + "\" está fora do intervalo: use de " + std::to_string(minimo) +
                       " a " + std::to_string(maximo) + ".";
            return {};
        },
        "");
}

// Like inteiroEntre but with no upper limit other than long long; a number too large for it fails
// the conversion and is reported as not an integer.
CLI::Validator inteiroNaoNegativo() {
    return CLI::Validator(
        [](std::string& valor) -> std::string {
            long long n = 0;
            if (!CLI::detail::lexical_cast(valor, n)) return "\"" + valor + "\" não é um número inteiro.";
            if (n < 0) return "\"" + valor + "\" é negativo: use 0 ou mais.";
            return {};
        },
        "");
}

std::string traduzirErroCli(const CLI::App& app, const CLI::ParseError& erro) {
    // Kept in a named string because the smatch results point into it; they would dangle if it
    // were a temporary.
    const std::string m = erro.what();
    // Errors are explained from the deepest command chosen, so the suggested subcommands and the
    // option lookup fit the place where the user stopped.
    const CLI::App* sub = subcomandoEscolhido(app);
    std::smatch g;
    static const std::regex obrigatorio(R"(^(.*) is required$)");
    static const std::regex naoConverte(R"(^Could not convert: (.*?) = (.*)$)");
    static const std::regex naoPermitido(R"(^The value (.*) is not an allowed value for (.*)$)");
    static const std::regex inesperado(R"(^The following arguments? (?:was|were) not expected: (.*)$)");
    static const std::regex faltaValor(R"(^(.*?): \d+ required .* missing$)");
    static const std::regex esperava(R"(^Expected (?:exactly|at least) (\d+) arguments? to (.*?), got (\d+)$)");
    static const std::regex exige(R"(^(.*) requires (.*)$)");
    static const std::regex exclui(R"(^(.*) excludes (.*)$)");

    if (dynamic_cast<const CLI::RequiredError*>(&erro)) {
        if (m == "A subcommand is required" || m.starts_with("Requires at least")) {
            // CLI11 checks requirements before leftover words, so a mistyped subcommand arrives
            // here as a missing one. If the first leftover has no dash it is reported as unknown:
            // "conciliacao importr" names importr and lists the valid ones.
            const auto sobras = sub->remaining();
            if (!sobras.empty() && !sobras.front().starts_with("-"))
                return "Subcomando desconhecido: " + sobras.front() + ". Subcomandos: " +
                       juntar(nomesSubcomandos(sub)) + ".";
            return "Informe um subcomando: " + juntar(nomesSubcomandos(sub)) + ".";
        }
        if (std::regex_match(m, g, obrigatorio)) {
            // A leading dash separates options from positionals: "--id is required" reports a
            // missing option, "ID is required" a missing argument.
            std::string nome = g[1];
            return nome.starts_with("-") ? "Falta a opção obrigatória " + nome + "."
                                         : "Falta o argumento obrigatório: " + nome + ".";
        }
        return "Faltam opções obrigatórias: " + m;
    }
    if (dynamic_cast<const CLI::ConversionError*>(&erro)) {
        // "Could not convert: --n = abc" gives --n and abc; the option is then looked up so the
        // message can name the expected type, such as an integer.
        if (std::regex_match(m, g, naoConverte))
            return g[1].str() + ": \"" + g[2].str() + "\" não é " +
                   descreverTipoEsperado(acharOpcao(sub, g[1].str())) + ".";
        if (std::regex_match(m, g, naoPermitido))
            return g[2].str() + ": valor não permitido \"" + g[1].str() + "\".";
        return "Valor inválido: " + m;
    }
    if (dynamic_cast<const CLI::ValidationError*>(&erro)) return traduzirValidacao(m);
    if (dynamic_cast<const CLI::ExtrasError*>(&erro) && std::regex_match(m, g, inesperado)) {
        std::string extras = g[1];
        // A single word without a dash at the top level is taken for a wrong subcommand. A space
        // means several leftovers, which go to the general message, as does a stray word below the
        // top level.
        if (sub == &app && !extras.starts_with("-") && extras.find(' ') == std::string::npos)
            return "Subcomando desconhecido: " + extras + ". Subcomandos: " + juntar(nomesSubcomandos(&app)) + ".";
        if (extras.starts_with("-") && extras.find(' ') == std::string::npos)
            return "Opção desconhecida: " + extras + ".";
        return "Argumentos inesperados: " + extras + ".";
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&erro)) {
        if (std::regex_match(m, g, faltaValor)) return g[1].str() + ": falta o valor.";
        // The count comes before the name in the English text, so the groups are swapped:
        // "Expected exactly 2 arguments to --n, got 1" becomes "--n: espera 2 valor(es), recebeu
        // 1."
        if (std::regex_match(m, g, esperava))
            return g[2].str() + ": espera " + g[1].str() + " valor(es), recebeu " + g[3].str() + ".";
        return "Quantidade errada de valores: " + m;
    }
    if (dynamic_cast<const CLI::RequiresError*>(&erro) && std::regex_match(m, g, exige))
        return g[1].str() + " exige " + g[2].str() + ".";
    if (dynamic_cast<const CLI::ExcludesError*>(&erro) && std::regex_match(m, g, exclui))
        return g[1].str() + " não pode ser usado junto com " + g[2].str() + ".";
    return "Uso incorreto: " + m;
}

// Recurses through the commands that exist at the time of the call, so it must run after all of
// them are registered. Just the default group names are replaced; a group named by hand keeps its
// name.
void prepararEmPortugues(CLI::App& app, const std::string& rodape) {
    static auto formatador = std::make_shared<FormatadorPt>();
    app.formatter(formatador);
    if (auto* ajuda = app.get_help_ptr()) ajuda->description("Mostra esta ajuda e sai");
    if (app.get_group() == "Subcommands") app.group("Subcomandos");
    app.footer(rodape);
    for (CLI::Option* o : app.get_options([](CLI::Option*) { return true; }))
        if (o->get_group() == "Options") o->group("Opções");
    // The filter that accepts everything matters: without it CLI11 would return the subcommands
    // already parsed, and before parsing there are none.
    for (CLI::App* s : app.get_subcommands([](CLI::App*) { return true; })) prepararEmPortugues(*s, rodape);
}

// Points at the help of the command the user reached rather than the root, for example
// "conciliacao importar --help" after the program name.
std::string dicaAjuda(const CLI::App& app) {
    return "Para ver as opções: " + caminhoComando(subcomandoEscolhido(app)) + " --help";
}

CLI::Validator numeroEntre(double minimo, double maximo) {
    return CLI::Validator(
        [minimo, maximo](std::string& valor) -> std::string {
            double x = 0;
            if (!CLI::detail::lexical_cast(valor, x)) return "\"" + valor + "\" não é um número.";
            // Written as a negated "inside" test so that NaN is refused: its comparisons are
            // false, and testing for below or above the limits would let it through.
            if (!(x >= minimo && x <= maximo))
                return "\"" + valor + "\" está fora do intervalo: use de " + CLI::detail::to_string(minimo) +
                       " a " + CLI::detail::to_string(maximo) + ".";
            return {};
        },
        "");
}
