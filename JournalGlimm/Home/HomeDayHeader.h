#pragma once

#include <QDateTime>
#include <QRectF>
#include <QTimeZone>
#include <QWidget>

namespace jg {

class DayHeader;
class DayStar;

// The head of the home page: today's date in the shared day header, and a
// small gold star beside the day number once the day has an entry. The star
// is placed from the measured width of the day number, so it keeps its
// distance for one digit and for two; it springs in when the day's first
// entry arrives and leaves when the last one goes. Screen readers hear the
// date once, never the star.
class HomeDayHeader : public QWidget {
    Q_OBJECT

public:
    // The star's frame beside the day number's top-trailing corner.
    static constexpr double starRight = 7;
    static constexpr double starDown = 8;

    struct Inputs {
        QDateTime date;
        // The day has at least one entry.
        bool hasEntry = false;
        // The decoration allows the star at all.
        bool showsStar = true;

        bool operator==(const Inputs&) const = default;
    };

    // Where the star sits for the day number of `date`, in the header's
    // coordinates: its top-trailing corner moved right and down from the
    // number's.
    static QRectF starFrame(const QDateTime& date, const QTimeZone& timeZone);
    // The rectangle the day number takes, in the same coordinates.
    static QRectF dayNumberFrame(const QDateTime& date, const QTimeZone& timeZone);

    explicit HomeDayHeader(const Inputs& inputs, QTimeZone timeZone = QTimeZone::systemTimeZone(),
                           QWidget* parent = nullptr);

    const Inputs& inputs() const { return m_inputs; }
    // A change of the star's state animates unless `animated` is false.
    void setInputs(const Inputs& inputs, bool animated = true);

    DayHeader* header() const { return m_header; }
    DayStar* star() const { return m_star; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    void place();

    Inputs m_inputs;
    QTimeZone m_timeZone;
    DayHeader* m_header;
    DayStar* m_star;
};

} // namespace jg
