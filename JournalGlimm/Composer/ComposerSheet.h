#pragma once

#include "JournalGlimm/Composer/ComposerActions.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace jg {

class AppSettings;
class ComposerState;
class ComposerView;
class ModelClock;

// Presents the composer over a window exactly while the model shows it: a
// fresh sheet each time it opens, window-modal, so the window behind waits
// while the user writes. The sheet is closed only by the model.
class ComposerSheet final : public QObject {
    Q_OBJECT

public:
    ComposerSheet(ComposerState& state, AppSettings& settings, ModelClock& clock, ComposerActions actions,
                  QWidget* window);
    ~ComposerSheet() override;

    // The sheet on screen; null while the composer is not shown.
    ComposerView* view() const { return m_view; }

    // Opens or closes the sheet as the model now shows the composer or not;
    // whoever makes this calls it on each change.
    void update();
    // Has the open sheet read again the key and the text size, which have no
    // signal it could follow; whoever makes this calls it when they change.
    void refresh();

private:
    ComposerState& m_state;
    AppSettings& m_settings;
    ModelClock& m_clock;
    ComposerActions m_actions;
    QPointer<QWidget> m_window;
    QPointer<ComposerView> m_view;
};

} // namespace jg
