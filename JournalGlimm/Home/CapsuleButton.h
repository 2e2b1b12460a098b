#pragma once

#include <QAbstractButton>

namespace jg {

class DynamicColor;

// The small capsule buttons of the recording panel (Pause, Resume, Stop &
// Save, Discard): a symbol and a title in the tint colour on a paper capsule
// with a hairline border. Lifts by 1 px while hovered and shrinks a little
// while pressed (reduce motion keeps it still).
class CapsuleButton : public QAbstractButton {
    Q_OBJECT

public:
    // `title` comes localised.
    CapsuleButton(const QString& title, const QString& systemImage, const DynamicColor& tint,
                  QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSystemImage(const QString& systemImage);
    const QString& systemImage() const { return m_systemImage; }
    const DynamicColor& tint() const { return *m_tint; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_systemImage;
    const DynamicColor* m_tint;
    bool m_hovered = false;
};

} // namespace jg
