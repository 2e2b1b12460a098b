#include "JournalGlimm/MainWindow/ToolbarCapsule.h"

#include "JournalGlimm/MainWindow/RecordCapsuleStyle.h"
#include "JournalGlimm/MainWindow/WriteCapsuleStyle.h"
#include "JournalGlimm/Style/Palette.h"

#include <gtest/gtest.h>
#include <QFontMetricsF>

namespace jg {

namespace {

using Kind = ToolbarCapsule::Part::Kind;

enum class Style { record, write };

struct Interaction {
    bool hovering = false;
    bool pressed = false;
    bool enabled = true;
    bool reduceMotion = false;
    bool dark = false;
};

CapsuleLook lookOf(Style style, const Interaction& at)
{
    const CapsuleState state{at.hovering, at.enabled, at.dark, at.reduceMotion};
    return style == Style::record ? RecordCapsuleStyle::look(state, at.pressed)
                                  : WriteCapsuleStyle::look(state, at.pressed);
}

} // namespace

TEST(ToolbarCapsuleTest, BothStylesLiftAndWidenTheShadowWhileHoveredAndHoldStillUnderReduceMotion)
{
    const struct {
        const char* name;
        Style style;
        Interaction at;
        double lift, scale, opacity, shadowRadius, shadowOffsetY;
    } cases[] = {
        {"record resting", Style::record, {}, 0, 1, 1, 8, 3},
        {"record hovered", Style::record, {.hovering = true}, 1, 1, 1, 12, 3},
        {"record pressed", Style::record, {.hovering = true, .pressed = true}, 0, 0.96, 1, 8, 3},
        {"record disabled", Style::record, {.hovering = true, .enabled = false}, 0, 1, 0.6, 8, 3},
        {"record hovered, reduce motion",
         Style::record,
         {.hovering = true, .reduceMotion = true},
         0,
         1,
         1,
         12,
         3},
        {"record pressed, reduce motion",
         Style::record,
         {.hovering = true, .pressed = true, .reduceMotion = true},
         0,
         1,
         1,
         8,
         3},
        {"write resting", Style::write, {}, 0, 1, 1, 4, 2},
        {"write hovered", Style::write, {.hovering = true}, 1, 1, 1, 8, 2},
        {"write pressed", Style::write, {.hovering = true, .pressed = true}, 0, 0.96, 1, 4, 2},
        {"write disabled", Style::write, {.enabled = false}, 0, 1, 0.6, 4, 2},
        {"write hovered, reduce motion",
         Style::write,
         {.hovering = true, .reduceMotion = true},
         0,
         1,
         1,
         8,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CapsuleLook look = lookOf(c.style, c.at);
        EXPECT_EQ(look.lift, c.lift);
        EXPECT_EQ(look.scale, c.scale);
        EXPECT_EQ(look.opacity, c.opacity);
        EXPECT_EQ(look.shadowRadius, c.shadowRadius);
        EXPECT_EQ(look.shadowOffsetY, c.shadowOffsetY);
    }
    EXPECT_EQ(CapsuleLook::height, 30);
}

TEST(ToolbarCapsuleTest, TheRecordCapsuleGlowsRedAndTheWriteCapsuleIsRuledPaperTintedWhileLifted)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const CapsuleLook record = lookOf(Style::record, {.dark = dark});
        EXPECT_EQ(record.label, QColor(Qt::white));
        EXPECT_EQ(record.fillTop, Palette::record().resolve(dark));
        EXPECT_EQ(record.fillBottom, Palette::recordDeep().resolve(dark));
        EXPECT_EQ(record.shadowColor, Palette::record().resolve(dark));
        EXPECT_EQ(record.shadowOpacity, 0.35);
        EXPECT_EQ(record.borderWidth, 0);

        const CapsuleLook write = lookOf(Style::write, {.dark = dark});
        const CapsuleLook lifted = lookOf(Style::write, {.hovering = true, .dark = dark});
        EXPECT_EQ(write.label, Palette::ink().resolve(dark));
        EXPECT_EQ(write.fillTop, Palette::paper().resolve(dark));
        EXPECT_EQ(write.fillBottom, write.fillTop);
        EXPECT_EQ(write.borderWidth, 1);
        EXPECT_EQ(write.border, Palette::rule().resolve(dark));
        EXPECT_EQ(write.shadowColor, QColor(Qt::black));
        EXPECT_EQ(write.shadowOpacity, dark ? 0.35 : 0.08);
        EXPECT_EQ(write.overlay.alpha(), 0);
        EXPECT_NEAR(lifted.overlay.alphaF(), 0.07, 0.005);
        EXPECT_EQ(lifted.overlay.rgb(), Palette::controlTint().resolve(dark).rgb());
    }
}

TEST(ToolbarCapsuleTest, TheCapsuleIsThirtyPixelsHighAndExactlyAsWideAsItsPaddedRow)
{
    const double clockWidth =
        std::ceil(QFontMetricsF(ToolbarCapsule::labelFont()).horizontalAdvance(QStringLiteral("00:05")));
    const ToolbarCapsule::Layout recording =
        ToolbarCapsule::layout({{{Kind::dot, {}}, {Kind::text, QStringLiteral("00:05")}}, 7, 14});
    EXPECT_EQ(recording.capsule, QRectF(0, 0, 14 + 10 + 7 + clockWidth + 14, 30));
    ASSERT_EQ(recording.parts.size(), 2);
    EXPECT_EQ(recording.parts.at(0), QRectF(14, 10, 10, 10)) << "the mark's box is centred";
    EXPECT_EQ(recording.parts.at(1), QRectF(31, 0, clockWidth, 30));

    // Compact: a 10 px box and 10 px either side make a round 30 px capsule.
    EXPECT_EQ(ToolbarCapsule::layout({{{Kind::stopSquare, {}}}, 7, 10}).capsule, QRectF(0, 0, 30, 30));
}

TEST(ToolbarCapsuleTest, ABlendMovesEveryNumberPartOfTheWay)
{
    const CapsuleLook resting = lookOf(Style::write, {});
    const CapsuleLook lifted = lookOf(Style::write, {.hovering = true});
    const CapsuleLook half = CapsuleLook::blend(resting, lifted, 0.5);
    EXPECT_EQ(half.lift, 0.5);
    EXPECT_EQ(half.shadowRadius, 6);
    EXPECT_NEAR(half.overlay.alphaF(), 0.035, 0.005);
    EXPECT_EQ(CapsuleLook::blend(resting, lifted, 0), resting);
    EXPECT_EQ(CapsuleLook::blend(resting, lifted, 1), lifted);
}

} // namespace jg
