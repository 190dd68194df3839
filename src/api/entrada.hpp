#pragma once
// Chamadas de entrada por código de acesso e por QR Code, e as regras de
// texto que os fluxos de entrada compartilham (canais, e-mail, código de 9
// dígitos). Todas as chamadas vão sem credenciais pelo estilo que lança
// ApiError. Sem estado; seguro entre threads.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/cliente_api.hpp"

struct OpcaoCanal {
    std::string type;    // "email", "sms", "whatsapp" ou outro
    std::string masked;  // destino mascarado; vazio quando ausente
};

struct RespostaSolicitacaoCodigo {
    bool needsChannelSelection = false;
    std::vector<OpcaoCanal> options;
    std::string email;         // vazio quando ausente
    std::string channel;       // vazio quando ausente
    std::string maskedTarget;  // vazio quando ausente
};

// POST request-code {identifier, channel só quando escolhido}.
RespostaSolicitacaoCodigo solicitarCodigo(const ClienteApi& cliente, std::string_view email,
                                          std::optional<std::string> canal = std::nullopt);

// POST verify-code {email, code, remember_me: true}; devolve `data` (resposta de login).
Json verificarCodigo(const ClienteApi& cliente, std::string_view email, std::string_view codigo);

struct QrGerado {
    std::string code;      // vazio quando a resposta não trouxe `data.code`
    double expiresIn = 0;  // segundos; 0 quando ausente
};

// POST qr-login/generate com um objeto vazio.
QrGerado gerarQrLogin(const ClienteApi& cliente);

struct EstadoQr {
    std::string status;  // "scanned", "approved", "expired", "denied" ou outro
    Json data;           // resposta de login quando "approved"; null senão
};

// GET qr-login/status/{código codificado para URL}.
EstadoQr consultarQrLogin(const ClienteApi& cliente, std::string_view codigo);

// "E-mail", "SMS", "WhatsApp"; outro tipo aparece pelo próprio texto.
std::string rotuloCanal(std::string_view tipo);

// Texto sem brancos nem "@", "@", texto, ponto e texto (sem brancos nem "@").
bool emailValido(std::string_view email);

// Só os dígitos, no máximo 9.
std::string digitosCodigo(std::string_view digitado);

// Os dígitos em grupos de três separados por um branco ("123 456 78").
std::string codigoEmGrupos(std::string_view digitos);

// "Enviado por {canal}[ ({destino})]. Válido por 10 minutos."
std::string dicaCodigoEnviado(std::string_view canal, std::string_view destinoMascarado);

// Conteúdo do QR Code: "VFQR1:" seguido do código.
std::string textoQrLogin(std::string_view codigo);

// Validade do QR em segundos: expires_in, ou 120 quando ausente ou 0.
double validadeQrSegundos(double expiresIn);

// Código percentual de um segmento de caminho, como encodeURIComponent do JavaScript.
std::string codificarSegmentoUrl(std::string_view texto);
