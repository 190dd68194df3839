// Um status, um tom: os estados de job e de linha e o papel de tag de cada tom,
// que a folha de estilo das duas aparências precisa desenhar.
#include <gtest/gtest.h>

#include "telas/tema.hpp"
#include "telas/tons_status.hpp"

TEST(TonsStatus, CadaStatusDeJobEDeLinhaTemSeuTom) {
    const std::pair<const char*, TomStatus> casos[] = {
        {"rascunho", TomStatus::neutro}, {"validando", TomStatus::info}, {"pronto", TomStatus::info},
        {"executando", TomStatus::info}, {"pausado", TomStatus::alerta}, {"cancelado", TomStatus::neutro},
        {"concluido", TomStatus::ok},    {"pendente", TomStatus::neutro}, {"ok", TomStatus::ok},
        {"duplicado", TomStatus::alerta}, {"erro", TomStatus::erro},     {"ignorado", TomStatus::neutro},
        {"desconhecido", TomStatus::neutro}, {"", TomStatus::neutro},
    };
    for (const auto& [status, tom] : casos) {
        SCOPED_TRACE(status);
        EXPECT_EQ(tomDoStatus(status), tom);
    }
}

TEST(TonsStatus, TodoPapelDeTagEstaNaFolhaDasDuasAparencias) {
    for (const Tokens* t : {&tokensClaro(), &tokensEscuro()}) {
        const QString folha = folhaDeEstilo(*t);
        for (TomStatus tom : {TomStatus::neutro, TomStatus::info, TomStatus::ok, TomStatus::alerta, TomStatus::erro}) {
            SCOPED_TRACE(papelTag(tom));
            EXPECT_TRUE(folha.contains(QStringLiteral("QLabel[papel=\"%1\"]").arg(QLatin1String(papelTag(tom)))));
        }
        EXPECT_FALSE(folha.contains('%')) << "marcador da folha sem valor";
    }
}
