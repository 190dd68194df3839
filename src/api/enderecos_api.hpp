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
// exata entra também, para servidores de desenvolvimento em outra porta.
EscopoHttp escopoPadrao();

// Endereço base da API, sem barra final: ROZIDUREVO_API_URL quando definida e
// não vazia, senão o padrão de compilação ("http://127.0.0.1:6206").
std::string enderecoBaseApi();

// Nome do ambiente gravado com jobs e áreas de trabalho: sempre "producao".
std::string_view ambienteApi();
