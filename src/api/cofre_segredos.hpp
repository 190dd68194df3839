#pragma once
// Armazenamento protegido de credenciais do sistema operacional (chaveiro,
// Keychain, Gerenciador de Credenciais), por trás de uma interface para que
// os testes usem a versão em memória. Nenhuma implementação grava segredo em
// claro: sem cofre disponível, gravar falha com uma mensagem para o usuário.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "comum/erro.hpp"

class CofreSegredos {
public:
    virtual ~CofreSegredos() = default;
    // Valor guardado; nullopt quando não há nada sob a chave; erro quando o
    // cofre não pôde ser lido.
    virtual Resultado<std::optional<std::string>> ler(std::string_view chave) = 0;
    virtual Resultado<void> gravar(std::string_view chave, std::string_view valor) = 0;
    // Remover o que não existe é sucesso.
    virtual Resultado<void> remover(std::string_view chave) = 0;
};

// Cofre em memória (testes). Seguro entre threads. Com `disponivel` falso,
// comporta-se como um computador sem serviço de segredos.
class CofreEmMemoria : public CofreSegredos {
public:
    explicit CofreEmMemoria(bool disponivel = true) : disponivel_(disponivel) {}
    Resultado<std::optional<std::string>> ler(std::string_view chave) override;
    Resultado<void> gravar(std::string_view chave, std::string_view valor) override;
    Resultado<void> remover(std::string_view chave) override;

private:
    const bool disponivel_;
    std::mutex mutex_;
    std::map<std::string, std::string, std::less<>> valores_;  // protegido por mutex_
};

inline constexpr std::string_view mensagemCofreIndisponivel =
    "nenhum cofre de senhas do sistema está disponível neste computador";
