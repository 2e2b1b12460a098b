#pragma once

#include <functional>
#include <QWidget>

class QLabel;

namespace jg {

class AppSettings;
class CompanionPicker;

// The small window that opens over the companion on the home page:
// "Choose your companion" over the companion picker. The picker shows the
// companion on the stage (the launch override when one is set, else the
// stored choice) and stores the one clicked; choosing does not close the
// window, a click outside it or Escape does.
class CompanionPopover : public QWidget {
    Q_OBJECT

public:
    // `closed` runs each time the window goes away.
    CompanionPopover(AppSettings& settings, std::function<void()> closed, QWidget* parent);

    static constexpr int arrowWidth = 18;
    static constexpr int arrowHeight = 8;

    // Opens above `anchor` (a rectangle in global coordinates), centred on
    // it, its arrow pointing down at it.
    void open(const QRect& anchor);
    // Where the arrow points, in global coordinates.
    QPoint arrowTip() const;

    CompanionPicker* picker() const { return m_picker; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void restyle();

    AppSettings& m_settings;
    std::function<void()> m_closed;
    CompanionPicker* m_picker;
    QLabel* m_title;
};

} // namespace jg
