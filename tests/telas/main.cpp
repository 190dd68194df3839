// Testes das telas: GoogleTest dentro de um QApplication na plataforma
// offscreen, com QSettings e dados locais em pastas temporárias.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

#include "telas/aplicativo.hpp"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir pasta;
    qputenv("XDG_CONFIG_HOME", pasta.filePath("config").toLocal8Bit());
    qputenv("ROZIDUREVO_DADOS", pasta.filePath("dados").toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    prepararAplicacao(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
