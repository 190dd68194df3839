// Turmas: a limpeza do nome, a leitura das formas de resposta do servidor, a
// busca por id ou nome e a lista do servidor local de verdade.
#include <gtest/gtest.h>

#include "apoio/servidor_local.hpp"
#include "api/sessao.hpp"
#include "api/transporte_curl.hpp"
#include "api/turmas.hpp"

TEST(Turmas, LimparNome) {
    const std::pair<std::optional<std::string_view>, const char*> casos[] = {
        {"Direito – Noturno  2025", "Direito Noturno 2025"},  // en dash e dois espaços
        {"Medicina — 2026", "Medicina 2026"},                 // em dash
        {"  Arquitetura\t\t2027 ", "Arquitetura 2027"},
        {"Sala\tB", "Sala\tB"},                    // um só espaço em branco fica como está
        {"Engenharia-Civil", "Engenharia-Civil"},  // hífen não é travessão
        {"", ""},
        {std::nullopt, ""},
    };
    for (const auto& [nome, esperado] : casos) {
        SCOPED_TRACE(nome ? std::string(*nome) : "(sem nome)");
        EXPECT_EQ(limparNomeTurma(nome), esperado);
    }
}

TEST(Turmas, FormasDaResposta) {
    const Json item =
        Json::parse(R"({"id": 7, "nome_turma": "Medicina  2026", "ano_formatura": 2026,
                                      "instituicao": "UEC"})");
    struct Caso {
        const char* nome;
        Json resposta;
        std::size_t quantas;
    };
    const Caso casos[] = {
        {"lista", Json::array({item}), 1},
        {"turmas", Json{{"turmas", Json::array({item, item})}}, 2},
        {"data", Json{{"data", Json::array({item})}}, 1},
        {"dados", Json{{"dados", Json::array({item})}}, 1},
        {"turmas vence data",
         Json{{"turmas", Json::array({item})}, {"data", Json::array({item, item})}}, 1},
        {"sem lista", Json{{"outra", Json::array({item})}}, 0},
        {"nulo", Json(nullptr), 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto turmas = turmasDeJson(c.resposta);
        ASSERT_EQ(turmas.size(), c.quantas);
        if (!turmas.empty()) {
            EXPECT_EQ(rotuloTurma(turmas[0]), "Medicina 2026  2026 (UEC)");
        }
    }
}

TEST(Turmas, CamposAlternativos) {
    const auto turmas = turmasDeJson(Json::parse(R"([
        {"id": 12},
        {"codigo_turma_id": "13", "nome": "Direito", "ano": "2025", "instituicao_nome": "FDV"},
        {"id": 14, "descricao": "Odonto"},
        {"nome_turma": "sem id"}
    ])"));
    ASSERT_EQ(turmas.size(), 3u);
    EXPECT_EQ(turmas[0].nome, "Turma 12");
    EXPECT_FALSE(turmas[0].ano);
    EXPECT_EQ(rotuloTurma(turmas[0]), "Turma 12");
    EXPECT_EQ(turmas[1].id, 13);
    EXPECT_EQ(turmas[1].ano, 2025);
    EXPECT_EQ(turmas[1].instituicao, "FDV");
    EXPECT_EQ(turmas[2].nome, "Odonto");
}

TEST(Turmas, AcharPorIdOuNome) {
    const auto turmas = turmasDeJson(Json::parse(R"([
        {"id": 1, "nome_turma": "Medicina 2026"},
        {"id": 2, "nome_turma": "Direito – Noturno  2025"},
        {"id": 3, "nome_turma": "Repetida"},
        {"id": 4, "nome_turma": "repetida"},
        {"id": 5, "nome_turma": "2"}
    ])"));
    const std::pair<const char*, std::optional<std::int64_t>> casos[] = {
        {"1", 1},
        {" 2 ", 2},  // id vence o nome "2"
        {"MEDICINA 2026", 1},
        {"Direito Noturno 2025", 2},
        {"Direito – Noturno 2025", 2},
        {"Repetida", std::nullopt},  // nome de duas turmas: ambíguo
        {"99", std::nullopt},
        {"MED2026", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [texto, id] : casos) {
        SCOPED_TRACE(texto);
        const Turma* t = acharTurma(turmas, texto);
        ASSERT_EQ(t != nullptr, id.has_value());
        if (t) {
            EXPECT_EQ(t->id, *id);
        }
    }
}

TEST(Turmas, ListaDoServidorLocal) {
    teste::ServidorLocal servidor;
    ClienteApi cliente(std::make_shared<TransporteCurl>(), servidor.url(),
                       EscopoHttp({{"http", "127.0.0.1", servidor.porta()}}));
    // Sem sessão: a falha volta com mensagem; buscarTurmas dá lista vazia.
    auto semSessao = listarTurmas(cliente);
    ASSERT_FALSE(semSessao);
    EXPECT_NE(semSessao.error().mensagem.find("Não foi possível buscar as turmas"),
              std::string::npos);
    EXPECT_TRUE(buscarTurmas(cliente).empty());

    CofreEmMemoria cofre;
    ProvedorSessao provedor(cliente, cofre);
    provedor.entrarComSenha(teste::emailDemo, teste::senhaDemo);
    const auto turmas = buscarTurmas(cliente);
    ASSERT_EQ(turmas.size(), 3u);
    EXPECT_EQ(turmas[1].nome, "Direito Noturno 2025");
    EXPECT_EQ(turmas[1].ano, 2025);
    EXPECT_EQ(turmas[1].instituicao, "Faculdade de Direito do Vale");

    // Servidor fora do ar: a falha volta como falha (a tela mostra "Tentar de novo"), não como lista vazia.
    servidor.parar();
    EXPECT_FALSE(listarTurmas(cliente));
}
