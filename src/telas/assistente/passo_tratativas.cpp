/*
 * Builds one panel per lookup field and keeps these panels in step with the assistant's state. The
 * constructor lays out the notices and the scroll area once; after that, both adapter signals and
 * mostrado() lead to atualizar(), which picks what is visible, rebuilds the panels if needed and
 * hands each its data. Focus is a shared request: mostrado() raises focarAoCarregar_, and
 * whichever method first finds the panels ready serves and clears it.
 */
#include "telas/assistente/passo_tratativas.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "importacao/passo_tratativas.hpp"
#include "telas/assistente/painel_vinculo.hpp"
#include "telas/componentes.hpp"
#include "telas/tema.hpp"

namespace {
// The label comes back through the texto reference, so callers can set its content only after this
// call. It is plain text, so markup characters in it are displayed literally.
QFrame* caixaDasTratativas(const char* papel, QWidget* pai, QLabel*& texto, QWidget* antes = nullptr) {
    using namespace medidas;
    auto* f = new QFrame(pai);
    f->setProperty("papel", papel);
    auto* l = new QHBoxLayout(f);
    l->setContentsMargins(esp12, esp8, esp12, esp8);
    l->setSpacing(esp8);
    if (antes) {
        // The optional widget may arrive without a parent, as the spinner does; reparenting makes
        // the frame its owner.
        antes->setParent(f);
        l->addWidget(antes, 0, Qt::AlignVCenter);
    }
    texto = rotulo(QString(), nullptr, f);
    texto->setTextFormat(Qt::PlainText);
    texto->setWordWrap(true);
    l->addWidget(texto, 1);
    return f;
}
}  // namespace

PassoTratativas::PassoTratativas(AdaptadorAssistente* assistente, QWidget* pai) : QWidget(pai), assistente_(assistente) {
    using namespace medidas;
    setProperty("papel", "pagina");
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(esp32, esp24, esp32, esp16);
    raiz->setSpacing(esp12);
    titulo = rotulo(qvista(kTituloTratativas), "titulo", this);
    raiz->addWidget(titulo);
    subtitulo = rotulo(QString(), "secundario", this);
    raiz->addWidget(subtitulo);

    caixaSemCampos = caixaDasTratativas("aviso-caixa-ok", this, textoSemCampos);
    textoSemCampos->setText(qvista(kSemCamposDeVinculo));
    raiz->addWidget(caixaSemCampos);
    caixaCarregando = caixaDasTratativas("aviso-caixa-info", this, textoCarregando, new Carregando(16));
    textoCarregando->setText(qvista(kCarregandoRegistros));
    raiz->addWidget(caixaCarregando);

    rolagem = new QScrollArea(this);
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto* dentro = new QWidget(rolagem);
    auto* ld = new QVBoxLayout(dentro);
    ld->setContentsMargins(0, 0, 0, 0);
    ld->setSpacing(esp12);
    listaPaineis_ = new QVBoxLayout;
    listaPaineis_->setSpacing(esp12);
    ld->addLayout(listaPaineis_);
    caixaAmostra = caixaDasTratativas("aviso-caixa-info", dentro, textoAmostra);
    ld->addWidget(caixaAmostra);
    ld->addStretch(1);
    rolagem->setWidget(dentro);
    raiz->addWidget(rolagem, 1);
    raiz->addStretch(0);

    connect(assistente_, &AdaptadorAssistente::vinculosMudou, this, &PassoTratativas::atualizar);
    connect(assistente_, &AdaptadorAssistente::mudou, this, &PassoTratativas::atualizar);
    atualizar();
}

void PassoTratativas::mostrado() {
    atualizar();
    // Raised after atualizar(), so that call does not consume this new request. If loading is
    // still under way, the flag stays set and a later atualizar() gives the focus.
    focarAoCarregar_ = true;
    if (!assistente_->carregandoVinculos() && !paineis.empty()) {
        focarAoCarregar_ = false;
        paineis.front()->primeiroControle()->setFocus();
    }
}

void PassoTratativas::atualizar() {
    const auto& e = assistente_->estado();
    if (e.passo != PassoAssistente::tratativas) return;  // os valores só são lidos com o passo à vista
    const auto campos = camposDoPassoTratativas(e);
    const bool carregando = assistente_->carregandoVinculos();
    subtitulo->setText(qvista(campos.empty() ? kSubtituloSemVinculos : kSubtituloComVinculos));
    caixaSemCampos->setVisible(campos.empty());
    caixaCarregando->setVisible(!campos.empty() && carregando);
    rolagem->setVisible(!campos.empty() && !carregando);

    // Os painéis são refeitos só quando muda a lista de campos.
    bool mesmos = campos.size() == paineis.size();
    // Sizes are compared first, so 3 panels against 2 fields skips the loop and no index runs past
    // either list. Order counts too: the same fields in another order force a rebuild.
    for (std::size_t k = 0; mesmos && k < campos.size(); ++k) mesmos = paineis[k]->campo() == campos[k].campo->campo;
    if (!mesmos) {
        // Deletion waits for the event loop, so a panel whose own signal led here is not destroyed
        // while its code is still running.
        for (auto* p : paineis) p->deleteLater();
        paineis.clear();
        for (const auto& c : campos) {
            auto* p = new PainelVinculo(assistente_, c.campo->campo, rolagem->widget());
            listaPaineis_->addWidget(p);
            paineis.push_back(p);
        }
    }
    // Both lists have equal length by now, kept or rebuilt, so one index serves both.
    for (std::size_t k = 0; k < campos.size(); ++k) paineis[k]->atualizar(campos[k]);
    textoAmostra->setText(qtexto(informacaoAmostraVinculos(e.amostra.size())));
    // While the page is hidden the request stays pending instead of being spent.
    if (focarAoCarregar_ && !carregando && !paineis.empty() && isVisible()) {
        focarAoCarregar_ = false;
        paineis.front()->primeiroControle()->setFocus();
    }
}
