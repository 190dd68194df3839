// Regras de validação por tipo e o procedimento de correção.
#include "valores/validacao.hpp"

#include <algorithm>
#include <array>

#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"
#include "valores/datas.hpp"
#include "valores/documentos.hpp"
#include "valores/numeros.hpp"
#include "valores/pontos_codigo.hpp"
#include "valores/regex_js.hpp"

namespace {

// Codes whose correction may replace the text without the user; ehCorrecaoAutomatica looks them up
// here. Each entry must match, letter by letter, the code passed to anotar, or that correction
// stops being applied. The array size is fixed at 6, so a new code needs a new size too.
constexpr std::array<std::string_view, 6> kCorrigiveis = {"cep_tamanho", "email_dominio", "url_sem_protocolo",
                                                          "truncamento", "enum_invalido", "uf_invalida"};

bool ehDigito(char c) { return c >= '0' && c <= '9'; }

// An empty text also gives true, because all_of never calls the lambda and d[0] is not read. The
// callers check the length first.
bool digitosIguais(std::string_view d) {
    return std::all_of(d.begin(), d.end(), [&](char c) { return c == d[0]; });
}

// Gives the digit's value by subtracting '0'; i must be below d.size(), and the character must
// already be known to be a digit.
int digito(std::string_view d, std::size_t i) { return d[i] - '0'; }

// Working state of one validation. campo and valor only point at the arguments of validarCampo, so
// an Achados must not outlive that call. The problems in lista hold their own strings and can.
struct Achados {
    const CampoDestino& campo;
    std::string_view valor;
    std::vector<Problema> lista;

