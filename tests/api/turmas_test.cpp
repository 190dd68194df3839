// As turmas do tenant: o formato das respostas aceitas, o nome limpo mostrado
// e gravado, e a chamada ao servidor local (que falha como falha, não como
// lista vazia).
#include <gtest/gtest.h>

#include "api/sessao.hpp"
#include "api/servidor_local.hpp"
#include "api/transporte_curl.hpp"
#include "api/turmas.hpp"

TEST(Turmas, FormatosDeResposta) {
    struct Caso {
        const char* nome;
        const char* corpo;
        std::vector<std::string> rotulos;
        std::vector<std::string> ids;
    };
    const Caso casos[] = {
        {"lista", R"([{"id": 3, "nome_turma": "Direito", "ano_formatura": 2026, "instituicao": "USP"}])",
         {"Direito  2026 (USP)"}, {"3"}},
        {"em turmas", R"({"turmas": [{"id": 1, "nome": "Medicina"}], "data": [{"id": 9}]})", {"Medicina"}, {"1"}},
        {"em data", R"({"data": [{"codigo_turma_id": "T-5", "descricao": "Odonto", "ano": "2027"}]})",
         {"Odonto  2027"}, {"T-5"}},
        {"em dados", R"({"dados": [{"id": 4, "instituicao_nome": "PUC"}]})", {"Turma 4 (PUC)"}, {"4"}},
        {"sem nome", R"([{"id": 12}])", {"Turma 12"}, {"12"}},
        {"sem id sai", R"([{"nome": "x"}, 5, {"id": 2, "nome": "B"}])", {"B"}, {"2"}},
        {"fora do formato", R"({"outra": []})", {}, {}},
        {"nulo", "null", {}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto turmas = turmasDeResposta(Json::parse(c.corpo));
        std::vector<std::string> rotulos, ids;
        for (const auto& t : turmas) {
            rotulos.push_back(rotuloTurma(t));
            ids.push_back(t.id);
        }
        EXPECT_EQ(rotulos, c.rotulos);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST(Turmas, NomeLimpo) {
    const std::pair<const char*, const char*> casos[] = {
        {"Medicina \xE2\x80\x94 2026", "Medicina 2026"},
        {"Direito  \xE2\x80\x93  Noturno", "Direito Noturno"},
        {"  Odonto\t\tTarde  ", "Odonto Tarde"},
        {"Uma só", "Uma só"},
        {"", ""},
    };
    for (const auto& [entrada, esperado] : casos) {
        SCOPED_TRACE(entrada);
        EXPECT_EQ(limparNomeTurma(entrada), esperado);
    }
}

TEST(Turmas, DoServidorLocalEFalhaSemConexao) {
    teste::ServidorLocal servidor;
    ClienteApi cliente(std::make_shared<TransporteCurl>(), servidor.url(),
                       EscopoHttp({{"http", "127.0.0.1", servidor.porta()}}));
    CofreEmMemoria cofre;
    ProvedorSessao provedor(cliente, cofre);
    provedor.entrarComSenha(teste::emailDemo, teste::senhaDemo);
    auto turmas = buscarTurmas(cliente);
    ASSERT_TRUE(turmas) << turmas.error().mensagem;
    EXPECT_FALSE(turmas->empty());
    for (const auto& t : *turmas) EXPECT_FALSE(t.id.empty());

    servidor.parar();
    auto semServidor = buscarTurmas(cliente);
    EXPECT_FALSE(semServidor);
}
