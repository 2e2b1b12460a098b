// The main of every test program: a QApplication on the offscreen platform, so
// widgets, images and fonts work with no display. Test discovery runs the
// binaries too, so the default must be set here and not only by ctest.
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QApplication>
#include <QLocale>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QLocale::setDefault(QLocale::c());
    ::testing::InitGoogleMock(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName("JournalGlimmTests");
    return RUN_ALL_TESTS();
}
