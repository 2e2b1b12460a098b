// How much was journalled this week and month, and the looks the views
// start from.
#include "JournalCore/Entries/CalendarContext.h"
#include "JournalGlimm/L10n/L10n.h"
#include "JournalGlimm/L10n/TimeText.h"
#include "JournalGlimm/Model/AppModel.h"
#include "JournalGlimm/Settings/AppSettings.h"
#include "JournalGlimm/Style/Palette.h"

#include <cmath>

namespace jg {

namespace {

// 0–255 with halves away from zero, as two upper-case hexadecimal digits.
QString hexByte(float component)
{
    return QStringLiteral("%1").arg(int(std::round(component * 255.0f)), 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

EntryStats AppModel::stats(const QDateTime& since) const
{
    EntryStats stats;
    for (const Entry& entry : entries()) {
        if (entry.createdAt < since) {
            continue;
        }
        ++stats.count;
        if (entry.source != EntrySource::text) {
            ++stats.voiceCount;
            if (std::isfinite(entry.duration) && entry.duration >= 0) {
                stats.duration += entry.duration;
            }
        }
    }
    return stats;
}

EntryStats AppModel::weekStats() const
{
    // The user's calendar, as the month calendar's rows use it: both begin a
    // week on the same day.
    return stats(CalendarContext::current().startOfWeek(m_clock->now()));
}

EntryStats AppModel::monthStats() const
{
    const std::optional<DateInterval> month = CalendarContext::current().monthInterval(m_clock->now());
    return stats(month ? month->start : QDateTime());
}

std::optional<QString> AppModel::homeStatsText() const
{
    const EntryStats week = weekStats();
    if (week.count < 1) {
        return std::nullopt;
    }
    QString text = week.count == 1 ? L10n::string(QStringLiteral("1 entry this week"))
                                   : L10n::format(QStringLiteral("%d entries this week"), week.count);
    if (week.voiceCount >= 1) {
        text += QStringLiteral(" · ") + TimeText::talkTime(week.duration);
    }
    return text;
}

AppStyle AppModel::stylePickerInitialStyle() const
{
    if (m_launchOptions.style) {
        return *m_launchOptions.style;
    }
    // Until the user has chosen once, the picker opens on ink, whatever the
    // stored default is.
    return m_settings.styleChosen() ? m_settings.style() : AppStyle::ink;
}

QString AppModel::resolvedPaperHex()
{
    const QColor paper = Palette::paper().resolve(false).toRgb();
    if (!paper.isValid()) {
        return QStringLiteral("?");
    }
    return u'#' + hexByte(paper.redF()) + hexByte(paper.greenF()) + hexByte(paper.blueF());
}

} // namespace jg
