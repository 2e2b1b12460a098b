#pragma once

#include <functional>
#include <optional>
#include <QString>
#include <QToolButton>

class QAction;

namespace jg {

struct Entry;

// The entry's language in the header's meta line: its name (or "Language")
// with a small chevron, opening a menu of Indonesian, English and Other
// and, for a voice entry, "Re-transcribe in this language".
class LanguageMenuButton final : public QToolButton {
    Q_OBJECT

public:
    struct Item {
        const char* title; // the English key
        const char* code;  // "other" stands for no language
    };
    // In menu order.
    static const QList<Item>& items();
    static constexpr double chevronSide = 7;
    static constexpr double chevronSpacing = 4;

    // The label: the language's name in the interface language, the code
    // when it has none, "Language" without a language.
    static QString label(const std::optional<QString>& language);
    // The item checked: "en" or "id", else "other".
    static QString selection(const std::optional<QString>& language);

    // What the menu does to its entry.
    struct Actions {
        // None stands for "Other".
        std::function<void(const std::optional<QString>& language)> setLanguage;
        std::function<void()> retranscribe;
    };

    explicit LanguageMenuButton(Actions actions, QWidget* parent = nullptr);

    // Takes the entry's language and what the re-transcribe item needs.
    void setEntry(const Entry& entry, bool busy, bool audioAvailable);
    const QList<QAction*>& languageActions() const { return m_languageActions; }
    // None for a typed entry.
    QAction* retranscribeAction() const { return m_retranscribe; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void choose(const QString& code);

    Actions m_actions;
    QString m_label;
    QList<QAction*> m_languageActions;
    QAction* m_separator = nullptr;
    QAction* m_retranscribe = nullptr;
};

} // namespace jg
