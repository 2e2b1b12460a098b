#pragma once

#include "JournalCore/Entries/Entry.h"

#include <functional>
#include <optional>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <stop_token>

namespace jg {

// What a transcriber hands back for one audio file.
struct TranscriptionResult {
    QString text;                        // as the service returned it
    std::optional<QString> languageCode; // the language the service detected
    QString provider;                    // service and model, "elevenlabs/scribe_v2"

    bool operator==(const TranscriptionResult&) const = default;
};

// One text to refine, with what is known about it.
struct RefineRequest {
    QString text;
    EntrySource source = EntrySource::voice;
    std::optional<QString> languageCode; // the language to write in, when known
    QDateTime createdAt;

    bool operator==(const RefineRequest&) const = default;
};

// A refiner's finished work on one text.
struct Refinement {
    QString title;
    QString tidy;
    std::optional<QString> summary;
    QStringList tags;
    std::optional<QString> mood;
    std::optional<QString> language;

    bool operator==(const Refinement&) const = default;
    // Keys are the field names; absent optional fields are left out.
    QJsonObject toJson() const;
    // "title", "tidy" and "tags" are required; throws JSONCodingError without them.
    static Refinement fromJson(const QJsonObject& object, const QString& codingPath = QString());
};

// Reported while a progressive refiner works through a long text in parts.
struct PartialRefinement {
    QString tidyPrefix;   // tidied text of the parts finished so far
    QString rawRemainder; // raw text of the parts not yet finished
    qint64 completedParts = 0;
    qint64 totalParts = 0;

    bool operator==(const PartialRefinement&) const = default;
    // What to show meanwhile: the trimmed prefix and the trimmed remainder,
    // separated by one blank line when both have text.
    QString text() const;
};

// The contracts below are blocking calls meant for worker threads; a stop
// request on the token cancels the call (it then throws JournalError
// cancelled). Implementations may be called from several threads at once,
// since the pipeline works on more than one entry at a time. Failures are
// thrown, normally as JournalError.

// Turns an audio file into raw text.
class Transcriber {
public:
    virtual ~Transcriber() = default;
    // `audioURL` is the absolute path of the local audio file.
    virtual TranscriptionResult
    transcribe(const QString& audioURL, const std::optional<QString>& languageHint, std::stop_token stop) = 0;
};

// Turns raw or typed text into a tidy text with title, tags, summary, mood and
// language. A subclass that overrides only one `refine` brings the others into
// scope with `using TextRefiner::refine;`.
class TextRefiner {
public:
    virtual ~TextRefiner() = default;

    virtual Refinement refine(const QString& rawTranscript, const std::optional<QString>& languageCode,
                              const QDateTime& recordedAt, std::stop_token stop) = 0;

    // Calls the form above with the request's text, language and creation
    // time. The source is not passed on: a refiner that treats typed text
    // differently overrides this form.
    virtual Refinement refine(const RefineRequest& request, std::stop_token stop);
};

// A refiner that reports partial results while it works through a long text.
// The pipeline checks for this interface and then passes its callback.
class ProgressiveTextRefiner : public TextRefiner {
public:
    // May be called from any thread.
    using OnPartial = std::function<void(const PartialRefinement&)>;

    using TextRefiner::refine;

    virtual Refinement refine(const QString& rawTranscript, const std::optional<QString>& languageCode,
                              const QDateTime& recordedAt, const OnPartial& onPartial,
                              std::stop_token stop) = 0;

    // Calls the form above with the request's text, language, creation time
    // and the same callback.
    virtual Refinement refine(const RefineRequest& request, const OnPartial& onPartial, std::stop_token stop);
};

} // namespace jg