    void anotar(Severidade s, std::string codigo, std::string mensagem,
                std::optional<std::string> correcao = std::nullopt) {
        // The values follow the declaration order of Problema, so reordering its fields breaks
        // this line. valor is copied as it stands at the time of the call.
        lista.push_back({campo.campo, campo.rotulo, s, std::move(codigo), std::move(mensagem), std::string(valor),
                         std::move(correcao)});
    }
};

// Algum caractere que não é espaço em branco nem "@".
bool semEspacoNemArroba(std::string_view s) {
    // An empty part starts as false, which gives the "at least one" of the pattern. After that a
    // single '@' or blank anywhere clears the flag, and nothing sets it again.
    bool ok = !s.empty();
    porPontoDeCodigo(s, [&](char32_t c, std::string_view) {
        if (c == '@' || ehEspacoBranco(c)) ok = false;
    });
    return ok;
}

// [^\s@]+@[^\s@]+\.[^\s@]{2,} como texto inteiro.
bool ehEmail(std::string_view t) {
    // Splits at the first '@'. A second one ends up in dominio and is refused there.
    const std::size_t arroba = t.find('@');
    if (arroba == std::string_view::npos) return false;
    const std::string_view local = t.substr(0, arroba);
    const std::string_view dominio = t.substr(arroba + 1);
    if (!semEspacoNemArroba(local) || !semEspacoNemArroba(dominio)) return false;
    // Um ponto com algo antes e ao menos duas unidades depois.
    const std::size_t ponto = dominio.find('.', 1);
    return ponto != std::string_view::npos && comprimentoUtf16(dominio.substr(ponto + 1)) >= 2;
}

// Final ".con", ".cmo" ou ".co" que merece virar ".com". O ".co" sozinho é um
// domínio de topo legítimo (Colômbia, empresas "startup.co"), então só conta
// quando o rótulo antes dele é um provedor de webmail conhecido.
std::optional<std::string> correcaoDeDominio(std::string_view t) {
    if (t.ends_with(".con") || t.ends_with(".cmo")) return std::string(t.substr(0, t.size() - 4)) + ".com";
    if (t.ends_with(".co")) {
        const std::string_view antes = t.substr(0, t.size() - 3);
        const std::size_t inicio = antes.find_last_of(".@");
        const std::string_view rotulo = inicio == std::string_view::npos ? antes : antes.substr(inicio + 1);
        if (ehProvedorWebmail(minusculas(rotulo))) return std::string(antes) + ".com";
    }
    return std::nullopt;
}

std::optional<std::string> correcaoDeUf(std::string_view t) {
    // Tries the full state name first. Otherwise it keeps just the letters A to Z of the
    // uppercased text, so "s.p." becomes "SP". Without a known abbreviation there is no
    // correction, and the problem is reported with none.
    if (const auto sigla = ufDoEstado(dobrarEColapsar(t))) return std::string(*sigla);
    std::string letras;
    for (char c : maiusculas(t))
        if (c >= 'A' && c <= 'Z') letras.push_back(c);
    if (ehSiglaUf(letras)) return letras;
    return std::nullopt;
}

// Sinal opcional, dígitos, fração opcional e expoente opcional.
bool ehDecimal(std::string_view t) {
    // Walks the text once and accepts it only if everything was consumed. "-12.5e3" passes; "12.",
    // ".5", "1,5" and the empty text fail, because each part that is present needs at least one
    // digit.
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t inicio = i;
    while (i < t.size() && ehDigito(t[i])) ++i;
    if (i == inicio) return false;
    if (i < t.size() && t[i] == '.') {
        // The increment skips the dot before the start is saved, so i == f means that no digit
        // followed it.
        const std::size_t f = ++i;
        while (i < t.size() && ehDigito(t[i])) ++i;
        if (i == f) return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        const std::size_t e = i;
        while (i < t.size() && ehDigito(t[i])) ++i;
        if (i == e) return false;
    }
    return i == t.size();
}

// Accepts a leading '-' but, unlike ehDecimal, no '+'. Blanks around the number are refused too.
bool ehInteiro(std::string_view t) {
    std::size_t i = t.starts_with('-') ? 1 : 0;
    // Covers both "" and "-"; without it all_of would accept the empty range as an integer.
    if (i == t.size()) return false;
    return std::all_of(t.begin() + static_cast<std::ptrdiff_t>(i), t.end(), ehDigito);
}

std::string juntar(const std::vector<std::string>& itens, std::string_view separador) {
    std::string s;
    for (std::size_t i = 0; i < itens.size(); ++i) {
        if (i > 0) s += separador;
        s += itens[i];
    }
    return s;
}

// Called once cnpjAlfanumerico has recognised a complete CNPJ, so there is no length left to
// report, just the check digits.
void validarCnpj(Achados& a, std::string_view t) {
    if (!cnpjValido(t)) a.anotar(Severidade::erro, "cnpj_invalido", "CNPJ com dígito verificador inválido");
}

// Picks the rule by field type and adds at most one problem. validarCampo has already dealt with
// blank text. t arrives untrimmed, so the rules that tolerate outer blanks trim it themselves.
void regraDoTipo(Achados& a) {
    const std::string_view t = a.valor;
    const std::size_t d = contarDigitos(t);
    const auto ds = [d] { return std::to_string(d); };
    switch (a.campo.tipo) {
        case TipoCampo::cpf:
            if (d != 11)
                a.anotar(Severidade::erro, "cpf_tamanho", "CPF deve ter 11 dígitos (recebeu " + ds() + ")");
            else if (!cpfValido(t))
                a.anotar(Severidade::erro, "cpf_invalido", "CPF com dígito verificador inválido");
            break;
        case TipoCampo::cnpj:
            // Um CNPJ alfanumérico completo só tem os verificadores a conferir;
            // qualquer outro texto segue as regras de dígitos de sempre.
            if (cnpjAlfanumerico(t))
                validarCnpj(a, t);
            else if (d != 14)
                a.anotar(Severidade::erro, "cnpj_tamanho", "CNPJ deve ter 14 dígitos (recebeu " + ds() + ")");
            else if (!cnpjValido(t))
                a.anotar(Severidade::erro, "cnpj_invalido", "CNPJ com dígito verificador inválido");
            break;
        // The order of the tests decides how the text is read: valid CPF, complete alphanumeric
        // CNPJ, then the digit count. The empty first branch is the accepting case.
        case TipoCampo::cpfCnpj:
            // Um CPF válido vence a leitura alfanumérica ("CPF 123.456.789-09").
            if (d == 11 && cpfValido(t)) {
            } else if (cnpjAlfanumerico(t)) {
                validarCnpj(a, t);
            } else if (d == 11) {
                if (!cpfValido(t)) a.anotar(Severidade::erro, "cpf_invalido", "CPF com dígito verificador inválido");
            } else if (d == 14) {
                if (!cnpjValido(t)) a.anotar(Severidade::erro, "cnpj_invalido", "CNPJ com dígito verificador inválido");
            } else {
                // Any other count does not tell which of the two documents was meant, so the
                // message names both lengths.
                a.anotar(Severidade::erro, "documento_tamanho",
                         "Documento deve ter 11 (CPF) ou 14 (CNPJ) dígitos, recebeu " + ds());
            }
            break;
        // The domain is examined only once the address has a valid shape. A suspicious ending is a
        // warning, since the address could still be real.
        case TipoCampo::email:
            if (!ehEmail(t))
                a.anotar(Severidade::erro, "email_invalido", "E-mail inválido: " + std::string(t));
            else if (auto correcao = correcaoDeDominio(t))
                a.anotar(Severidade::aviso, "email_dominio", "Domínio parece digitado errado", std::move(correcao));
            break;
        case TipoCampo::cep:
            if (d != 8) {
                // Completar com zeros só faz sentido quando há algum dígito.
                std::optional<std::string> correcao;
                // Restores zeros lost on the left: "1310-100" has 7 digits, so one zero goes in
                // front and gives "01310100". The upper bound also keeps the unsigned 8 - d from
                // wrapping around.
                if (d >= 1 && d < 8) correcao = std::string(8 - d, '0') + somenteDigitos(t);
                a.anotar(Severidade::erro, "cep_tamanho", "CEP deve ter 8 dígitos (recebeu " + ds() + ")",
                         std::move(correcao));
            }
            break;
        case TipoCampo::telefone:
            if (d < 10 || d > 13)
                a.anotar(Severidade::aviso, "telefone_tamanho",
                         "Telefone com " + ds() + " dígitos fora do padrão (10 a 13)");
            break;
        case TipoCampo::uf:
            // The comparison uses a trimmed, uppercased copy, so " sp " raises no problem; the
            // text itself is not changed here.
            if (!ehSiglaUf(maiusculas(aparar(t))))
                a.anotar(Severidade::erro, "uf_invalida", "UF inválida: " + std::string(t), correcaoDeUf(t));
            break;
        case TipoCampo::data:
        case TipoCampo::datahora: {
            // The size test must come first, because it protects the reads of t[0] to t[9]. Only
            // these ten characters are checked: in "2024-02-30T10:00" the time part is ignored and
            // the date goes on to the calendar test.
            const bool forma = t.size() >= 10 && ehDigito(t[0]) && ehDigito(t[1]) && ehDigito(t[2]) &&
                               ehDigito(t[3]) && t[4] == '-' && ehDigito(t[5]) && ehDigito(t[6]) && t[7] == '-' &&
                               ehDigito(t[8]) && ehDigito(t[9]);
            if (!forma) {
                a.anotar(Severidade::erro, "data_invalida", "Data não reconhecida: " + std::string(t));
                break;
            }
            // Reads n digits starting at position de. The shape test above guarantees that they
            // are digits: in "2024-03-15", numero(5, 2) goes from 0 to 3.
            auto numero = [&](std::size_t de, std::size_t n) {
                int v = 0;
                for (std::size_t k = de; k < de + n; ++k) v = v * 10 + (t[k] - '0');
                return v;
            };
            const int ano = numero(0, 4), mes = numero(5, 2), dia = numero(8, 2);
            // The calendar comes before the year range, so an impossible date is an error whatever
            // its year. A real date outside 1900 to 2100, both ends included, is just a warning.
            if (!dataReal(ano, mes, dia))
                a.anotar(Severidade::erro, "data_inexistente", "Data inexistente no calendário: " + std::string(t));
            else if (ano < 1900 || ano > 2100)
                a.anotar(Severidade::aviso, "data_suspeita", "Ano " + std::to_string(ano) + " fora da faixa esperada");
            break;
        }
        case TipoCampo::inteiro:
            if (!ehInteiro(t))
                a.anotar(Severidade::erro, "inteiro_invalido", "Valor não é um número inteiro: " + std::string(t));
            break;
        case TipoCampo::decimal:
        case TipoCampo::moeda:
        case TipoCampo::percentual:
            if (!ehDecimal(aparar(t)))
                a.anotar(Severidade::erro, "numero_invalido", "Valor numérico inválido: " + std::string(t));
            break;
        case TipoCampo::enumeracao: {
            const auto& aceitos = a.campo.enumValores;
            // An empty list of accepted values means there is no restriction to check.
            if (aceitos.empty()) break;
            const std::string baixo = minusculas(t);
            const bool aceito =
                std::any_of(aceitos.begin(), aceitos.end(), [&](const std::string& v) { return minusculas(v) == baixo; });
            if (aceito) break;
            // Looks for a correction by the first three UTF-16 units, ignoring case. With "Ativo"
            // and "Inativo" accepted, "ativado" gives "ati" and suggests "Ativo". The first match
            // in list order wins, and with no match the error carries no correction.
            const std::string inicio = minusculas(fatiarUtf16(t, 0, 3));
            std::optional<std::string> correcao;
            for (const std::string& v : aceitos)
                if (minusculas(v).starts_with(inicio)) {
                    correcao = v;
                    break;
                }
            a.anotar(Severidade::erro, "enum_invalido",
                     "Valor \"" + std::string(t) + "\" não está entre os aceitos (" + juntar(aceitos, ", ") + ")",
                     std::move(correcao));
            break;
        }
        case TipoCampo::url: {
            const std::string baixo = minusculas(t.substr(0, 8));
            if (!baixo.starts_with("http://") && !baixo.starts_with("https://"))
                a.anotar(Severidade::aviso, "url_sem_protocolo", "URL sem http:// ou https://",
                         "https://" + std::string(t));
            break;
        }
        default: break;
    }
}

}  // namespace

