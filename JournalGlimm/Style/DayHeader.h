#pragma once

#include <QDateTime>
#include <QRectF>
#include <QString>
#include <QTimeZone>
#include <QWidget>

namespace jg {

// The head of the entry page: the day of the month as a large number, and
// beside it the month with the year over the weekday, both in small capitals
// of the interface language. Screen readers hear it as one element that says
// the date once.
class DayHeader : public QWidget {
    Q_OBJECT

public:
    static constexpr double spacing = 12;
    static constexpr double lineSpacing = 3;

    // What it shows: the day in plain digits, and the two lines upper-cased
    // by the interface locale's rules.
    struct Texts {
        QString day;
        QString monthYear;
        QString weekday;
        // The date for screen readers, in ordinary case.
        QString spoken;

        bool operator==(const Texts&) const = default;
    };
    static Texts texts(const QDateTime& date, const QTimeZone& timeZone);

    struct Layout {
        QRectF day;
        QRectF monthYear;
        QRectF weekday;
        QSizeF size;

        bool operator==(const Layout&) const = default;
    };
    static Layout layout(const Texts& texts);

    explicit DayHeader(QDateTime date, QTimeZone timeZone = QTimeZone::systemTimeZone(),
                       QWidget* parent = nullptr);

    const QDateTime& date() const { return m_date; }
    void setDate(const QDateTime& date);
    const Texts& shown() const { return m_texts; }

    // Makes the texts anew from the date.
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QDateTime m_date;
    QTimeZone m_timeZone;
    Texts m_texts;
};

} // namespace jg
