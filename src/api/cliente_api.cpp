/*
 * Sends API requests and turns their replies into JSON results. A shared send step checks
 * cancellation and the permitted addresses, adds headers, session credentials and the body, then
 * hands the request to the transport. Two entry points sit on top of it: one throws ApiError on
 * failure, the other never throws and reports the failure in its result, including how long
 * Retry-After asks to wait. The session is shared state behind a mutex, and the free functions at
 * the end work on one process-wide client.
 */
#include "api/cliente_api.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "api/transporte_curl.hpp"

namespace {

// Just 2xx counts as success, so a 3xx that reaches this point takes the error path.
bool ehSucesso(int status) { return status >= 200 && status <= 299; }

// Corpo lido como JSON; vazio ou inválido dá null.
Json lerCorpo(std::string_view texto) {
    // The BOM goes before the empty test, so a body holding nothing else also gives null.
    if (texto.starts_with("\xEF\xBB\xBF")) texto.remove_prefix(3);
    if (texto.empty()) return nullptr;
    // With exceptions off, bad JSON comes back as a discarded value, which must be turned into
    // null before it reaches callers.
    Json j = Json::parse(texto.begin(), texto.end(), nullptr, false);
    if (j.is_discarded()) return nullptr;
    return j;
}

// Verdadeiro no sentido do JavaScript (texto não vazio, número não zero...).
bool verdadeiro(const Json& v) {
    if (v.is_string()) return !v.get_ref<const std::string&>().empty();
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) {
        double d = v.get<double>();
        return d != 0 && !std::isnan(d);
    }
    // Objects and arrays are true even when empty; null ends up false.
    return v.is_object() || v.is_array();
}

// Text comes out without quotes and an object as JavaScript would print it; numbers, booleans and
// arrays are written as JSON.
std::string textoDeValor(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_object()) return "[object Object]";
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A null member counts as absent, which lets callers fall through to the next candidate name. The
// value is returned as a copy.
std::optional<Json> membro(const Json& corpo, const char* nome) {
    if (!corpo.is_object()) return std::nullopt;
    auto it = corpo.find(nome);
    if (it == corpo.end() || it->is_null()) return std::nullopt;
    return *it;
}

// Dias desde 1970-01-01 de uma data do calendário gregoriano.
std::int64_t diasDesdeEpoca(std::int64_t ano, unsigned mes, unsigned dia) {
    // The year is counted from March, so the leap day falls at its end; January and February
    // belong to the year before. For 1994-11-06: era 4, year of era 394, day of year 250, day of
    // era 144155, giving 584388 + 144155 - 719468 = 9075 days.
    ano -= mes <= 2;
    // Division truncates towards zero, so negative years are shifted by 399 to round down and keep
    // the year of era within 0 to 399.
    const std::int64_t era = (ano >= 0 ? ano : ano - 399) / 400;
    const auto anoDaEra = static_cast<unsigned>(ano - era * 400);
    const unsigned diaDoAno = (153 * (mes + (mes > 2 ? -3 : 9)) + 2) / 5 + dia - 1;
    const unsigned diaDaEra = anoDaEra * 365 + anoDaEra / 4 - anoDaEra / 100 + diaDoAno;
    return era * 146097 + static_cast<std::int64_t>(diaDaEra) - 719468;
}

// Leitor das três formas de data HTTP (RFC 9110, 5.6.7); todas em GMT.
class LeitorDataHttp {
public:
    explicit LeitorDataHttp(std::string_view t) : t_(t) {}