std::string_view chaveSeveridade(Severidade s) { return s == Severidade::erro ? "erro" : "aviso"; }

bool cpfValido(std::string_view texto) {
    const std::string d = somenteDigitos(texto);
    // Repeated digits need their own refusal because they satisfy the arithmetic: with eleven 1s
    // the first sum is 54, and 540 % 11 is 1, equal to the check digit.
    if (d.size() != 11 || digitosIguais(d)) return false;
    // Checks position 9 and then position 10, with the first check digit included in the second
    // sum. Weights run from 10 down to 2, then from 11 down to 2. For 123.456.789-09 the first sum
    // is 210, and 2100 % 11 is 10, which counts as 0; the second is 255, and 2550 % 11 is 9. Both
    // match.
    for (std::size_t verificador = 9; verificador <= 10; ++verificador) {
        int soma = 0;
        for (std::size_t i = 0; i < verificador; ++i) soma += digito(d, i) * static_cast<int>(verificador + 1 - i);
        int resto = (soma * 10) % 11;
        if (resto == 10) resto = 0;
        if (resto != digito(d, verificador)) return false;
    }
    return true;
}

bool cnpjValido(std::string_view texto) {
    // Cada caractere vale seu código ASCII menos 48: o dígito, para os dígitos.
    const auto alfanumerico = cnpjAlfanumerico(texto);
    // Text that is not a complete alphanumeric CNPJ is reduced to its digits. The length and
    // repetition tests run first, so cnpjVerificadoresConferem always receives 14 characters.
    const std::string d = alfanumerico ? *alfanumerico : somenteDigitos(texto);
    return d.size() == 14 && !digitosIguais(d) && cnpjVerificadoresConferem(d);
}

