/*
 * Sets the application-wide Qt state and assembles the services the windows use. prepararAplicacao
 * should run before servicosReais, because Qt derives the AppDataLocation folder used there from
 * the organization and application names. servicosReais fills in the client, vault and catalogue
 * first and adds the updater last, so it can return early with everything else in place.
 */
#include "telas/aplicativo.hpp"

#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QStandardPaths>

#include <cstdio>

#include "api/transporte_curl.hpp"
#include "armazenamento/banco.hpp"
#include "catalogo/embutido.hpp"
#include "cofre/cofre_sistema.hpp"
#include "comum/versao.hpp"
#include "nativo/arquivos.hpp"
#include "telas/icones.hpp"

void prepararAplicacao(QApplication& app) {
    app.setOrganizationName(QStringLiteral("Velaro"));
    app.setOrganizationDomain(QStringLiteral("velaro.com.br"));
    app.setApplicationName(QStringLiteral("Rozidurevo"));
    app.setApplicationDisplayName(QStringLiteral("Velaro Rozidurevo"));
    // fromUtf8 gets only a pointer and reads up to the null byte, so the version text must be
    // null-terminated.
    app.setApplicationVersion(QString::fromUtf8(versaoAplicacao().data()));
    QFont f(QStringLiteral("sans-serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(13);
    app.setFont(f);
    iniciarRecursosTelas();
    app.setWindowIcon(iconeAplicativo());
    // Os diálogos e botões do próprio Qt (arquivo, mensagens, Cancelar/OK)
    // no português do Brasil; sem o pacote de traduções, ficam em inglês.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // installTranslator does not take ownership. The application as parent keeps the translator
    // alive while it is in use; one that fails to load is deleted at once.
    auto* traducao = new QTranslator(&app);
    if (traducao->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(traducao);
    else
        delete traducao;
}

GerenciadorTema* prepararTema(QObject* dono) { return new GerenciadorTema(criarEsquemaSistema(dono), dono); }

ServicosAplicativo servicosReais() {
    ServicosAplicativo s;
    s.cliente = std::make_shared<ClienteApi>(std::make_shared<TransporteCurl>(), enderecoBaseApi(), escopoPadrao(),
                                             proxyExplicito());
    s.cofre = std::shared_ptr<CofreSegredos>(criarCofreSistema());
    // Nenhum arquivo salvo pelo aplicativo cai sobre o banco local.
    if (auto banco = caminhoBancoPadrao()) protegerArquivoDeBanco(*banco);
    s.catalogo = &catalogoEmbutido();
    // Without a key the function returns here and atualizador stays unset, so users of these
    // services must allow for its absence.
    if (chavePublicaAtualizacao().empty()) {
        std::fprintf(stderr, "aviso: 'plugins.updater' ausente no ROZIDUREVO_CHAVE_ATUALIZACAO  "
                             "auto-update desativado nesta execução\n");
        return s;
    }
    ConfigAtualizador c;
    c.enderecoFeed = enderecoFeedAtualizacao();
    c.chavePublica = std::string(chavePublicaAtualizacao());
    c.versaoAtual = std::string(versaoAplicacao());
    std::filesystem::path dados;
    // The updater's files sit beside the local database: with a database at /x/dados/b.db,
    // packages go to /x/dados/atualizacoes. Without a default database path, Qt's application data
    // folder is used.
    if (auto banco = caminhoBancoPadrao()) dados = banco->parent_path();
    else dados = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString();
    c.arquivoEstado = dados / "atualizacao-aceita.txt";
    c.pastaPacotes = dados / "atualizacoes";
    c.executavel = QCoreApplication::applicationFilePath().toStdString();
    // This scope is part of the updater's configuration; the local host added below goes here, not
    // to the client built above.
    c.escopo = escopoPadrao();
    // Um feed de desenvolvimento no próprio computador entra no escopo.
    if (auto o = analisarUrl(c.enderecoFeed); o && (o->host == "127.0.0.1" || o->host == "localhost"))
        c.escopo.acrescentar({o->esquema, o->host, o->porta});
    s.atualizador = std::make_shared<Atualizador>(std::move(c));
    return s;
}
