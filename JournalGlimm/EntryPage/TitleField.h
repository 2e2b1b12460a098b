#pragma once

#include <functional>
#include <QLineEdit>
#include <QString>

namespace jg {

// The entry's title as a plain one-line field. It commits what was typed on
// Return, on leaving the field and when it goes away; the model trims the
// text and refuses a blank or unchanged title, so committing twice writes
// once. A text left as it was shown is never committed, so a field that
// merely had the focus puts no older title back over one a sync brought; a
// new stored title replaces such a text, and any text while the field is
// not focused.
class TitleField final : public QLineEdit {
    Q_OBJECT

public:
    // Where a committed text goes: the entry's title operation.
    using Save = std::function<void(const QString& title)>;

    explicit TitleField(Save save, QWidget* parent = nullptr);

    // What the header gives: the stored title, the prompt shown while the
    // field is empty, the font and whether the entry is being processed.
    void setInputs(const QString& title, const QString& placeholder, const QFont& font, bool disabled);
    const QString& storedTitle() const { return m_title; }

    // Hands the text to the model as the title.
    void commit();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Save m_save;
    QString m_title;
    // The text as the field last showed the stored title, or committed it.
    QString m_shown;
    bool m_primed = false;
};

} // namespace jg
