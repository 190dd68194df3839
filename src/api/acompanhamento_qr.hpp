#pragma once
// Regras da entrada por QR Code, sem relógio nem rede próprios: quem usa
// (a tela, a linha de comando, os testes) gera o código, consulta a cada
// 2.000 ms e passa cada resultado a um AcompanhamentoQr, que diz o texto de
// situação, se a consulta continua, se o botão de gerar outro aparece e,
// uma única vez, a resposta de login a aplicar.
//
// Desenho: um objeto por QR gerado; `iniciar` recomeça do zero. O prazo é
// o instante da geração mais `expires_in` segundos (120 quando ausente ou 0)
// e vale mesmo que o servidor continue respondendo "scanned".
// Erros: nenhuma operação lança; uma falha da consulta com status 404 encerra
// ("Sessão de QR inválida."), qualquer outra falha só espera a próxima.
// Threads: sem trava; use de uma thread por vez.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "api/entrada.hpp"
#include "comum/json.hpp"

inline constexpr std::chrono::milliseconds intervaloConsultaQr{2000};

namespace textos_qr {
inline constexpr std::string_view gerando = "Gerando QR Code…";
inline constexpr std::string_view semCodigo = "Não foi possível gerar o QR Code.";
inline constexpr std::string_view falhaGerar = "Falha ao gerar o QR Code. Tente novamente.";
inline constexpr std::string_view aguardando = "Aguardando leitura no celular…";
inline constexpr std::string_view lido = "Lido! Confirme no celular para entrar.";
inline constexpr std::string_view autorizado = "Login autorizado! Entrando…";
inline constexpr std::string_view expirado = "QR Code expirado.";
inline constexpr std::string_view negado = "Login negado no celular.";
inline constexpr std::string_view invalido = "Sessão de QR inválida.";
inline constexpr std::string_view botaoNovo = " Gerar novo QR Code";
}  // namespace textos_qr

// O que a tela faz depois de cada passo.
struct PassoQr {
    std::string situacao;            // texto da linha de situação
    bool consultar = false;          // o temporizador de consulta segue ligado
    bool oferecerNovo = false;       // mostra " Gerar novo QR Code"
    std::optional<Json> aplicar;     // resposta de login a aplicar (só uma vez)
};

class AcompanhamentoQr {
public:
    using Relogio = std::chrono::steady_clock;

    // Situação inicial enquanto o código é gerado.
    PassoQr gerando();

    // Resultado da geração: sem código, "Não foi possível gerar o QR Code.";
    // com código, guarda o prazo e começa a aguardar.
    PassoQr gerado(const QrGerado& qr, Relogio::time_point agora);

    // A geração falhou (rede ou servidor).
    PassoQr falhaAoGerar();

    // Antes de cada consulta: depois do prazo encerra com "QR Code expirado."
    // (e não se consulta mais); nullopt quando a consulta deve ser feita.
    std::optional<PassoQr> antesDeConsultar(Relogio::time_point agora);

    // Resposta de uma consulta.
    PassoQr consultado(const EstadoQr& estado);

    // Falha de uma consulta (status HTTP da falha; 0 sem resposta).
    PassoQr falhaAoConsultar(int status);

    // Código atual (vazio antes de gerar) e o texto que vai no desenho.
    const std::string& codigo() const { return codigo_; }
    std::string conteudo() const { return textoQrLogin(codigo_); }
    bool ativo() const { return ativo_; }

private:
    PassoQr encerrar(std::string_view texto);

    std::string codigo_;
    Relogio::time_point prazo_{};
    std::string situacao_;
    bool ativo_ = false;
    bool aplicado_ = false;
};

// Uma rodada completa (prazo, consulta, classificação) com o cliente; a
// chamada de rede bloqueia: rode fora da thread da interface.
PassoQr consultarQr(AcompanhamentoQr& acompanhamento, const ClienteApi& cliente,
                    AcompanhamentoQr::Relogio::time_point agora);
