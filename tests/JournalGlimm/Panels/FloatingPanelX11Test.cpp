// The floating panels' shadow on a private X server (scripts/with-xvfb),
// where no compositing manager runs until the test plays one by owning its
// selection: only then may the window be a see-through frame with a shadow.
#include "JournalGlimm/Panels/FloatingPanel.h"
#include "Platform/Desktop/DesktopWindows.h"
#include "support/PrivateX11Test.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QWidget>
#include <X11/Xlib.h>

namespace jg {

namespace {

class FloatingPanelX11Test : public test::PrivateX11Test {
protected:
    // Owns (or gives up) the selection a compositing manager of the default
    // screen holds.
    void playCompositingManager(bool playing)
    {
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(m_display));
        const Atom selection = XInternAtom(m_display, name.constData(), False);
        if (playing) {
            m_owner = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
            XSetSelectionOwner(m_display, selection, m_owner, CurrentTime);
        } else {
            XSetSelectionOwner(m_display, selection, None, CurrentTime);
            XDestroyWindow(m_display, m_owner);
        }
        XSync(m_display, False);
    }

    static std::unique_ptr<FloatingPanel> makePanel()
    {
        return std::make_unique<FloatingPanel>(new QWidget, QSize(340, 76), QGuiApplication::primaryScreen());
    }

    ::Window m_owner = 0;
};

TEST_F(FloatingPanelX11Test, ThePanelCastsItsShadowOnlyWhereACompositingManagerRuns)
{
    EXPECT_EQ(DesktopWindows::isComposited(), false);
    const std::unique_ptr<FloatingPanel> plain = makePanel();
    EXPECT_FALSE(plain->castsShadow());
    EXPECT_EQ(plain->size(), QSize(340, 76)) << "the window is the card alone";
    EXPECT_EQ(plain->cardRect(), QRect(0, 0, 340, 76));
    const QRegion outline = plain->mask();
    EXPECT_TRUE(outline.contains(QPoint(170, 38)));
    EXPECT_TRUE(outline.contains(QPoint(170, 0)));
    for (const QPoint corner : {QPoint(0, 0), QPoint(339, 0), QPoint(0, 75), QPoint(339, 75)}) {
        EXPECT_FALSE(outline.contains(corner)) << "cut to the rounded card, no black corners";
    }

    playCompositingManager(true);
    EXPECT_EQ(DesktopWindows::isComposited(), true);
    const std::unique_ptr<FloatingPanel> shadowed = makePanel();
    EXPECT_TRUE(shadowed->castsShadow());
    EXPECT_EQ(shadowed->size(), QSize(340, 76).grownBy(FloatingPanel::shadowMargins()));
    EXPECT_TRUE(shadowed->mask().isEmpty());
    playCompositingManager(false);
}

} // namespace

} // namespace jg
