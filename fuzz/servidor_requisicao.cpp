// Alvo de fuzzing do atendimento do servidor local. Cada entrada é uma
// requisição HTTP/1.1 em texto (linha do pedido, cabeçalhos, linha vazia,
// corpo), entregue ao AtendimentoServidor sem socket: leitura do corpo JSON,
// rotas, autenticação pelos cabeçalhos, gravações e respostas de erro. O
// banco é só em memória, com um tenant, um usuário e o token "token-fuzz"
// (as sementes mandam "Authorization: Bearer token-fuzz").
// Verifica: nada lança nem derruba o processo, o status é um status HTTP e
// toda resposta JSON é um JSON válido.
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "servidor/atendimento.hpp"
#include "servidor/contexto.hpp"
#include "servidor/seguranca.hpp"

namespace {

constexpr std::string_view tokenFuzz = "token-fuzz";

void semear(EstadoServidor& e) {
    auto trava = e.banco.trava();
    auto& db = e.banco.conexao();
    db.exec("INSERT INTO tenants (id, codigo, nome) VALUES (1, 'fuzz', 'Fuzz'), (2, 'outro', 'Outro')");
    // Hash com o custo mínimo: conferir a senha do usuário semeado é rápido.
    char hash[crypto_pwhash_STRBYTES];
    const std::string senha = "senha-fuzz";
    if (crypto_pwhash_str(hash, senha.data(), senha.size(), crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN) != 0)
        __builtin_trap();
    SQLite::Statement u(db,
                        "INSERT INTO usuarios (id, tenant_id, email, username, nome, primeiro_nome, sobrenome, "
                        "telefone, senha_hash) VALUES (1, 1, 'fuzz@fuzz.test', 'fuzz', 'Fuzz', 'Fu', 'Zz', "
                        "'+55 11 91234-5678', ?)");
    u.bind(1, std::string(hash));
    u.exec();
    SQLite::Statement t(db, "INSERT INTO tokens (hash, usuario_id, criado_em, expira_em) VALUES (?, 1, 0, ?)");
    t.bind(1, resumo(tokenFuzz));
    t.bind(2, static_cast<int64_t>(4102444800LL));
    t.exec();
}

// O que as execuções gravam sai de tempos em tempos, para a memória não crescer.
void limpar(EstadoServidor& e) {
    auto trava = e.banco.trava();
    e.banco.conexao().exec(
        "DELETE FROM registros; DELETE FROM chaves_naturais; DELETE FROM chaves_importacao; DELETE FROM jobs; "
        "DELETE FROM codigos_acesso; DELETE FROM qr_logins; DELETE FROM modulos_ausentes; "
        "DELETE FROM tokens WHERE usuario_id <> 1 OR expira_em < 4102444800");
}

AtendimentoServidor& atendimento() {
    static AtendimentoServidor* a = [] {
        auto* novo = new AtendimentoServidor(ConfigServidor{});  // sem pasta: banco em memória
        semear(novo->estado());
        return novo;
    }();
    return *a;
}

std::string_view aparado(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Monta a requisição como o httplib a entregaria: método, alvo, caminho,
// parâmetros da consulta, cabeçalhos e corpo. false sem linha de pedido.
bool montar(std::string_view dados, httplib::Request& req) {
    auto fimCabecalho = dados.find("\r\n\r\n");
    std::string_view cabeca = dados.substr(0, fimCabecalho);
    if (fimCabecalho != std::string_view::npos) req.body = std::string(dados.substr(fimCabecalho + 4));
    bool primeira = true;
    while (!cabeca.empty()) {
        auto fim = cabeca.find('\n');
        std::string_view linha = aparado(cabeca.substr(0, fim));
        cabeca = fim == std::string_view::npos ? std::string_view() : cabeca.substr(fim + 1);
        if (primeira) {
            primeira = false;
            auto a = linha.find(' ');
            if (a == std::string_view::npos) return false;
            req.method = std::string(linha.substr(0, a));
            auto b = linha.find(' ', a + 1);
            req.target = std::string(linha.substr(a + 1, b == std::string_view::npos ? b : b - a - 1));
            req.version = b == std::string_view::npos ? "HTTP/1.1" : std::string(linha.substr(b + 1));
            auto q = req.target.find('?');
            req.path = req.target.substr(0, q);
            if (q != std::string::npos) {
                std::string_view consulta(req.target);
                consulta.remove_prefix(q + 1);
                while (!consulta.empty()) {
                    auto e = consulta.find('&');
                    auto par = consulta.substr(0, e);
                    auto igual = par.find('=');
                    req.params.emplace(std::string(par.substr(0, igual)),
                                       igual == std::string_view::npos ? std::string() : std::string(par.substr(igual + 1)));
                    consulta = e == std::string_view::npos ? std::string_view() : consulta.substr(e + 1);
                }
            }
            continue;
        }
        auto dois = linha.find(':');
        if (dois == std::string_view::npos) continue;
        req.headers.emplace(std::string(linha.substr(0, dois)), std::string(aparado(linha.substr(dois + 1))));
    }
    return !primeira;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    static unsigned execucoes = 0;
    auto& a = atendimento();
    httplib::Request req;
    if (!montar(std::string_view(reinterpret_cast<const char*>(dados), tamanho), req)) return 0;
    httplib::Response res;
    a.atender(req, res);
    if (res.status < 100 || res.status > 599) __builtin_trap();
    if (!res.body.empty() && res.get_header_value("Content-Type").starts_with("application/json") &&
        Json::parse(res.body, nullptr, false).is_discarded())
        __builtin_trap();
    if (++execucoes % 1000 == 0) limpar(a.estado());
    return 0;
}
