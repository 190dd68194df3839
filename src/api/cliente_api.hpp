#pragma once
// Cliente da API do sistema de gestão: monta cada requisição (cabeçalhos,
// credenciais, corpo JSON), confere o endereço contra o escopo permitido antes
// de enviar e lê a resposta em dois estilos: `requisitar` lança ApiError,
// `chamar` nunca lança e devolve RespostaApi. Seguro entre threads: as
// credenciais são lidas no momento em que cada requisição é montada.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

#include "api/enderecos_api.hpp"
#include "api/transporte_http.hpp"
#include "comum/json.hpp"

// Credenciais que o cliente envia (definidas e apagadas pela sessão).
struct SessaoApi {
    std::string token;
    std::int64_t tenantId = 0;
};

struct OpcoesRequisicao {
    std::string method = "GET";
    std::optional<Json> body;                              // JSON; null também é corpo
    std::optional<std::vector<ParteFormulario>> formData;  // multipart; vence `body`
    bool auth = true;                                      // envia as credenciais
    std::stop_token signal;                                // cancelamento
    CabecalhosHttp headers;                                // cabeçalhos extras
};

// Resultado do estilo envelope.
struct RespostaApi {
    bool ok = false;
    int status = 0;                  // 0: nenhuma resposta
    Json dados;                      // corpo lido; null quando vazio ou não JSON
    std::optional<std::string> erro; // ausente quando ok
    std::optional<Json> codigo;      // `code` do corpo, senão `codigo`
    std::optional<double> aguardar;  // segundos de um Retry-After (número ou data HTTP), segundosRetryAfter
};

// Erro do estilo que lança. name() é "ApiError"; what() é a mensagem.
class ApiError : public std::runtime_error {
public:
    ApiError(std::string mensagem, int status, std::optional<Json> code)
        : std::runtime_error(std::move(mensagem)), status_(status), code_(std::move(code)) {}
    static constexpr std::string_view name() { return "ApiError"; }
    int status() const { return status_; }
    const std::optional<Json>& code() const { return code_; }

private:
    int status_;
    std::optional<Json> code_;
};

inline constexpr std::string_view mensagemFalhaConexao =
    "Falha de conexão com o servidor. Verifique sua internet.";
inline constexpr std::string_view erroFalhaConexao = "Falha de conexão com o servidor";

// Texto de erro de um corpo de resposta (regras em ordem: texto, message,
// error, mensagem, errors em lista, errors em objeto). nullopt quando nenhuma
// regra se aplica; "" quando `errors` é lista ou objeto vazio.
std::optional<std::string> extrairMensagemErro(const Json& corpo);

// Segundos de espera de um cabeçalho Retry-After: um número finito e positivo
// (segundos) ou uma data HTTP (IMF-fixdate, RFC 850 ou asctime, em GMT), que
// vira o tempo até ela a partir de `agora`, no mínimo 1 s (uma data passada,
// por relógios desacertados, não vira uma rajada de requisições). nullopt
// quando não é nenhum dos dois, é zero ou negativo.
std::optional<double> segundosRetryAfter(std::string_view valor, std::chrono::system_clock::time_point agora);

class ClienteApi {
public:
    // `proxy`: o ROZIDUREVO_PROXY, usado só como proxyPara() manda e só
    // quando o escopo também permite o endereço dele.
    ClienteApi(std::shared_ptr<TransporteHttp> transporte, std::string enderecoBase,
               EscopoHttp escopo, std::optional<std::string> proxy = std::nullopt);

    // Corpo da resposta 2xx (null quando vazio ou não JSON); lança ApiError
    // para falha de transporte (status 0) e para qualquer outro status.
    Json requisitar(std::string_view caminho, const OpcoesRequisicao& opcoes = {}) const;

    // Nunca lança.
    RespostaApi chamar(std::string_view caminho, const OpcoesRequisicao& opcoes = {}) const noexcept;

    // Troca (ou apaga, com nullopt) as credenciais das próximas requisições.
    void definirSessao(std::optional<SessaoApi> sessao);
    std::optional<SessaoApi> sessao() const;

    const std::string& enderecoBase() const { return enderecoBase_; }
    const EscopoHttp& escopo() const { return escopo_; }

    // Uma linha para o usuário quando há ROZIDUREVO_PROXY: se o proxy está em
    // uso (e para onde), ou por que não. nullopt sem proxy configurado.
    std::optional<std::string> avisoProxy() const;

private:
    // Resposta crua; status 0 sem tocar a rede quando a URL está fora do escopo.
    RespostaHttp enviar(std::string_view caminho, const OpcoesRequisicao& opcoes) const;

    // Constantes depois da construção.
    std::shared_ptr<TransporteHttp> transporte_;
    std::string enderecoBase_;
    EscopoHttp escopo_;
    std::optional<std::string> proxy_;

    mutable std::mutex mutex_;
    std::shared_ptr<const SessaoApi> sessao_;  // protegido por mutex_
};

// Cliente do processo: transporte libcurl, enderecoBaseApi(), escopoPadrao()
// e proxyExplicito(), criado no primeiro uso.
ClienteApi& clienteApi();

// Atalhos sobre o cliente do processo.
Json requisitarApi(std::string_view caminho, const OpcoesRequisicao& opcoes = {});
RespostaApi chamarApi(std::string_view caminho, const OpcoesRequisicao& opcoes = {}) noexcept;
void definirSessaoApi(std::optional<SessaoApi> sessao);
