#pragma once

#include "JournalCore/Import/ImportModel.h"

#include <optional>
#include <QCoroTask>
#include <QFileDialog>
#include <QString>

class QLabel;

namespace jg {

// The open dialog in which the user picks an export to import: a zip
// archive, a Day One JSON file or an export folder. Qt has no mode that
// takes a file or a folder, so this dialog picks files and its Choose button
// takes a selected folder instead of entering it (double-clicking a folder
// still enters it).
class ExportFileDialog final : public QFileDialog {
    Q_OBJECT

public:
    ExportFileDialog(ImportFormat kind, QWidget* parent);
    // A dialog that goes with its window before the user answered ends as
    // cancelled, so whoever waits for its end is not left waiting.
    ~ExportFileDialog() override;

    // The message above the file list.
    QLabel* messageLabel() const { return m_message; }
    // Whether the dialog is being destroyed (it then ends without a choice).
    bool isGoing() const { return m_going; }
    // What Choose took; none until it was pressed on an item.
    const std::optional<QString>& chosen() const { return m_chosen; }

    // The dialog's message and its file filters for a kind.
    static QString messageFor(ImportFormat kind);
    static QStringList filtersFor(ImportFormat kind);

public slots:
    void accept() override;

private:
    void placeMessage(const QString& text);

    QLabel* m_message = nullptr;
    std::optional<QString> m_chosen;
    bool m_ended = false;
    bool m_going = false;
};

namespace ExportChooser {

// Opens the dialog window-modal over the active window, starting in the
// user's Downloads folder, and returns the chosen path; none when the user
// cancelled.
QCoro::Task<std::optional<QString>> choose(ImportFormat kind);

} // namespace ExportChooser

} // namespace jg