    // Reads left to right with i_ as the cursor and gives up at the first mismatch without
    // rewinding, so one object serves one reading. A comma after the weekday selects the two forms
    // that end in GMT; without it the text must be asctime. "Sun, 06 Nov 1994 08:49:37 GMT" gives
    // 9075 * 86400 + 31777 = 784111777.
    std::optional<std::int64_t> segundosEpoca() {
        // O dia da semana só é conferido como palavra.
        while (i_ < t_.size() && std::isalpha(static_cast<unsigned char>(t_[i_]))) ++i_;
        if (i_ == 0) return std::nullopt;
        std::int64_t ano = 0, dia = 0, h = 0, m = 0, s = 0;
        int mes = 0;
        if (aceitar(',')) {
            pular();
            if (!numero(dia, 1, 2)) return std::nullopt;
            if (aceitar('-')) {  // RFC 850: Sunday, 06-Nov-94 08:49:37 GMT
                if (!nomeMes(mes) || !aceitar('-') || !numero(ano, 2, 2)) return std::nullopt;
                // Two-digit years pivot at 70: 94 becomes 1994, 69 becomes 2069.
                ano += ano < 70 ? 2000 : 1900;
            } else {  // IMF-fixdate: Sun, 06 Nov 1994 08:49:37 GMT
                if (!pular() || !nomeMes(mes) || !pular() || !numero(ano, 4, 4)) return std::nullopt;
            }
            if (!pular() || !hora(h, m, s) || !pular() || t_.substr(i_) != "GMT") return std::nullopt;
        } else {  // asctime: Sun Nov  6 08:49:37 1994
            if (!pular() || !nomeMes(mes) || !pular() || !numero(dia, 1, 2) || !pular() || !hora(h, m, s) ||
                !pular() || !numero(ano, 4, 4) || i_ != t_.size())
                return std::nullopt;
        }
        // Second 60 is let through for leap seconds, and the sum below carries it into the next
        // minute. Negative values can't occur, as numero accepts digits alone.
        if (dia < 1 || dia > 31 || h > 23 || m > 59 || s > 60) return std::nullopt;
        return diasDesdeEpoca(ano, static_cast<unsigned>(mes), static_cast<unsigned>(dia)) * 86400 + h * 3600 +
               m * 60 + s;
    }

private:
    bool aceitar(char c) {
        if (i_ >= t_.size() || t_[i_] != c) return false;
        ++i_;
        return true;
    }
    // Returns whether at least one space was consumed, so callers can demand a separator or, as
    // after the comma, ignore the result.
    bool pular() {
        const std::size_t antes = i_;
        while (i_ < t_.size() && t_[i_] == ' ') ++i_;
        return i_ > antes;
    }
    // Stops after max digits and leaves the rest unread, so an overlong number fails at the next
    // separator. The small max values used here also keep n from overflowing.
    bool numero(std::int64_t& n, std::size_t min, std::size_t max) {
        std::size_t k = 0;
        n = 0;
        for (; k < max && i_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[i_])); ++k, ++i_)
            n = n * 10 + (t_[i_] - '0');
        return k >= min;
    }
    bool nomeMes(int& mes) {
        static constexpr std::string_view meses[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        // i_ never passes the end of t_, so substr can't throw; near the end it gives a shorter
        // piece that matches no month. Case matters.
        for (int k = 0; k < 12; ++k)
            if (t_.substr(i_, 3) == meses[k]) {
                mes = k + 1;
                i_ += 3;
                return true;
            }
        return false;
    }
    bool hora(std::int64_t& h, std::int64_t& m, std::int64_t& s) {
        return numero(h, 2, 2) && aceitar(':') && numero(m, 2, 2) && aceitar(':') && numero(s, 2, 2);
    }

    std::string_view t_;
    std::size_t i_ = 0;
};

}  // namespace

// Accepts a number of seconds or an HTTP date measured against agora; nullopt means there is no
// usable wait.
std::optional<double> segundosRetryAfter(std::string_view valor, std::chrono::system_clock::time_point agora) {
    auto espaco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!valor.empty() && espaco(valor.back())) valor.remove_suffix(1);
    while (!valor.empty() && espaco(valor.front())) valor.remove_prefix(1);
    if (valor.empty()) return std::nullopt;
    // Como Number() do JavaScript: só vale quando finito e positivo.
    const std::string t(valor);
    // This character filter keeps out forms strtod would take, such as "inf", "nan" or
    // hexadecimal; those go to the date reader, which rejects them.
    bool numerico = true;
    for (char c : t)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-' || c == 'e' ||
              c == 'E'))
            numerico = false;
    if (numerico) {
        char* fim = nullptr;
        double d = std::strtod(t.c_str(), &fim);
        // The whole text must be consumed: "1.5" gives 1.5, while "1-2", "0" and "-3" give
        // nullopt.
        if (fim != t.c_str() + t.size() || !std::isfinite(d) || d <= 0) return std::nullopt;
        return d;
    }
    auto data = LeitorDataHttp(valor).segundosEpoca();
    if (!data) return std::nullopt;
    const double ate = static_cast<double>(*data) -
                       std::chrono::duration<double>(agora.time_since_epoch()).count();
    // Rounds up and never goes below one second: 30.4 s left gives 31, and a date already past
    // gives 1. The numeric form above isn't rounded.
    return std::max(1.0, std::ceil(ate));
}

