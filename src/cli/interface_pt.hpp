#pragma once
// O rozidurevo-cli fala português em tudo que uma pessoa lê, e sai com um
// código só de uma convenção. Este cabeçalho é o lugar de ambos:
//
// Biblioteca à parte (rozidurevo_interface_pt), sem os subcomandos, para que
// o servidor local também fale português na ajuda e nos erros de uso.
//
// Desenho. `executarCli` prepara o App depois que todos os subcomandos se
// registraram (cmd_*.cpp com RegistroComando): troca o formatador da ajuda
// pelo FormatadorPt (títulos, tipos, "(padrão: …)" ao lado de cada opção que
// tem valor padrão), traduz a descrição de -h/--help, os nomes dos grupos e o
// rodapé com os códigos de saída, em todo subcomando e sub-subcomando. Um
// subcomando novo herda tudo sem fazer nada; só precisa escrever as próprias
// descrições em português e, para valores restritos, usar `valoresValidos`
// ou `inteiroEntre` (mensagens que listam o que vale).
//
// Erros. As mensagens de análise do CLI11 (opção desconhecida, valor que não
// converte, valor fora da lista, argumento obrigatório ausente…) são
// traduzidas por `traduzirErroCli` e saem em stderr seguidas da dica de
// --help, com saída 2. Um subcomando que descobre uso errado só depois de
// olhar o arquivo (cabeçalho além da última linha, por exemplo) lança ErroUso
// (saída 2); uma falha da operação lança FalhaOperacao (saída 1); outro
// código vai por `codigoSaidaCli()`.
//
// Códigos de saída (escritos no --help):
//   0 sucesso · 1 falha · 2 uso incorreto · 3 importação terminou com linhas
//   com erro · 4 importação pausada ou cancelada · 130 interrompido (Ctrl-C).
#include <CLI/CLI.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace codigo_saida {
inline constexpr int kSucesso = 0;
inline constexpr int kFalha = 1;
inline constexpr int kUsoIncorreto = 2;
inline constexpr int kImportacaoComErros = 3;
inline constexpr int kImportacaoInterrompida = 4;
inline constexpr int kInterrompido = 130;
}  // namespace codigo_saida

// Uso errado descoberto dentro de um subcomando; what() é a mensagem exata.
class ErroUso : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Ajuda em português: "Uso:", "Opções:", "Argumentos:", tipos traduzidos e o
// valor padrão de cada opção na própria descrição.
class FormatadorPt : public CLI::Formatter {
public:
    FormatadorPt();
    std::string make_option_opts(const CLI::Option* opcao) const override;
    std::string make_option_desc(const CLI::Option* opcao) const override;
    std::string make_description(const CLI::App* app) const override;
};

// Aceita só um dos valores listados; a mensagem lista todos.
CLI::Validator valoresValidos(std::vector<std::string> valores);
// Inteiro entre minimo e maximo (inclusive); a mensagem diz o intervalo.
CLI::Validator inteiroEntre(long long minimo, long long maximo);
CLI::Validator inteiroNaoNegativo();

// A mensagem em português de um erro de análise do CLI11 (sem a dica de --help).
std::string traduzirErroCli(const CLI::App& app, const CLI::ParseError& erro);

// O rodapé do --help do rozidurevo-cli: os códigos de saída e o servidor.
extern const char* const kRodapeCli;

// Aplica português e o rodapé a `app` e a todos os seus subcomandos. Também
// o usa o rozidurevo-servidor, com o seu rodapé.
void prepararEmPortugues(CLI::App& app, const std::string& rodape = kRodapeCli);

// "Para ver as opções: rozidurevo-cli SUBCOMANDO --help", do subcomando escolhido.
std::string dicaAjuda(const CLI::App& app);

// Número (com decimais) entre minimo e maximo; a mensagem diz o intervalo.
CLI::Validator numeroEntre(double minimo, double maximo);

// Analisa a linha de comando e roda o subcomando; devolve o código de saída
// (definida em main.cpp, com o código que o subcomando deixou).
int executarCli(CLI::App& app, int argc, char** argv);
