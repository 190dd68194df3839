#pragma once
// Sessão do usuário: restaurada do cofre de credenciais na partida, criada a
// cada entrada (senha, código ou QR) e apagada na saída. O provedor mantém a
// sessão atual e passa o token e o tenant ao cliente da API. Seguro entre
// threads. O token nunca é registrado nem impresso por este módulo.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "api/cliente_api.hpp"
#include "api/cofre_segredos.hpp"
#include "comum/json.hpp"

inline constexpr std::string_view chaveSessaoGuardada = "velaro_rozidurevo_session";
inline constexpr std::string_view rotaSair = "/api/membership/auth/logout";

struct Sessao {
    std::string token;
    std::string servidor;          // endereço base da API que emitiu o token
    Json user = Json::object();    // name, first_name, last_name, username, email, avatar_url
    Json tenant = Json::object();  // id (número), name
};

// {token, servidor, user, tenant}.
Json sessaoParaJson(const Sessao& sessao);

// Sessão de um JSON guardado ou de uma resposta de login (com `access_token`
// no lugar de `token`): exige token em texto não vazio, `user` objeto e
// `tenant` objeto com `id` inteiro (número ou dígitos). nullopt senão.
// `servidor` é opcional (texto); sem ele a sessão não diz de onde veio.
std::optional<Sessao> sessaoDeJson(const Json& json);
std::optional<Sessao> sessaoDeRespostaLogin(const Json& data);

// Id numérico do tenant da sessão.
std::int64_t tenantIdDe(const Sessao& sessao);

// Nome para mostrar: name, senão first_name + last_name, senão username, senão email.
std::string nomeUsuario(const Sessao& sessao);

// Resultado de aplicar uma sessão: ela sempre vale para este processo;
// `guardada` diz se foi para o cofre e, quando não, `aviso` diz por quê.
struct SessaoAplicada {
    bool guardada = true;
    std::string aviso;
};

// Os dois endereços base nomeiam o mesmo servidor (sem distinguir caixa nem barras finais).
bool mesmoServidor(std::string_view a, std::string_view b);

// Por que uma sessão guardada não vale para o servidor `enderecoBase`; nullopt quando vale.
std::optional<std::string> recusaSessaoGuardada(const Sessao& guardada, std::string_view enderecoBase);

inline constexpr std::string_view mensagemRespostaLoginInvalida =
    "O servidor respondeu à entrada sem token ou sem tenant.";

class ProvedorSessao {
public:
    ProvedorSessao(ClienteApi& cliente, CofreSegredos& cofre) : cliente_(cliente), cofre_(cofre) {}

    // Lê a sessão guardada; se ela for legível e for do servidor do cliente
    // vira a sessão atual e as credenciais vão para o cliente. Uma sessão de
    // outro servidor (ou que não diz de qual é) não vai ao cliente, e nada é
    // enviado: `recusa()` diz por quê, e a sessão continua guardada. Qualquer
    // outra falha conta, em silêncio, como sem sessão. Encerra o estado
    // "carregando".
    void restaurar();

    // Torna a resposta de login (`data`) a sessão atual e tenta guardá-la.
    // Lança FalhaOperacao(mensagemRespostaLoginInvalida) sem token ou tenant.
    SessaoAplicada aplicarSessao(const Json& respostaLogin);

    // POST de login sem credenciais e aplicarSessao com o `data` da resposta.
    // Erros do servidor passam como ApiError.
    SessaoAplicada entrarComSenha(std::string_view email, std::string_view senha,
                                  std::optional<std::string> codigoTenant = std::nullopt);

    // Pede ao servidor que revogue o token (POST rotaSair com as credenciais,
    // sem esperar sucesso), depois apaga a sessão guardada, as credenciais do
    // cliente e a sessão atual. Falha só quando o cofre não pôde apagar (a
    // sessão local sai mesmo assim).
    Resultado<void> sair();

    std::optional<Sessao> sessao() const;
    bool carregando() const;
    // Mensagem para o usuário quando a última restauração recusou a sessão guardada.
    std::optional<std::string> recusa() const;

private:
    ClienteApi& cliente_;
    CofreSegredos& cofre_;
    mutable std::mutex mutex_;
    std::optional<Sessao> sessao_;  // protegido por mutex_
    bool carregando_ = true;        // protegido por mutex_
    std::optional<std::string> recusa_;  // protegido por mutex_
};
