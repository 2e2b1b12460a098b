/*
 * Checks GlimmRenderer from numbers up to pixels. Small helpers build a frame, a configuration and
 * a renderer; the tests then ask the renderer for poses, hops, sparks and pencil positions at
 * chosen times and compare them with values worked out by hand. The renderer is driven by the
 * times in its frame and arguments, so no clock is needed and results repeat exactly. The last two
 * tests draw whole frames: one compares them with stored pictures, the other makes sure that
 * nothing is painted outside the reported bounds.
 */
#include "JournalGlimm/Mascot/GlimmRenderer.h"

#include "JournalGlimm/Mascot/PencilPaths.h"
#include "JournalGlimm/Style/Palette.h"
#include "support/BuildPaths.h"
#include "support/MascotScene.h"
#include "support/PixelProbes.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

namespace jg {

namespace {

constexpr double tolerance = 1e-9;

// The configuration most tests start from. Its scale of 1.4 is the reference for lengths such as
// the hop height, and tests change single fields on their own copy, for example the focus, the
// scale or the compact flag.
GlimmConfig homeConfig()
{
    return {.anchor = {255.0 / 350, 0.625},
            .orbitCenter = {-80, -18},
            .orbitRadius = {118, 16},
            .writingDrift = 70,
            .focus = QPointF(-80, 80),
            .restOffset = {-32, 8},
            .scale = 1.4};
}

GlimmRenderer rendererFor(const GlimmFrame& frame, const GlimmConfig& config = homeConfig(),
                          GlimmCharacter character = GlimmCharacter::luna)
{
    // Built on the first call and shared by later ones, so the colours outlive each renderer
    // returned here. Both sets are for the light appearance; a test that needs the dark one builds
    // its own renderer.
    static const GlimmColors lunaColors(false, GlimmStyle::luna());
    static const GlimmColors pipColors(false, GlimmStyle::pip());
    const bool pip = character == GlimmCharacter::pip;
    return GlimmRenderer(frame, config, QPointF(255, 100), pip ? pipColors : lunaColors,
                         GlimmStyle::of(character));
}

void expectPoseNear(const GlimmRenderer::Pose& actual, const GlimmRenderer::Pose& expected)
{
    // Flattens a pose so that one loop can compare it and a failure can name the index: 0 is x, 4
    // is flapAmplitude, 15 is handY. A field added to Pose goes unchecked here until it joins this
    // list.
    const auto fields = [](const GlimmRenderer::Pose& p) {
        return std::array{p.x,    p.y,   p.tilt,  p.flap,  p.flapAmplitude, p.flapRate,    p.glow, p.opacity,
                          p.fold, p.nod, p.lookX, p.lookY, p.handX,         p.pencilAngle, p.grip, p.handY};
    };
    const auto a = fields(actual);
    const auto e = fields(expected);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i], e[i], 1e-9) << "field " << i;
    }
}

void expectPencilNear(const GlimmRenderer::PencilPose& actual, const GlimmRenderer::PencilPose& expected)
{
    EXPECT_NEAR(actual.handX, expected.handX, 1e-9);
    EXPECT_NEAR(actual.handY, expected.handY, 1e-9);
    EXPECT_NEAR(actual.angle, expected.angle, 1e-9);
    EXPECT_NEAR(actual.grip, expected.grip, 1e-9);
}

// The default time of 3.7 and the orbit time of 2.1 are the values the tests pass again to pose()
// and blendedPose(), so both sides of a comparison describe the same moment. Lean, wave and
// reduceMotion keep their defaults unless a test sets them.
GlimmFrame frameIn(GlimmState state, GlimmState previous, double sinceChange, double time = 3.7)
{
    return {.state = state,
            .previous = previous,
            .time = time,
            .sinceChange = sinceChange,
            .orbitTime = 2.1,
            .level = 0.5};
}

} // namespace

