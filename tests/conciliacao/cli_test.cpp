// `rozidurevo-cli conciliacao` de verdade contra o servidor local: o fluxo
// inteiro a partir de arquivos, e o processo morto (kill -9) no meio da
// importação final, seguido de novas importações até o fim.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <set>

#include "conciliacao/apoio_conciliacao.hpp"

using namespace teste_conciliacao;
using namespace std::chrono_literals;

namespace {

// Every process gets the same server address and data directory, so separate calls share one
// database, the "rozidurevo.db" that the tests open under dados. The UTF-8 locale matters because
// the expected messages contain accents and curly quotes.
std::vector<std::string> ambiente(const teste::ServidorLocal& s, const std::filesystem::path& dados) {
    return {"ROZIDUREVO_API_URL=" + s.url(), "ROZIDUREVO_DADOS=" + dados.string(), "DBUS_SESSION_BUS_ADDRESS=",
            "XDG_RUNTIME_DIR=", "LC_ALL=C.UTF-8"};
}

// Runs one command to its end and returns its exit code and output. The demo password is supplied
// on standard input in each call, whether or not the command asks for it, so a command that
// expects another answer there needs teste::rodar directly.
std::pair<int, std::string> cli(const teste::ServidorLocal& s, const std::filesystem::path& dados,
                                std::vector<std::string> args) {
    // args was taken by value, so putting the program path in front leaves the caller's list
    // untouched.
    args.insert(args.begin(), ROZIDUREVO_CLI);
    return teste::rodar(args, std::string(teste::senhaDemo) + "\n", ambiente(s, dados), 120s);
}

// O objeto JSON que termina a saída (stderr vem junto, antes).
Json jsonFinal(const std::string& saida) {
    // Looks for the last brace at the start of a line, so that indented inner objects are not
    // taken for the beginning. In "aviso\n{...}" the match is at 5 and the +1 skips the newline,
    // giving 6. Without such a line, the first brace anywhere is used.
    auto inicio = saida.rfind("\n{");
    inicio = inicio == std::string::npos ? saida.find('{') : inicio + 1;
    // Output with no brace gives a null value, on which a later at("id") throws and so fails the
    // test.
    if (inicio == std::string::npos) return Json();
    // With exceptions turned off, malformed text, or text left after the object, gives a discarded
    // value instead of a throw here.
    return Json::parse(saida.substr(inicio), nullptr, false);
}

// Inicia o cli com a senha na entrada padrão e a saída descartada.
pid_t iniciar(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    // Returns without waiting for the import to end, so the caller has to collect the process with
    // waitpid.
    return teste::iniciarEmSegundoPlano(args, env, std::string(teste::senhaDemo) + "\n");
}

}  // namespace