namespace {

std::optional<double> esperaDoRetryAfter(const CabecalhosHttp& cabecalhos) {
    auto valor = acharCabecalho(cabecalhos, "Retry-After");
    if (!valor) return std::nullopt;
    return ::segundosRetryAfter(*valor, std::chrono::system_clock::now());
}

}  // namespace

ClienteApi::ClienteApi(std::shared_ptr<TransporteHttp> transporte, std::string enderecoBase,
                       EscopoHttp escopo, std::optional<std::string> proxy)
    : transporte_(std::move(transporte)),
      enderecoBase_(std::move(enderecoBase)),
      escopo_(std::move(escopo)),
      proxy_(std::move(proxy)) {
    while (enderecoBase_.ends_with('/')) enderecoBase_.pop_back();
}

// Repeats the proxy decisions of enviar, in the same order, for the base address. A change to
// those rules there has to be made here too, or the notice will no longer match what requests do.
std::optional<std::string> ClienteApi::avisoProxy() const {
    if (!proxy_) return std::nullopt;
    if (!proxyPara(enderecoBase_, proxy_))
        return "Proxy " + *proxy_ + " não usado: o servidor " + enderecoBase_ +
               " é acessado direto (proxy só para https fora deste computador).";
    if (!escopo_.permite(*proxy_))
        return "Proxy " + *proxy_ + " fora dos endereços permitidos: nenhuma requisição sai por ele.";
    return "Usando o proxy " + *proxy_ + " (túnel HTTPS até " + enderecoBase_ + ").";
}

void ClienteApi::definirSessao(std::optional<SessaoApi> sessao) {
    // The new session is built before the lock and never changed afterwards. Requests that already
    // took the old pointer keep a whole, valid session; nullopt clears it for later ones.
    auto nova = sessao ? std::make_shared<const SessaoApi>(std::move(*sessao)) : nullptr;
    std::lock_guard trava(mutex_);
    sessao_ = std::move(nova);
}

std::optional<SessaoApi> ClienteApi::sessao() const {
    std::lock_guard trava(mutex_);
    if (!sessao_) return std::nullopt;
    return *sessao_;
}

