#include "JournalGlimm/Foundation/Announcer.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QWidget>

namespace jg {

// Without a screen reader listening (and the offscreen platform has none) Qt
// drops accessibility events before anyone sees them, so what is checked is
// what the event would carry: the text on a widget no one ever sees.
TEST(AnnouncerTest, TheDesktopAnnouncerPutsTheTextOnOneWidgetThatIsNeverShown)
{
    Announcer::shared().announce(QStringLiteral("Entry ready: A walk by the river"));
    Announcer::shared().announce(QStringLiteral("Entry ready: Lunch"));

    QList<QWidget*> labels;
    for (QWidget* widget : QApplication::allWidgets()) {
        EXPECT_FALSE(widget->isVisible()) << "an announcement shows no window";
        if (widget->objectName() == QStringLiteral("announcement")) {
            labels.append(widget);
        }
    }
    ASSERT_EQ(labels.size(), 1) << "one label serves every announcement";
    EXPECT_EQ(labels.first()->accessibleName(), "Entry ready: Lunch");
}

} // namespace jg
