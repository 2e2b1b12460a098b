#pragma once

#include <ostream>
#include <QString>

// Failure messages show texts, not UTF-16 code units.
inline void PrintTo(const QString& text, std::ostream* stream)
{
    *stream << '"' << text.toStdString() << '"';
}
