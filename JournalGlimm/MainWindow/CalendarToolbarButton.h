#pragma once

#include "JournalGlimm/MainWindow/ToolbarSymbolButton.h"

#include <functional>
#include <QKeySequence>

namespace jg {

// The toolbar's calendar toggle: the calendar symbol, in the accent while
// the calendar is shown. Ctrl+2 presses it from anywhere in its window; the
// help text says where a press leads ("Calendar" or "Back to Home").
class CalendarToolbarButton final : public ToolbarSymbolButton {
    Q_OBJECT

public:
    static QKeySequence shortcutKeys() { return QKeySequence(Qt::CTRL | Qt::Key_2); }

    // `action` runs on every press, whatever isOn says.
    CalendarToolbarButton(bool isOn, std::function<void()> action, QWidget* parent = nullptr);

    bool isOn() const { return m_isOn; }
    void setIsOn(bool isOn);

protected:
    QString symbol() const override { return QStringLiteral("calendar"); }
    QColor symbolColor() const override;

private:
    void refresh();

    bool m_isOn;
    std::function<void()> m_action;
};

} // namespace jg
