#pragma once

#include "JournalGlimm/Shell/QuitController.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QSessionManager;

namespace jg {

class AppModel;

// Finishes the start-up the application object begins and sees the process
// out: on the first turn of the event loop it brings the application forward
// and wires the recording safety; it keeps the process running while the
// tray offers a way back to a closed window; every quit goes through its
// QuitController; and just before the process exits it writes the text
// typed and not saved yet (the editors', a tag not confirmed yet, the
// composer's draft), makes a pending delete final and closes an open
// recording segment, in that order. GUI thread only; one per process.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    AppDelegate(AppModel* model, QStringList arguments, QuitController::Options quitOptions = {},
                QObject* parent = nullptr);
    ~AppDelegate() override;

    QuitController& quitController() { return m_quit; }

    // Whether a tray icon is shown: only then does a closed main window
    // leave the process running; without one, closing it quits.
    void setTrayShown(bool shown);
    bool trayShown() const { return m_trayShown; }

    // After the launch: activation, unless "--self-test-defaults", and the
    // recording safety wiring.
    void didFinishLaunching();
    // The exit flush, on QCoreApplication::aboutToQuit.
    void willTerminate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void commitData(QSessionManager& manager);

    QPointer<AppModel> m_model;
    const QStringList m_arguments;
    QuitController m_quit;
    bool m_trayShown = false;
};

} // namespace jg
