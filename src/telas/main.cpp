// rozidurevo [--email EMAIL]: o aplicativo de janela. Partida: descritores padrão abertos e
// SIGPIPE ignorado, aplicação Qt, tema antes de qualquer desenho, serviços,
// a janela e o laço de eventos.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCommandLineParser>

#include "telas/aplicativo.hpp"
#include "telas/tela_entrar.hpp"

namespace {

void garantirDescritoresPadrao() {
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1) {
            int nulo = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (nulo >= 0 && nulo != fd) {
                dup2(nulo, fd);
                close(nulo);
            }
        }
    signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
    garantirDescritoresPadrao();
    QApplication app(argc, argv);
    prepararAplicacao(app);
    QCommandLineParser opcoes;
    opcoes.setApplicationDescription(QStringLiteral("Velaro Rozidurevo"));
    opcoes.addHelpOption();
    opcoes.addVersionOption();
    QCommandLineOption email(QStringLiteral("email"), QStringLiteral("E-mail lembrado na tela de entrada, se nenhum estiver."),
                             QStringLiteral("EMAIL"));
    opcoes.addOption(email);
    opcoes.process(app);
    if (opcoes.isSet(email) && email_lembrado::ler().isEmpty()) email_lembrado::gravar(opcoes.value(email).trimmed());
    prepararTema(&app);
    JanelaPrincipal janela(servicosReais());
    janela.show();
    janela.iniciar();
    return app.exec();
}
