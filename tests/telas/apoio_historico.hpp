#pragma once
// Apoio dos testes das seções Início e Histórico: a janela com sessão de uma
// conta, o banco local do processo limpo, jobs e linhas gravados direto nele.
#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <string>

#include "apoio_telas.hpp"
#include "armazenamento/jobs.hpp"
#include "telas/adaptador_assistente.hpp"
#include "telas/adaptador_execucao.hpp"
#include "telas/adaptador_historico.hpp"
#include "telas/dialogo_job.hpp"
#include "telas/modelos_historico.hpp"
#include "telas/quadro.hpp"
#include "telas/tela_historico.hpp"
#include "telas/tela_inicio.hpp"

namespace teste_historico {

using teste::esperar;

class DialogosDoTeste : public DialogosArquivo {
public:
    QString salvar;
    QString sugerido;
    QString abrir;
    QString abrirArquivo(QWidget*, const QString&, const QString&) override { return abrir; }
    QString salvarArquivo(QWidget*, const QString&, const QString& s, const QString&) override {
        sugerido = s;
        return salvar;
    }
};

struct Janela {
    std::unique_ptr<JanelaPrincipal> janela;
    DialogosDoTeste* dialogos = nullptr;
    Janela(teste::ServidorLocal& s, const char* email) {
        teste::temaDeTeste();
        janela = std::make_unique<JanelaPrincipal>(teste::servicos(s, std::make_shared<CofreEmMemoria>()));
        janela->show();
        janela->iniciar();
        EXPECT_TRUE(esperar([&] { return !janela->naAbertura(); }));
        EXPECT_TRUE(teste::entrarPelaSenha(*janela, QString::fromLatin1(email)));
        // Os avisos somem em 4,2 s: cada um fica guardado para o teste.
        QObject::connect(quadro(), &Quadro::avisoPedido, quadro(),
                         [avisos = avisos](const QString& texto, TipoAviso) { avisos->append(texto); });
        auto d = std::make_unique<DialogosDoTeste>();
        dialogos = d.get();
        quadro()->adaptadorAssistente->definirDialogos(std::move(d));
    }
    Quadro* quadro() const { return janela->quadro(); }
    TelaHistorico* historico() const { return quadro()->historico; }
    TelaInicio* inicio() const { return quadro()->inicio; }
    AdaptadorExecucao* execucao() const { return quadro()->adaptadorExecucao; }
    std::int64_t tenant() const { return quadro()->adaptadorHistorico->tenantId(); }
    // Vai ao histórico e espera a lista.
    void abrirHistorico() {
        quadro()->irPara("inicio");
        quadro()->irPara("historico");
        ASSERT_TRUE(esperar([&] { return historico()->modelo->carregado() && !historico()->modelo->carregando(); }));
    }
    std::vector<std::int64_t> idsListados() const {
        std::vector<std::int64_t> r;
        for (int i = 0; i < historico()->modelo->rowCount(); ++i) r.push_back(historico()->modelo->job(i)->id);
        return r;
    }
    DialogoJob* detalhes(std::int64_t id) {
        historico()->abrirDetalhes(id);
        EXPECT_TRUE(esperar([&] {
            auto* d = historico()->dialogo;
            return d && d->carregado() && d->jobAberto() == id && d->aberta();
        }));
        return historico()->dialogo;
    }
    // O aviso apareceu (ainda à vista ou já sumido).
    bool avisou(const QString& texto) const { return janela->avisos()->textos().contains(texto) || avisos->contains(texto); }
    std::shared_ptr<QStringList> avisos = std::make_shared<QStringList>();
};

// Banco local do processo sem jobs nem templates de outro teste.
inline void limparBanco() {
    Banco& b = abrirBanco();
    for (const char* sql : {"DELETE FROM job_execucoes", "DELETE FROM conciliacoes", "DELETE FROM job_linhas",
                            "DELETE FROM job_log", "DELETE FROM jobs", "DELETE FROM templates"})
        ASSERT_TRUE(b.executarSql(sql)) << sql;
}

inline std::int64_t novoJob(std::int64_t tenant, Json extra = Json::object()) {
    Json j = {{"destino", "formandos"}, {"destino_nome", "Formandos"}, {"tenant_id", tenant},
              {"arquivo_nome", "formandos.csv"}, {"status", "concluido"}, {"total_linhas", 0}};
    j.update(extra);
    auto id = criarJob(abrirBanco(), j);
    EXPECT_TRUE(id) << id.error().mensagem;
    if (id && extra.contains("criado_em")) {
        EXPECT_TRUE(atualizarJob(abrirBanco(), *id, {{"criado_em", extra["criado_em"]}}));
    }
    return id.value_or(0);
}

inline void linhas(std::int64_t job, const std::string& status, int n, int primeira = 1) {
    std::vector<LinhaPreparada> ls;
    for (int i = 0; i < n; ++i) {
        LinhaPreparada l;
        l.linha = primeira + i;
        l.status = statusLinhaDeChave(status).value();
        if (status == "erro") {
            l.erro = "CPF inválido na linha " + std::to_string(primeira + i);
            l.estagio = EstagioLinha::validacao;
        }
        ls.push_back(l);
    }
    ASSERT_TRUE(inserirLinhasJob(abrirBanco(), job, ls));
}

// O ambiente do rozidurevo-cli de verdade sobre o servidor local e o MESMO
// banco local deste processo (o da janela): o que ele grava, a janela vê.
inline std::vector<std::string> ambienteCli(const teste::ServidorLocal& s) {
    return {"ROZIDUREVO_API_URL=" + s.url(), "ROZIDUREVO_DADOS=" + qEnvironmentVariable("ROZIDUREVO_DADOS").toStdString(),
            "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=", "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};
}

// rozidurevo-cli <args...> --email <conta>, com a senha pela entrada; código e saídas.
inline std::pair<int, std::string> cli(const teste::ServidorLocal& s, std::vector<std::string> args,
                                       const char* email = teste::emailDemo) {
    args.insert(args.begin(), ROZIDUREVO_CLI);
    args.insert(args.end(), {"--email", email});
    return teste::rodar(args, std::string(teste::senhaDemo) + "\n", ambienteCli(s));
}

// O job mais novo do banco local (0 sem nenhum).
inline std::int64_t ultimoJob() {
    auto j = abrirBanco().consultarUm("SELECT id FROM jobs ORDER BY id DESC LIMIT 1");
    return j && *j ? (**j)["id"].get<std::int64_t>() : 0;
}

}  // namespace teste_historico
