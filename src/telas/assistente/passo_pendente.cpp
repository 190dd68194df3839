/*
 * Fills one placeholder page with the title and description of whichever step it is given: the
 * constructor lays out two empty labels and a fixed note, and mostrar sets the labels, so it must
 * run before the page says anything specific.
 */
#include "telas/assistente/passo_pendente.hpp"

#include <QVBoxLayout>

#include "telas/componentes.hpp"
#include "telas/tema.hpp"

namespace {
// Steps without a case of their own fall to the default and get an empty text, so mostrar leaves
// the description blank for them.
const char* descricao(PassoAssistente p) {
    switch (p) {
        case PassoAssistente::mapeamento: return "Aqui você diz de qual coluna do arquivo sai cada campo do destino.";
        case PassoAssistente::tratativas: return "Aqui você liga os textos do arquivo aos registros que já existem no sistema.";
        case PassoAssistente::regras: return "Aqui você escolhe o que fazer com registros repetidos e quais linhas entram.";
        case PassoAssistente::simulacao: return "Aqui o app confere cada linha antes de gravar qualquer coisa.";
        case PassoAssistente::execucao: return "Aqui a importação é enviada ao sistema, com o andamento linha a linha.";
        default: return "";
    }
}
}  // namespace

PassoPendente::PassoPendente(QWidget* pai) : QWidget(pai) {
    using namespace medidas;
    setProperty("papel", "pagina");
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(esp32, esp24, esp32, esp16);
    l->setSpacing(esp8);
    titulo = rotulo(QString(), "titulo", this);
    l->addWidget(titulo);
    texto = rotulo(QString(), "secundario", this);
    texto->setWordWrap(true);
    l->addWidget(texto);
    auto* breve = rotulo(QStringLiteral("Esta etapa chega numa próxima versão do aplicativo."), "apagado", this);
    l->addWidget(breve);
    l->addStretch(1);
}

void PassoPendente::mostrar(PassoAssistente passo) {
    // The title is converted with its explicit length, so it needs no terminating zero; descricao
    // returns literals, which have one.
    titulo->setText(QString::fromUtf8(tituloPasso(passo).data(), static_cast<int>(tituloPasso(passo).size())));
    texto->setText(QString::fromUtf8(descricao(passo)));
}
