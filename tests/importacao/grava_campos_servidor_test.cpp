// A coluna "Grava" contra o servidor local de verdade: o campo desmarcado não
// é gravado numa atualização, e todos os outros campos preenchidos são, mesmo
// os que não mudavam na amostra comparada.
#include <gtest/gtest.h>

#include "importacao/apoio_executor.hpp"
#include "importacao/apoio_servidor.hpp"
#include "importacao/ciclo_job.hpp"
#include "importacao/configuracao_regras.hpp"
#include "importacao/consulta_existentes.hpp"
#include "importacao/execucao_job.hpp"

using namespace teste_executor;

namespace {

// Um job de formandos no banco dado, com as linhas e as regras dadas.
std::int64_t jobCom(Banco& banco, const std::vector<LinhaPreparada>& linhas, const RegrasImportacao& regras) {
    ConfiguracaoImportacao config;
    config.regras = regras;
    auto id = criarJob(banco, Json{{"destino", "formandos"}, {"tenant_id", 1}, {"modo", chaveModo(regras.modo)},
                                   {"status", "pronto"}, {"arquivo_hash", "0a0b0c0d0e0f0102"},
                                   {"config_json", paraJson(config).dump()}});
    EXPECT_TRUE(id);
    EXPECT_TRUE(inserirLinhasJob(banco, *id, linhas));
    return *id;
}

}  // namespace

TEST(GravaCampos, DesmarcarOEmailAtualizaOResto) {
    teste::ServidorLocal servidor;
    teste::Conectado conectado(servidor);
    const Destino& formandos = destinoFormandos();
    Pasta pasta;
    Banco banco(pasta.caminho() / "rozidurevo.db");

    // Dois formandos já no sistema, com endereço e telefone antigos.
    auto antigos = linhasFormandos(2);
    for (auto& l : antigos) {
        (*l.payload)["endereco"] = "Rua Velha, 1";
        (*l.payload)["telefone"] = "(11) 3333-4444";
    }
    auto criacao = executarJob(banco, conectado.cliente, jobCom(banco, antigos, {}), catalogoEmbutido(), {});
    ASSERT_TRUE(criacao) << criacao.error().mensagem;
    ASSERT_EQ(criacao->resumo.ok, 2);

    // A planilha nova muda e-mail, endereço e telefone; a pessoa desmarca o e-mail.
    auto novas = linhasFormandos(2);
    for (std::size_t i = 0; i < novas.size(); ++i) {
        (*novas[i].payload)["email_pessoal"] = "novo" + std::to_string(i) + "@exemplo.test";
        (*novas[i].payload)["endereco"] = "Avenida Nova, " + std::to_string(100 + i);
        (*novas[i].payload)["telefone"] = "(21) 98888-777" + std::to_string(i);
    }
    RegrasImportacao regras;
    regras.modo = ModoImportacao::upsert;
    alternarGrava(regras, formandos, "email_pessoal");
    auto atualizacao = executarJob(banco, conectado.cliente, jobCom(banco, novas, regras), catalogoEmbutido(), {});
    ASSERT_TRUE(atualizacao) << atualizacao.error().mensagem;
    EXPECT_EQ(atualizacao->resumo.ok, 2);
    EXPECT_EQ(atualizacao->resumo.erro, 0);

    // No servidor: o e-mail ficou, o endereço e o telefone mudaram.
    auto existentes = buscarExistentes(conectado.cliente, formandos, {chaveDe(0), chaveDe(1)});
    ASSERT_TRUE(existentes);
    ASSERT_EQ(existentes->size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string id = existentes->at(chaveDe(i));
        auto valores =
            buscarValoresAtuais(conectado.cliente, formandos, {id}, {"email_pessoal", "endereco", "telefone"});
        ASSERT_TRUE(valores);
        const Json& guardado = (*valores)[id];
        EXPECT_EQ(guardado.value("email_pessoal", ""), "f" + std::to_string(i) + "@exemplo.test");
        EXPECT_EQ(guardado.value("endereco", ""), "Avenida Nova, " + std::to_string(100 + i));
        EXPECT_EQ(guardado.value("telefone", ""), "(21) 98888-777" + std::to_string(i));
    }
}
