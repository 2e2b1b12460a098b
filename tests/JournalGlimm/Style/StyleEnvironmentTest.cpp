/*
 * Checks how a widget finds its app style and its light or dark appearance by looking up through
 * its parents. A value set on a nearer ancestor wins. For the appearance, the application's look
 * decides when no scheme is forced on the way up.
 */
#include "JournalGlimm/Style/StyleEnvironment.h"

#include "JournalGlimm/Style/SystemLook.h"

#include <gtest/gtest.h>
#include <QWidget>

namespace jg {

namespace {

TEST(StyleEnvironmentTest, AppStyleComesFromTheNearestAncestorThatSetIt)
{
    QWidget window;
    auto* panel = new QWidget(&window);
    auto* leaf = new QWidget(panel);
    EXPECT_EQ(StyleEnvironment::appStyle(leaf), AppStyle::paper) << "nobody wrote it";

    StyleEnvironment::setAppStyle(&window, AppStyle::midnight);
    EXPECT_EQ(StyleEnvironment::appStyle(leaf), AppStyle::midnight);
    StyleEnvironment::setAppStyle(panel, AppStyle::ink);
    EXPECT_EQ(StyleEnvironment::appStyle(leaf), AppStyle::ink);
    EXPECT_EQ(StyleEnvironment::appStyle(&window), AppStyle::midnight);
}

TEST(StyleEnvironmentTest, AForcedSchemeWinsOverTheApplicationsLook)
{
    // With both options off, the desktop has no say in the result and the application's palette
    // stays as it was.
    SystemLook look({.followsDesktop = false, .setsApplicationPalette = false});
    QWidget window;
    auto* preview = new QWidget(&window);
    auto* leaf = new QWidget(preview);

    StyleEnvironment::setSystemLook(nullptr);
    EXPECT_FALSE(StyleEnvironment::isDark(leaf)) << "no look: light";

    StyleEnvironment::setSystemLook(&look);
    look.setPreferredColorScheme(ColorScheme::dark);
    EXPECT_TRUE(StyleEnvironment::isDark(leaf));

    StyleEnvironment::setColorScheme(preview, ColorScheme::light);
    EXPECT_FALSE(StyleEnvironment::isDark(leaf));
    // The forced scheme reaches down from the preview and not up to its window.
    EXPECT_TRUE(StyleEnvironment::isDark(&window));

    // Clearing the forced scheme uncovers the look's dark again.
    StyleEnvironment::setColorScheme(preview, std::nullopt);
    EXPECT_TRUE(StyleEnvironment::isDark(leaf));
    // The look is a local variable, so it is taken out of the environment before it is destroyed.
    StyleEnvironment::setSystemLook(nullptr);
}

} // namespace

} // namespace jg
