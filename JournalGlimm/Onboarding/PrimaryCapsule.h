#pragma once

#include <QPushButton>
#include <QRectF>
#include <QSizeF>
#include <QTimer>

namespace jg {

// The filled capsule that carries a step's main action: its title on the
// accent, a spinner before the title while its work runs. Busy or disabled it
// is drawn at 0.55 and takes no clicks and no Return. It is the sheet's
// default button, so Return presses it from anywhere in the sheet.
class PrimaryCapsule final : public QPushButton {
    Q_OBJECT

public:
    static constexpr double capsuleHeight = 30;
    static constexpr double sidePadding = 22;
    static constexpr double textSize = 13;
    static constexpr double spinnerSide = 12;
    static constexpr double spinnerGap = 6;
    static constexpr double inertOpacity = 0.55;

    // Where the parts are drawn, the capsule's top-left corner at the origin.
    struct Layout {
        QSizeF size;
        // Empty while not busy.
        QRectF spinner;
        QRectF title;

        bool operator==(const Layout&) const = default;
    };
    static Layout layout(const QString& title, bool busy);

    explicit PrimaryCapsule(const QString& title, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    // Separate from busy: the button may not be pressed.
    bool isDisabledState() const { return m_disabled; }
    void setDisabledState(bool disabled);
    void setTitle(const QString& title);
    // The opacity the capsule is drawn at.
    double drawnOpacity() const { return (m_busy || m_disabled) ? inertOpacity : 1.0; }
    Layout layout() const { return layout(text(), m_busy); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();

    bool m_busy = false;
    bool m_disabled = false;
    QTimer m_turn;
};

} // namespace jg
