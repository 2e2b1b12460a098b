/*
 * Prints import values as one line in braces. GoogleTest finds these overloads through the
 * namespace of their argument, so they must stay in the same one as the types.
 */
#pragma once

#include "JournalCore/Import/ImportModel.h"
#include "support/QtPrinters.h"

#include <ostream>

namespace jg {

// Failure messages of the import values show their fields.
inline void PrintTo(const ImportMedia& media, std::ostream* stream)
{
    *stream << "{" << media.reference.toStdString() << " -> "
            << (media.url ? media.url->toStdString() : std::string("(none)")) << "}";
}

// Quotes keep an empty item, detail or noun visible as "".
inline void PrintTo(const ImportProblem& problem, std::ostream* stream)
{
    *stream << "{" << ImportProblemKinds::rawValue(problem.kind).toStdString() << ", \""
            << problem.item.toStdString() << "\", \"" << problem.detail.toStdString() << "\", "
            << problem.count << ", \"" << problem.noun.toStdString() << "\"}";
}

} // namespace jg
