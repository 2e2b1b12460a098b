/*
 * Checks small operations of AppModel that have little to do with each other: counting words,
 * stepping the text size, opening the sound settings, refusing the microphone and sending a key.
 * Each test gets its own fixture, whose preferences and process launcher stand in for the real
 * ones, so results are read from there and not from the system. The word count, microphone and key
 * functions are static and need no model. The key test uses real widgets and an event filter that
 * notes what arrives.
 */
#include "JournalGlimm/Model/AppModel.h"
#include "support/EnglishInterface.h"
#include "support/ModelFixture.h"

#include <gtest/gtest.h>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <variant>

namespace jg {

namespace {

using test::ModelFixture;

class AppModelSmallOperationsTest : public test::EnglishInterfaceTest {
protected:
    ModelFixture fixture;
};

// Records the key events that reach a widget.
class KeyLog : public QObject {
public:
    struct Key {
        QEvent::Type type;
        int key;
        QString text;
        Qt::KeyboardModifiers modifiers;
        bool operator==(const Key&) const = default;
    };
    QList<Key> keys;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The type is checked first because the cast below is only valid for key events.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            keys.append({event->type(), key->key(), key->text(), key->modifiers()});
        }
        // The base class returns false, so the event goes on to the field, which can still insert
        // the text.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TEST_F(AppModelSmallOperationsTest, WordCountsSaySingularOnlyForOne)
{
    EXPECT_EQ(AppModel::wordsText(0), QStringLiteral("0 words"));
    EXPECT_EQ(AppModel::wordsText(1), QStringLiteral("1 word"));
    EXPECT_EQ(AppModel::wordsText(2), QStringLiteral("2 words"));
    EXPECT_EQ(AppModel::wordsText(12345), QStringLiteral("12345 words"));
}

TEST_F(AppModelSmallOperationsTest, TheTextSizeMovesByOneStepWithinItsRange)
{
    const QString key = QStringLiteral("bodyFontSize");
    struct Case {
        const char* name;
        std::variant<std::monostate, double, QString> stored;
        double step;
        double expected;
    };
    // With nothing usable stored the step starts from 16, so 1 gives 17 and -1 gives 15. A stored
    // 12.5 is not raised to 13 before the step: 12.5 + 1 is 13.5, not 14.
    const Case cases[] = {
        {"unset, larger", std::monostate{}, 1, 17},
        {"unset, smaller", std::monostate{}, -1, 15},
        {"largest", 22.0, 1, 22},
        {"smallest", 13.0, -1, 13},
        {"below the range", 12.5, 1, 13.5},
        {"a text", QStringLiteral("large"), 1, 17},
    };
    const auto model = fixture.make();
    for (const Case& c : cases) {
        // The rows share one preferences store, so the last row's result has to go before an unset
        // row can be unset.
        fixture.preferences->remove(key);
        if (const double* number = std::get_if<double>(&c.stored)) {
            fixture.preferences->setNumber(key, *number);
        } else if (const QString* text = std::get_if<QString>(&c.stored)) {
            fixture.preferences->setString(key, *text);
        }
        model->adjustBodyFontSize(c.step);
        EXPECT_EQ(fixture.preferences->number(key), c.expected) << c.name;
    }
}

TEST_F(AppModelSmallOperationsTest, TheSoundSettingsFallBackToTheMixerAndFailQuietly)
{
    QStringList started;
    QStringList available;
    // Notes each attempt, then answers whether that program could be started. Both lists are
    // captured by reference, so changing them later changes what the model meets.
    fixture.startDetached = [&](const QString& program, const QStringList& arguments) {
        started.append((QStringList{program} + arguments).join(u' '));
        return available.contains(program);
    };
    const auto model = fixture.make();

    available = {QStringLiteral("gnome-control-center"), QStringLiteral("pavucontrol")};
    model->openMicrophoneSettings();
    EXPECT_EQ(started, QStringList{QStringLiteral("gnome-control-center sound")});

    started.clear();
    available = {QStringLiteral("pavucontrol")};
    model->openMicrophoneSettings();
    EXPECT_EQ(started,
              (QStringList{QStringLiteral("gnome-control-center sound"), QStringLiteral("pavucontrol")}));

    started.clear();
    available.clear();
    model->openMicrophoneSettings();
    // Both programs are tried once and the call returns although neither started.
    EXPECT_EQ(started.size(), 2);
}

TEST_F(AppModelSmallOperationsTest, ARefusedMicrophoneIsNeverAvailable)
{
    // The switch is static and would stay on for later tests. The check is an EXPECT, so the reset
    // below is reached even when it fails.
    AppModel::setMicrophoneRefusedForTesting(true);
    EXPECT_FALSE(AppModel::microphoneAccess());
    AppModel::setMicrophoneRefusedForTesting(false);
}

TEST_F(AppModelSmallOperationsTest, AKeyIsPressedAndReleasedInTheFocusedField)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    auto* field = new QLineEdit(&window);
    layout->addWidget(other);
    layout->addWidget(field);
    window.show();
    field->setFocus();
    // This asks for the window's own focus child, which does not depend on the window being the
    // active one.
    ASSERT_EQ(window.focusWidget(), field);
    KeyLog log;
    field->installEventFilter(&log);

    AppModel::sendKey(Qt::Key_K, QStringLiteral("k"), Qt::ShiftModifier, &window);
    EXPECT_EQ(field->text(), QStringLiteral("k"));
    EXPECT_TRUE(other->text().isEmpty());
    ASSERT_EQ(log.keys.size(), 2);
    EXPECT_EQ(log.keys[0],
              (KeyLog::Key{QEvent::KeyPress, Qt::Key_K, QStringLiteral("k"), Qt::ShiftModifier}));
    // The release carries the same text and modifiers as the press, yet the field holds a single
    // "k".
    EXPECT_EQ(log.keys[1],
              (KeyLog::Key{QEvent::KeyRelease, Qt::Key_K, QStringLiteral("k"), Qt::ShiftModifier}));
}

} // namespace jg
