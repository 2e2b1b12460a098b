/*
 * Compares the toolbar overflow icons of the deferring style with those of the style it wraps,
 * asking both with the same option. Expected values come from the platform at run time, so no
 * picture is stored here.
 */
#include "JournalGlimm/Style/DeferredIconStyle.h"

#include <gtest/gtest.h>
#include <QIcon>
#include <QImage>
#include <QStyleOption>

namespace jg {

namespace {

// The overflow icons are read at their first use, and then they are the
// platform style's own, in both directions and at every size it has.
TEST(DeferredIconStyleTest, TheToolbarOverflowIconsDrawAsThePlatformStylesOnceUsed)
{
    DeferredIconStyle style;
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            SCOPED_TRACE(testing::Message() << which << " direction " << direction);
            QStyleOption option;
            option.direction = direction;
            const QIcon deferred = style.standardIcon(which, &option);
            const QIcon platform = style.baseStyle()->standardIcon(which, &option);
            // Two empty icons would pass the comparisons below, so the platform must really have
            // one.
            ASSERT_FALSE(platform.isNull());
            EXPECT_FALSE(deferred.isNull());
            EXPECT_EQ(deferred.availableSizes(), platform.availableSizes());
            for (const int size : {12, 16, 32}) {
                EXPECT_EQ(deferred.actualSize(QSize(size, size)), platform.actualSize(QSize(size, size)));
                // At 1.5 a 12-pixel icon needs 18 device pixels, so this also covers sizes the
                // icon may have to scale to.
                for (const qreal scale : {1.0, 1.5, 2.0}) {
                    const QPixmap drawn = deferred.pixmap(QSize(size, size), scale);
                    const QPixmap expected = platform.pixmap(QSize(size, size), scale);
                    EXPECT_EQ(drawn.toImage(), expected.toImage()) << size << " at " << scale;
                    // Comparing images covers their pixels, not the ratio at which they are drawn,
                    // so that is checked separately.
                    EXPECT_EQ(drawn.devicePixelRatio(), expected.devicePixelRatio())
                        << size << " at " << scale;
                }
                EXPECT_EQ(deferred.pixmap(QSize(size, size), QIcon::Disabled).toImage(),
                          platform.pixmap(QSize(size, size), QIcon::Disabled).toImage());
            }
        }
    }
}

} // namespace

} // namespace jg
