#pragma once

#include <QObject>

namespace jg {

class AttachmentsController;

// Ctrl+V anywhere in the application, seen before the widget with the focus
// gets it: when the controller takes the paste (a photo into the selected
// entry), the key goes no further; otherwise it passes untouched, so text
// fields paste text as usual. Ctrl+Shift+V and other combinations always
// pass. Installed once on the application object.
class PhotoPasteMonitor final : public QObject {
    Q_OBJECT

public:
    explicit PhotoPasteMonitor(AttachmentsController& controller);

    // Exactly Ctrl (keypad and group switches aside) and V.
    static bool isPaste(const QEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AttachmentsController& m_controller;
};

} // namespace jg
