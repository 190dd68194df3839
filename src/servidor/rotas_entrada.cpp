// Rotas de entrada: senha, código de acesso (e-mail, SMS, WhatsApp), QR
// Code e saída. Em desenvolvimento o código de 9 dígitos vai para o console
// do servidor em vez de ser enviado; a aprovação do QR vem de um usuário já
// autenticado (o papel do aplicativo do celular). Nenhuma resposta diz se uma
// conta existe: a senha de uma conta desconhecida é conferida contra um hash
// fictício (o mesmo tempo de uma conta real) e o pedido de código responde o
// mesmo para qualquer identificador.
#include <future>

#include "comum/texto.hpp"
#include "servidor/contexto.hpp"
#include "servidor/seguranca.hpp"

namespace {

constexpr long long validadeCodigoS = 600;
constexpr long long validadeQrS = 120;
constexpr int maxTentativasCodigo = 5;

struct Usuario {
    std::int64_t id = 0;
    std::int64_t tenantId = 0;
    std::string email, username, nome, primeiroNome, sobrenome, telefone, senhaHash;
};

std::optional<Usuario> acharUsuario(SQLite::Database& db, const std::string& identificador) {
    SQLite::Statement q(db,
                        "SELECT id, tenant_id, email, username, nome, primeiro_nome, sobrenome, "
                        "COALESCE(telefone, ''), senha_hash FROM usuarios "
                        "WHERE email = ? COLLATE NOCASE OR username = ? ORDER BY id LIMIT 1");
    q.bind(1, identificador);
    q.bind(2, identificador);
    if (!q.executeStep()) return std::nullopt;
    return Usuario{q.getColumn(0).getInt64(), q.getColumn(1).getInt64(), q.getColumn(2).getString(),
                   q.getColumn(3).getString(),  q.getColumn(4).getString(), q.getColumn(5).getString(),
                   q.getColumn(6).getString(),  q.getColumn(7).getString(), q.getColumn(8).getString()};
}

std::optional<Usuario> usuarioPorId(SQLite::Database& db, std::int64_t id) {
    SQLite::Statement q(db, "SELECT email FROM usuarios WHERE id = ?");
    q.bind(1, static_cast<int64_t>(id));
    if (!q.executeStep()) return std::nullopt;
    return acharUsuario(db, q.getColumn(0).getString());
}

// Emite um token novo, com a validade configurada, e monta a resposta de
// login (só o resumo fica no banco). Os tokens vencidos saem do banco aqui.
Json respostaLogin(EstadoServidor& e, SQLite::Database& db, const Usuario& u) {
    std::string token = aleatorioHex(32);
    const auto agora = static_cast<int64_t>(segundosAgora());
    const auto validade = static_cast<int64_t>(e.config.validadeTokenS);
    SQLite::Statement vencidos(db, "DELETE FROM tokens WHERE expira_em <= ?");
    vencidos.bind(1, agora);
    vencidos.exec();
    SQLite::Statement q(db, "INSERT INTO tokens (hash, usuario_id, criado_em, expira_em) VALUES (?,?,?,?)");
    q.bind(1, resumo(token));
    q.bind(2, static_cast<int64_t>(u.id));
    q.bind(3, agora);
    q.bind(4, agora + validade);
    q.exec();
    SQLite::Statement t(db, "SELECT nome FROM tenants WHERE id = ?");
    t.bind(1, static_cast<int64_t>(u.tenantId));
    std::string nomeTenant = t.executeStep() ? t.getColumn(0).getString() : std::string();
    return Json{{"access_token", token},
                {"token_type", "Bearer"},
                {"expires_in", validade},
                {"user",
                 {{"id", u.id},
                  {"name", u.nome},
                  {"first_name", u.primeiroNome},
                  {"last_name", u.sobrenome},
                  {"username", u.username},
                  {"email", u.email},
                  {"avatar_url", nullptr}}},
                {"tenant", {{"id", u.tenantId}, {"name", nomeTenant}}}};
}

std::string mascararEmail(const std::string& email) {
    auto arroba = email.find('@');
    if (arroba == std::string::npos || arroba == 0) return "***";
    return email.substr(0, 1) + "***" + email.substr(arroba);
}

std::string mascararTelefone(const std::string& telefone) {
    std::string digitos;
    for (char c : telefone)
        if (c >= '0' && c <= '9') digitos += c;
    if (digitos.size() < 4) return "***";
    return "(**) *****-" + digitos.substr(digitos.size() - 4);
}

// Segredo deste banco para os finais de telefone fictícios; criado no primeiro uso.
std::string segredoMascara(SQLite::Database& db) {
    SQLite::Statement q(db, "SELECT valor FROM segredos WHERE nome = 'mascara'");
    if (q.executeStep()) return q.getColumn(0).getString();
    std::string novo = aleatorioHex(32);
    SQLite::Statement i(db, "INSERT INTO segredos (nome, valor) VALUES ('mascara', ?)");
    i.bind(1, novo);
    i.exec();
    return novo;
}

// Telefone mascarado de quem pede o código: o da conta, quando ela existe e
// tem telefone; senão quatro dígitos fixos por identificador, tirados de um
// resumo com o segredo do banco (estáveis de um pedido para outro, como os de
// uma conta real, e sem relação com telefone nenhum).
std::string telefoneMascarado(SQLite::Database& db, const std::optional<Usuario>& u, const std::string& identificador) {
    if (u && !u->telefone.empty()) return mascararTelefone(u->telefone);
    std::string r = resumo(segredoMascara(db) + ":" + minusculas(identificador));
    unsigned valor = static_cast<unsigned>(std::stoul(r.substr(0, 6), nullptr, 16)) % 10000;
    std::string digitos = std::to_string(valor);
    return "(**) *****-" + std::string(4 - digitos.size(), '0') + digitos;
}

bool canalConhecido(const std::string& canal) { return canal == "email" || canal == "sms" || canal == "whatsapp"; }

// Hash de uma senha que ninguém tem, para conferir contas desconhecidas;
// calculado numa thread desde o registro das rotas (não atrasa a partida).
const std::shared_future<std::string>& hashFicticio() {
    static const std::shared_future<std::string> hash =
        std::async(std::launch::async, [] { return hashSenha(aleatorioHex(16)); }).share();
    return hash;
}

std::string rotulo(const std::string& canal) {
    if (canal == "sms") return "SMS";
    if (canal == "whatsapp") return "WhatsApp";
    return "E-mail";
}

std::optional<std::string> texto(const Json& corpo, const char* nome) {
    auto it = corpo.find(nome);
    if (it == corpo.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

RespostaJson faltando(const char* campo) {
    return {400, Json{{"errors", Json{{campo, Json::array({"obrigatório (texto)"})}}}, {"code", "formato_invalido"}}};
}

const RespostaJson credenciaisInvalidas{
    401, Json{{"message", "E-mail ou senha inválidos."}, {"code", "credenciais_invalidas"}}};
const RespostaJson codigoInvalido{
    401, Json{{"message", "Código inválido ou expirado."}, {"code", "codigo_invalido"}}};

void login(EstadoServidor& e, const httplib::Request& req, httplib::Response& res) {
    auto corpo = lerCorpo(req);
    if (!corpo || !corpo->is_object()) return responder(res, corpoInvalido());
    auto usuario = texto(*corpo, "username");
    auto senha = texto(*corpo, "password");
    if (!usuario || usuario->empty()) return responder(res, faltando("username"));
    if (!senha) return responder(res, faltando("password"));
    std::optional<Usuario> u;
    std::string codigoTenant;
    {
        auto trava = e.banco.trava();
        u = acharUsuario(e.banco.conexao(), *usuario);
        if (u) {
            SQLite::Statement q(e.banco.conexao(), "SELECT codigo FROM tenants WHERE id = ?");
            q.bind(1, static_cast<int64_t>(u->tenantId));
            if (q.executeStep()) codigoTenant = q.getColumn(0).getString();
        }
    }
    // A conferência da senha é lenta de propósito; roda fora da trava do banco,
    // e também para uma conta desconhecida, para levar o mesmo tempo.
    bool confere = conferirSenha(u ? u->senhaHash : hashFicticio().get(), *senha);
    if (!u || !confere) return responder(res, credenciaisInvalidas);
    if (auto tc = texto(*corpo, "tenant_code"); tc && *tc != codigoTenant)
        return responder(res, credenciaisInvalidas);
    auto trava = e.banco.trava();
    responder(res, 200, Json{{"data", respostaLogin(e, e.banco.conexao(), *u)}});
}

// Sem canal: sempre a escolha entre os três canais. Com canal: sempre "enviado",
// e o código sai (no console) só quando a conta existe e tem aquele canal.
void solicitarCodigo(EstadoServidor& e, const httplib::Request& req, httplib::Response& res) {
    auto corpo = lerCorpo(req);
    if (!corpo || !corpo->is_object()) return responder(res, corpoInvalido());
    auto identificador = texto(*corpo, "identifier");
    if (!identificador || identificador->empty()) return responder(res, faltando("identifier"));
    auto canalPedido = texto(*corpo, "channel");
    if (canalPedido && !canalConhecido(*canalPedido))
        return responder(res, 400, Json{{"errors", Json{{"channel", Json::array({"canal desconhecido"})}}},
                                        {"code", "canal_invalido"}});
    auto trava = e.banco.trava();
    auto& db = e.banco.conexao();
    auto u = acharUsuario(db, *identificador);
    const std::string emailMascarado = mascararEmail(*identificador);
    const std::string telefone = telefoneMascarado(db, u, *identificador);
    if (!canalPedido) {
        Json opcoes = Json::array({Json{{"type", "email"}, {"masked", emailMascarado}},
                                   Json{{"type", "sms"}, {"masked", telefone}},
                                   Json{{"type", "whatsapp"}, {"masked", telefone}}});
        return responder(res, 200, Json{{"needsChannelSelection", true}, {"options", std::move(opcoes)},
                                        {"email", *identificador}});
    }
    const std::string& canal = *canalPedido;
    if (u && (canal == "email" || !u->telefone.empty())) {
        std::string codigo = digitosAleatorios(9);
        SQLite::Statement q(db,
                            "INSERT OR REPLACE INTO codigos_acesso (usuario_id, hash, canal, expira_em, tentativas) "
                            "VALUES (?,?,?,?,0)");
        q.bind(1, static_cast<int64_t>(u->id));
        q.bind(2, resumo(std::to_string(u->id) + ":" + codigo));
        q.bind(3, canal);
        q.bind(4, static_cast<int64_t>(segundosAgora() + validadeCodigoS));
        q.exec();
        e.escreverConsole("Código de acesso para " + u->email + " (" + rotulo(canal) + "): " + codigo);
    }
    responder(res, 200, Json{{"needsChannelSelection", false}, {"email", *identificador}, {"channel", canal},
                             {"maskedTarget", canal == "email" ? emailMascarado : telefone}});
}

void verificarCodigo(EstadoServidor& e, const httplib::Request& req, httplib::Response& res) {
    auto corpo = lerCorpo(req);
    if (!corpo || !corpo->is_object()) return responder(res, corpoInvalido());
    auto email = texto(*corpo, "email");
    auto codigo = texto(*corpo, "code");
    if (!email || email->empty()) return responder(res, faltando("email"));
    if (!codigo) return responder(res, faltando("code"));
    auto trava = e.banco.trava();
    auto& db = e.banco.conexao();
    auto u = acharUsuario(db, *email);
    if (!u) return responder(res, codigoInvalido);
    SQLite::Statement q(db, "SELECT hash, expira_em, tentativas FROM codigos_acesso WHERE usuario_id = ?");
    q.bind(1, static_cast<int64_t>(u->id));
    if (!q.executeStep()) return responder(res, codigoInvalido);
    std::string hash = q.getColumn(0).getString();
    bool valido = q.getColumn(1).getInt64() >= segundosAgora() && q.getColumn(2).getInt() < maxTentativasCodigo;
    q.reset();
    if (!valido || !iguaisTempoConstante(hash, resumo(std::to_string(u->id) + ":" + *codigo))) {
        SQLite::Statement t(db, "UPDATE codigos_acesso SET tentativas = tentativas + 1 WHERE usuario_id = ?");
        t.bind(1, static_cast<int64_t>(u->id));
        t.exec();
        return responder(res, codigoInvalido);
    }
    SQLite::Statement apagar(db, "DELETE FROM codigos_acesso WHERE usuario_id = ?");
    apagar.bind(1, static_cast<int64_t>(u->id));
    apagar.exec();
    responder(res, 200, Json{{"data", respostaLogin(e, db, *u)}});
}

void gerarQr(EstadoServidor& e, const httplib::Request&, httplib::Response& res) {
    std::string codigo = aleatorioHex(16);
    {
        auto trava = e.banco.trava();
        SQLite::Statement q(e.banco.conexao(),
                            "INSERT INTO qr_logins (codigo, status, usuario_id, expira_em) VALUES (?, 'pending', NULL, ?)");
        q.bind(1, codigo);
        q.bind(2, static_cast<int64_t>(segundosAgora() + validadeQrS));
        q.exec();
    }
    e.escreverConsole("QR Code de entrada gerado: " + codigo);
    responder(res, 200, Json{{"data", {{"code", codigo}, {"expires_in", validadeQrS}}}});
}

const RespostaJson qrInvalido{404, Json{{"message", "Sessão de QR inválida."}, {"code", "qr_invalido"}}};

void estadoQr(EstadoServidor& e, const httplib::Request& req, httplib::Response& res) {
    const std::string codigo = req.matches[1];
    auto trava = e.banco.trava();
    auto& db = e.banco.conexao();
    SQLite::Statement q(db, "SELECT status, usuario_id, expira_em FROM qr_logins WHERE codigo = ?");
    q.bind(1, codigo);
    if (!q.executeStep()) return responder(res, qrInvalido);
    std::string status = q.getColumn(0).getString();
    std::int64_t usuario = q.getColumn(1).isNull() ? 0 : q.getColumn(1).getInt64();
    bool expirado = q.getColumn(2).getInt64() < segundosAgora();
    q.reset();
    auto mudar = [&](const char* novo) {
        SQLite::Statement m(db, "UPDATE qr_logins SET status = ? WHERE codigo = ?");
        m.bind(1, novo);
        m.bind(2, codigo);
        m.exec();
    };
    if (status == "approved") {
        // A resposta de login sai uma vez só; depois o código conta como expirado.
        mudar("consumido");
        auto u = usuarioPorId(db, usuario);
        if (!u) return responder(res, qrInvalido);
        return responder(res, 200, Json{{"status", "approved"}, {"data", respostaLogin(e, db, *u)}});
    }
    if (status == "consumido" || (expirado && status != "denied")) return responder(res, 200, Json{{"status", "expired"}});
    responder(res, 200, Json{{"status", status}});
}

// Ações do aplicativo do celular sobre um QR: ler, aprovar ou negar.
void agirQr(EstadoServidor& e, const httplib::Request& req, httplib::Response& res) {
    const std::string acao = req.matches[1];
    auto corpo = lerCorpo(req);
    if (!corpo || !corpo->is_object()) return responder(res, corpoInvalido());
    auto codigo = texto(*corpo, "code");
    if (!codigo) return responder(res, faltando("code"));
    executarAutenticado(e, req, res, [&](SQLite::Database& db, const Autenticado& quem) -> RespostaJson {
        SQLite::Statement q(db, "SELECT status, expira_em FROM qr_logins WHERE codigo = ?");
        q.bind(1, *codigo);
        if (!q.executeStep()) return qrInvalido;
        std::string status = q.getColumn(0).getString();
        bool expirado = q.getColumn(1).getInt64() < segundosAgora();
        q.reset();
        if (expirado || status == "consumido" || status == "approved" || status == "denied")
            return {409, Json{{"message", "Este QR Code não aceita mais ações."}, {"code", "qr_encerrado"}}};
        const char* novo = acao == "approve" ? "approved" : acao == "deny" ? "denied" : "scanned";
        SQLite::Statement m(db, "UPDATE qr_logins SET status = ?, usuario_id = ? WHERE codigo = ?");
        m.bind(1, novo);
        m.bind(2, static_cast<int64_t>(quem.usuarioId));
        m.bind(3, *codigo);
        m.exec();
        return {200, Json{{"status", novo}}};
    });
}

// Saída: o token da requisição deixa de valer (o cliente o apaga do seu lado).
void sair(EstadoServidor& e, const httplib::Request& req, httplib::Response& res) {
    auto trava = e.banco.trava();
    auto& db = e.banco.conexao();
    RespostaJson erro;
    if (!autenticar(db, req, erro)) return responder(res, erro);
    SQLite::Statement q(db, "DELETE FROM tokens WHERE hash = ?");
    q.bind(1, resumo(tokenPortador(req)));
    q.exec();
    responder(res, 200, Json{{"message", "Sessão encerrada."}});
}

}  // namespace

void registrarRotasEntrada(Roteador& s, EstadoServidor& e) {
    hashFicticio();  // começa já, para não pesar no tempo do primeiro login
    auto publica = [&e](auto f) {
        return envolver(e, TipoRota::publica, [&e, f](const httplib::Request& req, httplib::Response& res) { f(e, req, res); });
    };
    s.Post("/api/membership/auth/login", publica(login));
    s.Post("/api/membership/auth/request-code", publica(solicitarCodigo));
    s.Post("/api/membership/auth/verify-code", publica(verificarCodigo));
    s.Post("/api/membership/auth/logout", publica(sair));
    s.Post("/api/membership/qr-login/generate", publica(gerarQr));
    s.Get(R"(/api/membership/qr-login/status/(.+))", publica(estadoQr));
    s.Post(R"(/api/membership/qr-login/(scan|approve|deny))", publica(agirQr));
}
