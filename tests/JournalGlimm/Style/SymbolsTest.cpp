/*
 * Draws the bundled icons and checks their size and colour pixel by pixel, then checks that names
 * which match no icon are refused. The first test takes its names from the resource folder itself,
 * so a newly added icon is covered without a change here.
 */
#include "JournalGlimm/Style/Symbols.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QPainter>

namespace jg {

TEST(SymbolsTest, EveryBundledSymbolDrawsInTheColourItIsGivenAndNothingElse)
{
    const QStringList files = QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*.svg")});
    // An empty folder would let the loop below pass without checking a thing.
    ASSERT_FALSE(files.isEmpty());
    for (const char* name : {"checkmark", "mic.fill", "hourglass", "arrow.uturn.backward"}) {
        EXPECT_TRUE(files.contains(QString::fromLatin1(name) + QStringLiteral(".svg"))) << name;
    }
    const QColor tint(0x6549BD);
    for (const QString& file : files) {
        // Drops the four characters of ".svg", as symbols are asked for by their bare name.
        const QString name = file.chopped(4);
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(Symbols::has(name));
        // Size 11 at a device ratio of 2 gives 22 by 22 pixels.
        const QImage image = Symbols::image(name, 11, tint, 2);
        ASSERT_EQ(image.size(), QSize(22, 22)) << "drawn at the device's pixels";
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(11, 11));
        int covered = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = qUnpremultiply(image.pixel(x, y));
                // Very faint pixels are left out, because undoing the premultiplication of a small
                // alpha rounds the colour too coarsely to compare.
                if (qAlpha(pixel) > 64) {
                    ++covered;
                    EXPECT_LE(std::abs(qRed(pixel) - tint.red()) + std::abs(qGreen(pixel) - tint.green()) +
                                  std::abs(qBlue(pixel) - tint.blue()),
                              6);
                }
            }
        }
        // Of the 484 pixels more than 22 must be covered, so a blank drawing fails.
        EXPECT_GT(covered, 22) << "the symbol shows";
    }
}

TEST(SymbolsTest, AnUnknownNameOrAPathPaintsNothing)
{
    for (const char* name :
         {"no.such.symbol", "../i18n/en", "", "icons/checkmark", "/usr/share/pixmaps/debian-logo.png"}) {
        EXPECT_FALSE(Symbols::has(QString::fromLatin1(name))) << name;
        QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Painting reports the refusal through its result, so the caller can tell that no symbol
        // was drawn.
        EXPECT_FALSE(Symbols::paint(painter, QRectF(0, 0, 12, 12), QString::fromLatin1(name), Qt::black))
            << name;
    }
}

} // namespace jg
