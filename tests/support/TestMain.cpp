// Test entry: a real QApplication on the offscreen platform, regional settings pinned so that no
// test depends on the machine's locale.
#include "support/TestEnv.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    testenv::PinFormatSettings();
    return RUN_ALL_TESTS();
}
