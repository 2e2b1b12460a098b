/*
 * Converts a finished refinement to and from JSON, joins the two halves of a partial one into a
 * single text, and forwards request-style refine calls to the argument-list overloads that
 * concrete refiners implement.
 */
#include "JournalCore/Pipeline/ServiceContracts.h"

#include "JournalCore/Entries/JSONCoding.h"

namespace jg {

QJsonObject Refinement::toJson() const
{
    JSONObjectWriter writer;
    // Title, tidy and tags are set unconditionally because fromJson requires them; a key renamed
    // here must be renamed there too.
    writer.set(QStringLiteral("title"), title);
    writer.set(QStringLiteral("tidy"), tidy);
    writer.setIfPresent(QStringLiteral("summary"), summary);
    writer.set(QStringLiteral("tags"), tags);
    writer.setIfPresent(QStringLiteral("mood"), mood);
    writer.setIfPresent(QStringLiteral("language"), language);
    return writer.object();
}

Refinement Refinement::fromJson(const QJsonObject& object, const QString& codingPath)
{
    const JSONObjectReader reader(object, codingPath);
    Refinement refinement;
    refinement.title = reader.requiredString(QStringLiteral("title"));
    refinement.tidy = reader.requiredString(QStringLiteral("tidy"));
    refinement.summary = reader.optionalString(QStringLiteral("summary"));
    refinement.tags = reader.requiredStringList(QStringLiteral("tags"));
    refinement.mood = reader.optionalString(QStringLiteral("mood"));
    refinement.language = reader.optionalString(QStringLiteral("language"));
    return refinement;
}

QString PartialRefinement::text() const
{
    const QString prefix = tidyPrefix.trimmed();
    const QString remainder = rawRemainder.trimmed();
    // The blank line goes in only between two non-empty halves: "A. " and " b" give "A.", a blank
    // line, then "b".
    if (!prefix.isEmpty() && !remainder.isEmpty()) {
        return prefix + QStringLiteral("\n\n") + remainder;
    }
    // With both halves blank this returns the empty remainder.
    return prefix.isEmpty() ? remainder : prefix;
}

Refinement TextRefiner::refine(const RefineRequest& request, std::stop_token stop)
{
    // Four arguments select the pure virtual overload, so the call lands in the subclass.
    return refine(request.text, request.languageCode, request.createdAt, std::move(stop));
}

Refinement ProgressiveTextRefiner::refine(const RefineRequest& request, const OnPartial& onPartial,
                                          std::stop_token stop)
{
    // The extra callback argument selects the progressive overload, not the plain one.
    return refine(request.text, request.languageCode, request.createdAt, onPartial, std::move(stop));
}

} // namespace jg
