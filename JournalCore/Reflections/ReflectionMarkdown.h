#pragma once

#include "JournalCore/Reflections/Reflection.h"

#include <array>
#include <QString>

namespace jg {

// The readable copy of a weekly reflection, "reflections/<week id>.md": a
// front matter of "key: value" lines between two "---" lines, a heading with
// the week's dates and the text with its sections, labelled in Indonesian
// for a reflection in Indonesian and in English otherwise. The application
// never reads it back; the JSON record is the source of truth. Pure; never
// fails; callable from any thread.
namespace ReflectionMarkdown {

extern const std::array<QString, 12> englishMonths;
extern const std::array<QString, 12> indonesianMonths;

// The whole file, ending in exactly one line feed. Values other YAML tools
// would misread are written quoted with their control characters escaped;
// ordinary values are written exactly as before.
QString render(const Reflection& reflection);

// The week's dates as one phrase: "28 December 2026 – 3 January 2027",
// "6–12 January 2025", "31 March – 6 April 2025"; the two stored day strings
// joined by " – " when either cannot be read.
QString weekRange(const Reflection& reflection, bool indonesian);

} // namespace ReflectionMarkdown

} // namespace jg
