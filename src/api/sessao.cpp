/*
 * Builds a session from a login reply or from stored text and keeps it consistent across memory,
 * the API client and the vault. Both sources pass the same checks in montar. Login updates client
 * and memory before writing the vault, restoring reads the vault and drops a session from another
 * server, and leaving notifies the server before clearing everything locally. mutex_ is held only
 * while the shared state and the client's credentials change together, not during network or vault
 * calls.
 */
#include "api/sessao.hpp"

#include "comum/json_entrada.hpp"
#include "comum/texto.hpp"

namespace {

// The two callers differ only in the token's field name. A missing or wrongly typed token, user,
// tenant or tenant id rejects the whole session, while a missing "servidor" stays empty and is
// left for recusaSessaoGuardada to judge.
std::optional<Sessao> montar(const Json& json, const char* campoToken) {
    if (!json.is_object()) return std::nullopt;
    auto token = json.find(campoToken);
    auto user = json.find("user");
    auto tenant = json.find("tenant");
    if (token == json.end() || !token->is_string() || token->get_ref<const std::string&>().empty())
        return std::nullopt;
    if (user == json.end() || !user->is_object()) return std::nullopt;
    if (tenant == json.end() || !tenant->is_object()) return std::nullopt;
    auto id = tenant->find("id");
    if (id == tenant->end() || !idInteiroDeJson(*id)) return std::nullopt;
    Sessao sessao{token->get<std::string>(), {}, *user, *tenant};
    if (auto servidor = json.find("servidor"); servidor != json.end() && servidor->is_string())
        sessao.servidor = servidor->get<std::string>();
    return sessao;
}

std::string textoDe(const Json& obj, const char* nome) {
    auto it = obj.find(nome);
    if (it == obj.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

}  // namespace

Json sessaoParaJson(const Sessao& s) {
    return Json{{"token", s.token}, {"servidor", s.servidor}, {"user", s.user}, {"tenant", s.tenant}};
}

bool mesmoServidor(std::string_view a, std::string_view b) {
    auto normal = [](std::string_view v) {
        while (v.ends_with('/')) v.remove_suffix(1);
        return minusculasAscii(v);
    };
    return normal(a) == normal(b);
}

std::optional<std::string> recusaSessaoGuardada(const Sessao& guardada, std::string_view enderecoBase) {
    // Tested first because an empty stored address would compare equal to an empty base address.
    if (guardada.servidor.empty()) return std::string("A sessão guardada não diz de qual servidor é: entre de novo.");
    if (mesmoServidor(guardada.servidor, enderecoBase)) return std::nullopt;
    return "A sessão guardada é de outro servidor (" + guardada.servidor + "): entre de novo.";
}

std::optional<Sessao> sessaoDeJson(const Json& json) { return montar(json, "token"); }

std::optional<Sessao> sessaoDeRespostaLogin(const Json& data) { return montar(data, "access_token"); }

std::int64_t tenantIdDe(const Sessao& s) {
    auto it = s.tenant.find("id");
    if (it == s.tenant.end()) return 0;
    return idInteiroDeJson(*it).value_or(0);
}

std::string nomeUsuario(const Sessao& s) {
    if (auto n = textoDe(s.user, "name"); !n.empty()) return n;
    std::string completo = textoDe(s.user, "first_name");
    // The space is added only after a first name, so "Ana" and "Lima" give "Ana Lima", and a last
    // name alone gets no leading space.
    if (auto sobrenome = textoDe(s.user, "last_name"); !sobrenome.empty())
        completo += (completo.empty() ? "" : " ") + sobrenome;
    if (!completo.empty()) return completo;
    if (auto u = textoDe(s.user, "username"); !u.empty()) return u;
    return textoDe(s.user, "email");
}

void ProvedorSessao::restaurar() {
    std::optional<Sessao> restaurada;
    if (auto lido = cofre_.ler(chaveSessaoGuardada); lido && *lido) {
        // Exceptions are turned off, so damaged stored text becomes a discarded value and ends as
        // no session, just like an empty or unreadable vault.
        Json j = Json::parse(**lido, nullptr, false);
        if (!j.is_discarded()) restaurada = sessaoDeJson(j);
    }
    // A sessão só vale no servidor que a emitiu: com outro endereço base, o
    // token não chega ao cliente e nenhuma requisição o leva.
    std::optional<std::string> recusa;
    if (restaurada) recusa = recusaSessaoGuardada(*restaurada, cliente_.enderecoBase());
    if (recusa) restaurada.reset();
    std::lock_guard trava(mutex_);
    sessao_ = restaurada;
    recusa_ = std::move(recusa);
    if (sessao_) cliente_.definirSessao(SessaoApi{sessao_->token, tenantIdDe(*sessao_)});
    // Loading ends whether or not a session was found.
    carregando_ = false;
}

SessaoAplicada ProvedorSessao::aplicarSessao(const Json& respostaLogin) {
    auto nova = sessaoDeRespostaLogin(respostaLogin);
    // Throws before any state changes, so an invalid reply leaves the current session in place.
    if (!nova) throw FalhaOperacao(std::string(mensagemRespostaLoginInvalida));
    // Replaces whatever "servidor" the reply carried with the address actually used, which
    // restaurar compares at the next start.
    nova->servidor = cliente_.enderecoBase();
    SessaoAplicada resultado;
    {
        std::lock_guard trava(mutex_);
        recusa_.reset();
        cliente_.definirSessao(SessaoApi{nova->token, tenantIdDe(*nova)});
        sessao_ = *nova;
    }
    // The session is already in use here, so a vault failure yields only a warning. The replace
    // handler swaps invalid UTF-8 for a substitute character, where the default would throw.
    auto gravado = cofre_.gravar(chaveSessaoGuardada,
                                 sessaoParaJson(*nova).dump(-1, ' ', false,
                                                             Json::error_handler_t::replace));
    if (!gravado) {
        resultado.guardada = false;
        resultado.aviso = "A sessão não foi guardada (" + gravado.error().mensagem +
                          "): ela vale só enquanto o programa estiver aberto.";
    }
    return resultado;
}

SessaoAplicada ProvedorSessao::entrarComSenha(std::string_view email, std::string_view senha,
                                              std::optional<std::string> codigoTenant) {
    OpcoesRequisicao o;
    o.method = "POST";
    // Login must not carry the credentials of an earlier session.
    o.auth = false;
    Json corpo{{"username", email}, {"password", senha}};
    if (codigoTenant) corpo["tenant_code"] = *codigoTenant;
    o.body = std::move(corpo);
    Json resposta = cliente_.requisitar("/api/membership/auth/login", o);
    // A reply without "data" becomes null, which aplicarSessao rejects with its own message.
    Json data = resposta.is_object() && resposta.contains("data") ? resposta["data"] : Json();
    return aplicarSessao(data);
}

Resultado<void> ProvedorSessao::sair() {
    // O servidor revoga o token; sem resposta (fora do ar, sem rede), a saída
    // local acontece do mesmo jeito.
    if (sessao()) {
        OpcoesRequisicao o;
        o.method = "POST";
        o.body = Json::object();
        // Must run before the credentials are cleared, because this request carries the token to
        // be revoked. The result is ignored.
        cliente_.chamar(rotaSair, o);
    }
    // The outcome is held until the end, so a vault that fails to delete still leaves memory and
    // client signed out, and the caller gets the error.
    auto removido = cofre_.remover(chaveSessaoGuardada);
    {
        std::lock_guard trava(mutex_);
        cliente_.definirSessao(std::nullopt);
        sessao_.reset();
        recusa_.reset();
    }
    if (!removido) return falha(removido.error().mensagem);
    return {};
}

std::optional<Sessao> ProvedorSessao::sessao() const {
    std::lock_guard trava(mutex_);
    return sessao_;
}

std::optional<std::string> ProvedorSessao::recusa() const {
    std::lock_guard trava(mutex_);
    return recusa_;
}

bool ProvedorSessao::carregando() const {
    std::lock_guard trava(mutex_);
    return carregando_;
}