// Runs the type rule, then range, length and pattern, all on the original text and independently,
// so one value can yield several problems. A missing value is treated like an empty one.
std::vector<Problema> validarCampo(const CampoDestino& campo, std::optional<std::string_view> valor) {
    const std::string_view t = valor.value_or(std::string_view());
    Achados a{campo, t, {}};
    if (aparar(t).empty()) {
        // Text made only of blanks is reported with an empty valor. Nothing else is checked after
        // this point, so an optional blank field yields no problems.
        a.valor = {};
        if (campo.obrigatorio) a.anotar(Severidade::erro, "obrigatorio", campo.rotulo + " é obrigatório e está vazio");
        // lista is a member of a local object, so a plain return would copy it; the explicit move
        // avoids that.
        return std::move(a.lista);
    }
    regraDoTipo(a);
    // Text that is not a plain decimal skips the range, so a malformed number is not also reported
    // as out of range. A value equal to either limit passes.
    if ((campo.min || campo.max) && ehDecimal(aparar(t))) {
        const double x = lerNumeroInicial(aparar(t)).value_or(0);
        if (campo.min && x < *campo.min)
            a.anotar(Severidade::erro, "fora_faixa", campo.rotulo + " deve ser no mínimo " + textoDeNumero(*campo.min));
        if (campo.max && x > *campo.max)
            a.anotar(Severidade::erro, "fora_faixa", campo.rotulo + " deve ser no máximo " + textoDeNumero(*campo.max));
    }
    // A negative maximum counts as no limit; the test also keeps the cast from turning it into a
    // huge number.
    if (campo.tamanhoMax && *campo.tamanhoMax >= 0) {
        // Length and cut use the same UTF-16 units. With a maximum of 5, "abcdefg" measures 7 and
        // the correction offered is "abcde".
        const std::size_t n = comprimentoUtf16(t);
        const auto maximo = static_cast<std::size_t>(*campo.tamanhoMax);
        if (n > maximo)
            a.anotar(Severidade::aviso, "truncamento",
                     campo.rotulo + " tem " + std::to_string(n) + " caracteres e será cortado em " +
                         std::to_string(maximo),
                     fatiarUtf16(t, 0, maximo));
    }
    if (campo.regex) {
        // Padrão inválido (ou busca que estoura os limites) é ignorado.
        const auto casou = testarRegex(t, *campo.regex);
        // casou has three states: no value when the pattern could not be evaluated, true, and
        // false. Only false is a problem.
        if (casou && !*casou)
            a.anotar(Severidade::erro, "formato_invalido", campo.rotulo + " não está no formato esperado");
    }
    return std::move(a.lista);
}

