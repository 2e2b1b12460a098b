/*
 * Steps the body text size through BodyFontSize and checks that the returned, saved and reread
 * sizes agree. BodyFontSize takes no store argument, so the test first makes its own temporary
 * store the standard one.
 */
#include "JournalGlimm/Settings/BodyFontSize.h"

#include "JournalGlimm/Settings/PreferencesStore.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <variant>

namespace jg {

TEST(BodyFontSizeTest, TheTextSizeMovesByOneStepWithinItsRange)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto preferences = PreferencesStore::open(folder.filePath(QStringLiteral("preferences.json")));
    PreferencesStore::replaceStandard(preferences);
    const QString key = QStringLiteral("bodyFontSize");
    struct Case {
        const char* name;
        std::variant<std::monostate, double, QString> stored;
        double step;
        double expected;
    };
    // An unset or non-numeric size counts as 16, giving 17 or 15. The limits apply to the result,
    // not the start: 12.5 + 1 is 13.5, whereas clamping first would give 14.
    const Case cases[] = {
        {"unset, larger", std::monostate{}, 1, 17},
        {"unset, smaller", std::monostate{}, -1, 15},
        {"largest", 22.0, 1, 22},
        {"smallest", 13.0, -1, 13},
        {"below the range", 12.5, 1, 13.5},
        {"a text", QStringLiteral("large"), 1, 17},
    };
    for (const Case& c : cases) {
        // The rows share one store, so the size saved by the previous row must go, or the unset
        // rows would start from it.
        preferences->remove(key);
        if (const double* number = std::get_if<double>(&c.stored)) {
            preferences->setNumber(key, *number);
        } else if (const QString* text = std::get_if<QString>(&c.stored)) {
            preferences->setString(key, *text);
        }
        EXPECT_EQ(BodyFontSize::adjust(c.step), c.expected) << c.name;
        EXPECT_EQ(preferences->number(key), c.expected) << c.name;
        EXPECT_EQ(BodyFontSize::stored(), c.expected) << c.name;
    }
}

} // namespace jg
