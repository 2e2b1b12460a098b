#pragma once

#include <QAbstractButton>
#include <QFont>

namespace jg {

// A link-style button: its words in the accent's text colour, underlined
// while the pointer is over it, at half strength and taking no clicks while
// disabled. It keeps its ideal size.
class LinkButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double disabledOpacity = 0.5;

    explicit LinkButton(const QString& text, const QFont& font, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovering = false;
};

} // namespace jg
