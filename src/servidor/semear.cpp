/*
 * Seeds a database with a tenant, its user and sample classes, and reports what was done. semear
 * checks the input and hashes the password first, then makes its writes under one lock and one
 * transaction. The tenant comes first because its id keys the absent modules, the user and the
 * class repository. Running it again reuses the tenant, replaces the user's password hash and adds
 * classes only if none are listed.
 */
#include "servidor/semear.hpp"

#include "catalogo/embutido.hpp"
#include "comum/texto.hpp"
#include "servidor/banco.hpp"
#include "servidor/registros.hpp"
#include "servidor/seguranca.hpp"

namespace {

// Builds the tenant code from the folded name: each run of other characters becomes one dash, and
// dashes at the ends are dropped. "a  (b)" grows as "a", "a-", "a-b", "a-b-" and ends as "a-b". A
// name with no usable character gives "tenant".
std::string codigoDoNome(std::string_view nome) {
    std::string r;
    for (unsigned char c : dobrar(nome)) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) r += static_cast<char>(c);
        else if (!r.empty() && r.back() != '-') r += '-';
    }
    while (!r.empty() && r.back() == '-') r.pop_back();
    return r.empty() ? "tenant" : r;
}

std::int64_t garantirTenant(SQLite::Database& db, const std::string& nome) {
    // The match is on the exact name, so a different spelling creates another tenant.
    SQLite::Statement q(db, "SELECT id FROM tenants WHERE nome = ?");
    q.bind(1, nome);
    if (q.executeStep()) return q.getColumn(0).getInt64();
    SQLite::Statement i(db, "INSERT INTO tenants (codigo, nome) VALUES (?, ?)");
    i.bind(1, codigoDoNome(nome));
    i.bind(2, nome);
    i.exec();
    return db.getLastInsertRowid();
}

const Json turmasDemo = Json::parse(R"([
  {"codigo": "MED2026", "nome_turma": "Medicina 2026", "curso": "Medicina",
   "instituicao": "Universidade Estadual do Cerrado", "ano_formatura": 2026},
  {"codigo": "DIR2025N", "nome_turma": "Direito – Noturno  2025", "curso": "Direito",
   "instituicao": "Faculdade de Direito do Vale", "ano_formatura": 2025},
  {"codigo": "ENGC2027", "nome_turma": "Engenharia Civil 2027", "curso": "Engenharia Civil",
   "instituicao": "Instituto Politécnico do Sul", "ano_formatura": 2027}
])");

}  // namespace

ResultadoSemear semear(const OpcoesSemear& o) {
    iniciarSodium();
    BancoServidor banco(o.dados);
    ResultadoSemear r;
    r.tenant = o.tenant;
    r.email = std::string(aparar(o.email));
    if (r.email.empty() || r.email.find('@') == std::string::npos)
        throw std::runtime_error("e-mail inválido: " + o.email);
    r.senhaSorteada = !o.senha;
    r.senha = o.senha ? *o.senha : senhaAleatoria();
    if (r.senha.empty()) throw std::runtime_error("a senha não pode ser vazia");
    // Hashing is slow by design, so it is done before the lock and the transaction.
    std::string hash = hashSenha(r.senha);

    auto trava = banco.trava();
    auto& db = banco.conexao();
    // Without the commit at the end the destructor rolls back, so an exception below also undoes a
    // tenant just created.
    SQLite::Transaction t(db);
    r.tenantId = garantirTenant(db, o.tenant);

    // A non-empty list replaces the tenant's earlier one; an empty list leaves the stored rows as
    // they are.
    if (!o.semModulos.empty()) {
        SQLite::Statement apagar(db, "DELETE FROM modulos_ausentes WHERE tenant_id = ?");
        apagar.bind(1, static_cast<int64_t>(r.tenantId));
        apagar.exec();
        for (const auto& m : o.semModulos) {
            SQLite::Statement q(db, "INSERT OR IGNORE INTO modulos_ausentes (tenant_id, grupo) VALUES (?, ?)");
            q.bind(1, static_cast<int64_t>(r.tenantId));
            q.bind(2, m);
            q.exec();
        }
    }

    // The search ignores case and covers all tenants, so an address held by another tenant is
    // refused instead of having its password changed.
    SQLite::Statement existe(db, "SELECT id, tenant_id FROM usuarios WHERE email = ? COLLATE NOCASE");
    existe.bind(1, r.email);
    if (existe.executeStep()) {
        if (existe.getColumn(1).getInt64() != r.tenantId)
            throw std::runtime_error("o e-mail " + r.email + " já é de um usuário de outro tenant");
        SQLite::Statement u(db, "UPDATE usuarios SET senha_hash = ? WHERE id = ?");
        u.bind(1, hash);
        // The id is read before existe is reset, since the column belongs to the current row.
        u.bind(2, existe.getColumn(0).getInt64());
        existe.reset();
        u.exec();
    } else {
        existe.reset();
        // The check above guarantees an '@'; demo@formaturas-demo.test gives the username "demo".
        std::string local = r.email.substr(0, r.email.find('@'));
        SQLite::Statement i(db,
                            "INSERT INTO usuarios (tenant_id, email, username, nome, primeiro_nome, sobrenome, "
                            "telefone, senha_hash) VALUES (?,?,?,?,?,?,?,?)");
        i.bind(1, static_cast<int64_t>(r.tenantId));
        i.bind(2, r.email);
        i.bind(3, local);
        i.bind(4, "Usuário " + o.tenant);
        i.bind(5, "Usuário");
        i.bind(6, o.tenant);
        if (o.telefone) i.bind(7, *o.telefone);
        else i.bind(7);
        // When there is no telephone, the bind without a value above stores NULL, which the login
        // query reads as empty text.
        i.bind(8, hash);
        i.exec();
        r.usuarioNovo = true;
    }

    // With no such entry in the catalogue this step is skipped. A class that is not created with
    // 201 is just not counted and does not stop the seeding.
    if (const Destino* turmas = acharDestino(catalogoEmbutido(), "turmas")) {
        RepositorioRegistros repo(db, r.tenantId, *turmas);
        if (repo.listar().empty())
            for (const auto& turma : turmasDemo)
                if (repo.criar(turma).status == 201) ++r.turmasCriadas;
    }
    t.commit();
    return r;
}
