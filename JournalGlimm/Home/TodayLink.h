#pragma once

#include <QAbstractButton>

namespace jg {

// A link to one entry on the home page: its title in the serif of entry
// links, in the accent's text colour, on one line cut short at its end,
// underlined at half strength while the pointer is over it. The whole label
// takes clicks.
class TodayLink : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int widest = 420;
    static constexpr double underlineOpacity = 0.5;

    explicit TodayLink(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // The widest it asks to be; narrower, the title is cut short.
    void setWidest(int width);
    bool hovering() const { return m_hovering; }
    // The title as drawn at the present width.
    QString shownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_widest = widest;
    bool m_hovering = false;
};

} // namespace jg
