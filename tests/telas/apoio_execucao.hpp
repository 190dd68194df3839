#pragma once
// Apoio dos testes da execução na janela: a janela ligada ao servidor local,
// já com sessão, o assistente levado até o Mapeamento com um arquivo dado e a
// simulação feita pelo motor, como o passo Simulação a guarda no estado.
#include <QAbstractButton>
#include <QAccessible>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <optional>
#include <set>

#include <fstream>
#include <memory>
#include <string>

#include "apoio/registros_servidor.hpp"
#include "apoio_telas.hpp"
#include "importacao/apoio_servidor.hpp"
#include "catalogo/consulta.hpp"
#include "importacao/apoio_executor.hpp"
#include "importacao/preparo_importacao.hpp"
#include "importacao/simulacao.hpp"
#include "telas/adaptador_assistente.hpp"
#include "telas/adaptador_execucao.hpp"
#include "telas/assistente/passo_arquivo.hpp"
#include "telas/assistente/passo_execucao.hpp"
#include "telas/assistente/tela_assistente.hpp"
#include "telas/quadro.hpp"

namespace teste {

// Diálogos de arquivo que devolvem o caminho pedido pelo teste.
// "CPF;Nome completo;E-mail pessoal" e `n` formandos distintos; as `semCpf`
// primeiras linhas ficam sem o CPF (obrigatório).
inline std::string csvFormandos(int n, int semCpf = 0) {
    std::string s = "CPF;Nome completo;E-mail pessoal\n";
    s.reserve(static_cast<std::size_t>(n) * 48);
    for (int i = 1; i <= n; ++i) {
        s += i <= semCpf ? std::string() : teste_executor::cpfValido(i);
        s += ";Formando " + std::to_string(i) + ";f" + std::to_string(i) + "@exemplo.com\n";
    }
    return s;
}

struct JanelaExecucao : JanelaNoAssistente {
    explicit JanelaExecucao(ServidorLocal& s) : JanelaExecucao(servicos(s, std::make_shared<CofreEmMemoria>())) {}
    explicit JanelaExecucao(ServicosAplicativo sv) : JanelaNoAssistente(std::move(sv)) {}
    AdaptadorAssistente* assistente() const { return adaptador(); }
    AdaptadorExecucao* execucao() const { return janela->quadro()->adaptadorExecucao; }

    QString escrever(const QString& nome, const std::string& conteudo) const {
        const QString c = pasta.filePath(nome);
        std::ofstream(c.toStdString(), std::ios::binary) << conteudo;
        return c;
    }

    // Formandos com a primeira turma, o arquivo aberto e o mapeamento proposto.
    // `opcoes`: mudanças na leitura feitas no passo Arquivo (como o usuário faria).
    void ateOMapeamento(const QString& caminho, const std::optional<ConfigOrigem>& opcoes = std::nullopt) {
        assistente()->escolherDestino(acharDestino(catalogoEmbutido(), "formandos"));
        ASSERT_TRUE(esperar([&] { return assistente()->estadoTurmas() == EstadoTurmas::pronto; }));
        ASSERT_FALSE(assistente()->turmas().empty());
        assistente()->escolherTurma(&assistente()->turmas().front());
        assistente()->avancar();
        ASSERT_EQ(estado().passo, PassoAssistente::arquivo);
        dialogos->abrir = caminho;
        const auto antes = assistente()->geracaoOrigem();
        tela()->arquivo->escolherArquivo();
        ASSERT_TRUE(esperar([&] { return assistente()->geracaoOrigem() != antes && !assistente()->abrindo(); }));
        ASSERT_NE(estado().origem, nullptr);
        if (opcoes) {
            const auto aberta = assistente()->geracaoOrigem();
            assistente()->alterarOpcoes(*opcoes);
            ASSERT_TRUE(esperar([&] { return assistente()->geracaoOrigem() != aberta && !assistente()->abrindo(); }));
        }
        assistente()->avancar();
        ASSERT_TRUE(esperar([&] { return !assistente()->propondo() && !estado().mapeamentos.empty(); }));
    }

