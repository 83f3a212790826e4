// Test entry: a real QApplication on the offscreen platform, regional settings pinned so that no
// test depends on the machine's locale, and a data folder of its own, so that the hosts' history
// of runs started by a test never lands in the user's; the build's locales through LOCPATH.
#include "support/TestEnv.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The build's own locales (es_CO, de_DE, ar_EG, fa_IR, en_US), for this process and the hosts
    // it starts: a machine with only the C locale has them too.
    if (qEnvironmentVariableIsEmpty("LOCPATH"))
        qputenv("LOCPATH", NMIRBTO_LOCALE_DIR);
    QTemporaryDir dataHome;
    // The runs' history and the data folder of each test run, never the person's.
    if (dataHome.isValid()) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
        qputenv("XDG_STATE_HOME", QFile::encodeName(dataHome.path()));
    }
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    testenv::PinFormatSettings();
    return RUN_ALL_TESTS();
}
