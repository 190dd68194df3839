#pragma once
// Para onde o aplicativo pode falar por HTTP. Os nomes de host são
// configurações de implantação (macros ROZIDUREVO_HOST_* na compilação); o
// endereço base da API vem de ROZIDUREVO_API_URL ou, sem ela, do padrão de
// compilação (o servidor local de desenvolvimento). Tudo aqui é sem estado
// mutável e seguro entre threads.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Partes de uma URL absoluta http(s) que decidem aonde ela leva.
struct OrigemUrl {
    std::string esquema;  // "http" ou "https"
    std::string host;     // em caixa baixa, sem ponto final; IPv6 entre colchetes
    int porta = 0;        // explícita ou a padrão do esquema
};

// nullopt para URL malformada, esquema que não seja http/https ou URL com
// usuário/senha embutidos (que esconderia o host de verdade).
std::optional<OrigemUrl> analisarUrl(std::string_view url);

// Lista fechada de destinos permitidos. Num padrão de host, "*" casa
// exatamente um rótulo e um "**." inicial casa o próprio domínio ou qualquer
// subdomínio dele ("**.exemplo.com" casa "exemplo.com" e "a.b.exemplo.com").
class EscopoHttp {
public:
    struct Regra {
        std::string esquema;
        std::string padraoHost;
        std::optional<int> porta;  // nullopt: qualquer porta
    };

    EscopoHttp() = default;
    explicit EscopoHttp(std::vector<Regra> regras) : regras_(std::move(regras)) {}

    bool permite(std::string_view url) const;
    void acrescentar(Regra regra) { regras_.push_back(std::move(regra)); }
    const std::vector<Regra>& regras() const { return regras_; }

private:
    std::vector<Regra> regras_;
};

// Hosts de implantação (configuráveis na compilação).
std::string_view hostApiProducao();
std::string_view hostApiHomologacao();
std::string_view dominioFabricante();
std::string_view dominioArmazenamento();   // serviço de armazenamento de objetos
inline constexpr int portaServidorDesenvolvimento = 6206;

// Escopo fixo: API de produção e de homologação (HTTPS), domínio do fabricante
// e subdomínios (HTTPS), servidor local de desenvolvimento na porta 6206
// (HTTP), hosts do armazenamento de objetos (HTTPS). Quando ROZIDUREVO_API_URL
// aponta para o próprio computador (127.0.0.1, localhost, [::1]), essa origem
// exata entra também, para servidores de desenvolvimento em outra porta; o
// mesmo vale para um ROZIDUREVO_PROXY no próprio computador.
EscopoHttp escopoPadrao();

// Endereço base da API, sem barra final: ROZIDUREVO_API_URL quando definida e
// não vazia, senão o padrão de compilação ("http://127.0.0.1:6206").
std::string enderecoBaseApi();

// O endereço nomeia o próprio computador (127.0.0.1, localhost, [::1]).
bool enderecoLocal(std::string_view url);

// Proxy de ROZIDUREVO_PROXY (aparado), o único que o aplicativo usa: as
// variáveis http_proxy, https_proxy, all_proxy e ALL_PROXY nunca valem.
// nullopt quando ausente ou vazia.
std::optional<std::string> proxyExplicito();

// Por onde vai uma requisição a `url`: pelo `proxy` só quando a URL é https e
// não é do próprio computador (e então só por túnel CONNECT, com o
// certificado do servidor conferido de ponta a ponta); nullopt: direto.
std::optional<std::string> proxyPara(std::string_view url, const std::optional<std::string>& proxy);

// Nome do ambiente gravado com jobs e áreas de trabalho: sempre "producao".
std::string_view ambienteApi();