// Each step is a separate process, so whatever one step leaves for the next has to pass through
// the data directory or the server. Ids travel as strings because they return as command
// arguments.
TEST(CliConciliacao, FluxoCompletoAPartirDeArquivos) {
    teste::ServidorLocal servidor;
    Pasta pasta;
    const auto dados = pasta.caminho() / "dados";
    const auto turmasCsv = pasta.caminho() / "turmas.csv";
    const auto formandosCsv = pasta.caminho() / "formandos.csv";
    std::ofstream(turmasCsv) << "codigo;nome_turma;curso;instituicao;ano_formatura\n"
                                "T1;Medicina 2027;Medicina;UFX;2027\n"
                                "T2;Direito 2027;Direito;UFX;2027\n";
    // The curso values differ from nome_turma on purpose: a double space, a lower-case initial and
    // full capitals. The three matches expected later depend on a comparison that ignores case and
    // repeated spaces.
    std::ofstream(formandosCsv) << "cpf;nome_completo;email_pessoal;curso\n"
                                   "529.982.247-25;Ana Souza;ana@x.com;Medicina  2027\n"
                                   "111.444.777-35;Bia Lima;bia@x.com;direito 2027\n"
                                   "390.533.447-05;Caio Reis;caio@x.com;MEDICINA 2027\n";
    auto roda = [&](std::vector<std::string> args) { return cli(servidor, dados, std::move(args)); };
    const std::string email = teste::emailDemo;

    auto [c1, s1] = roda({"conciliacao", "criar", "Formatura 2027", "--descricao", "Turmas e formandos", "--email",
                          email, "--json"});
    ASSERT_EQ(c1, 0) << s1;
    const std::string id = std::to_string(jsonFinal(s1).at("id").get<std::int64_t>());
    auto [c2, s2] = roda({"conciliacao", "adicionar", id, "turmas", turmasCsv.string(), "--email", email, "--json"});
    ASSERT_EQ(c2, 0) << s2;
    const std::string turmas = std::to_string(jsonFinal(s2).at("jobId").get<std::int64_t>());
    // This load starts with turma 1 for every row. The ids checked after the import must come from
    // the link instead, since Beatriz belongs to T2.
    auto [c3, s3] = roda({"conciliacao", "adicionar", id, "formandos", formandosCsv.string(), "--turma", "1",
                          "--email", email, "--json"});
    ASSERT_EQ(c3, 0) << s3;
    const std::string formandos = std::to_string(jsonFinal(s3).at("jobId").get<std::int64_t>());
    {
        // Preparadas sem envio, com a identidade do arquivo como nas importações.
        Banco banco(dados / "rozidurevo.db");
        // The first asterisk unwraps the query result and the second the row. The id goes back to
        // a number because it is bound to an integer key.
        auto job = **banco.consultarUm("SELECT status, arquivo_hash FROM jobs WHERE id = ?", {std::stoll(turmas)});
        EXPECT_EQ(job["status"], "pronto");
        EXPECT_EQ(job["arquivo_hash"].get<std::string>().size(), 16u);
        // Adding a load only prepares it locally; the server must still hold no turma until the
        // import command runs.
        EXPECT_TRUE(registrosNoServidor(servidor, "turmas").empty());
    }

    // The direction matters: curso in the dependent load is looked up in nome_turma of the
    // reference load, and the id the server generates for the matching turma goes into
    // codigo_turma_id.
    auto [c4, s4] = roda({"conciliacao", "vincular", id, "--dependente", formandos, "--campo-origem", "curso",
                          "--referencia", turmas, "--campo-referencia", "nome_turma", "--campo-destino",
                          "codigo_turma_id", "--nome", "Turma do formando"});
    ASSERT_EQ(c4, 0) << s4;
    auto [c5, s5] = roda({"conciliacao", "analisar", id, "--json"});
    ASSERT_EQ(c5, 0) << s5;
    const Json analise = jsonFinal(s5);
    EXPECT_EQ(analise["pronta"], true) << s5;
    EXPECT_EQ(analise["vinculos"][0]["conciliados"], 3) << s5;
    EXPECT_EQ(analise["vinculos"][0]["vinculo"]["nome"], "Turma do formando");

    auto [c6, s6] = roda({"conciliacao", "corrigir", id, formandos, "3", "nome_completo=Beatriz Lima"});
    ASSERT_EQ(c6, 0) << s6;
    auto [c7, s7] = roda({"conciliacao", "mostrar", id, "--json"});
    ASSERT_EQ(c7, 0) << s7;
    const Json mostrado = jsonFinal(s7);
    EXPECT_EQ(mostrado["cargas"].size(), 2u);
    EXPECT_EQ(mostrado["vinculos"].size(), 1u);
    EXPECT_EQ(mostrado["conciliacao"]["status"], "pronta");
    // Two turmas plus three formandos.
    EXPECT_EQ(mostrado["analise"]["prontos"], 5);

    auto [c8, s8] = roda({"conciliacao", "importar", id, "--email", email});
    ASSERT_EQ(c8, 0) << s8;
    EXPECT_NE(s8.find("Carga “Turmas”"), std::string::npos) << s8;
    EXPECT_NE(s8.find("Carga “Formandos”"), std::string::npos) << s8;
    // The reference load has to go first, because the formandos need ids that exist only once the
    // turmas have been created.
    EXPECT_LT(s8.find("Carga “Turmas”"), s8.find("Carga “Formandos”")) << s8;

    // Maps each turma code to its server id, so that the checks don't assume which ids the server
    // hands out.
    const auto idTurma = [&] {
        std::map<std::string, std::int64_t> r;
        for (const auto& [idServidor, d] : registrosNoServidor(servidor, "turmas")) r[d["codigo"]] = idServidor;
        return r;
    }();
    ASSERT_EQ(idTurma.size(), 2u);
    std::map<std::string, Json> turmaDe;
    for (const auto& [idServidor, d] : registrosNoServidor(servidor, "formandos"))
        turmaDe[d["nome_completo"].get<std::string>()] = d["codigo_turma_id"];
    ASSERT_EQ(turmaDe.size(), 3u);
    // If a name is missing, operator[] gives a null value, so the comparison fails without
    // throwing.
    EXPECT_EQ(turmaDe["Ana Souza"], idTurma.at("T1"));
    EXPECT_EQ(turmaDe["Beatriz Lima"], idTurma.at("T2"));
    EXPECT_EQ(turmaDe["Caio Reis"], idTurma.at("T1"));

    auto [c9, s9] = roda({"conciliacao", "listar", "--email", email, "--json"});
    ASSERT_EQ(c9, 0) << s9;
    // The list is a JSON array, which jsonFinal cannot locate because it searches for an object.
    // Everything from the first square bracket on must parse, so text before it may not contain
    // one.
    const auto inicioLista = s9.find('[');
    ASSERT_NE(inicioLista, std::string::npos) << s9;
    const Json lista = Json::parse(s9.substr(inicioLista));
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0]["status"], "concluida");

    // Um espaço concluído não aceita mudanças; remover o exclui e deixa os jobs.
    auto [c10, s10] = roda({"conciliacao", "corrigir", id, formandos, "2", "nome_completo=X"});
    // Exit code 1 marks a refused operation here, as opposed to the 2 used for incorrect usage.
    EXPECT_EQ(c10, 1) << s10;
    auto [c10b, s10b] = roda({"conciliacao", "adicionar", id, "turmas", turmasCsv.string(), "--email", email});
    EXPECT_EQ(c10b, 1) << s10b;
    EXPECT_NE(s10b.find("A conciliação “Formatura 2027” foi concluída e não aceita mais mudanças"), std::string::npos)
        << s10b;
    auto [c11, s11] = roda({"conciliacao", "remover", id});
    EXPECT_EQ(c11, 0) << s11;
    auto [c12, s12] = roda({"conciliacao", "mostrar", id});
    EXPECT_EQ(c12, 1) << s12;
    EXPECT_NE(s12.find("Conciliação " + id + " não encontrada."), std::string::npos) << s12;
}

