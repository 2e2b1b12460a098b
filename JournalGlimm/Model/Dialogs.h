#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <QString>

class QUrl;
class QWidget;

namespace jg {

class ExportPanelOptions;

// The choosers and confirmations the model puts to the user. The main window
// answers them with real dialogs; tests may answer with a fake. Each call
// returns at once; its continuation runs later, and only when the user chose
// or confirmed (never on cancel). GUI thread only.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A window-modal folder chooser for the library, opened in `startIn`.
    virtual void chooseLibraryFolder(const std::optional<QString>& startIn,
                                     std::function<void(const QString& folder)> chosen) = 0;
    // The folder panel of a journal export, whose accessory edits `options`,
    // opened in `startIn` when given. `ended` runs once the panel has
    // closed, whether a folder was chosen or not, after `chosen`.
    virtual void chooseExportFolder(std::shared_ptr<ExportPanelOptions> options,
                                    const std::optional<QString>& startIn,
                                    std::function<void(const QString& folder)> chosen,
                                    std::function<void()> ended = {}) = 0;
    // A save panel for one Markdown file, suggesting `suggestedName`.
    virtual void chooseMarkdownFile(const QString& suggestedName,
                                    std::function<void(const QString& path)> chosen) = 0;
    // The alert of a finished journal export, which can show the folder.
    virtual void showExportFinished(qint64 entries, const QString& folder) = 0;
    // The warning of a failed journal export.
    virtual void showExportFailed(const QString& message) = 0;
    // Asks before a recording is thrown away: on the main window when
    // `onMainWindow`, else on its own in front of everything.
    virtual void confirmDiscardRecording(bool onMainWindow, std::function<void()> discard) = 0;
    // Says that no program for the sound settings is installed.
    virtual void showNoSoundSettings() = 0;
    // Says that no file manager opened `folder`, and names it so the user
    // can go there another way.
    virtual void showNoFileManager(const QString& folder) = 0;
    // Says that no web browser opened `page`, and gives its address to copy,
    // over `window` (the main window when null).
    virtual void showNoWebBrowser(const QUrl& page, QWidget* window) = 0;
};

} // namespace jg