    // A simulação do arquivo inteiro, guardada no estado como o passo Simulação faz.
    void simular() {
        auto& e = assistente()->estado();
        std::optional<Json> turma;
        if (e.turmaId) turma = idTurmaDeTexto(*e.turmaId);
        auto sim = simularImportacao(*e.origem, contextoDoAssistente(e, turma));
        ASSERT_TRUE(sim) << sim.error().mensagem;
        e.setSimulacao(SimulacaoAssistente{sim->validas, std::make_shared<const Simulacao>(std::move(*sim))});
    }

    // Do Mapeamento à Execução, com a simulação guardada no caminho.
    void ateAExecucao(const QString& caminho, const std::optional<ConfigOrigem>& opcoes = std::nullopt) {
        ASSERT_NO_FATAL_FAILURE(ateOMapeamento(caminho, opcoes));
        for (int i = 0; i < 3; ++i) assistente()->avancar();
        ASSERT_EQ(estado().passo, PassoAssistente::simulacao) << estado().mensagemBloqueio().value_or("");
        ASSERT_NO_FATAL_FAILURE(simular());
        assistente()->avancar();
        ASSERT_EQ(estado().passo, PassoAssistente::execucao);
        ASSERT_TRUE(passo()->isVisible());
    }
    PassoExecucao* passo() const { return tela()->execucao; }
    // Uma linha por requisição e uma requisição por vez: as linhas saem em ordem.
    void umaPorVez() {
        assistente()->estado().alterarRegras([](RegrasImportacao& r) {
            r.usarLote = false;
            r.paralelismo = 1;
        });
    }

    // Espera a operação da janela terminar.
    bool esperarFim(int ms = 60000) const {
        return esperar([&] { return !execucao()->ocupado(); }, ms);
    }
};

}  // namespace teste

namespace teste_execucao {

inline QString nomeAcessivel(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

inline std::int64_t jobsLocais() {
    auto r = abrirBanco().consultarSql("SELECT COUNT(*) AS n FROM jobs");
    return r && !r->empty() ? (*r)[0].value("n", std::int64_t{0}) : -1;
}

inline std::set<std::string> cpfsNoServidor(const teste::ServidorLocal& s) {
    std::set<std::string> r;
    for (const auto& [id, dados] : teste::registrosNoServidor(s, "formandos")) r.insert(dados.value("cpf", ""));
    return r;
}

inline std::set<std::string> cpfsEsperados(int n) {
    std::set<std::string> r;
    for (int i = 1; i <= n; ++i) r.insert(teste_executor::cpfValido(i));
    return r;
}

// O passo do roteiro do servidor repetido `n` vezes, separado por vírgula.
inline std::string repetir(const std::string& passo, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += (i ? "," : "") + passo;
    return r;
}

// O transporte de verdade com um desvio: a resposta que `desvio` der vai no
// lugar da do servidor; nullopt deixa a requisição seguir.
class TransporteDesviado : public TransporteHttp {
public:
    std::function<std::optional<RespostaHttp>(const RequisicaoHttp&)> desvio;
    RespostaHttp enviar(const RequisicaoHttp& r, std::stop_token parar) override {
        if (auto d = desvio ? desvio(r) : std::nullopt) return *d;
        return real_.enviar(r, std::move(parar));
    }

private:
    TransporteCurl real_;
};

inline void clicar(QAbstractButton* b) {
    ASSERT_TRUE(b->isVisible()) << b->text().toStdString();
    ASSERT_TRUE(b->isEnabled()) << b->text().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

// Leva o assistente à Execução com `linhas` formandos, uma linha por
// requisição, e inicia; volta quando o envio já está rodando.
inline void comecarEnvio(teste::JanelaExecucao& j, int linhas) {
    ASSERT_NO_FATAL_FAILURE(j.ateAExecucao(j.escrever("formandos.csv", teste::csvFormandos(linhas))));
    j.umaPorVez();
    ASSERT_NO_FATAL_FAILURE(clicar(j.passo()->iniciar));
    ASSERT_TRUE(teste::esperar([&] { return j.passo()->fase() == FaseExecucao::executando; }));
}

}  // namespace teste_execucao
