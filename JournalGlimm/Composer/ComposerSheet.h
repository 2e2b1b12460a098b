#pragma once

#include "JournalGlimm/Composer/ComposerActions.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace jg {

class AppModel;
class ComposerView;

// Presents the composer over a window exactly while the model shows it: a
// fresh sheet each time it opens, window-modal, so the window behind waits
// while the user writes. The sheet is closed only by the model.
class ComposerSheet final : public QObject {
    Q_OBJECT

public:
    ComposerSheet(AppModel& model, ComposerActions actions, QWidget* window);
    ~ComposerSheet() override;

    // The sheet on screen; null while the composer is not shown.
    ComposerView* view() const { return m_view; }

private:
    void update();

    AppModel& m_model;
    ComposerActions m_actions;
    QPointer<QWidget> m_window;
    QPointer<ComposerView> m_view;
};

} // namespace jg
