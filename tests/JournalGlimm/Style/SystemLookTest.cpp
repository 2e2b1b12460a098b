/*
 * Checks how the application's look combines the desktop's colour scheme and animation switch with
 * its own overrides, and what it then writes to the application's palette. A test first starts the
 * fake portal, then makes the look, and waits in the event loop because the portal's answers
 * arrive later. Signal spies count the changes that can be seen, which shows that a desktop change
 * hidden by an override stays silent.
 */
#include "JournalGlimm/Style/SystemLook.h"

#include "JournalGlimm/Style/Palette.h"
#include "support/FakeSettingsPortal.h"
#include "support/LogRecorder.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>

namespace jg {

namespace {

using namespace std::chrono_literals;
using test::FakeSettingsPortal;
using test::processEventsUntil;

// The group and key names as the settings portal spells them. The fake and the look have to agree
// on them.
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString colorScheme = QStringLiteral("color-scheme");
const QString gnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString animations = QStringLiteral("enable-animations");

// The portal's color-scheme values.
const QVariant noPreference = QVariant::fromValue(uint(0));
// Kept as uint, because the portal's color-scheme is an unsigned integer on the bus and a plain
// int would be sent as another type.
const QVariant prefersDark = QVariant::fromValue(uint(1));
const QVariant prefersLight = QVariant::fromValue(uint(2));

// Every test runs against a fake portal on a private session bus
// (scripts/with-session-bus), never against the desktop's own.
class SystemLookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a private bus the tests are skipped, since they would otherwise talk to the
        // session of whoever runs them.
        if (const std::optional<QString> why = test::privateSessionBusUnavailable()) {
            GTEST_SKIP() << why->toStdString();
        }
        // The palette test compares exact colours and the style is process-wide, so each test
        // starts from paper.
        Palette::setStyle(AppStyle::paper);
    }

