// O executor de programas e a pasta temporária dos testes, sobre programas do
// sistema (/bin/sh, cat, sleep): os outros testes confiam neles para ver o
// código de saída, as saídas e o momento do sinal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/processo.hpp"

using namespace std::chrono_literals;
using apoio_teste::DestinoSaida;
using apoio_teste::Processo;
using apoio_teste::rodarProcesso;

TEST(Processo, SaidasSeparadasOuJuntasECodigo) {
    // The error line is written between the two output lines, so its place in the merged text
    // shows whether both streams keep the order of writing when they share one destination.
    const std::vector<std::string> sh{"/bin/sh", "-c", "echo saida; echo erro >&2; echo mais; exit 3"};
    auto separadas = rodarProcesso(sh);
    EXPECT_EQ(separadas.codigo, 3);
    EXPECT_EQ(separadas.sinal, 0);
    EXPECT_EQ(separadas.out, "saida\nmais\n");
    EXPECT_EQ(separadas.err, "erro\n");
    auto juntas = rodarProcesso(sh, {.erros = DestinoSaida::JuntoDaSaida});
    EXPECT_EQ(juntas.out, "saida\nerro\nmais\n");
    EXPECT_EQ(juntas.err, "");
    // Discarding the output must not lose the exit code, which still comes back as 3.
    auto descartadas = rodarProcesso(sh, {.saida = DestinoSaida::Descartar, .erros = DestinoSaida::Descartar});
    EXPECT_EQ(descartadas.codigo, 3);
    EXPECT_EQ(descartadas.out + descartadas.err, "");
}

// Entrada e saída maiores que um pipe: escrever tudo antes de ler travaria.
TEST(Processo, EntradaGrandeIdaEVoltaSemTravar) {
    std::string grande;
    // The loop stops at the first line that brings the text to 1u << 20 = 1048576 bytes or more.
    // The lines are numbered, so a lost or repeated block shows up in the comparison.
    for (int i = 0; grande.size() < (1u << 20); ++i) grande += "linha " + std::to_string(i) + "\n";
    auto r = rodarProcesso({"/bin/cat"}, {.entrada = grande, .prazo = 60s});
    EXPECT_FALSE(r.estourouPrazo);
    EXPECT_EQ(r.codigo, 0);
    EXPECT_EQ(r.out, grande);
    EXPECT_EQ(rodarProcesso({"/bin/cat"}).out, "") << "sem entrada: /dev/null";
}

TEST(Processo, AmbienteTrocaOuSoODado) {
    ::setenv("ROZIDUREVO_TESTE_A", "velho", 1);
    ::setenv("ROZIDUREVO_TESTE_B", "herdado", 1);
    const std::vector<std::string> sh{"/bin/sh", "-c", "echo \"$ROZIDUREVO_TESTE_A|$ROZIDUREVO_TESTE_B\""};
    EXPECT_EQ(rodarProcesso(sh, {.ambiente = {"ROZIDUREVO_TESTE_A=novo"}}).out, "novo|herdado\n");
    // B is set only in the test's own environment, so without inheritance the shell expands it to
    // nothing and the line ends at the bar.
    EXPECT_EQ(rodarProcesso(sh, {.ambiente = {"ROZIDUREVO_TESTE_A=novo"}, .herdarAmbiente = false}).out, "novo|\n");
    ::unsetenv("ROZIDUREVO_TESTE_A");
    ::unsetenv("ROZIDUREVO_TESTE_B");
}

TEST(Processo, SinalDepoisDeUmTempoEPrazo) {
    auto sinal = rodarProcesso({"/bin/sleep", "30"}, {.sinal = SIGTERM, .sinalApos = 20ms});
    EXPECT_EQ(sinal.codigo, -1);
    EXPECT_EQ(sinal.sinal, SIGTERM);
    EXPECT_FALSE(sinal.estourouPrazo);
    // Running out of time also ends in a signal, so estourouPrazo is what tells a deadline apart
    // from a signal the test asked for.
    auto prazo = rodarProcesso({"/bin/sleep", "30"}, {.prazo = 20ms});
    EXPECT_TRUE(prazo.estourouPrazo);
    EXPECT_EQ(prazo.sinal, SIGKILL);
}

// Com sinal, a saída só é lida depois dele: o programa, parado numa escrita
// com o pipe cheio, não chega ao fim antes do sinal.
TEST(Processo, SaidaRetidaAteOSinal) {
    auto r = rodarProcesso({"/usr/bin/head", "-c", "1000000", "/dev/zero"}, {.sinal = SIGTERM, .sinalApos = 50ms});
    EXPECT_EQ(r.sinal, SIGTERM);
    EXPECT_LT(r.out.size(), 1000000u);
}

TEST(Processo, SegundoPlanoComEntradaAosPoucosOuSolto) {
    // cat ends only at end of file, so a normal exit from esperar also shows that the input was
    // closed by then.
    Processo cat({"/bin/cat"}, {.entradaAberta = true});
    EXPECT_GT(cat.pid(), 0);
    cat.escrever("um ");
    cat.escrever("dois\n");
    auto r = cat.esperar();
    EXPECT_EQ(r.codigo, 0);
    EXPECT_EQ(r.out, "um dois\n");

    // The temporary Processo dies at the end of this statement, and the child has to outlive it.
    // From soltar on, the caller reaps the child: the shell reads 5 and exits with it, which
    // waitpid sees below.
    const pid_t solto = Processo({"/bin/sh", "-c", "read x; exit $x"}, {.entrada = "5\n"}).soltar();
    int estado = 0;
    ASSERT_EQ(::waitpid(solto, &estado, 0), solto);
    EXPECT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 5);

    pid_t morto = 0;
    {
        Processo dorme({"/bin/sleep", "30"});
        morto = dorme.pid();
    }
    // Signal 0 sends nothing and only asks whether the pid exists. A child that was killed but not
    // reaped would still be found.
    EXPECT_NE(::kill(morto, 0), 0) << "o destrutor mata e recolhe";
    EXPECT_THROW(Processo({"/nao/existe/programa"}), std::runtime_error);
}

TEST(PastaTemporaria, UnicaEApagadaComTudoMesmoSemPermissao) {
    std::filesystem::path guardada;
    {
        PastaTemporaria a("rozidurevo-apoio"), b("rozidurevo-apoio");
        EXPECT_NE(a.caminho(), b.caminho());
        EXPECT_TRUE(std::filesystem::is_directory(a.caminho()));
        // The explicit length 3 keeps the zero byte; built from the literal alone, the string
        // would stop at "a".
        EXPECT_EQ(a.escrever("x.bin", std::string("a\0b", 3)), a / "x.bin");
        EXPECT_EQ(std::filesystem::file_size(a.caminho("x.bin")), 3u);
        // 1ull << 32 is 4294967296 bytes, a size that would become 0 if it were cut to 32 bits.
        EXPECT_EQ(std::filesystem::file_size(a.esparso("grande", 1ull << 32)), 1ull << 32);
        // The subfolders come before the chmod, because mode 0500 takes away the right to create
        // or remove entries in the folder. The destructor has to cope with that same mode.
        std::filesystem::create_directories(a.caminho() / "sub" / "dentro");
        ::chmod(a.caminho().c_str(), 0500);
        // The path is copied because the object that owns it is gone when the check runs.
        guardada = a.caminho();
    }
    EXPECT_FALSE(std::filesystem::exists(guardada));
}
