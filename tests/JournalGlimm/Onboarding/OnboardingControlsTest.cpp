// The onboarding sheet's shared controls: the primary capsule busy and
// disabled, the step dots and their change, and the emblem's two forms.
#include "JournalGlimm/Onboarding/OnboardingEmblem.h"
#include "JournalGlimm/Onboarding/PrimaryCapsule.h"
#include "JournalGlimm/Onboarding/StepDots.h"
#include "JournalGlimm/Style/StyleEnvironment.h"
#include "JournalGlimm/Style/SystemLook.h"
#include "support/EnglishInterface.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QDialog>
#include <QTest>
#include <QVBoxLayout>

namespace jg {

namespace {

using test::processEventsUntil;

// Installs its own look for the length of each test and takes it out again in TearDown, which runs
// before the members are destroyed, so the environment isn't left pointing at a look that is gone.
class OnboardingControlsTest : public test::EnglishInterfaceTest {
protected:
    void SetUp() override { StyleEnvironment::setSystemLook(&look); }
    void TearDown() override { StyleEnvironment::setSystemLook(nullptr); }

    // A capsule as the default button of a shown dialog, counting presses.
    PrimaryCapsule& capsuleInDialog(bool busy, bool disabled)
    {
        // The layout belongs to the dialog, and adding the capsule to it makes the dialog the
        // capsule's parent. Both must be deleted before this is called again, as a widget can't
        // take a second layout.
        auto* column = new QVBoxLayout(&dialog);
        auto* capsule = new PrimaryCapsule(QStringLiteral("Continue"));
        capsule->setBusy(busy);
        capsule->setDisabledState(disabled);
        // Counts clicks from any source, so a mouse click and a Return that reaches the capsule
        // add up in one number.
        QObject::connect(capsule, &QAbstractButton::clicked, [this] { ++presses; });
        column->addWidget(capsule);
        dialog.show();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a reference.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        return *capsule;
    }

