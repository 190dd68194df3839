// rozidurevo-cli conciliacao: espaços de conciliação pela linha de comando.
//   criar NOME [--descricao T] [--email E] [--json]
//   listar [--email E] [--json]
//   mostrar ID [--json]                  cargas, vínculos e a checagem
//   adicionar ID DESTINO ARQUIVO [opções de leitura e de importação como em importar] [--email E] [--json]
//   vincular ID --dependente JOB --campo-origem C --referencia JOB --campo-referencia C --campo-destino C
//            [--nome N] [--opcional] [--json]
//   corrigir ID JOB LINHA CAMPO=VALOR...  (VALOR vazio retira o campo)
//   analisar ID [--json]
//   importar ID [--email E] [--json]     (andamento por carga em stderr)
//   remover ID [JOB]
// Saída: 0 ok; 3 uma carga terminou com linhas com erro; 4 importação
// interrompida (Ctrl-C, sessão expirada, servidor sem resposta); 1 falha; 2 uso
// incorreto. Quem fala com o servidor (criar e listar pelo tenant da sessão,
// adicionar, importar) entra como `importar`. Os demais só leem e gravam o banco local.
#include <fmt/format.h>

#include <iostream>
#include <variant>

#include "api/cliente_api.hpp"
#include "armazenamento/conciliacoes.hpp"
#include "armazenamento/jobs.hpp"
#include "catalogo/embutido.hpp"
#include "cli/comandos.hpp"
#include "comum/numero_texto.hpp"
#include "cli/conciliacao_cli.hpp"
#include "cli/interface_pt.hpp"
#include "cli/sessao_cli.hpp"
#include "conciliacao/analise.hpp"
#include "conciliacao/cargas.hpp"
#include "valores/normalizacao.hpp"

