/*
 * Checks that a function wrapped by guarded reaches its object while that lives, and afterwards
 * returns an empty value without being called. The object arrives as the first parameter, with the
 * caller's own arguments behind it.
 */
#include "JournalGlimm/Foundation/Guarded.h"

#include <gtest/gtest.h>
#include <memory>
#include <QObject>
#include <QString>

namespace jg {

namespace {

TEST(GuardedTest, ReadsAndActsThroughTheOwnerWhileItLives)
{
    auto owner = std::make_unique<QObject>();
    owner->setObjectName(QStringLiteral("owner"));
    const QPointer<QObject> target(owner.get());
    const std::function<QString()> name = guarded(target, [](QObject& o) { return o.objectName(); });
    const std::function<void()> rename =
        guarded(target, [](QObject& o) { o.setObjectName(QStringLiteral("renamed")); });

    EXPECT_EQ(name(), QStringLiteral("owner"));
    rename();
    EXPECT_EQ(owner->objectName(), QStringLiteral("renamed"));
    EXPECT_EQ(name(), QStringLiteral("renamed"));
}

TEST(GuardedTest, ReadsAsEmptyAndDoesNothingOnceTheOwnerIsGone)
{
    auto owner = std::make_unique<QObject>();
    const QPointer<QObject> target(owner.get());
    int calls = 0;
    const std::function<bool()> read = guarded(target, [&calls](QObject&) {
        ++calls;
        return true;
    });
    const std::function<void()> act = guarded(target, [&calls](QObject&) { ++calls; });
    const std::function<QString(const QString&)> named =
        guarded(target, [&calls](QObject&, const QString& name) { return ++calls, name; });
    // This call proves that the argument comes through, so the empty string after the reset can
    // only be due to the lost owner.
    EXPECT_EQ(named(QStringLiteral("passed on")), QStringLiteral("passed on"));
    owner.reset();

    EXPECT_FALSE(read());
    act();
    EXPECT_EQ(named(QStringLiteral("passed on")), QString());
    // The one call is the one made before the reset; the three after it must not reach their
    // functions.
    EXPECT_EQ(calls, 1);
}

} // namespace

} // namespace jg
