// Esquema claro/escuro do sistema. O Qt desta versão não expõe o esquema;
// no Linux o portal XDG o publica (org.freedesktop.appearance color-scheme:
// 1 escuro, 2 claro, 0 sem preferência) e avisa as mudanças por sinal.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

#include "telas/tema.hpp"

namespace {

constexpr const char* servicoPortal = "org.freedesktop.portal.Desktop";
constexpr const char* caminhoPortal = "/org/freedesktop/portal/desktop";
constexpr const char* interfacePortal = "org.freedesktop.portal.Settings";

bool paletaEscura(const QPalette& p) {
    return p.color(QPalette::WindowText).lightness() > p.color(QPalette::Window).lightness();
}

// Desembrulha variantes aninhadas (o Read do portal devolve v dentro de v).
QVariant desembrulhar(QVariant v) {
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

class EsquemaPortal : public EsquemaSistema {
    Q_OBJECT
public:
    explicit EsquemaPortal(QObject* dono) : EsquemaSistema(dono) {
        // Antes de o aplicativo trocar a paleta: a da plataforma diz o esquema.
        escuro_ = paletaEscura(QGuiApplication::palette());
        auto barramento = QDBusConnection::sessionBus();
        if (!barramento.isConnected()) return;
        barramento.connect(servicoPortal, caminhoPortal, interfacePortal, "SettingChanged", this,
                           SLOT(mudanca(QString, QString, QDBusVariant)));
        auto pedido = QDBusMessage::createMethodCall(servicoPortal, caminhoPortal, interfacePortal, "Read");
        pedido << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
        auto* vigia = new QDBusPendingCallWatcher(barramento.asyncCall(pedido, 2000), this);
        connect(vigia, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            QDBusPendingReply<QVariant> r = *w;
            if (!r.isError()) definir(desembrulhar(r.value()).toUInt());
            w->deleteLater();
        });
    }

    bool escuro() const override { return escuro_; }

private slots:
    void mudanca(const QString& grupo, const QString& chave, const QDBusVariant& valor) {
        if (grupo == QLatin1String("org.freedesktop.appearance") && chave == QLatin1String("color-scheme"))
            definir(desembrulhar(valor.variant()).toUInt());
    }

private:
    void definir(uint valor) {
        bool escuro = valor == 1;
        if (escuro == escuro_) return;
        escuro_ = escuro;
        emit mudou();
    }

    bool escuro_ = false;
};

}  // namespace

EsquemaSistema* criarEsquemaSistema(QObject* dono) { return new EsquemaPortal(dono); }

#include "esquema_sistema.moc"