    // Called before makeLook, so that the portal is there for the look's first read. Without
    // `animate` the animation setting is not given to the portal at all.
    void startPortal(const QVariant& scheme, std::optional<bool> animate = std::nullopt)
    {
        m_portal = std::make_unique<FakeSettingsPortal>(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
        ASSERT_TRUE(m_portal->setUpError().isEmpty()) << m_portal->setUpError().toStdString();
        m_portal->setValue(appearance, colorScheme, scheme);
        if (animate) {
            m_portal->setValue(gnomeInterface, animations, *animate);
        }
    }

    // The default options, under which the look follows the desktop and sets the application
    // palette.
    std::unique_ptr<SystemLook> makeLook() { return std::make_unique<SystemLook>(SystemLook::Options{}); }

    // Belongs to the fixture and so outlives the look, which the tests hold in a local variable.
    std::unique_ptr<FakeSettingsPortal> m_portal;
};

TEST_F(SystemLookTest, FollowsTheDesktopsDarkSchemeAndItsLiveChanges)
{
    startPortal(prefersDark);
    const auto look = makeLook();
    ASSERT_TRUE(processEventsUntil([&] { return look->isDark(); }));
    EXPECT_EQ(look->colorScheme(), ColorScheme::dark);

    // Attached once the look is dark, so the first answer is not counted.
    QSignalSpy changes(look.get(), &SystemLook::isDarkChanged);
    m_portal->change(appearance, colorScheme, noPreference);
    ASSERT_TRUE(processEventsUntil([&] { return !look->isDark(); }));
    EXPECT_EQ(changes.count(), 1);

    // Another setting of the same group changes nothing.
    m_portal->change(appearance, QStringLiteral("accent-color"), QVariant::fromValue(uint(3)));
    // No preference and light both show as light, so this step emits nothing. The return to dark
    // is the second change.
    m_portal->change(appearance, colorScheme, prefersLight);
    m_portal->change(appearance, colorScheme, prefersDark);
    ASSERT_TRUE(processEventsUntil([&] { return look->isDark(); }));
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(SystemLookTest, WithoutAPortalTheLookIsLightWithMotion)
{
    // A service the bus can start on demand would answer in place of the missing portal, and the
    // case could not be tested.
    const QDBusReply<QStringList> activatable =
        QDBusConnection::sessionBus().interface()->activatableServiceNames();
    if (activatable.value().contains(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        GTEST_SKIP() << "this machine's session bus starts a real portal on demand";
    }
    // Made before the look, whose failed read is what it has to catch.
    test::LogRecorder log;
    const auto look = makeLook();
    ASSERT_TRUE(
        log.waitFor(QStringLiteral("look: cannot read org.freedesktop.appearance color-scheme from the "
                                   "desktop settings portal (org.freedesktop.DBus.Error.ServiceUnknown")));
    EXPECT_FALSE(look->isDark());
    EXPECT_FALSE(look->reducesMotion());
}

TEST_F(SystemLookTest, ThePreferredSchemeWinsOverTheDesktop)
{
    startPortal(prefersDark);
    const auto look = makeLook();
    look->setPreferredColorScheme(ColorScheme::light);
    // The spy starts after the light preference is in place, so it sees what happens from there
    // on.
    QSignalSpy changes(look.get(), &SystemLook::isDarkChanged);
    // The portal's answer arrives after the preference and does not undo it.
    ASSERT_TRUE(processEventsUntil([&] { return look->desktopPrefersDark(); }));
    // The desktop is known to prefer dark by now, and the look still shows light.
    EXPECT_FALSE(look->isDark());

    look->setPreferredColorScheme(ColorScheme::dark);
    m_portal->change(appearance, colorScheme, prefersLight);
    // desktopPrefersDark follows the desktop even while a preference hides it, which gives the
    // test something to wait for.
    ASSERT_TRUE(processEventsUntil([&] { return !look->desktopPrefersDark(); }));
    EXPECT_TRUE(look->isDark());
    EXPECT_EQ(changes.count(), 1) << "only the preference changed what is shown";

    // Without a preference the desktop's scheme applies again.
    look->setPreferredColorScheme(std::nullopt);
    // The desktop was switched to light meanwhile, so removing the dark preference shows light.
    EXPECT_FALSE(look->isDark());
}

TEST_F(SystemLookTest, ReduceMotionFollowsGnomesAnimationSwitchUnlessOverridden)
{
    // Animations off on the desktop means reduced motion, so the look has to reach true without an
    // override.
    startPortal(noPreference, false);
    const auto look = makeLook();
    ASSERT_TRUE(processEventsUntil([&] { return look->reducesMotion(); }));

    QSignalSpy changes(look.get(), &SystemLook::reducesMotionChanged);
    // An override of false is not the same as none: it turns motion on against the desktop's wish.
    look->setReduceMotionOverride(false);
    EXPECT_FALSE(look->reducesMotion());
    EXPECT_EQ(changes.count(), 1);
    look->setReduceMotionOverride(std::nullopt);
    EXPECT_TRUE(look->reducesMotion());
    m_portal->change(gnomeInterface, animations, true);
    ASSERT_TRUE(processEventsUntil([&] { return !look->reducesMotion(); }));
    look->setReduceMotionOverride(true);
    EXPECT_TRUE(look->reducesMotion());
    // The four are the override to false, its removal, the desktop's switch and the override to
    // true. Each flips the value once.
    EXPECT_EQ(changes.count(), 4);
}

TEST_F(SystemLookTest, TheApplicationPaletteTakesTheStylesTokensInTheCurrentAppearance)
{
    startPortal(prefersDark);
    Palette::setStyle(AppStyle::midnight);
    const auto look = makeLook();
    ASSERT_TRUE(processEventsUntil([&] { return look->isDark(); }));
    const StyleTokens& midnight = Palette::tokens(AppStyle::midnight);
    QPalette palette = QApplication::palette();
    // Window takes the deeper paper colour, while Base and Button share the plain one.
    EXPECT_EQ(palette.color(QPalette::Window), Palette::color(midnight.paperDeep.dark));
    EXPECT_EQ(palette.color(QPalette::Base), Palette::color(midnight.paper.dark));
    EXPECT_EQ(palette.color(QPalette::Button), Palette::color(midnight.paper.dark));
    EXPECT_EQ(palette.color(QPalette::Text), Palette::color(midnight.ink.dark));
    EXPECT_EQ(palette.color(QPalette::Highlight), Palette::color(midnight.controlTint.dark));

    // A change of style reaches plain controls once the application re-applies it.
    Palette::setStyle(AppStyle::ink);
    // Setting the style does not touch the application palette by itself, so it is applied by hand
    // here.
    look->applyApplicationPalette();
    palette = QApplication::palette();
    EXPECT_EQ(palette.color(QPalette::Window), Palette::color(Palette::tokens(AppStyle::ink).paperDeep.dark));

    // A change of appearance needs no such call: the look writes the palette again itself.
    look->setPreferredColorScheme(ColorScheme::light);
    EXPECT_EQ(QApplication::palette().color(QPalette::Text),
              Palette::color(Palette::tokens(AppStyle::ink).ink.light));
    Palette::setStyle(AppStyle::paper);
}

} // namespace

} // namespace jg
