/*
 * Checks that a synthetic key reaches the focused widget of a window as a press and a release with
 * the same key, text and modifiers. By default it is delivered inside the call; with the last
 * argument true it is queued until posted events are handled. An event filter, set on the field or
 * on the whole application, records what arrives.
 */
#include "JournalGlimm/Foundation/KeySender.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace jg {

namespace {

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
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            keys.append({event->type(), key->key(), key->text(), key->modifiers()});
        }
        // The base class returns false, so the key goes on to the field and types its letter;
        // returning true would swallow it.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TEST(KeySenderTest, AKeyIsPressedAndReleasedInTheFocusedField)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    auto* field = new QLineEdit(&window);
    layout->addWidget(other);
    layout->addWidget(field);
    window.show();
    field->setFocus();
    ASSERT_EQ(window.focusWidget(), field);
    KeyLog log;
    field->installEventFilter(&log);

    // A line edit inserts the text of the event and not its key code, so a small k appears in
    // spite of Shift.
    KeySender::send(Qt::Key_K, QStringLiteral("k"), Qt::ShiftModifier, &window);
    EXPECT_EQ(field->text(), QStringLiteral("k"));
    EXPECT_TRUE(other->text().isEmpty());
    ASSERT_EQ(log.keys.size(), 2);
    EXPECT_EQ(log.keys[0],
              (KeyLog::Key{QEvent::KeyPress, Qt::Key_K, QStringLiteral("k"), Qt::ShiftModifier}));
    EXPECT_EQ(log.keys[1],
              (KeyLog::Key{QEvent::KeyRelease, Qt::Key_K, QStringLiteral("k"), Qt::ShiftModifier}));
}

TEST(KeySenderTest, AQueuedKeyArrivesOnlyFromTheEventLoopAndPassesTheApplicationFilters)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    layout->addWidget(field);
    window.show();
    field->setFocus();
    KeyLog applicationLog;
    QCoreApplication::instance()->installEventFilter(&applicationLog);

    KeySender::send(Qt::Key_K, QStringLiteral("k"), Qt::NoModifier, &window, true);
    EXPECT_TRUE(field->text().isEmpty()) << "nothing is delivered before the event loop runs";
    // Delivers the queued events at once, without waiting for a full turn of the event loop.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::instance()->removeEventFilter(&applicationLog);
    EXPECT_EQ(field->text(), QStringLiteral("k"));
    // An application filter sees events on their way to any object, so one key may be logged more
    // than once. Hence the lower bound, with only the first record compared.
    ASSERT_GE(applicationLog.keys.size(), 2);
    EXPECT_EQ(applicationLog.keys.first(),
              (KeyLog::Key{QEvent::KeyPress, Qt::Key_K, QStringLiteral("k"), Qt::NoModifier}));
}

} // namespace jg