namespace {

// One structure serves all the subcommands declared here, but each of them gets its own instance.
// A field is filled only if its subcommand binds it to an option; otherwise it keeps the default
// given here.
struct Opcoes {
    std::int64_t id = 0;
    std::string nome;
    std::optional<std::string> descricao;
    // Required by "corrigir", which dereferences it without a test. In "remover" its absence means
    // that the whole space is to be deleted.
    std::optional<std::int64_t> job;
    // A shared pointer because adicionarOpcaoEntrada receives the pointer itself, unlike the other
    // fields, which are bound by reference.
    std::shared_ptr<std::string> email = std::make_shared<std::string>();
    bool json = false;
    // vincular
    std::int64_t dependente = 0, referencia = 0;
    std::string campoOrigem, campoReferencia, campoDestino;
    std::optional<std::string> nomeVinculo;
    bool opcional = false;
    // corrigir
    std::int64_t linha = 0;
    std::vector<std::string> atribuicoes;
};

// Cell text for the printed listings: a missing or null column becomes "-", a string loses its
// JSON quotes, and any other value is written as JSON, so the number 12 gives "12".
std::string texto(const Json& r, const char* coluna) {
    auto it = r.find(coluna);
    if (it == r.end() || it->is_null()) return "-";
    return it->is_string() ? it->get<std::string>() : it->dump();
}

void imprimirJson(const Json& j) { std::cout << j.dump(2) << '\n'; }

// The session is read only after entrarParaComando, which has to run first. An absent session ends
// the command here, before the tenant is used to create or list anything.
std::int64_t tenantDaSessao(const std::string& email) {
    entrarParaComando(email);
    auto s = clienteApi().sessao();
    if (!s) throw FalhaOperacao("Não foi possível entrar.");
    return s->tenantId;
}

// A carga do espaço pelo job; falha quando o job não é carga dele.
Carga cargaDoEspaco(Banco& banco, std::int64_t id, std::int64_t job) {
    // Searching the loads of this space, and not jobs in general, is what stops a command from
    // touching a job that belongs elsewhere. The load is returned by value, so the caller does not
    // depend on the list read here.
    for (auto& c : ou(lerCargas(banco, id)))
        if (c.jobId == job) return c;
    throw FalhaOperacao(fmt::format("O job {} não é uma carga da conciliação {}.", job, id));
}

// Reading the space first makes an unknown number fail as such, before the question of whether it
// can still be changed. The record is discarded because only the failure matters.
void exigirAlteravel(Banco& banco, std::int64_t id) {
    (void)ou(lerConciliacao(banco, id));
    ou(exigirConciliacaoAlteravel(banco, id));
}

std::string n(std::int64_t v) { return formatarInteiroBr(v); }

// Prints the analysis from the totals down to the verdict: counts, links, blocking lines by load,
// then what would be sent. It only formats the values received, so "mostrar" and "analisar" share
// it.
void imprimirAnalise(const AnaliseConciliacao& a) {
    std::cout << fmt::format("Cargas: {} · Registros: {} · Prontos: {} · Erros: {} · Ignorados: {} · Duplicados: {}\n",
                             n(a.cargas), n(a.registros), n(a.prontos), n(a.erros), n(a.ignorados),
                             n(a.duplicados))
              << fmt::format("Payloads inválidos: {} · Repetidos entre cargas: {} · Pendências de vínculo: {}\n",
                             n(a.payloadsInvalidos), n(a.duplicadosEntreCargas), n(a.pendenciasVinculo));
    for (const auto& v : a.vinculos)
        std::cout << fmt::format("  Vínculo “{}”: {} examinado(s), {} conciliado(s), {} ausente(s), {} ambíguo(s)\n",
                                 v.vinculo.nome, n(v.total), n(v.conciliados), n(v.ausentes), n(v.ambiguos));
    for (const auto& b : a.bloqueios) {
        std::cout << fmt::format("Carga “{}” (job {}): {} linha(s) bloqueiam a importação\n", b.carga, b.jobId,
                                 n(b.total));
        for (const auto& l : b.linhas) std::cout << "  " << l.mensagem << '\n';
        // The analysis may list fewer lines than it counted. With a total of 25 and 10 listed, the
        // remainder printed is 15; when all are listed the line is omitted.
        if (const auto listadas = static_cast<std::int64_t>(b.linhas.size()); b.total > listadas)
            std::cout << fmt::format("  … e mais {} linha(s)\n", n(b.total - listadas));
    }
    const EnvioPrevisto envio = envioPrevisto(a);
    std::cout << fmt::format("A importar: {} registro(s) pendente(s) de {} carga(s).\n", n(envio.registros),
                             n(envio.cargas));
    std::cout << (a.pronta ? "Pronta para importar.\n" : "Ainda não está pronta para importar.\n");
}

void criar(const Opcoes& o) {
    // The login comes before the database is written, so a failed one creates no space.
    const std::int64_t tenant = tenantDaSessao(*o.email);
    const std::int64_t id =
        ou(criarConciliacao(abrirBanco(), NovaConciliacao{o.nome, o.descricao, tenant, std::nullopt, "producao"}));
    // Plain output is the bare number, which is what the other subcommands take as ID.
    if (o.json) imprimirJson(Json{{"id", id}});
    else std::cout << id << '\n';
}

void listar(const Opcoes& o) {
    const Registros linhas = ou(listarConciliacoes(abrirBanco(), tenantDaSessao(*o.email)));
    // JSON is handled before the empty-list message, so a tenant without spaces still gets JSON.
    // The return of a void call ends the command here.
    if (o.json) return imprimirJson(Json(linhas));
    if (linhas.empty()) std::cout << "Nenhuma conciliação.\n";
    for (const auto& l : linhas)
        std::cout << fmt::format("{:>5}  {:<10}  {}  (alterada em {})\n", texto(l, "id"), texto(l, "status"),
                                 texto(l, "nome"), texto(l, "atualizado_em"));
}

// Although it only displays, this command runs the analysis, which can update the stored status,
// so it needs a database that can be written.
void mostrar(const Opcoes& o) {
    Banco& banco = abrirBanco();
    const Registro espaco = ou(lerConciliacao(banco, o.id));
    const AnaliseConciliacao analise = ou(analisarEAtualizarStatus(banco, o.id));
    // Read again after the analysis because that step may have changed the status; the record read
    // earlier could show the old one. The first read makes an unknown number fail before any
    // analysis.
    const Registro atual = ou(lerConciliacao(banco, o.id));
    const Registros cargas = ou(listarCargas(banco, o.id));
    const Registros vinculos = ou(listarVinculos(banco, o.id));
    if (o.json)
        return imprimirJson(Json{{"conciliacao", atual},
                                 {"cargas", Json(cargas)},
                                 {"vinculos", Json(vinculos)},
                                 {"analise", paraJson(analise)}});
    std::cout << fmt::format("Conciliação {}: {} ({})\n", o.id, texto(atual, "nome"), texto(atual, "status"));
    if (espaco.contains("descricao") && espaco["descricao"].is_string())
        std::cout << espaco["descricao"].get<std::string>() << '\n';
    std::cout << "Cargas:\n";
    if (cargas.empty()) std::cout << "  (nenhuma)\n";
    for (const auto& c : cargas)
        std::cout << fmt::format("  {}. job {} · {} · {} · {} linha(s) · {}\n", texto(c, "ordem"), texto(c, "id"),
                                 texto(c, "destino"), texto(c, "arquivo_nome"), texto(c, "total_linhas"),
                                 texto(c, "status"));
    std::cout << "Vínculos:\n";
    if (vinculos.empty()) std::cout << "  (nenhum)\n";
    for (const auto& r : vinculos) {
        const Vinculo v = vinculoDeRegistro(r);
        // For a link shown as "job 7.cpf = job 5.cpf → alunoId", a record of job 7 is matched by
        // cpf with a record of job 5, and the id generated for the latter goes into its alunoId
        // field.
        std::cout << fmt::format("  #{} “{}”: job {}.{} = job {}.{} → {} ({})\n", v.id, v.nome, v.jobDependenteId,
                                 v.campoOrigem, v.jobReferenciaId, v.campoReferencia, v.campoDestino,
                                 v.obrigatorio ? "obrigatório" : "opcional");
    }
    imprimirAnalise(analise);
}

// Both jobs must be loads of this space, and the space must accept changes, before the link is
// created. The loads found are discarded; the lookups serve only as checks.
void vincular(const Opcoes& o) {
    Banco& banco = abrirBanco();
    exigirAlteravel(banco, o.id);
    (void)cargaDoEspaco(banco, o.id, o.dependente);
    (void)cargaDoEspaco(banco, o.id, o.referencia);
    // Without --nome the link takes the name of the field that receives the id, as the option's
    // help text says.
    const std::string nome = o.nomeVinculo.value_or(o.campoDestino);
    // The option says optional while the link stores required, hence the negation: with no flag
    // the link is created as required.
    const std::int64_t v = ou(criarVinculo(banco, NovoVinculo{o.id, nome, o.dependente, o.campoOrigem, o.referencia,
                                                              o.campoReferencia, o.campoDestino, !o.opcional}));
    if (o.json) imprimirJson(Json{{"id", v}});
    else std::cout << v << '\n';
}

// Applies every assignment to a copy of the record in memory and saves once at the end. An invalid
// assignment in the middle of the list therefore leaves the stored record as it was.
void corrigir(const Opcoes& o) {
    Banco& banco = abrirBanco();
    exigirAlteravel(banco, o.id);
    const Carga carga = cargaDoEspaco(banco, o.id, *o.job);
    // The field definitions are needed to give types to the new values, so a load whose
    // destination is not in the catalogue cannot be corrected.
    const Destino* destino = acharDestino(catalogoEmbutido(), carga.destino);
    if (!destino) throw FalhaOperacao(fmt::format("Destino “{}” não existe no catálogo atual.", carga.destino));
    // There are two separate failures: a database error is handled by ou, while an empty optional
    // means that the job has no such line.
    auto linha = ou(obterLinhaJob(banco, carga.jobId, o.linha));
    if (!linha) throw FalhaOperacao(fmt::format("A linha {} não existe no job {}.", o.linha, carga.jobId));
    Json payload = Json::object();
    // Starting from the stored record keeps the fields that the command line does not mention.
    if (linha->payloadJson) {
        // The last argument turns exceptions off: broken text gives a discarded value, which fails
        // the object test below just as an array or a number would.
        payload = Json::parse(*linha->payloadJson, nullptr, false);
        if (!payload.is_object()) payload = Json::object();  // payload ilegível: recomeça do zero
    }
    for (const auto& a : o.atribuicoes) {
        // Splits at the first "=", so the value may contain others: "obs=a=b" sets obs to "a=b". A
        // missing "=" or an empty field name is refused.
        const auto igual = a.find('=');
        if (igual == std::string::npos || igual == 0)
            throw ErroUso(fmt::format("Correção “{}” inválida: use CAMPO=VALOR.", a));
        const std::string campo = a.substr(0, igual), valor = a.substr(igual + 1);
        // An empty value removes the field instead of storing an empty string; erasing a field
        // that is not there does nothing. The continue keeps the code below from putting it back.
        if (valor.empty()) {
            payload.erase(campo);
            continue;
        }
        // Campo do destino: o valor tipado como a preparação o poria; outro campo: texto.
        Json tipado = valor;
        if (const CampoDestino* c = acharCampo(*destino, campo)) {
            const ValorTipado v = tipificarValor(valor, *c);
            // monostate means that no typed value came out of the text. The text itself is then
            // kept in the record, instead of a null taking its place.
            if (!std::holds_alternative<std::monostate>(v)) tipado = valorTipadoParaJson(v);
        }
        payload[campo] = std::move(tipado);
    }
    ou(corrigirRegistro(banco, *destino, carga.jobId, o.linha, payload));
    std::cout << fmt::format("Linha {} do job {} corrigida: volta a pendente.\n", o.linha, carga.jobId);
}

void analisar(const Opcoes& o) {
    Banco& banco = abrirBanco();
    const AnaliseConciliacao a = ou(analisarEAtualizarStatus(banco, o.id));
    if (o.json) return imprimirJson(paraJson(a));
    imprimirAnalise(a);
}

// With JOB, the space must accept changes and own that job, and only the load leaves it. Without
// JOB, just the existence of the space is checked here, and excluirConciliacao handles the
// deletion.
void remover(const Opcoes& o) {
    Banco& banco = abrirBanco();
    (void)ou(lerConciliacao(banco, o.id));
    if (o.job) {
        exigirAlteravel(banco, o.id);
        (void)cargaDoEspaco(banco, o.id, *o.job);
        ou(retirarCarga(banco, o.id, *o.job));
        std::cout << fmt::format("Job {} retirado da conciliação {} (o job fica no histórico).\n", *o.job, o.id);
    } else {
        ou(excluirConciliacao(banco, o.id));
        std::cout << fmt::format("Conciliação {} excluída (os jobs ficam no histórico).\n", o.id);
    }
}

// Ties a subcommand to its function. The callback holds a copy of the shared pointer, so the
// options survive until parsing has filled them and the action reads them. Options are added
// afterwards on the returned pointer.
CLI::App* comando(CLI::App& pai, const char* nome, const char* descricao, const std::shared_ptr<Opcoes>& o,
                  void (*acao)(const Opcoes&)) {
    auto* c = pai.add_subcommand(nome, descricao);
    c->callback([o, acao] { acao(*o); });
    return c;
}

// Binds by reference, so the structure must be the one already handed to comando for the same
// subcommand, whose callback keeps it alive.
void opcaoId(CLI::App* c, Opcoes& o) {
    c->add_option("ID", o.id, "Número da conciliação (veja conciliacao listar)")->required();
}

const RegistroComando registro([](CLI::App& app) {
    auto* pai = app.add_subcommand("conciliacao", "Espaços de conciliação: cargas ligadas por ids gerados");
    // CLI11 rejects the bare "conciliacao" and more than one subcommand, so the parent needs no
    // callback of its own.
    pai->require_subcommand(1);

    auto o = std::make_shared<Opcoes>();
    auto* c = comando(*pai, "criar", "Cria um espaço de conciliação e imprime seu número", o, criar);
    c->add_option("NOME", o->nome, "Nome do espaço")->required();
    c->add_option("--descricao", o->descricao, "Descrição");
    adicionarOpcaoEntrada(c, o->email);
    c->add_flag("--json", o->json, "Imprime {\"id\": N}");

    // A fresh structure for each subcommand. Reassigning o does not free the previous one, which
    // its callback still holds; sharing a single structure would mix the options and defaults of
    // different subcommands.
    o = std::make_shared<Opcoes>();
    c = comando(*pai, "listar", "Espaços do tenant da sessão, alterados mais recentemente primeiro", o, listar);
    adicionarOpcaoEntrada(c, o->email);
    c->add_flag("--json", o->json, "As linhas guardadas em JSON");

    o = std::make_shared<Opcoes>();
    c = comando(*pai, "mostrar", "Cargas, vínculos e a checagem de um espaço", o, mostrar);
    opcaoId(c, *o);
    c->add_flag("--json", o->json, "Espaço, cargas, vínculos e análise em JSON");

    // This subcommand registers its own options elsewhere and does not use the structure held in
    // o.
    registrarAdicionarConciliacao(*pai);

    o = std::make_shared<Opcoes>();
    c = comando(*pai, "vincular", "Liga um campo de uma carga dependente a uma carga de referência", o, vincular);
    opcaoId(c, *o);
    c->add_option("--dependente", o->dependente, "Job da carga que recebe o id")->required();
    c->add_option("--campo-origem", o->campoOrigem, "Campo da dependente com o valor a casar")->required();
    c->add_option("--referencia", o->referencia, "Job da carga que gera os ids")->required();
    c->add_option("--campo-referencia", o->campoReferencia, "Campo da referência com o valor a casar")->required();
    c->add_option("--campo-destino", o->campoDestino, "Campo da dependente que recebe o id gerado")->required();
    c->add_option("--nome", o->nomeVinculo, "Nome do vínculo (padrão: o campo de destino)");
    c->add_flag("--opcional", o->opcional, "Registro sem correspondência única não impede a importação");
    c->add_flag("--json", o->json, "Imprime {\"id\": N}");

    o = std::make_shared<Opcoes>();
    c = comando(*pai, "corrigir", "Corrige campos de um registro de uma carga (a linha volta a pendente)", o,
                corrigir);
    opcaoId(c, *o);
    // Marked as required because corrigir dereferences the optional job without testing it.
    c->add_option("JOB", o->job, "Job da carga")->required();
    c->add_option("LINHA", o->linha, "Número da linha")->required();
    // Being a vector, this positional takes all the remaining arguments, so it has to come after
    // ID, JOB and LINHA. At least one assignment is needed.
    c->add_option("CAMPO=VALOR", o->atribuicoes, "Novos valores (VALOR vazio retira o campo)")->required();

    o = std::make_shared<Opcoes>();
    c = comando(*pai, "analisar", "Checa o espaço: linhas, repetidos entre cargas e vínculos", o, analisar);
    opcaoId(c, *o);
    c->add_flag("--json", o->json, "A análise em JSON");

    registrarImportarConciliacao(*pai);

    o = std::make_shared<Opcoes>();
    c = comando(*pai, "remover", "Exclui o espaço, ou só retira dele a carga JOB", o, remover);
    opcaoId(c, *o);
    // Deliberately not required: leaving it out selects the deletion of the whole space in
    // remover.
    c->add_option("JOB", o->job, "Job a retirar do espaço");
});

}  // namespace