// Common path of requisitar and chamar. A refusal comes back as a response with falha filled in,
// not as an exception, and the transport isn't called.
RespostaHttp ClienteApi::enviar(std::string_view caminho, const OpcoesRequisicao& opcoes) const {
    RespostaHttp falhou;
    if (opcoes.signal.stop_requested()) {
        falhou.falha = "cancelada";
        return falhou;
    }
    RequisicaoHttp req;
    req.metodo = opcoes.method;
    // The scope is checked on the joined URL, so what caminho contributes is covered as well.
    req.url = enderecoBase_ + std::string(caminho);
    // Fora do escopo, nada sai do processo: nem conexão, nem credencial.
    if (!escopo_.permite(req.url)) {
        falhou.falha = "endereço fora do escopo permitido";
        return falhou;
    }
    // O proxy é um endereço como outro qualquer: fora do escopo, nada sai.
    req.proxy = proxyPara(req.url, proxy_);
    if (req.proxy && !escopo_.permite(*req.proxy)) {
        falhou.falha = "proxy fora do escopo permitido";
        return falhou;
    }
    definirCabecalho(req.cabecalhos, "Accept", "application/json");
    for (const auto& [nome, valor] : opcoes.headers) definirCabecalho(req.cabecalhos, nome, valor);
    if (opcoes.auth) {
        // Just the pointer is copied under the lock, so the network call doesn't hold it. Token
        // and tenant come from the same session even if definirSessao runs meanwhile.
        std::shared_ptr<const SessaoApi> s;
        {
            std::lock_guard trava(mutex_);
            s = sessao_;
        }
        // Without a session the request still goes out, just without these three headers.
        if (s) {
            definirCabecalho(req.cabecalhos, "Authorization", "Bearer " + s->token);
            definirCabecalho(req.cabecalhos, "X-Tenant-Id", std::to_string(s->tenantId));
            definirCabecalho(req.cabecalhos, "X-Client-App", "rozidurevo");
        }
    }
    // A form takes precedence over body, and no Content-Type is set for it here.
    if (opcoes.formData) {
        req.formulario = *opcoes.formData;
    } else if (opcoes.body) {
        definirCabecalho(req.cabecalhos, "Content-Type", "application/json");
        // Invalid UTF-8 is replaced, where the default dump would throw.
        req.corpo = opcoes.body->dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    return transporte_->enviar(req, opcoes.signal);
}

Json ClienteApi::requisitar(std::string_view caminho, const OpcoesRequisicao& opcoes) const {
    RespostaHttp r;
    try {
        r = enviar(caminho, opcoes);
    } catch (const std::exception&) {
        // An exception while sending becomes an empty response, so it ends in the same status 0
        // error as a failed connection.
        r = RespostaHttp{};
    }
    if (r.status == 0) throw ApiError(std::string(mensagemFalhaConexao), 0, std::nullopt);
    Json corpo = lerCorpo(r.corpo);
    // A 2xx with an empty or unreadable body is still a success and returns null.
    if (ehSucesso(r.status)) return corpo;
    std::string mensagem;
    // Takes the first truthy value: {"message":"","error":"x"} gives "x". With neither, a 500
    // gives "Erro 500 ao chamar a API".
    if (auto m = membro(corpo, "message"); m && verdadeiro(*m)) {
        mensagem = textoDeValor(*m);
    } else if (auto e = membro(corpo, "error"); e && verdadeiro(*e)) {
        mensagem = textoDeValor(*e);
    } else {
        mensagem = "Erro " + std::to_string(r.status) + " ao chamar a API";
    }
    throw ApiError(std::move(mensagem), r.status, membro(corpo, "code"));
}

// Non-throwing counterpart of requisitar: the outcome is read from ok, status and erro. On an HTTP
// error dados still carries the parsed body.
RespostaApi ClienteApi::chamar(std::string_view caminho, const OpcoesRequisicao& opcoes) const noexcept {
    RespostaApi resposta;
    try {
        RespostaHttp r = enviar(caminho, opcoes);
        if (r.status == 0) {
            resposta.erro = std::string(erroFalhaConexao);
            return resposta;
        }
        resposta.status = r.status;
        resposta.dados = lerCorpo(r.corpo);
        if (ehSucesso(r.status)) {
            resposta.ok = true;
            return resposta;
        }
        auto mensagem = extrairMensagemErro(resposta.dados);
        resposta.erro = mensagem && !mensagem->empty() ? *mensagem
                                                       : "Erro " + std::to_string(r.status);
        resposta.codigo = membro(resposta.dados, "code");
        // "codigo" is tried when "code" is missing or null; an empty text or 0 in "code" is kept.
        if (!resposta.codigo) resposta.codigo = membro(resposta.dados, "codigo");
        resposta.aguardar = esperaDoRetryAfter(r.cabecalhos);
    } catch (...) {
        // Starts again from a blank result, since the exception may have come after status or
        // dados were filled in.
        resposta = RespostaApi{};
        resposta.erro = std::string(erroFalhaConexao);
    }
    return resposta;
}

ClienteApi& clienteApi() {
    // Built on the first call, once even with several threads. Address, scope and proxy are read
    // at that moment and stay fixed for the process.
    static ClienteApi cliente(std::make_shared<TransporteCurl>(), enderecoBaseApi(), escopoPadrao(),
                              proxyExplicito());
    return cliente;
}

Json requisitarApi(std::string_view caminho, const OpcoesRequisicao& opcoes) {
    return clienteApi().requisitar(caminho, opcoes);
}

RespostaApi chamarApi(std::string_view caminho, const OpcoesRequisicao& opcoes) noexcept {
    return clienteApi().chamar(caminho, opcoes);
}

// Affects later requisitarApi and chamarApi calls that ask for auth, as all three share one
// client.
void definirSessaoApi(std::optional<SessaoApi> sessao) { clienteApi().definirSessao(std::move(sessao)); }