TEST(GlimmRendererTest, AStateChangeStartsAtThePreviousPoseAndBlendsForItsOwnTime)
{
    struct Case {
        GlimmState previous;
        GlimmState state;
        double blendSeconds;
    };
    // The blend time depends on both ends of the change. Leaving resting takes 0.5 s, even into an
    // error; entering an error from writing takes 0.6 s; the other pairs here take 0.7 s.
    const Case cases[] = {
        {GlimmState::idle, GlimmState::listening, 0.7},   {GlimmState::listening, GlimmState::writing, 0.7},
        {GlimmState::writing, GlimmState::error, 0.6},    {GlimmState::resting, GlimmState::listening, 0.5},
        {GlimmState::resting, GlimmState::error, 0.5},    {GlimmState::error, GlimmState::idle, 0.7},
        {GlimmState::paused, GlimmState::listening, 0.7}, {GlimmState::done, GlimmState::resting, 0.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(GlimmStates::caseName(c.previous).toStdString() + " to " +
                     GlimmStates::caseName(c.state).toStdString());
        const double t = 3.7;
        const double orbit = 2.1;
        // Without a lean, so the blend alone is seen.
        GlimmFrame frame = frameIn(c.state, c.previous, 0, t);
        const GlimmRenderer renderer = rendererFor(frame);
        // Both end poses are taken at the same time and orbit as the blend. They move on their own
        // as well, so ends from another moment would not match.
        const GlimmRenderer::Pose previous = renderer.pose(c.previous, t, orbit);
        const GlimmRenderer::Pose target = renderer.pose(c.state, t, orbit);
        expectPoseNear(renderer.blendedPose(t, 0, orbit), previous);
        const GlimmRenderer::Pose halfway = renderer.blendedPose(t, c.blendSeconds / 2, orbit);
        // Halfway in time has to be halfway in pose, so the easing must pass through 0.5 at its
        // middle. For a 0.7 s blend that is the pose at 0.35 s.
        expectPoseNear(halfway, GlimmRenderer::Pose::mix(previous, target, 0.5));
        // Ten milliseconds before the end the target is not reached yet. Without this check a
        // blend that finishes too early would pass.
        EXPECT_NE(renderer.blendedPose(t, c.blendSeconds - 0.01, orbit), target);
        expectPoseNear(renderer.blendedPose(t, c.blendSeconds, orbit), target);
    }
}

TEST(GlimmRendererTest, TheLeanTurnsTowardTheFocusExceptInErrorOrWithoutOne)
{
    // Previous and current state are equal and the change lies 5 s back, so no blend is left and
    // any difference from the plain pose comes from the lean.
    GlimmFrame frame = frameIn(GlimmState::listening, GlimmState::listening, 5);
    frame.lean = 1;
    const GlimmRenderer::Pose plain = rendererFor(frame).pose(GlimmState::listening, 3.7, 2.1);
    const GlimmRenderer::Pose leaning = rendererFor(frame).blendedPose(3.7, 5, 2.1);
    // Fully leaning: the eyes look 0.6 units straight at the focus.
    const QPointF toFocus = QPointF(-80, 80) - QPointF(plain.x, plain.y);
    const QPointF look = 0.6 * toFocus / std::hypot(toFocus.x(), toFocus.y());
    EXPECT_NEAR(leaning.lookX, look.x(), tolerance);
    EXPECT_NEAR(leaning.lookY, look.y(), tolerance);
    // The body tips by 0.15 toward the side of the focus: negative when the focus lies to the left
    // of the figure, positive otherwise.
    EXPECT_NEAR(leaning.tilt, plain.tilt + (toFocus.x() < 0 ? -0.15 : 0.15), tolerance);

    GlimmConfig noFocus = homeConfig();
    noFocus.focus.reset();
    const GlimmRenderer unfocused = rendererFor(frame, noFocus);
    // Exact equality is meant here: without a focus a full lean must leave the pose untouched, not
    // merely close to it.
    EXPECT_EQ(unfocused.blendedPose(3.7, 5, 2.1), unfocused.pose(GlimmState::listening, 3.7, 2.1));
    // Both states change together, since otherwise the frame would describe a change from
    // listening into the error.
    frame.state = frame.previous = GlimmState::error;
    const GlimmRenderer failing = rendererFor(frame);
    EXPECT_EQ(failing.blendedPose(3.7, 5, 2.1), failing.pose(GlimmState::error, 3.7, 2.1));
}

TEST(GlimmRendererTest, TheCelebrationHopsCrouchingRisingFallingAndSettling)
{
    struct Case {
        double since;
        GlimmRenderer::Hop hop;
    };
    // H = 12 points at the reference scale.
    const Case cases[] = {
        {0.04, {0, 1.015, 0.95}},              // crouching, halfway
        {0.17, {-9, 0.9925, 1.005}},           // rising, u = 0.5
        {0.34, {-9, 0.99, 1.02}},              // falling, u = 0.5
        {0.46, {0, 1.06, 0.93}},               // landed, squashed
        {0.6, {0, 1.041015625, 0.9521484375}}, // settling
        {0.75, {0, 1, 1}},                     // over
        {-0.1, {0, 1, 1}},                     // not started yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.since);
        const GlimmRenderer::Hop hop =
            rendererFor(frameIn(GlimmState::done, GlimmState::idle, c.since)).hop();
        EXPECT_NEAR(hop.dy, c.hop.dy, tolerance);
        EXPECT_NEAR(hop.sx, c.hop.sx, tolerance);
        EXPECT_NEAR(hop.sy, c.hop.sy, tolerance);
    }
    GlimmConfig small = homeConfig();
    small.scale = 0.7;
    // The height follows the scale: 12 * 0.7 / 1.4 = 6 points, and three quarters of that, at the
    // middle of the rise, is 4.5.
    EXPECT_NEAR(rendererFor(frameIn(GlimmState::done, GlimmState::idle, 0.17), small).hop().dy, -4.5,
                tolerance);
    GlimmFrame still = frameIn(GlimmState::done, GlimmState::idle, 0.17);
    still.reduceMotion = true;
    EXPECT_EQ(rendererFor(still).hop(), GlimmRenderer::Hop{});
    // The hop belongs to the current state. A figure that has just left the celebration does not
    // hop, although its previous state is done.
    EXPECT_EQ(rendererFor(frameIn(GlimmState::idle, GlimmState::done, 0.17)).hop(), GlimmRenderer::Hop{});
}

TEST(GlimmRendererTest, TheBurstIsGoneAfterOnePointOTwoSecondsAndThePencilIsDownByOnePointThreeFive)
{
    const auto burstCount = [](double since, DecorationLevel decoration) {
        GlimmConfig config = homeConfig();
        config.decoration = decoration;
        return rendererFor(frameIn(GlimmState::done, GlimmState::idle, since), config).burst({0, 0}).count;
    };
    // The count covers only sparks visible at that moment. None has started at 0.08 s, all are out
    // at 0.5 s, and the last one goes between 1.01 and 1.02 s.
    EXPECT_EQ(burstCount(0.08, DecorationLevel::playful), 0);
    EXPECT_EQ(burstCount(0.5, DecorationLevel::playful), 8);
    EXPECT_EQ(burstCount(0.5, DecorationLevel::calm), 5);
    EXPECT_EQ(burstCount(1.01, DecorationLevel::playful), 1);
    EXPECT_EQ(burstCount(1.02, DecorationLevel::playful), 0);

    // Returns what heldPencil() gives beside the pencil of the blended pose itself. While the two
    // differ, the celebration is holding the pencil up; once they agree, the pose has it back.
    const auto held = [](double since, bool compact) {
        GlimmConfig config = homeConfig();
        config.compact = compact;
        const GlimmRenderer renderer =
            rendererFor(frameIn(GlimmState::done, GlimmState::idle, since), config);
        const GlimmRenderer::Pose pose = renderer.blendedPose(3.7, since, 2.1);
        return std::pair(renderer.heldPencil(pose),
                         GlimmRenderer::PencilPose{pose.handX, pose.handY, pose.pencilAngle, pose.grip});
    };
    // The angle is pi + 0.3, or pi + 0.5 in a compact slot. At angle 0 the tip points down from
    // the hand, so an angle near pi holds the pencil with its tip up.
    expectPencilNear(held(0.5, false).first, {8.4, -8, 3.441592653589793, 0.41});
    expectPencilNear(held(0.5, true).first, {7.2, -4.6, 3.641592653589793, 0.5});
    EXPECT_GT(std::abs(held(1.3, false).first.angle - held(1.3, false).second.angle), 0.01);
    expectPencilNear(held(1.35, false).first, held(1.35, false).second);
    // A negative time since the change means that the celebration is still waiting to start, so
    // the pencil must be exactly the pose's own.
    EXPECT_EQ(held(-0.2, false).first, held(-0.2, false).second);

    GlimmFrame still = frameIn(GlimmState::error, GlimmState::error, 10);
    still.reduceMotion = true;
    const GlimmRenderer renderer = rendererFor(still);
    // With reduced motion a settled error has one fixed pencil pose, so it can be compared exactly
    // and not within a tolerance.
    EXPECT_EQ(renderer.heldPencil(renderer.blendedPose(0, 10, 0)),
              (GlimmRenderer::PencilPose{4.2, 0.5, -1.25, 0.22}));
}

TEST(GlimmRendererTest, PipsBurstUsesItsAccentForSparksZeroFourAndSeven)
{
    const GlimmColors colors(false, GlimmStyle::pip());
    // The calm burst has five sparks, numbered 0 to 4, so the accent on spark 7 can only show in
    // the playful one with its eight.
    for (const auto& [decoration, accented] : {std::pair(DecorationLevel::playful, QList<int>{0, 4, 7}),
                                               std::pair(DecorationLevel::calm, QList<int>{0, 4})}) {
        GlimmConfig config = homeConfig();
        config.decoration = decoration;
        const GlimmRenderer::Sparks burst =
            rendererFor(frameIn(GlimmState::done, GlimmState::idle, 0.5), config, GlimmCharacter::pip)
                .burst({0, 0});
        for (int i = 0; i < burst.count; ++i) {
            SCOPED_TRACE(i);
            // The accent goes before the alternation of odd warm and even gold. A playful burst
            // therefore runs accent, warm, gold, warm, accent, warm, gold, accent.
            const QColor expected = accented.contains(i) ? colors.burstAccent
                                    : i % 2 != 0         ? colors.sparkleWarm
                                                         : colors.sparkleGold;
            EXPECT_EQ(burst.items[std::size_t(i)].color, expected);
        }
    }
    // The loop proves nothing about the accent unless it differs from both of the colours it
    // replaces.
    EXPECT_NE(colors.burstAccent, colors.sparkleGold);
    EXPECT_NE(colors.burstAccent, colors.sparkleWarm);
}

TEST(GlimmRendererTest, BlinksFallOnAFourAndAHalfSecondGridAndOneCycleInTenBlinksTwice)
{
    int doubles = 0;
    const int cycles = 400;
    for (int c = 0; c < cycles; ++c) {
        // Recomputes the start of a cycle's blink. The hash less 0.5, times 1.7, shifts it by at
        // most 0.85 s either way, so two starts are at least 4.5 - 1.7 = 2.8 s apart and the
        // probes up to 1 s after a start cannot meet the next blink. In cycle 0 the start may lie
        // before time zero.
        const double start = 4.5 * c + (GlimmRenderer::hash(12.9898 * c + 547.631) - 0.5) * 1.7;
        SCOPED_TRACE(c);
        EXPECT_LE(std::abs(start - 4.5 * c), 0.85);
        EXPECT_EQ(GlimmRenderer::blink(start - 0.01), 0);
        EXPECT_NEAR(GlimmRenderer::blink(start + 0.03), 0.5, 1e-6);
        EXPECT_EQ(GlimmRenderer::blink(start + 0.075), 1);
        EXPECT_NEAR(GlimmRenderer::blink(start + 0.125), 0.5, 1e-6);
        EXPECT_EQ(GlimmRenderer::blink(start + 0.2), 0);
        // A second blink, where there is one, is fully shut 0.3 s after the first was: 0.075 + 0.3
        // = 0.375.
        if (GlimmRenderer::blink(start + 0.375) == 1) {
            ++doubles;
        }
        // Open between blinks.
        EXPECT_EQ(GlimmRenderer::blink(start + 1.0), 0);
    }
    // One in ten would be 40 of 400 cycles. The hash spreads them unevenly, so any count from 21
    // to 59 passes; being computed and not random, it is the same on each run.
    EXPECT_GT(doubles, cycles * 5 / 100);
    EXPECT_LT(doubles, cycles * 15 / 100);
}

TEST(GlimmRendererTest, ListeningLeavesAtMostFiveSparksAndInSilenceAboutAQuarterOfThem)
{
    const auto sparksAt = [](double time, double level) {
        GlimmFrame frame = frameIn(GlimmState::listening, GlimmState::listening, 10, time);
        frame.level = level;
        return rendererFor(frame).trail().count;
    };
    int loud = 0;
    int quiet = 0;
    int most = 0;
    for (int i = 0; i < 2000; ++i) {
        // Steps through 400 seconds, five samples to the second, so that many different sparks
        // take part in the counts.
        const double time = 100 + 0.2 * i + 0.07;
        const int all = sparksAt(time, 1);
        most = std::max(most, all);
        loud += all;
        quiet += sparksAt(time, 0);
    }
    EXPECT_LE(most, 5);
    EXPECT_EQ(loud, 2000 * 4); // four slots alive at any moment, all kept
    // Silence thins out the same slots that are all kept at full level: about 2000 of the 8000
    // loud sparks remain, give or take 240.
    EXPECT_NEAR(double(quiet) / loud, 0.25, 0.03);
    // Paused and failing figures leave no sparks.
    EXPECT_EQ(rendererFor(frameIn(GlimmState::paused, GlimmState::paused, 10)).trail().count, 0);
    EXPECT_EQ(rendererFor(frameIn(GlimmState::error, GlimmState::error, 10)).trail().count, 0);
}

TEST(GlimmRendererTest, WritingSparksLeaveThePencilTipAndSinkByTheDrift)
{
    GlimmConfig config = homeConfig();
    config.focus.reset();
    // A spark born a moment ago sits at the tip (plus its sideways jitter).
    const double born = 0.55 * 20;
    GlimmFrame frame = frameIn(GlimmState::writing, GlimmState::writing, 30, born + 1e-7);
    const GlimmRenderer renderer = rendererFor(frame, config);
    const GlimmRenderer::Sparks sparks = renderer.trail();
    ASSERT_GE(sparks.count, 1);
    const GlimmRenderer::Pose pose = renderer.blendedPose(born, 30, 2.1);
    // The grip is the share of the pencil's length behind the hand, so the tip lies (1 - grip) *
    // 34 beyond it. With a grip of 0.5 that would be 17 units.
    const double ahead = (1 - pose.grip) * 34;
    const QPointF tip(pose.handX - ahead * std::sin(pose.pencilAngle),
                      pose.handY + ahead * std::cos(pose.pencilAngle));
    // Goes from figure to view coordinates: turn the tip by the body's tilt, scale it by 1.4, then
    // add the anchor and the pose's position. The position itself is not scaled. The jitter is at
    // most 3 points to either side.
    const QPointF rotated(tip.x() * std::cos(pose.tilt) - tip.y() * std::sin(pose.tilt),
                          tip.x() * std::sin(pose.tilt) + tip.y() * std::cos(pose.tilt));
    const QPointF expected = QPointF(255, 100) + QPointF(pose.x, pose.y) + 1.4 * rotated +
                             QPointF((GlimmRenderer::hash(12.9898 * 20) - 0.5) * 6, 0);
    EXPECT_NEAR(sparks.items[0].centre.x(), expected.x(), 1e-4);
    EXPECT_NEAR(sparks.items[0].centre.y(), expected.y(), 1e-4);
    EXPECT_LT(sparks.items[0].opacity, 1e-9); // fades in

    // Small slots hold the short pencil, everywhere its length counts.
    struct Case {
        bool compact;
        double scale;
        double length;
    };
    // Either reason is enough for the short pencil: a compact slot at any of these scales, or a
    // scale of 0.9. A scale of exactly 1.0 still gets the long one.
    for (const Case& c :
         {Case{false, 1.4, 34}, Case{true, 1.4, 27}, Case{false, 0.9, 27}, Case{false, 1.0, 34}}) {
        GlimmConfig slot = homeConfig();
        slot.compact = c.compact;
        slot.scale = c.scale;
        EXPECT_EQ(rendererFor(frame, slot).pencil().length, c.length) << c.compact << " " << c.scale;
    }
}

TEST(GlimmRendererTest, TheWritingPencilTipTracesTheStrokeWhileTheHandFollows)
{
    const GlimmRenderer renderer = rendererFor(frameIn(GlimmState::writing, GlimmState::writing, 10));
    // The times cover both parts of the 1.45 s cycle: up to 1.1 the pencil writes, at 1.25 and 1.4
    // it is on its way back.
    for (const double t : {0.0, 0.3, 0.6, 1.1, 1.25, 1.4}) {
        SCOPED_TRACE(t);
        const GlimmRenderer::Stroke stroke = GlimmRenderer::pencilStroke(t);
        const GlimmRenderer::PencilPose pencil = renderer.writingPencil(t);
        // The hand takes up only 0.35 of the sideways movement and the angle makes up the rest.
        // From offset -3 to 3 the hand goes from 6.55 to 8.65, while the tip goes from 0 to 6.
        EXPECT_NEAR(pencil.handX, 0.35 * stroke.offset.x() + 7.6, tolerance);
        const double ahead = (1 - pencil.grip) * 34;
        EXPECT_NEAR(pencil.handX - ahead * std::sin(pencil.angle), stroke.offset.x() + 3, 1e-9);
        EXPECT_NEAR(pencil.handY + ahead * std::cos(pencil.angle), stroke.offset.y() + 14, 1e-9);
    }
    // Writing left to right, then back with the pencil lifted and a nod.
    EXPECT_NEAR(GlimmRenderer::pencilStroke(0).offset.x(), -3, tolerance);
    // Taken just before 1.2 s, where the written stroke ends and the way back begins. Halfway
    // back, at 1.325 s, the lift and the nod are at their peak.
    EXPECT_NEAR(GlimmRenderer::pencilStroke(1.2 - 1e-9).offset.x(), 3, 1e-6);
    EXPECT_NEAR(GlimmRenderer::pencilStroke(1.325).offset.y(), -2, tolerance);
    EXPECT_NEAR(GlimmRenderer::pencilStroke(1.325).nod, 1, tolerance);
    EXPECT_NEAR(GlimmRenderer::pencilStroke(1.45 + 0.3).offset.x(),
                GlimmRenderer::pencilStroke(0.3).offset.x(), 1e-9);
}

// Every state of both companions in both appearances against the pictures
// checked in under tests/fixtures/mascot. The mascot draws no text, so the
// renders do not depend on fonts; a small difference per channel allows for
// the rounding of another processor. JG_UPDATE_MASCOT_REFERENCES=1 rewrites
// the pictures (look at them before committing); a mismatch leaves the new
// render beside the test program.
TEST(GlimmRendererTest, EveryStateOfBothCompanionsLooksAsItsReferencePicture)
{
    constexpr int channelTolerance = 6;
    // Luna's glow and the sparks take their colours from the palette style in force, so the
    // pictures only match under one fixed style, whatever ran before.
    Palette::setStyle(AppStyle::paper);
    const QDir references(test::BuildPaths::fixture(u"mascot"));
    const bool updating = qEnvironmentVariableIntValue("JG_UPDATE_MASCOT_REFERENCES") == 1;
    const QDir mismatches(QCoreApplication::applicationDirPath() + QStringLiteral("/mascot-mismatches"));
    for (const GlimmState state : GlimmStates::allCases) {
        for (const GlimmCharacter character : GlimmCharacters::allCases) {
            for (const ColorScheme scheme : ColorSchemes::allCases) {
                const test::MascotScene::Shot shot{.state = state, .character = character, .scheme = scheme};
                const QString name = test::MascotScene::fileName(shot);
                SCOPED_TRACE(name.toStdString());
                const QImage actual = test::MascotScene::render(shot);
                if (updating) {
                    ASSERT_TRUE(actual.save(references.filePath(name), "PNG", 0)); // smallest file
                    continue;
                }
                // A loaded PNG may come in another pixel format, so it is brought to premultiplied
                // ARGB before channels are compared. A missing picture loads as a null image and
                // then fails on its size.
                const QImage expected =
                    QImage(references.filePath(name)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
                ASSERT_EQ(expected.size(), actual.size());
                const int worst = test::largestChannelDifference(actual, expected);
                EXPECT_LE(worst, channelTolerance);
                // mkpath(".") creates the directory itself and also succeeds when it already
                // exists.
                if (worst > channelTolerance && mismatches.mkpath(QStringLiteral("."))) {
                    actual.save(mismatches.filePath(name));
                }
            }
        }
    }
}

} // namespace jg

namespace jg {

// A view repaints only a frame's bounds (and the last frame's): a pixel drawn
// outside them would stay behind on screen.
TEST(GlimmRendererTest, EveryPixelOfAFrameLiesWithinItsBounds)
{
    const QSize canvas(700, 420);
    const QPointF anchor(350, 230);
    for (const GlimmCharacter character : {GlimmCharacter::luna, GlimmCharacter::pip}) {
        for (const bool dark : {false, true}) {
            const GlimmStyle& style = GlimmStyle::of(character);
            const GlimmColors colors(dark, style);
            for (const GlimmState state : GlimmStates::allCases) {
                for (const double time : {0.0, 0.13, 0.41, 0.77, 1.3, 2.9, 4.45, 7.6}) {
                    // The settings aim for the widest reach: full level, a blend out of idle at
                    // the early times, the wave up before 2 s and the lean on after 1 s. At 1.3 s
                    // lean and wave are both at full.
                    GlimmFrame frame{.state = state,
                                     .previous = GlimmState::idle,
                                     .time = 1000 + time,
                                     .sinceChange = time,
                                     .orbitTime = 3 * time,
                                     .level = 1,
                                     .lean = time > 1 ? 1.0 : 0.0,
                                     .wave = time < 2 ? 1.0 : 0.0};
                    const GlimmRenderer renderer(frame, homeConfig(), anchor, colors, style);
                    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
                    // A new QImage holds undefined pixels. Without the fill, leftovers would count
                    // as drawn.
                    image.fill(Qt::transparent);
                    {
                        // The painter lives in its own block so that it has finished with the
                        // image before the pixels are read.
                        QPainter painter(&image);
                        renderer.draw(painter);
                    }
                    // Rounds outward to whole pixels, so a soft edge that covers part of a border
                    // pixel still counts as inside.
                    const QRect bounds = renderer.bounds().toAlignedRect();
                    // Painting past the canvas is cut off and would go unnoticed, so the bounds
                    // must fit into it for the count to mean anything.
                    ASSERT_TRUE(QRect(QPoint(0, 0), canvas).contains(bounds)) << "the canvas is too small";
                    qsizetype outside = 0;
                    for (int y = 0; y < canvas.height(); ++y) {
                        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                        for (int x = 0; x < canvas.width(); ++x) {
                            // Adds one for each pixel with any alpha at all outside the bounds,
                            // however faint, since even that would leave a trace on screen.
                            outside += qAlpha(line[x]) != 0 && !bounds.contains(x, y);
                        }
                    }
                    EXPECT_EQ(outside, 0) << GlimmStates::caseName(state).toStdString() << " at " << time
                                          << (dark ? " dark" : " light");
                }
            }
        }
    }
}

} // namespace jg
