#include "JournalGlimm/Import/ExportChooser.h"

#include "JournalGlimm/L10n/L10n.h"

#include <QApplication>
#include <QCoroFuture>
#include <QFileInfo>
#include <QFuture>
#include <QGridLayout>
#include <QLabel>
#include <QPromise>
#include <QStandardPaths>

namespace jg {

ExportFileDialog::ExportFileDialog(ImportFormat kind, QWidget* parent) : QFileDialog(parent)
{
    // The native dialogs cannot take a folder from a files mode, nor show a
    // message of ours.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::ReadOnly);
    setWindowModality(Qt::WindowModal);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setLabelText(QFileDialog::Accept, L10n::string(QStringLiteral("Choose")));
    setNameFilters(filtersFor(kind));
    const QString downloads = QStandardPaths::standardLocations(QStandardPaths::DownloadLocation).value(0);
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir()) {
        setDirectory(downloads);
    }
    placeMessage(messageFor(kind));
    connect(this, &QDialog::finished, this, [this] { m_ended = true; });
}

ExportFileDialog::~ExportFileDialog()
{
    if (!m_ended) {
        m_going = true;
        m_chosen.reset();
        emit finished(QDialog::Rejected);
    }
}

QString ExportFileDialog::messageFor(ImportFormat kind)
{
    switch (kind) {
    case ImportFormat::appleJournal:
        return L10n::string(QStringLiteral(
            "Choose the Apple Journal export: the folder (or .zip) from Settings \u25B8 Apps \u25B8 Journal "
            "\u25B8 Export."));
    case ImportFormat::dayOne:
        break;
    }
    return L10n::string(QStringLiteral(
        "Choose the Day One export: the .zip (or .json) made with Day One's Export \u25B8 JSON."));
}

QStringList ExportFileDialog::filtersFor(ImportFormat kind)
{
    switch (kind) {
    case ImportFormat::appleJournal:
        return {L10n::string(QStringLiteral("Zip archives and folders (*.zip)"))};
    case ImportFormat::dayOne:
        break;
    }
    return {L10n::string(QStringLiteral("Zip archives, JSON files and folders (*.zip *.json)"))};
}

void ExportFileDialog::accept()
{
    const QStringList selected = selectedFiles();
    if (selected.size() == 1 && QFileInfo(selected.first()).isDir()) {
        m_chosen = selected.first();
        QDialog::accept();
        return;
    }
    // Set before the dialog ends: whoever waits for its end reads it then.
    m_chosen = selected.isEmpty() ? std::nullopt : std::optional<QString>(selected.first());
    QFileDialog::accept();
    if (result() != QDialog::Accepted) {
        m_chosen.reset();
    }
}

// The dialog's own grid has no row above the file list: every item moves
// one row down and the message takes the first row across all columns.
void ExportFileDialog::placeMessage(const QString& text)
{
    m_message = new QLabel(text, this);
    m_message->setWordWrap(true);
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (!grid) {
        return;
    }
    struct Placed {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    QList<Placed> placed;
    while (grid->count() > 0) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(0, &row, &column, &rowSpan, &columnSpan);
        placed.append({grid->takeAt(0), row, column, rowSpan, columnSpan});
    }
    for (const Placed& item : std::as_const(placed)) {
        grid->addItem(item.item, item.row + 1, item.column, item.rowSpan, item.columnSpan);
    }
    grid->addWidget(m_message, 0, 0, 1, std::max(1, grid->columnCount()));
}

QCoro::Task<std::optional<QString>> ExportChooser::choose(ImportFormat kind)
{
    // The answer travels in a future of its own, not in a signal of the
    // dialog: a dialog destroyed with its window still answers (none).
    auto answer = std::make_shared<QPromise<std::optional<QString>>>();
    answer->start();
    // Over the window the request came from: the main window, or the sheet
    // for another file. A window on its way out would take the dialog along.
    QWidget* over = QApplication::activeWindow();
    auto* dialog = new ExportFileDialog(kind, over && over->isVisible() ? over : nullptr);
    QObject::connect(dialog, &QDialog::finished, [answer, dialog](int result) {
        answer->addResult(result == QDialog::Accepted ? dialog->chosen() : std::nullopt);
        answer->finish();
        if (!dialog->isGoing()) {
            dialog->deleteLater();
        }
    });
    QFuture<std::optional<QString>> answered = answer->future();
    dialog->open();
    const std::optional<QString> chosen = co_await answered;
    co_return chosen;
}

} // namespace jg
