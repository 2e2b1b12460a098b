#pragma once

#include "JournalCore/Entries/Entry.h"

#include <optional>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace jg {

// The conflict copies of one entry in a window-modal sheet: the chosen copy's
// title and text, read-only and selectable, with "Copy Text", "Show in
// Files" (the copy's file) and "Done". With several copies a menu above
// chooses one by when it was last changed. A copy that cannot be read says
// so; nothing here writes.
class ConflictCopySheet final : public QDialog {
    Q_OBJECT

public:
    static constexpr QSize idealSize{560, 460};

    // `copies`: the files of the copies, the one to show first in front.
    explicit ConflictCopySheet(QStringList copies, QWidget* parent = nullptr);

    // The copy shown, and its record when it could be read.
    const QString& currentPath() const { return m_copies.at(m_current).path; }
    const std::optional<Entry>& currentEntry() const { return m_copies.at(m_current).entry; }
    void choose(int index);

    QComboBox* chooser() const { return m_chooser; }
    QLabel* titleLabel() const { return m_title; }
    QPlainTextEdit* textView() const { return m_text; }
    QPushButton* copyButton() const { return m_copy; }

private:
    struct Copy {
        QString path;
        std::optional<Entry> entry;
    };
    static Copy read(const QString& path);
    void display(const Copy& copy);

    QList<Copy> m_copies;
    int m_current = 0;
    QComboBox* m_chooser;
    QLabel* m_caption;
    QLabel* m_title;
    QPlainTextEdit* m_text;
    QPushButton* m_copy;
};

} // namespace jg
