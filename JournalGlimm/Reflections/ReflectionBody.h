#pragma once

#include "JournalCore/Reflections/Reflection.h"

#include <QWidget>

class QLabel;

namespace jg {

class ChipView;
class ReflectionText;

// One stored reflection as the sheet reads it: the week label in small
// capitals, the text, the themes as chips, the mood line, the question for
// next week in its tinted box, and the line saying what it was written from
// and when. It has no control of its own and names neither the entries nor
// the service that wrote it.
class ReflectionBody : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 18;
    static constexpr int themeSpacing = 6;
    static constexpr int moodSpacing = 8;
    static constexpr int heartSide = 12;
    static constexpr double moodSize = 14.5;
    static constexpr QMargins questionMargins{16, 12, 16, 12};
    static constexpr int questionSpacing = 6;
    static constexpr double questionSize = 17;
    static constexpr double questionRadius = 10;
    static constexpr double questionFillOpacity = 0.08;
    static constexpr double barWidth = 3;
    static constexpr double barRadius = 1.5;
    static constexpr double barInset = 8;
    static constexpr double barOpacity = 0.6;

    explicit ReflectionBody(const Reflection& reflection, QWidget* parent = nullptr);

    // "Written from …" beside the time: the reflection's `updatedAt` as day,
    // short month, hour and minute in the interface's locale and the
    // system's time zone.
    static QString updatedText(const Reflection& reflection);
    // The line under the body: the number of entries it was written from and
    // `updatedText`.
    static QString footerText(const Reflection& reflection);

    const Reflection& reflection() const { return m_reflection; }

    // The rows shown, for tests; absent ones are null.
    QLabel* weekLabel() const { return m_weekLabel; }
    ReflectionText* text() const { return m_text; }
    QWidget* themes() const { return m_themes; }
    QList<ChipView*> themeChips() const;
    QLabel* mood() const { return m_mood; }
    QWidget* questionBox() const { return m_questionBox; }
    QLabel* question() const { return m_question; }
    QLabel* footer() const { return m_footer; }

private:
    QWidget* makeThemes();
    QWidget* makeMood();
    QWidget* makeQuestion();

    Reflection m_reflection;
    QLabel* m_weekLabel = nullptr;
    ReflectionText* m_text = nullptr;
    QWidget* m_themes = nullptr;
    QLabel* m_mood = nullptr;
    QWidget* m_questionBox = nullptr;
    QLabel* m_question = nullptr;
    QLabel* m_footer = nullptr;
};

} // namespace jg
