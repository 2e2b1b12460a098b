#pragma once

#include <functional>
#include <QObject>
#include <QPointer>

class QWidget;

namespace jg {

// Tells a view which window shows it: the window of `host` while the host is
// shown, none once the program hid it (its window closed, or it left the
// window). Minimising, which the window system does, changes nothing. Each
// change is reported once, through the callback given at creation; a window
// that is freed empties any QPointer kept of it by itself. The main window
// gives the model its reference this way; the application's other windows use
// it alike. GUI thread only.
class WindowReader final : public QObject {
    Q_OBJECT

public:
    using Report = std::function<void(QWidget* window)>;

    // Becomes a child of `host`; reports at once when the host is shown.
    WindowReader(QWidget* host, Report onWindow);

    // The window last reported; null when none.
    QWidget* window() const { return m_reported; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report();

    QWidget* m_host;
    Report m_onWindow;
    QPointer<QWidget> m_reported;
    bool m_hasReported = false;
};

} // namespace jg
