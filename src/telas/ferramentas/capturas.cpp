// rozidurevo-capturas: desenha cada tela fora da tela (plataforma offscreen)
// nas duas aparências e grava PNGs para serem olhados. Entra no servidor de
// ROZIDUREVO_API_URL com o e-mail do argumento e a senha lida da entrada
// padrão. Uso: rozidurevo-capturas PASTA_SAIDA EMAIL [SUFIXO] < senha
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <iostream>
#include <string>

#include "api/transporte_curl.hpp"
#include "catalogo/embutido.hpp"
#include "telas/aplicativo.hpp"
#include "telas/controle_atualizacao.hpp"
#include "telas/dialogo_configuracoes.hpp"
#include "telas/paleta_comandos.hpp"
#include "telas/quadro.hpp"
#include "telas/tela_diagnostico.hpp"
#include "telas/tela_entrar.hpp"

namespace {

// Oferece uma atualização só quando pedido, para desenhar o diálogo.
class AtualizadorDeVitrine : public ServicoAtualizacao {
public:
    bool oferecer = false;
    Resultado<std::optional<AtualizacaoDisponivel>> verificar() override {
        if (!oferecer) return std::optional<AtualizacaoDisponivel>{};
        AtualizacaoDisponivel a;
        a.version = "0.4.0";
        a.currentVersion = "0.3.0";
        a.notes = "- Assistente de importação com simulação\n- Histórico com reprocessamento";
        return std::optional<AtualizacaoDisponivel>{a};
    }
    Resultado<ResultadoInstalacao> baixarEInstalar(const AtualizacaoDisponivel&,
                                                   const std::function<void(const EventoDownload&)>&,
                                                   std::stop_token) override {
        return falha("sem download nas capturas");
    }
};

bool esperar(const std::function<bool()>& condicao, int ms = 15000) { return QTest::qWaitFor(condicao, ms); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "uso: rozidurevo-capturas PASTA_SAIDA EMAIL [SUFIXO] < senha\n";
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Configurações e dados numa pasta só desta execução: as capturas começam
    // do zero e nunca tocam nas do usuário.
    QTemporaryDir temporaria;
    qputenv("XDG_CONFIG_HOME", temporaria.filePath("config").toLocal8Bit());
    qputenv("ROZIDUREVO_DADOS", temporaria.filePath("dados").toLocal8Bit());
    QApplication app(argc, argv);
    prepararAplicacao(app);
    QString pasta = QString::fromLocal8Bit(argv[1]);
    QString email = QString::fromLocal8Bit(argv[2]);
    QString sufixo = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    std::string senha;
    std::getline(std::cin, senha);
    QDir().mkpath(pasta);
    QSettings().clear();
    auto* tema = prepararTema(&app);
    int falhas = 0;
    auto gravar = [&](QWidget* w, const QString& nome) {
        QTest::qWait(150);
        QString arquivo = pasta + "/" + nome + sufixo + ".png";
        if (!w->grab().save(arquivo)) {
            std::cerr << "não gravou " << arquivo.toStdString() << '\n';
            ++falhas;
        } else {
            std::cout << arquivo.toStdString() << '\n';
        }
    };
    for (auto [aparencia, nome] : {std::pair{Aparencia::claro, QStringLiteral("claro")},
                                   std::pair{Aparencia::escuro, QStringLiteral("escuro")}}) {
        tema->escolher(aparencia);
        auto vitrine = std::make_shared<AtualizadorDeVitrine>();
        ServicosAplicativo s;
        s.cliente = std::make_shared<ClienteApi>(std::make_shared<TransporteCurl>(), enderecoBaseApi(), escopoPadrao(),
                                             proxyExplicito());
        s.cofre = std::make_shared<CofreEmMemoria>();
        s.atualizador = vitrine;
        s.catalogo = &catalogoEmbutido();
        JanelaPrincipal janela(s);
        janela.show();
        janela.iniciar();
        if (!esperar([&] { return !janela.naAbertura(); })) return 1;
        auto* entrar = janela.telaEntrar();
        entrar->senha->email->setText(email);
        gravar(&janela, "entrar-" + nome);
        entrar->senha->email->clear();
        entrar->senha->entrar();
        gravar(&janela, "entrar-erro-" + nome);
        entrar->mostrarAba(1);
        entrar->codigo->email->setText(email);
        entrar->codigo->continuar();
        esperar([&] { return entrar->codigo->passo() != AbaCodigo::pedido; });
        gravar(&janela, "entrar-codigo-" + nome);
        entrar->mostrarAba(2);
        esperar([&] { return entrar->qr->consultando(); });
        gravar(&janela, "entrar-qr-" + nome);
        entrar->mostrarAba(0);
        entrar->senha->email->setText(email);
        entrar->senha->senha->setText(QString::fromStdString(senha));
        entrar->senha->entrar();
        if (!esperar([&] { return janela.quadro() != nullptr; })) {
            std::cerr << "a entrada falhou: " << entrar->alerta->texto().toStdString() << '\n';
            return 1;
        }
        QTest::qWait(300);
        gravar(&janela, "quadro-" + nome);
        janela.quadro()->abrirPaleta();
        QTest::keyClicks(janela.quadro()->paleta->consulta, QStringLiteral("formatura"));
        gravar(&janela, "paleta-" + nome);
        janela.quadro()->paleta->fechar();
        janela.quadro()->abrirConfiguracoes();
        gravar(&janela, "configuracoes-" + nome);
        janela.quadro()->configuracoes->fechar();
        bool pronto = false;
        QObject::connect(janela.quadro()->diagnostico, &TelaDiagnostico::atualizado, [&] { pronto = true; });
        janela.quadro()->irPara(QStringLiteral("diagnostico"));
        esperar([&] { return pronto; });
        janela.quadro()->diagnostico->definirModo(ModoDiagnostico::todos);
        gravar(&janela, "diagnostico-" + nome);
        vitrine->oferecer = true;
        janela.atualizacao()->verificarAgora(false);
        esperar([&] { return janela.atualizacao()->estado() == EstadoAtualizacao::available; });
        gravar(&janela, "atualizacao-" + nome);
        janela.atualizacao()->dispensar();
        janela.sessao()->sair();
        janela.close();
    }
    return falhas == 0 ? 0 : 1;
}
