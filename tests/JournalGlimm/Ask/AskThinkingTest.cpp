/*
 * The test walks one waiting indicator through the settings that decide between the companion's
 * mascot and a plain spinner. Whichever of the two is not in use must be null, and each change of
 * a setting must swap them at once, without rebuilding the indicator.
 */
#include "JournalGlimm/Ask/AskThinking.h"

#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/SpinnerView.h"
#include "support/EnglishInterface.h"
#include "support/LoadedModelTest.h"

#include <QLabel>

namespace jg {

namespace {

using AskThinkingTest = test::LoadedModelTest<test::EnglishInterfaceTest>;

} // namespace

TEST_F(AskThinkingTest, MinimalDecorationOrNoCompanionShowsTheSpinnerAndSettingsSwapItLive)
{
    AppSettings& settings = model->settings();
    // Both overrides are set first, so that the start does not depend on the default settings.
    settings.setDecorationOverride(DecorationLevel::playful);
    settings.setCompanionHiddenOverride(false);
    AskThinking thinking(*model);
    EXPECT_EQ(thinking.label()->text(), QStringLiteral("Looking through your entries…"));
    ASSERT_TRUE(settings.visibleCompanion().has_value());
    ASSERT_NE(thinking.mascot(), nullptr);
    EXPECT_EQ(thinking.spinner(), nullptr);
    EXPECT_EQ(thinking.mascot()->size(), QSize(48, 64));
    EXPECT_EQ(thinking.mascot()->inputs().state, GlimmState::writing);
    EXPECT_EQ(thinking.mascot()->inputs().character, *settings.visibleCompanion());

    settings.setDecorationOverride(DecorationLevel::minimal);
    // The accessors are called anew after each change, since a mascot pointer kept from before the
    // swap would no longer be valid to use.
    EXPECT_EQ(thinking.mascot(), nullptr);
    EXPECT_NE(thinking.spinner(), nullptr);

    settings.setDecorationOverride(DecorationLevel::calm);
    // Calm still shows the companion, and the new mascot must take on the new level.
    ASSERT_NE(thinking.mascot(), nullptr);
    EXPECT_EQ(thinking.mascot()->inputs().decoration, DecorationLevel::calm);
    EXPECT_EQ(thinking.spinner(), nullptr);

    // Hiding the companion brings the spinner back even though the decoration level would allow a
    // mascot.
    settings.setCompanionHiddenOverride(true);
    ASSERT_FALSE(settings.visibleCompanion().has_value());
    EXPECT_EQ(thinking.mascot(), nullptr);
    EXPECT_NE(thinking.spinner(), nullptr);
}

} // namespace jg
