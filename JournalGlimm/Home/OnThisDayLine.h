#pragma once

#include "JournalCore/Entries/Entry.h"

#include <QWidget>

namespace jg {

class HomeText;
class TodayLink;

// One entry written on this day in an earlier year: "On this day in 2021"
// in the quiet serif, then the entry's title as a link that opens it, with
// the entry's full date as its help text. The lead-in is never cut short;
// the title is, when the row would be wider than 480 px. Screen readers hear
// the row as the one link.
class OnThisDayLine : public QWidget {
    Q_OBJECT

public:
    static constexpr int widest = 480;
    static constexpr int spacing = 6;

    // "On this day in 2021": the year of the entry's creation in the time zone.
    static QString leadIn(const Entry& entry, const QTimeZone& timeZone = QTimeZone::systemTimeZone());

    OnThisDayLine(const Entry& entry, const QString& title, QWidget* parent = nullptr);

    void setEntry(const Entry& entry, const QString& title);
    const QString& entryID() const { return m_entryID; }
    HomeText* leadInText() const { return m_leadIn; }
    TodayLink* link() const { return m_link; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QString m_entryID;
    HomeText* m_leadIn;
    TodayLink* m_link;
};

} // namespace jg