Json paraJson(const Problema& p) {
    Json j = {{"campo", p.campo},   {"rotulo", p.rotulo},     {"severidade", chaveSeveridade(p.severidade)},
              {"codigo", p.codigo}, {"mensagem", p.mensagem}, {"valor", p.valor}};
    // Without a correction the key is left out rather than written as null.
    if (p.correcao) j["correcao"] = *p.correcao;
    return j;
}

Json paraJson(const CorrecaoAplicada& c) {
    return {{"campo", c.campo}, {"codigo", c.codigo}, {"de", c.de}, {"para", c.para}};
}

// Both conditions are needed: a listed code such as "cep_tamanho" can come without a correction,
// for instance when the text has more than 8 digits.
bool ehCorrecaoAutomatica(const Problema& p) {
    return p.correcao && std::find(kCorrigiveis.begin(), kCorrigiveis.end(), p.codigo) != kCorrigiveis.end();
}

// problemas is received by value so that the unapplied ones can be moved into the result. Each
// correction replaces the whole text rather than a part of it.
CampoCorrigido aplicarCorrecoes(std::string_view campo, std::string_view texto, std::vector<Problema> problemas) {
    CampoCorrigido r{std::string(texto), {}, {}};
    for (Problema& p : problemas) {
        if (ehCorrecaoAutomatica(p)) {
            // Must run before r.texto is replaced, because de records the text just before this
            // step. Each de therefore equals the para of the previous correction.
            r.correcoes.push_back({std::string(campo), p.codigo, r.texto, *p.correcao});
            r.texto = *p.correcao;
        } else {
            r.problemas.push_back(std::move(p));
        }
    }
    return r;
}
