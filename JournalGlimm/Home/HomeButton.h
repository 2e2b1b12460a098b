#pragma once

#include <QAbstractButton>

namespace jg {

// The home page's own painted buttons (its links and the buttons of its
// notices): a pointing hand, a title that screen readers hear too, and
// whether the pointer is over it, which they draw from.
class HomeButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit HomeButton(QWidget* parent = nullptr);

    // Shows `title` and names the button by it.
    void setTitle(const QString& title);
    bool hovering() const { return m_hovering; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovering = false;
};

} // namespace jg
