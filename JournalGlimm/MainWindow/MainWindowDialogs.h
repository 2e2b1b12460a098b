#pragma once

#include "JournalGlimm/Model/Dialogs.h"

namespace jg {

class AppModel;

// The model's choosers and confirmations as Qt dialogs over the main window
// the model knows (or on their own without one). Every dialog deletes itself
// once closed.
class MainWindowDialogs final : public Dialogs {
public:
    explicit MainWindowDialogs(const AppModel& model) : m_model(model) {}

    void chooseLibraryFolder(const std::optional<QString>& startIn,
                             std::function<void(const QString& folder)> chosen) override;
    void chooseExportFolder(std::shared_ptr<ExportPanelOptions> options,
                            const std::optional<QString>& startIn,
                            std::function<void(const QString& folder)> chosen,
                            std::function<void()> ended = {}) override;
    void chooseMarkdownFile(const QString& suggestedName,
                            std::function<void(const QString& path)> chosen) override;
    // "Show in Finder" shows the folder in the file manager, "OK" only
    // closes the window-modal alert.
    void showExportFinished(qint64 entries, const QString& folder) override;
    void showExportFailed(const QString& message) override;
    void confirmDiscardRecording(bool onMainWindow, std::function<void()> discard) override;
    // Window-modal notes over the main window; the file manager's offers
    // "Copy Path", which puts the folder on the clipboard.
    void showNoSoundSettings() override;
    void showNoFileManager(const QString& folder) override;
    void showNoWebBrowser(const QUrl& page, QWidget* window) override;

private:
    // An information note over `window` whose extra button copies `copied`.
    static void showCopyableNote(QWidget* window, const QString& text, const QString& copyTitle,
                                 const QString& copied);

    const AppModel& m_model;
};

} // namespace jg
