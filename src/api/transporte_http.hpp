#pragma once
// Transporte HTTP por trás do cliente da API: uma requisição completa entra,
// uma resposta completa sai. Implementações são seguras entre threads (várias
// requisições em paralelo) e nunca lançam: falha de transporte é status 0.
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using CabecalhosHttp = std::vector<std::pair<std::string, std::string>>;

// Nomes de cabeçalho comparados sem distinguir caixa ASCII.
bool mesmoNomeCabecalho(std::string_view a, std::string_view b);

// Valor do cabeçalho de nome dado, sem distinguir caixa; nullopt quando ausente.
std::optional<std::string> acharCabecalho(const CabecalhosHttp& cabecalhos, std::string_view nome);

// Define (substituindo qualquer outro de mesmo nome, sem distinguir caixa).
void definirCabecalho(CabecalhosHttp& cabecalhos, std::string_view nome, std::string valor);

// Uma parte de formulário multipart. Com nomeArquivo, vai como arquivo.
struct ParteFormulario {
    std::string nome;
    std::string valor;
    std::string nomeArquivo;
    std::string tipoConteudo;
};

struct RequisicaoHttp {
    std::string metodo = "GET";
    std::string url;
    CabecalhosHttp cabecalhos;
    std::optional<std::string> corpo;                     // enviado como está
    std::optional<std::vector<ParteFormulario>> formulario;  // vence o corpo
    // Proxy a usar, só para URL https: a conexão passa por ele num túnel
    // CONNECT, com o certificado do servidor conferido de ponta a ponta.
    // nullopt: conexão direta, sem proxy algum (nem os do ambiente).
    std::optional<std::string> proxy;
};

struct RespostaHttp {
    int status = 0;          // 0: nenhuma resposta recebida
    CabecalhosHttp cabecalhos;
    std::string corpo;
    std::string falha;       // detalhe técnico quando status é 0; nunca leva credenciais
};

class TransporteHttp {
public:
    virtual ~TransporteHttp() = default;
    // Envia e espera a resposta inteira. Um pedido de parada em `parar`
    // interrompe a transferência e dá status 0.
    virtual RespostaHttp enviar(const RequisicaoHttp& requisicao, std::stop_token parar) = 0;
};