    SystemLook look{{.followsDesktop = false, .setsApplicationPalette = false}};
    // Declared after the look, so it is destroyed before it, along with the capsule inside.
    QDialog dialog;
    int presses = 0;
};

} // namespace

TEST_F(OnboardingControlsTest, ABusyOrDisabledCapsuleIsDimmedAndIgnoresClicksAndReturn)
{
    // The press count covers one mouse click and one Return: the ready capsule gets 2, the busy
    // and the disabled one 0. Busy and disabled dim alike, and the spinner is what tells them
    // apart.
    const struct {
        const char* name;
        bool busy;
        bool disabled;
        bool spinner;
        double opacity;
        int presses;
    } cases[] = {
        {"ready", false, false, false, 1.0, 2},
        {"busy", true, false, true, 0.55, 0},
        {"disabled", false, true, false, 0.55, 0},
    };
    for (const auto& row : cases) {
        presses = 0;
        // Clears the previous row's layout and capsule. A capsule left over would still be in the
        // dialog when Return is pressed and could take the key.
        delete dialog.layout();
        qDeleteAll(dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        PrimaryCapsule& capsule = capsuleInDialog(row.busy, row.disabled);
        const PrimaryCapsule::Layout parts = capsule.layout();
        EXPECT_EQ(!parts.spinner.isEmpty(), row.spinner) << row.name;
        if (row.spinner) {
            EXPECT_LT(parts.spinner.right(), parts.title.left()) << "the spinner comes first";
            EXPECT_EQ(parts.title.left() - parts.spinner.right(), PrimaryCapsule::spinnerGap);
        }
        EXPECT_EQ(parts.size.height(), PrimaryCapsule::capsuleHeight) << row.name;
        // The title starts 22 from the left edge, and with a spinner a further spinnerSide + 6 to
        // the right. The margin after the title is 22 in both cases.
        EXPECT_EQ(parts.title.left() - (row.spinner ? PrimaryCapsule::spinnerSide + 6 : 0), 22) << row.name;
        EXPECT_EQ(parts.size.width() - parts.title.right(), 22) << row.name;
        EXPECT_DOUBLE_EQ(capsule.drawnOpacity(), row.opacity) << row.name;
        QTest::mouseClick(&capsule, Qt::LeftButton);
        // Sent to the dialog and not to the capsule, so it arrives by way of the dialog's default
        // button.
        QTest::keyClick(&dialog, Qt::Key_Return);
        EXPECT_EQ(presses, row.presses) << row.name;
    }
}

TEST_F(OnboardingControlsTest, TheDotsMarkTheCurrentStepAndChangeWidthOverAFifthOfASecond)
{
    // Set explicitly, so the animation runs whatever the machine prefers.
    look.setReduceMotionOverride(false);
    QWidget host;
    auto* dots = new StepDots(0, 3, &host);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Steps count from 0 in the code and from 1 in the accessible name. The current dot is 18 wide
    // and the others 6.
    EXPECT_EQ(dots->dotWidths(), (QList<double>{18, 6, 6}));
    EXPECT_EQ(dots->accessibleName(), QStringLiteral("Step 1 of 3"));
    EXPECT_EQ(dots->sizeHint().height(), 6);

    dots->setCurrent(1);
    // The name changes at once while the widths are still on their way, so these are compared
    // after the animation has ended.
    EXPECT_TRUE(dots->isAnimating());
    EXPECT_EQ(dots->accessibleName(), QStringLiteral("Step 2 of 3"));
    ASSERT_TRUE(processEventsUntil([&] { return !dots->isAnimating(); }));
    EXPECT_EQ(dots->dotWidths(), (QList<double>{6, 18, 6}));

    // With reduced motion the widths jump to their final values within setCurrent(), and nothing
    // has to be waited for.
    look.setReduceMotionOverride(true);
    dots->setCurrent(2);
    EXPECT_FALSE(dots->isAnimating());
    EXPECT_EQ(dots->dotWidths(), (QList<double>{6, 6, 18}));
}

TEST_F(OnboardingControlsTest, TheEmblemShowsTheSymbolWithoutACompanionOrUnderMinimal)
{
    // The companion needs both a character and a decoration above minimal: pip is given in the
    // second row and still yields to the symbol.
    const struct {
        const char* name;
        std::optional<GlimmCharacter> companion;
        DecorationLevel decoration;
        bool symbol;
    } cases[] = {
        {"luna, playful", GlimmCharacter::luna, DecorationLevel::playful, false},
        {"pip, minimal", GlimmCharacter::pip, DecorationLevel::minimal, true},
        {"none, playful", std::nullopt, DecorationLevel::playful, true},
    };
    for (const auto& row : cases) {
        OnboardingEmblem emblem({row.companion, row.decoration, QStringLiteral("sparkles"), true});
        // A null companion view is the sign of the symbol form. The height is 96 in both forms,
        // and only the width differs.
        EXPECT_EQ(emblem.companionView() == nullptr, row.symbol) << row.name;
        if (row.symbol) {
            EXPECT_EQ(emblem.sizeHint(), QSize(64, 96)) << row.name;
        } else {
            EXPECT_EQ(emblem.sizeHint(), QSize(160, 96)) << row.name;
            EXPECT_TRUE(emblem.companionView()->inputs().waving);
            EXPECT_EQ(emblem.companionView()->inputs().anchor, QPointF(0.5, 0.56));
        }
    }
    const OnboardingEmblem::SymbolLayout parts = OnboardingEmblem::symbolLayout();
    EXPECT_EQ(parts.circle.size(), QSizeF(64, 64));
    EXPECT_EQ(parts.symbol.size(), QSizeF(26, 26));
    // The symbol sits in the middle of the circle, with (64 - 26) / 2 = 19 on each side.
    EXPECT_EQ(parts.symbol.center(), parts.circle.center());
}

} // namespace jg