// Uma turma nova e seus formandos no mesmo espaço, a partir de dois arquivos e
// sem turma provisória: a coluna do código da turma alimenta o campo da turma
// dos formandos, o vínculo casa esse código com o da carga de turmas e a
// importação troca cada código pelo id que o servidor gerou. No caminho, a
// checagem aponta as linhas que bloqueiam, a correção libera a importação, e
// desfazer as turmas avisa dos formandos que apontam para elas.
TEST(CliConciliacao, TurmaNovaEFormandosNoMesmoEspaco) {
    teste::ServidorLocal servidor;
    Pasta pasta;
    const auto dados = pasta.caminho() / "dados";
    const auto turmasCsv = pasta.caminho() / "turmas.csv";
    const auto formandosCsv = pasta.caminho() / "formandos.csv";
    std::ofstream(turmasCsv) << "codigo;nome_turma;curso;instituicao;ano_formatura\n"
                                "T1;Medicina 2027;Medicina;UFX;2027\n"
                                "T2;Direito 2027;Direito;UFX;2027\n";
    // Two rows are awkward on purpose: Bia's CPF ends in 00 where the check digits are 35, and
    // Caio's code has spaces around it and a lower-case t.
    std::ofstream(formandosCsv) << "cpf;nome_completo;email_pessoal;codigo_turma\n"
                                   "529.982.247-25;Ana Souza;ana@x.com;T1\n"
                                   "111.444.777-00;Bia Lima;bia@x.com;T2\n"
                                   "390.533.447-05;Caio Reis;caio@x.com; t1 \n";
    auto roda = [&](std::vector<std::string> args) { return cli(servidor, dados, std::move(args)); };
    const std::string email = teste::emailDemo;

    auto [c1, s1] = roda({"conciliacao", "criar", "Turma nova", "--email", email, "--json"});
    ASSERT_EQ(c1, 0) << s1;
    const std::string id = std::to_string(jsonFinal(s1).at("id").get<std::int64_t>());
    auto [c2, s2] = roda({"conciliacao", "adicionar", id, "turmas", turmasCsv.string(), "--email", email, "--json"});
    ASSERT_EQ(c2, 0) << s2;
    const std::string turmas = std::to_string(jsonFinal(s2).at("jobId").get<std::int64_t>());
    // No --turma is given, so the turma field can only be filled from the codigo_turma column.
    auto [c3, s3] =
        roda({"conciliacao", "adicionar", id, "formandos", formandosCsv.string(), "--email", email, "--json"});
    ASSERT_EQ(c3, 0) << s3;
    const std::string formandos = std::to_string(jsonFinal(s3).at("jobId").get<std::int64_t>());
    {
        // O campo da turma guarda o código do arquivo até a importação; só o CPF inválido é erro.
        Banco banco(dados / "rozidurevo.db");
        auto linhas = *banco.consultarSql("SELECT linha, status, payload_json FROM job_linhas WHERE job_id = ? "
                                          "ORDER BY linha",
                                          {std::stoll(formandos)});
        ASSERT_EQ(linhas.size(), 3u);
        EXPECT_EQ(linhas[0]["status"], "pendente");
        EXPECT_EQ(Json::parse(linhas[0]["payload_json"].get<std::string>())["codigo_turma_id"], "T1");
        EXPECT_EQ(linhas[1]["status"], "erro");
        EXPECT_EQ(linhas[2]["status"], "pendente");
        // Preparation trims the code but keeps its case, so " t1 " is stored as "t1". It must
        // still match T1 when the link is analysed.
        EXPECT_EQ(Json::parse(linhas[2]["payload_json"].get<std::string>())["codigo_turma_id"], "t1");
    }

    // Sem o vínculo, nenhum formando pode ir: o campo da turma ainda tem o código.
    auto [c4, s4] = roda({"conciliacao", "analisar", id});
    // The analysis exits with 0 even when the space is not ready, so readiness has to be read from
    // its output.
    ASSERT_EQ(c4, 0) << s4;
    EXPECT_NE(s4.find("Carga “Formandos” (job " + formandos + "): 4 linha(s) bloqueiam a importação"),
              std::string::npos)
        << s4;
    EXPECT_NE(s4.find("Linha 2: “Codigo turma” vem de outra carga, e nenhum vínculo o preenche"), std::string::npos)
        << s4;
    EXPECT_NE(s4.find("Linha 3: CPF com dígito verificador inválido"), std::string::npos) << s4;
    EXPECT_NE(s4.find("Ainda não está pronta para importar."), std::string::npos) << s4;

    auto [c5, s5] = roda({"conciliacao", "vincular", id, "--dependente", formandos, "--campo-origem",
                          "codigo_turma_id", "--referencia", turmas, "--campo-referencia", "codigo", "--campo-destino",
                          "codigo_turma_id", "--nome", "Turma do formando"});
    ASSERT_EQ(c5, 0) << s5;
    auto [c6, s6] = roda({"conciliacao", "analisar", id, "--json"});
    ASSERT_EQ(c6, 0) << s6;
    Json analise = jsonFinal(s6);
    EXPECT_EQ(analise["pronta"], false) << s6;
    EXPECT_EQ(analise["vinculos"][0]["conciliados"], 3) << s6;
    // Indexing element 0 needs this size to hold, so the test stops here otherwise.
    ASSERT_EQ(analise["bloqueios"].size(), 1u) << s6;
    // Comparing the whole array also proves that the link removed the turma blocks from the other
    // rows, leaving just the CPF error.
    EXPECT_EQ(analise["bloqueios"][0]["linhas"],
              Json::parse(R"([{"linha": 3, "motivo": "erro", "mensagem": "Linha 3: CPF com dígito verificador inválido"}])"))
        << s6;

    // The correction validates the row again, so this single change is enough to make the space
    // ready.
    auto [c7, s7] = roda({"conciliacao", "corrigir", id, formandos, "3", "cpf=111.444.777-35"});
    ASSERT_EQ(c7, 0) << s7;
    auto [c8, s8] = roda({"conciliacao", "analisar", id, "--json"});
    ASSERT_EQ(c8, 0) << s8;
    analise = jsonFinal(s8);
    EXPECT_EQ(analise["pronta"], true) << s8;
    EXPECT_TRUE(analise["bloqueios"].empty()) << s8;
    // Both loads still have pending rows, since nothing has been sent yet.
    EXPECT_EQ(analise["cargasComPendentes"], 2) << s8;

    auto [c9, s9] = roda({"conciliacao", "importar", id, "--email", email});
    ASSERT_EQ(c9, 0) << s9;
    std::map<std::string, std::int64_t> idTurma;
    for (const auto& [idServidor, d] : registrosNoServidor(servidor, "turmas")) idTurma[d["codigo"]] = idServidor;
    ASSERT_EQ(idTurma.size(), 2u);
    std::map<std::string, Json> turmaDe;
    for (const auto& [idServidor, d] : registrosNoServidor(servidor, "formandos"))
        turmaDe[d["nome_completo"].get<std::string>()] = d["codigo_turma_id"];
    ASSERT_EQ(turmaDe.size(), 3u);
    EXPECT_EQ(turmaDe["Ana Souza"], idTurma.at("T1"));
    EXPECT_EQ(turmaDe["Bia Lima"], idTurma.at("T2"));
    EXPECT_EQ(turmaDe["Caio Reis"], idTurma.at("T1"));

    // Desfazer as turmas pergunta antes: os formandos ficariam apontando para turmas apagadas.
    const std::vector<std::string> desfazer{ROZIDUREVO_CLI, "desfazer", turmas, "--email", email};
    // Standard input has to carry the answer to the question, so this bypasses cli, which would
    // send the password as its first line.
    auto [c10, s10] = teste::rodar(desfazer, "n\n", ambiente(servidor, dados), 60s);
    EXPECT_EQ(c10, 1) << s10;
    // All three formandos count: Ana and Caio point to T1 and Bia to T2, and this load created
    // both turmas.
    EXPECT_NE(s10.find("3 registros de Formandos apontam para registros de Turmas criados por esta carga. Desfazer "
                       "mesmo assim? [s/N]"),
              std::string::npos)
        << s10;
    EXPECT_NE(s10.find("Nada foi desfeito."), std::string::npos) << s10;
    EXPECT_EQ(registrosNoServidor(servidor, "turmas").size(), 2u);
    // With --sim the question is skipped and the turmas are removed even though formandos still
    // point to them.
    auto [c11, s11] = roda({"desfazer", turmas, "--sim", "--email", email});
    EXPECT_EQ(c11, 0) << s11;
    EXPECT_TRUE(registrosNoServidor(servidor, "turmas").empty()) << s11;
}

