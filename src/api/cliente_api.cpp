#include "api/cliente_api.hpp"

#include <cmath>
#include <cstdlib>

#include "api/transporte_curl.hpp"

namespace {

bool ehSucesso(int status) { return status >= 200 && status <= 299; }

// Corpo lido como JSON; vazio ou inválido dá null.
Json lerCorpo(std::string_view texto) {
    if (texto.starts_with("\xEF\xBB\xBF")) texto.remove_prefix(3);
    if (texto.empty()) return nullptr;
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
    return v.is_object() || v.is_array();
}

std::string textoDeValor(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_object()) return "[object Object]";
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Json> membro(const Json& corpo, const char* nome) {
    if (!corpo.is_object()) return std::nullopt;
    auto it = corpo.find(nome);
    if (it == corpo.end() || it->is_null()) return std::nullopt;
    return *it;
}

// Retry-After lido como número (como Number() do JavaScript): só vale
// quando finito e positivo; uma data HTTP não é número.
std::optional<double> segundosRetryAfter(const CabecalhosHttp& cabecalhos) {
    auto valor = acharCabecalho(cabecalhos, "Retry-After");
    if (!valor) return std::nullopt;
    std::string t = *valor;
    auto espaco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!t.empty() && espaco(t.back())) t.pop_back();
    std::size_t i = 0;
    while (i < t.size() && espaco(t[i])) ++i;
    t.erase(0, i);
    if (t.empty()) return std::nullopt;
    for (char c : t)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-' ||
              c == 'e' || c == 'E'))
            return std::nullopt;
    char* fim = nullptr;
    double d = std::strtod(t.c_str(), &fim);
    if (fim != t.c_str() + t.size() || !std::isfinite(d) || d <= 0) return std::nullopt;
    return d;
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
    auto nova = sessao ? std::make_shared<const SessaoApi>(std::move(*sessao)) : nullptr;
    std::lock_guard trava(mutex_);
    sessao_ = std::move(nova);
}

std::optional<SessaoApi> ClienteApi::sessao() const {
    std::lock_guard trava(mutex_);
    if (!sessao_) return std::nullopt;
    return *sessao_;
}

RespostaHttp ClienteApi::enviar(std::string_view caminho, const OpcoesRequisicao& opcoes) const {
    RespostaHttp falhou;
    if (opcoes.signal.stop_requested()) {
        falhou.falha = "cancelada";
        return falhou;
    }
    RequisicaoHttp req;
    req.metodo = opcoes.method;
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
        std::shared_ptr<const SessaoApi> s;
        {
            std::lock_guard trava(mutex_);
            s = sessao_;
        }
        if (s) {
            definirCabecalho(req.cabecalhos, "Authorization", "Bearer " + s->token);
            definirCabecalho(req.cabecalhos, "X-Tenant-Id", std::to_string(s->tenantId));
            definirCabecalho(req.cabecalhos, "X-Client-App", "rozidurevo");
        }
    }
    if (opcoes.formData) {
        req.formulario = *opcoes.formData;
    } else if (opcoes.body) {
        definirCabecalho(req.cabecalhos, "Content-Type", "application/json");
        req.corpo = opcoes.body->dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    return transporte_->enviar(req, opcoes.signal);
}

Json ClienteApi::requisitar(std::string_view caminho, const OpcoesRequisicao& opcoes) const {
    RespostaHttp r;
    try {
        r = enviar(caminho, opcoes);
    } catch (const std::exception&) {
        r = RespostaHttp{};
    }
    if (r.status == 0) throw ApiError(std::string(mensagemFalhaConexao), 0, std::nullopt);
    Json corpo = lerCorpo(r.corpo);
    if (ehSucesso(r.status)) return corpo;
    std::string mensagem;
    if (auto m = membro(corpo, "message"); m && verdadeiro(*m)) {
        mensagem = textoDeValor(*m);
    } else if (auto e = membro(corpo, "error"); e && verdadeiro(*e)) {
        mensagem = textoDeValor(*e);
    } else {
        mensagem = "Erro " + std::to_string(r.status) + " ao chamar a API";
    }
    throw ApiError(std::move(mensagem), r.status, membro(corpo, "code"));
}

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
        if (!resposta.codigo) resposta.codigo = membro(resposta.dados, "codigo");
        resposta.aguardar = segundosRetryAfter(r.cabecalhos);
    } catch (...) {
        resposta = RespostaApi{};
        resposta.erro = std::string(erroFalhaConexao);
    }
    return resposta;
}

ClienteApi& clienteApi() {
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

void definirSessaoApi(std::optional<SessaoApi> sessao) { clienteApi().definirSessao(std::move(sessao)); }
