/*
 * Checks that a menu item marked as destructive is drawn in the record text colour while its
 * neighbour is not. The menu is painted once per appearance and its reddish pixels are counted,
 * and then the palettes of the item options are compared, which also covers the highlighted and
 * disabled states that the picture does not show.
 */
#include "JournalGlimm/Style/RoleMenu.h"

#include "JournalGlimm/Style/Palette.h"
#include "support/PixelProbes.h"

#include <gtest/gtest.h>
#include <QAction>

namespace jg {

namespace {

// Pixels of the item whose red clearly outweighs green and blue: the record
// colour's glyphs, in either appearance, and nothing of grey or black text.
int reddishPixels(const QImage& image, const QRect& item)
{
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence <=.
    for (int y = item.top(); y <= item.bottom(); ++y) {
        for (int x = item.left(); x <= item.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Grey has equal channels and never passes. The paper style's light record text,
            // 0xB02A30, is 176, 42, 48 and leads by 134 and 128, so even partly covered glyph
            // edges can count.
            if (qRed(pixel) > qGreen(pixel) + 60 && qRed(pixel) > qBlue(pixel) + 60) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace

TEST(RoleMenuTest, ADestructiveItemIsDrawnInTheRecordColourAndTheOthersAsUsual)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        RoleMenu menu;
        QAction* copy = menu.addAction(QStringLiteral("Copy Text"));
        menu.addSeparator();
        QAction* remove = menu.addAction(QStringLiteral("Delete…"));
        RoleMenu::setDestructive(remove);
        EXPECT_TRUE(RoleMenu::isDestructive(remove));
        EXPECT_FALSE(RoleMenu::isDestructive(copy));

        const QImage image = test::painted(menu, dark);
        // The number of glyph pixels depends on the font, so a low bound is used and not an exact
        // count.
        EXPECT_GT(reddishPixels(image, menu.actionGeometry(remove)), 10);
        EXPECT_EQ(reddishPixels(image, menu.actionGeometry(copy)), 0);

        const QColor red = Palette::recordText().resolve(dark);
        const QStyleOptionMenuItem destructive = menu.optionFor(remove);
        const QStyleOptionMenuItem plain = menu.optionFor(copy);
        EXPECT_EQ(destructive.palette.color(QPalette::Active, QPalette::Text), red);
        EXPECT_EQ(destructive.palette.color(QPalette::Active, QPalette::ButtonText), red);
        // Highlighted and greyed out, it looks like any other item.
        EXPECT_EQ(destructive.palette.color(QPalette::Active, QPalette::HighlightedText),
                  plain.palette.color(QPalette::Active, QPalette::HighlightedText));
        EXPECT_EQ(destructive.palette.color(QPalette::Disabled, QPalette::Text),
                  plain.palette.color(QPalette::Disabled, QPalette::Text));
    }
}

} // namespace jg
