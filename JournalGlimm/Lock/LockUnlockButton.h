#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QRectF>
#include <QString>

namespace jg {

// The lock card's unlock button: "Unlock" beside the symbol of what unlocks
// (the login password on this system) on a capsule of the accent fill,
// darkened while pressed and drawn at 55 % while disabled. Only the capsule
// takes clicks.
class LockUnlockButton final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double textSize = 14;
    static constexpr double horizontalPadding = 22;
    static constexpr double minimumWidth = 140;
    static constexpr double minimumHeight = 36;
    static constexpr double symbolSide = 15;
    static constexpr double symbolSpacing = 6;
    static constexpr double pressedShade = 0.14;
    static constexpr double disabledOpacity = 0.55;

    static QFont font();

    // Where the parts go, the capsule's top-left corner at the origin: the
    // symbol and the title together, centred in the capsule.
    struct Layout {
        QRectF capsule;
        QRectF symbol;
        QRectF title;

        bool operator==(const Layout&) const = default;
    };
    static Layout layout(const QString& title);

    // `title` is already looked up.
    explicit LockUnlockButton(const QString& title, QWidget* parent = nullptr);

    const QString& systemImage() const { return m_systemImage; }
    void setSystemImage(const QString& name);
    // The opacity the button is painted at: 1, or 0.55 while disabled.
    double opacity() const { return isEnabled() ? 1 : disabledOpacity; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint& position) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_systemImage;
};

} // namespace jg
