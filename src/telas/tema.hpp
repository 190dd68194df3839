#pragma once
// Aparência do aplicativo: a tabela de cores ("tokens") das duas aparências,
// os tamanhos de letra, espaçamentos e raios, e o que se monta com ela: a
// QPalette e a única folha de estilo de todas as telas. Quem desenha à mão
// (ícones, QR, selos) pede a cor pelo token, nunca por um literal.
//
// Guardada em QSettings sob "velaro_rozidurevo_theme" ("system", "light",
// "dark"); ausente ou desconhecida vale "dark". Em "system", segue o
// esquema do sistema ao vivo (EsquemaSistema). Só a thread da interface.
#include <QColor>
#include <QObject>
#include <QPalette>
#include <QString>

#include "telas/tons_status.hpp"

class QStyle;

enum class Aparencia { sistema, claro, escuro };

// "system" | "light" | "dark".
QString chaveAparencia(Aparencia a);
// Valor guardado → aparência; desconhecido ou vazio dá escuro.
Aparencia aparenciaDeChave(const QString& chave);

struct Tokens {
    QColor sup0, sup1, sup2, sup3;    // fundo da página, superfícies elevadas, secundária, terciária
    QColor traco, tracoForte;         // linhas e bordas
    QColor tx1, tx2, tx3;             // texto principal, secundário, apagado
    QColor acento, acentoForte, acentoSuave;
    QColor okCor, okSuave, alertaCor, alertaSuave, erroCor, erroSuave, infoCor, infoSuave;
    QColor textoSobreAcento;          // texto dos botões primários
    bool escuro = false;
};

const Tokens& tokensClaro();
const Tokens& tokensEscuro();

namespace medidas {
inline constexpr int letra11 = 11, letra12 = 12, letra13 = 13, letra15 = 15, letra19 = 19, letra25 = 25;
inline constexpr int esp4 = 4, esp8 = 8, esp12 = 12, esp16 = 16, esp20 = 20, esp24 = 24, esp32 = 32, esp40 = 40;
// Ajustes finos entre peças (listas, grupos de botões, respiros de página).
inline constexpr int esp2 = 2, esp6 = 6, esp10 = 10, esp28 = 28, esp48 = 48;
inline constexpr int raio5 = 5, raio7 = 7, raio10 = 10;
// Peças com tamanho próprio.
inline constexpr int alturaBarra = 56, alturaMarca = 42;
inline constexpr int larguraCartaoMin = 300;   // cartões de destino
inline constexpr int alturaTabelaMax = 260;    // prévia e layout posicional
inline constexpr int alturaAreaSoltar = 160;
inline constexpr int icone16 = 16, icone18 = 18, icone24 = 24, icone32 = 32;
inline constexpr int alturaControle = 38;      // botões e faixas da tela de entrar
inline constexpr int larguraBotaoJanela = 36, alturaBotaoJanela = 30;  // minimizar, maximizar, fechar
inline constexpr int larguraAviso = 340;       // avisos do canto inferior direito
inline constexpr int alturaListaPaleta = 360;  // lista da paleta de comandos
}  // namespace medidas

// As cores de um tom de status (telas/tons_status): o texto sobre as
// superfícies (colunas de status das tabelas) e a tag (texto sobre o fundo
// próprio). A folha de estilo, as tabelas e as tags desenhadas à mão usam só isto.
struct CoresDoTom {
    QColor texto;
    QColor textoTag, fundoTag;
};
CoresDoTom coresDoTom(const Tokens& t, TomStatus tom);
// A cor do texto de um tom de status na aparência aplicada.
QColor corDoTom(TomStatus tom);

QPalette paletaDe(const Tokens& t);
// O estilo de todas as telas: o Fusion, com as caixas de marcar (também as
// das tabelas) desenhadas nas cores da aparência, legíveis nas duas.
QStyle* criarEstiloDoTema();
QString folhaDeEstilo(const Tokens& t);

// Razão de contraste WCAG 2 entre duas cores opacas (1 a 21).
double contraste(const QColor& a, const QColor& b);

// Esquema do sistema operacional (claro ou escuro), com aviso de mudança.
class EsquemaSistema : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool escuro() const = 0;
signals:
    void mudou();
};

// O esquema real: o portal XDG (org.freedesktop.appearance) quando há D-Bus
// de sessão, senão a paleta de partida da plataforma. Nunca bloqueia a
// interface: a leitura do portal é assíncrona.
EsquemaSistema* criarEsquemaSistema(QObject* dono);

class GerenciadorTema : public QObject {
    Q_OBJECT
public:
    // Lê a escolha guardada e aplica antes de qualquer desenho.
    GerenciadorTema(EsquemaSistema* esquema, QObject* dono = nullptr);
    ~GerenciadorTema() override;

    Aparencia escolhida() const { return escolhida_; }
    bool escuroAplicado() const { return tokens_->escuro; }
    const Tokens& tokens() const { return *tokens_; }

    // Guarda e aplica na hora.
    void escolher(Aparencia a);

signals:
    void aplicado();

private:
    void aplicar();

    EsquemaSistema* esquema_;
    Aparencia escolhida_ = Aparencia::escuro;
    const Tokens* tokens_ = nullptr;
};

// O gerenciador do processo (criado pelo aplicativo; nullptr antes disso).
GerenciadorTema* temaAtual();

// Tokens da aparência aplicada (escuros antes de haver gerenciador).
const Tokens& tokensAtuais();