TEST(CliConciliacao, RecusasEUsoIncorreto) {
    teste::ServidorLocal servidor;
    Pasta pasta;
    const auto dados = pasta.caminho() / "dados";
    auto roda = [&](std::vector<std::string> args) { return cli(servidor, dados, std::move(args)); };
    auto [c1, s1] = roda({"conciliacao", "criar", "Vazia", "--email", teste::emailDemo, "--json"});
    ASSERT_EQ(c1, 0) << s1;
    const std::string numero = std::to_string(jsonFinal(s1).at("id").get<std::int64_t>());

    // Each case holds the arguments, the exit code and a piece of the expected message. Code 2 is
    // for incomplete commands, such as a link with just --dependente; code 1 is for well-formed
    // ones that the state refuses, such as importing a space with no loads or linking a job
    // outside it.
    const std::vector<std::tuple<std::vector<std::string>, int, std::string>> casos{
        {{"conciliacao", "importar", numero, "--email", teste::emailDemo}, 1,
         "A conciliação ainda possui pendências. Confira as linhas e os vínculos antes de importar."},
        {{"conciliacao", "vincular", numero, "--dependente", "7"}, 2, ""},
        {{"conciliacao", "vincular", numero, "--dependente", "7", "--campo-origem", "a", "--referencia", "8",
          "--campo-referencia", "b", "--campo-destino", "c"},
         1, "O job 7 não é uma carga da conciliação " + numero + "."},
        {{"conciliacao", "analisar", "999"}, 1, "Conciliação 999 não encontrada."},
        {{"conciliacao"}, 2, ""},
    };
    for (const auto& [args, codigo, mensagem] : casos) {
        auto [c, s] = roda(args);
        EXPECT_EQ(c, codigo) << s;
        // The text is compared only when the case supplies one; otherwise the exit code alone
        // decides.
        if (!mensagem.empty()) {
            EXPECT_NE(s.find(mensagem), std::string::npos) << s;
        }
    }
}

