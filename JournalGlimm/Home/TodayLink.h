#pragma once

#include "JournalGlimm/Home/HomeButton.h"

namespace jg {

// A link to one entry on the home page: its title in the serif of entry
// links, in the accent's text colour, on one line cut short at its end,
// underlined at half strength while the pointer is over it. The whole label
// takes clicks.
class TodayLink : public HomeButton {
    Q_OBJECT

public:
    static constexpr int widest = 420;
    static constexpr double underlineOpacity = 0.5;

    explicit TodayLink(const QString& title, QWidget* parent = nullptr);

    // The widest it asks to be; narrower, the title is cut short.
    void setWidest(int width);
    // The title as drawn at the present width.
    QString shownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_widest = widest;
};

} // namespace jg
