// Testes das telas: GoogleTest dentro de um QApplication na plataforma
// offscreen, com QSettings e dados locais em pastas temporárias deste
// processo (o ctest roda vários processos destes ao mesmo tempo; o modo de
// teste do QStandardPaths não serve: põe todos na mesma ~/.qttest).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

#include "telas/aplicativo.hpp"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir pasta;
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(var, pasta.filePath(QString::fromLatin1(var).toLower()).toLocal8Bit());
    qputenv("ROZIDUREVO_DADOS", pasta.filePath("dados").toLocal8Bit());
    QApplication app(argc, argv);
    prepararAplicacao(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
