// Aba "QR Code": gera, desenha e consulta a cada 2.000 ms enquanto visível.
#include <QVBoxLayout>

#include "telas/qr_codigo.hpp"
#include "telas/tela_entrar.hpp"
#include "telas/tema.hpp"

namespace {
// Side of the drawing in logical pixels. The frame adds 24, the 12-pixel margin on both sides,
// which gives 188.
constexpr int ladoQr = 164;
}

AbaQr::AbaQr(AdaptadorSessao* sessao, QWidget* pai) : QWidget(pai), sessao_(sessao) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(medidas::esp12);
    auto* moldura = new QFrame(this);
    moldura->setProperty("papel", "cartao");
    moldura->setFixedSize(ladoQr + 24, ladoQr + 24);
    auto* lm = new QVBoxLayout(moldura);
    lm->setContentsMargins(medidas::esp12, medidas::esp12, medidas::esp12, medidas::esp12);
    desenho = new QLabel(moldura);
    desenho->setFixedSize(ladoQr, ladoQr);
    desenho->setAccessibleName(QStringLiteral("QR Code de entrada"));
    girando = new Carregando(28, moldura);
    lm->addWidget(desenho, 0, Qt::AlignCenter);
    lm->addWidget(girando, 0, Qt::AlignCenter);
    l->addWidget(moldura, 0, Qt::AlignHCenter);
    situacao = rotulo(QString(), nullptr, this);
    situacao->setAlignment(Qt::AlignHCenter);
    situacao->setWordWrap(true);
    situacao->setObjectName("situacaoQr");
    l->addWidget(situacao);
    novo = botao(QString::fromUtf8(textos_qr::botaoNovo.data(), static_cast<qsizetype>(textos_qr::botaoNovo.size())),
                 nullptr, this);
    novo->setIcon(icone(Icone::atualizar, temaAtual() ? temaAtual()->tokens().tx1 : QColor("#cccccc")));
    l->addWidget(novo, 0, Qt::AlignHCenter);
    auto* dica = rotulo(QStringLiteral("Abra o app, vá em <b>Minha Conta › Segurança › Logar via QR Code</b> e aponte a câmera."),
                        "secundario", this);
    dica->setTextFormat(Qt::RichText);
    dica->setWordWrap(true);
    dica->setAlignment(Qt::AlignHCenter);
    l->addWidget(dica);
    l->addStretch(1);
    timer_.setInterval(static_cast<int>(intervaloConsultaQr.count()));
    connect(&timer_, &QTimer::timeout, this, &AbaQr::consultar);
    connect(novo, &QPushButton::clicked, this, &AbaQr::iniciar);
    novo->hide();
    desenho->hide();
}

// Shows one step from acompanhamento_. It can stop the timer but does not start it; iniciar() does
// that after this returns. A step carrying a login response is handed to the session, and if that
// fails the message is replaced and the button for a new code appears.
void AbaQr::aplicar(const PassoQr& passo) {
    situacao->setText(QString::fromStdString(passo.situacao));
    novo->setVisible(passo.oferecerNovo);
    if (!passo.consultar) timer_.stop();
    if (passo.aplicar) {
        sessao_->aplicarSessao(*passo.aplicar, this, [this](Chamada<void> r) {
            if (!r) {
                situacao->setText(r.error().texto(QStringLiteral("Não foi possível entrar.")));
                novo->show();
            }
        });
    }
}

// Drops the previous code and asks for a new one. The number kept in minha identifies this round:
// with geracao_ at 4, parar() makes it 5 and the line below 6, so a late reply carrying 4 is
// ignored.
void AbaQr::iniciar() {
    parar();
    ++geracao_;
    aplicar(acompanhamento_.gerando());
    desenho->hide();
    girando->show();
    int minha = geracao_;
    sessao_->gerarQr(this, [this, minha](Chamada<QrGerado> r) {
        if (minha != geracao_) return;
        girando->hide();
        if (!r) {
            aplicar(acompanhamento_.falhaAoGerar());
            return;
        }
        auto passo = acompanhamento_.gerado(*r, AcompanhamentoQr::Relogio::now());
        // conteudo() is read after gerado() has taken in the reply; an empty code leaves the
        // drawing hidden. devicePixelRatioF() lets the image match dense screens.
        if (!r->code.empty()) {
            QImage img = desenharQr(QString::fromStdString(acompanhamento_.conteudo()), ladoQr, devicePixelRatioF());
            desenho->setPixmap(QPixmap::fromImage(img));
            desenho->show();
        }
        aplicar(passo);
        if (passo.consultar) timer_.start();
    });
}

// emVoo_ has to be cleared here: the callback of a dropped query returns before its own reset, and
// consultar() would then skip the ticks of the next code.
void AbaQr::parar() {
    timer_.stop();
    ++geracao_;  // respostas atrasadas do QR anterior são ignoradas
    emVoo_ = false;
}

void AbaQr::consultar() {
    // While a reply is pending, ticks pass unused rather than pile up requests.
    if (emVoo_) return;
    // The wait can end on the clock alone, with no request sent.
    if (auto fim = acompanhamento_.antesDeConsultar(AcompanhamentoQr::Relogio::now())) {
        aplicar(*fim);
        return;
    }
    emVoo_ = true;
    int minha = geracao_;
    sessao_->consultarQr(QString::fromStdString(acompanhamento_.codigo()), this, [this, minha](Chamada<EstadoQr> r) {
        if (minha != geracao_) return;
        emVoo_ = false;
        aplicar(r ? acompanhamento_.consultado(*r) : acompanhamento_.falhaAoConsultar(r.error().status));
    });
}
