#pragma once

#include <QApplication>

namespace jg::bench {

// The one application object of a benchmark program that builds models or
// views, made at first use on the offscreen platform unless another is set.
inline QApplication& application()
{
    static int argc = 1;
    static char name[] = "JournalGlimmBench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        return new QApplication(argc, argv);
    }();
    return *app;
}

} // namespace jg::bench
