#pragma once

#include <functional>
#include <QAbstractButton>
#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QTimeZone>

namespace jg {

// One numbered citation under an Ask answer: a disc with the number, the
// cited entry's title and its day, on a faint accent capsule that deepens
// under the pointer. A click runs the chip's action (opening the entry). The
// chip is as wide as what it shows and never shrinks, so the title is only
// ever cut by its own length rule.
class AskCitationChip : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double height = 24;
    static constexpr double leadingPadding = 4;
    static constexpr double trailingPadding = 10;
    static constexpr double spacing = 6;
    static constexpr double discSide = 16;
    static constexpr double restingOpacity = 0.09;
    static constexpr double hoverOpacity = 0.16;
    // A title of this many characters or more is cut to one fewer.
    static constexpr qsizetype cutTitleFrom = 45;

    // Where the parts go, for a chip whose top-left corner is the origin.
    struct Layout {
        QRectF capsule;
        QRectF disc;
        QRectF title;
        QRectF day;

        bool operator==(const Layout&) const = default;
    };
    static Layout layout(const QString& shownTitle, const QString& dayLabel);

    // The title as the chip shows it: whole below 45 characters, otherwise
    // cut to at most 44 ending in "…".
    static QString shownTitle(const QString& title);
    // The short day, arranged as the locale arranges it ("Tue, 3 Mar"), with
    // the year when `date` lies in another year than `now`, both read in
    // `timeZone`.
    static QString dayText(const QDateTime& date, const QDateTime& now, const QString& localeId,
                           const QTimeZone& timeZone);
    // The same in the interface's locale and the system's time zone.
    static QString dayText(const QDateTime& date, const QDateTime& now);

    // `now` decides whether the year is shown.
    AskCitationChip(int number, const QString& title, const QDateTime& date, const QDateTime& now,
                    std::function<void()> action, QWidget* parent = nullptr);

    int number() const { return m_number; }
    const QString& title() const { return m_title; }
    const QString& dayLabel() const { return m_dayLabel; }
    bool isHovering() const { return m_hovering; }
    // The capsule's accent opacity as painted now.
    double fillOpacity() const { return m_hovering ? hoverOpacity : restingOpacity; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    int m_number;
    QString m_title;
    QString m_dayLabel;
    bool m_hovering = false;
};

} // namespace jg
