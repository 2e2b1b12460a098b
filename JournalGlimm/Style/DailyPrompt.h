#pragma once

#include <array>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace jg {

// The home page's writing prompt: one of fourteen questions, chosen by the
// day of the year, so a day brings the same question every year and the
// cycle starts over on the first of January.
namespace DailyPrompt {

// The English prompts, in order; each is a key of the string tables.
extern const std::array<const char*, 14> prompts;

// The index of the prompt for the day of the year of `date` in `timeZone`
// (day 1 when the date is invalid).
int index(const QDateTime& date, const QTimeZone& timeZone = QTimeZone::systemTimeZone());

// That prompt in the interface language.
QString prompt(const QDateTime& date, const QTimeZone& timeZone = QTimeZone::systemTimeZone());

} // namespace DailyPrompt

} // namespace jg
