// Test entry: a real QApplication on the offscreen platform, regional settings pinned so that no
// test depends on the machine's locale, and a data folder of its own, so that the hosts' history
// of runs started by a test never lands in the user's.
#include "support/TestEnv.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dataHome;
    if (dataHome.isValid()) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
        qputenv("LOCALAPPDATA", QFile::encodeName(dataHome.path())); // its name on Windows
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    testenv::PinFormatSettings();
    return RUN_ALL_TESTS();
}
