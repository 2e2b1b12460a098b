#pragma once

#include <functional>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace jg {

class AskSuggestionButton;
class TokenLabel;

// The invitation of an empty Ask conversation: a title, a line on what Ask
// does, and one button per suggested question; a click hands the question
// to `onPick`.
class AskEmptyState : public QWidget {
    Q_OBJECT

public:
    static constexpr int topSpace = 8;
    static constexpr int spacing = 14;
    static constexpr int suggestionSpacing = 8;
    static constexpr int suggestionsTopSpace = 4;
    static constexpr double titleSize = 19;
    static constexpr double textSize = 14.5;

    using Pick = std::function<void(const QString& question)>;

    // `suggestions` are localised and shown in order.
    AskEmptyState(const QStringList& suggestions, Pick onPick, QWidget* parent = nullptr);

    QStringList suggestions() const;
    QList<AskSuggestionButton*> buttons() const { return m_buttons; }
    TokenLabel* title() const { return m_title; }
    TokenLabel* text() const { return m_text; }

private:
    TokenLabel* m_title;
    TokenLabel* m_text;
    QList<AskSuggestionButton*> m_buttons;
};

} // namespace jg
