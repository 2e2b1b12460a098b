#pragma once

#include "support/PrivateXDisplay.h"

#include <gtest/gtest.h>
#include <QGuiApplication>

// Xlib's own name for a connection, declared here so that Qt's headers can
// still follow this one (Xlib's macros break them).
typedef struct _XDisplay Display;

namespace jg::test {

// A test that talks to the private X server it runs on (scripts/with-xvfb)
// through Xlib; skipped anywhere else.
class PrivateX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::optional<QString> why = privateXDisplayUnavailable()) {
            GTEST_SKIP() << why->toStdString();
        }
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_display = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
    }

    Display* m_display = nullptr;
};

} // namespace jg::test