// kill -9 no meio da importação final; cada nova `importar` continua de onde
// a anterior parou. No fim: um registro no servidor por linha, nenhuma turma
// criada duas vezes e cada formando com o id gerado da sua turma.
TEST(CliConciliacao, ProcessoMortoNoMeioDaImportacaoFinal) {
    // In lots of 10, the 3000 formandos make 300 requests. Four at a time with 20 ms each, that is
    // about 1.5 s of latency alone, longer than the latest kill at 900 ms. Changing any of these
    // numbers can let the import finish before it is killed.
    constexpr int kTurmas = 30, kFormandos = 3000, kMortes = 6;
    // Com 20 ms por resposta e lotes de 10 a importação leva alguns segundos:
    // as mortes caem no meio dela.
    teste::ServidorLocal servidor({"--latencia", "20"});
    Espaco e;
    const std::string config = Json{{"regras", {{"paralelismo", 4}, {"tamanhoLote", 10}}}}.dump();
    std::vector<LinhaCarga> turmas, formandos;
    for (int t = 1; t <= kTurmas; ++t) turmas.push_back({turma(t), fmt::format("codigo:t{}", t)});
    // The turma cycles through 1 to 30: f = 29 gives 30 and f = 30 gives 1, so each turma receives
    // 100 formandos. The final check repeats this formula and must change with it.
    for (int f = 1; f <= kFormandos; ++f)
        formandos.push_back({formando(f, 1 + f % kTurmas), fmt::format("cpf:{:011}", 10000000000LL + f)});
    // The formandos are created before the turmas on purpose, so the import has to take its order
    // from the link and not from the order of creation.
    const auto jobFormandos = e.carga("formandos", formandos, config);
    const auto jobTurmas = e.carga("turmas", turmas, config);
    e.vincular(jobFormandos, "turma_codigo", jobTurmas, "codigo", "codigo_turma_id");

    // The space was written directly into the database in this folder, and the processes must use
    // that same folder to find it.
    const auto env = ambiente(servidor, e.pasta.caminho());
    const std::vector<std::string> args{ROZIDUREVO_CLI, "conciliacao", "importar", std::to_string(e.id), "--email",
                                        teste::emailDemo};
    // The fixed seed repeats the same delays in every run, though the point each kill reaches
    // still depends on the machine's speed.
    std::mt19937 sorteio(20271215);
    std::uniform_int_distribution<int> instante(100, 900);
    int mortes = 0, codigo = -1;
    // The first 6 rounds are killed and up to 10 more may run to the end. The loop also stops
    // early if an import finishes before its signal arrives.
    for (int rodada = 0; rodada < kMortes + 10 && codigo != 0; ++rodada) {
        const pid_t pid = iniciar(args, env);
        const bool matar = rodada < kMortes;
        if (matar) {
            std::this_thread::sleep_for(std::chrono::milliseconds(instante(sorteio)));
            // SIGKILL cannot be caught, so the process has no chance to save or clean up. The pid
            // is not collected until waitpid below, so it cannot have passed to another process.
            kill(pid, SIGKILL);
        }
        int status = 0;
        // Waiting here also keeps two imports from running on the same database at once.
        waitpid(pid, &status, 0);
        // Counts only processes that a signal ended; one that had already finished reports a
        // normal exit.
        if (WIFSIGNALED(status)) ++mortes;
        codigo = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Some rounds may end before their signal, so half of the planned kills is enough, but fewer
    // would mean the interruption was hardly exercised.
    EXPECT_GE(mortes, kMortes / 2);
    ASSERT_EQ(codigo, 0);
    EXPECT_EQ(e.status(), "concluida");

    std::map<std::string, std::int64_t> idTurma;
    for (const auto& [id, d] : registrosNoServidor(servidor, "turmas")) idTurma[d["codigo"]] = id;
    // Counts the records themselves, because idTurma is keyed by code and would hide a turma
    // created twice.
    EXPECT_EQ(registrosNoServidor(servidor, "turmas").size(), static_cast<std::size_t>(kTurmas));
    const auto registros = registrosNoServidor(servidor, "formandos");
    EXPECT_EQ(registros.size(), static_cast<std::size_t>(kFormandos));
    std::set<std::string> cpfs;
    int semTurmaCerta = 0;
    for (const auto& [id, d] : registros) {
        cpfs.insert(d["cpf"].get<std::string>());
        // Recovers f from the CPF: "10000000031" gives 31, and 1 + 31 % 30 is 2, so that formando
        // must point to the id of T2.
        const int f = static_cast<int>(std::stoll(d["cpf"].get<std::string>()) - 10000000000LL);
        // A missing field reads as null and an unknown code yields id 0, so both count as a wrong
        // turma.
        if (d.value("codigo_turma_id", Json()) != Json(idTurma[fmt::format("T{}", 1 + f % kTurmas)])) ++semTurmaCerta;
    }
    // Together with the record count above, 3000 distinct CPFs mean that no formando is missing or
    // repeated.
    EXPECT_EQ(cpfs.size(), static_cast<std::size_t>(kFormandos));
    EXPECT_EQ(semTurmaCerta, 0);
    // No job filter is needed, as this database holds just the two loads. Rows that reached the
    // server before a kill must also end as "ok", not as duplicates.
    auto ok = e.banco.consultarUm("SELECT COUNT(*) AS n FROM job_linhas WHERE status = 'ok'");
    EXPECT_EQ((**ok)["n"], kTurmas + kFormandos);
}

// Um registro corrigido pelo `conciliacao corrigir` com o CPF escrito com
// pontuação é gravado e chaveado na forma normal: a checagem acha a mesma pessoa
// na outra carga e a importação não cria dois registros dela no servidor.
TEST(CliConciliacao, CorrecaoNormalizadaAchaARepetidaEntreCargas) {
    teste::ServidorLocal servidor;
    Pasta pasta;
    const auto dados = pasta.caminho() / "dados";
    const auto primeira = pasta.caminho() / "primeira.csv";
    const auto segunda = pasta.caminho() / "segunda.csv";
    std::ofstream(primeira) << "cpf;nome_completo;email_pessoal\n286.091.350-55;Ana Souza;ana@x.com\n";
    // The same person with wrong check digits, so the row enters with an error and its repetition
    // can appear only after the correction. The emails differ, which leaves the CPF as the link
    // between the two rows.
    std::ofstream(segunda) << "cpf;nome_completo;email_pessoal\n286.091.350-00;Ana Souza;ana.souza@y.com\n";
    auto roda = [&](std::vector<std::string> args) { return cli(servidor, dados, std::move(args)); };
    const std::string email = teste::emailDemo;

    auto [c1, s1] = roda({"conciliacao", "criar", "Ana duas vezes", "--email", email, "--json"});
    ASSERT_EQ(c1, 0) << s1;
    const std::string id = std::to_string(jsonFinal(s1).at("id").get<std::int64_t>());
    std::string jobs[2];
    for (int i = 0; i < 2; ++i) {
        auto [c, s] = roda({"conciliacao", "adicionar", id, "formandos", (i ? segunda : primeira).string(), "--turma",
                            "1", "--email", email, "--json"});
        ASSERT_EQ(c, 0) << s;
        jobs[i] = std::to_string(jsonFinal(s).at("jobId").get<std::int64_t>());
    }
    // Um CPF inválido na correção é recusado e a linha segue com erro.
    auto [c2, s2] = roda({"conciliacao", "corrigir", id, jobs[1], "2", "cpf=111.111.111-11"});
    // The digits of 111.111.111-11 do satisfy the check-digit arithmetic, so refusing it takes a
    // separate rule for repeated digits.
    EXPECT_EQ(c2, 1) << s2;
    EXPECT_NE(s2.find("CPF com dígito verificador inválido"), std::string::npos) << s2;

    auto [c3, s3] = roda({"conciliacao", "corrigir", id, jobs[1], "2", "cpf=286.091.350-55"});
    ASSERT_EQ(c3, 0) << s3;
    {
        // The block closes this connection before the next process opens the same database.
        Banco banco(dados / "rozidurevo.db");
        const auto linha = **banco.consultarUm(
            "SELECT chave_dedupe, payload_json FROM job_linhas WHERE job_id = ? AND linha = 2", {std::stoll(jobs[1])});
        // The key must hold bare digits: a key that kept the typed punctuation would differ from
        // that of the first load, and the repetition would go unnoticed.
        EXPECT_EQ(linha.at("chave_dedupe"), "cpf:28609135055");
        EXPECT_EQ(Json::parse(linha.at("payload_json").get<std::string>())["cpf"], "28609135055");
    }
    auto [c4, s4] = roda({"conciliacao", "analisar", id, "--json"});
    ASSERT_EQ(c4, 0) << s4;
    // The pair counts as one duplicate, not one for each row, and is enough to keep the space from
    // being ready.
    EXPECT_EQ(jsonFinal(s4)["duplicadosEntreCargas"], 1) << s4;
    EXPECT_EQ(jsonFinal(s4)["pronta"], false) << s4;

    auto [c5, s5] = roda({"conciliacao", "importar", id, "--email", email});
    EXPECT_NE(c5, 0) << s5;
    // The refusal covers the whole space: not even the first load, valid on its own, may reach the
    // server.
    EXPECT_TRUE(registrosNoServidor(servidor, "formandos").empty()) << s5;
}

// Uma carga de conciliação preparada de uma pasta de trabalho lê as células de
// número pela marca, como a importação: "12,800.75" sob "#,##0.00" é 12800.75.
TEST(CliConciliacao, CargaDePlanilhaLeNumerosPelaMarca) {
    teste::ServidorLocal servidor;
    Pasta pasta;
    const auto dados = pasta.caminho() / "dados";
    auto roda = [&](std::vector<std::string> args) { return cli(servidor, dados, std::move(args)); };
    auto [c1, s1] = roda({"conciliacao", "criar", "Regras", "--email", teste::emailDemo, "--json"});
    ASSERT_EQ(c1, 0) << s1;
    const std::string id = std::to_string(jsonFinal(s1).at("id").get<std::int64_t>());
    // The path starts from the project root, so the test does not depend on the directory it runs
    // in.
    const std::string xlsx = std::string(DIR_RAIZ) + "/tests/importacao/dados/numeros/regras.xlsx";
    auto [c2, s2] = roda({"conciliacao", "adicionar", id, "regras_fiscais", xlsx, "--email", teste::emailDemo, "--json"});
    ASSERT_EQ(c2, 0) << s2;
    const auto job = jsonFinal(s2).at("jobId").get<std::int64_t>();
    Banco banco(dados / "rozidurevo.db");
    // Keyed by name because the query below sets no order.
    std::map<std::string, Json> faturamento;
    const auto linhas = banco.consultarSql("SELECT payload_json FROM job_linhas WHERE job_id = ?", {job});
    ASSERT_TRUE(linhas);
    for (const auto& l : *linhas) {
        const Json p = Json::parse(l.at("payload_json").get<std::string>());
        faturamento[p.at("nome").get<std::string>()] = p.at("faturamento_12_meses");
    }
    // Comparing whole maps also catches missing or extra names, and since the expected values are
    // numbers, an amount stored as text would not match.
    EXPECT_EQ(faturamento, (std::map<std::string, Json>{{"Milhar", 12800.75},
                                                         {"Geral", 2500.5},
                                                         {"DuasCasas", 72.5},
                                                         {"Embutido4", 1234567.89},
                                                         {"Moeda", 1234.5}}));
}
