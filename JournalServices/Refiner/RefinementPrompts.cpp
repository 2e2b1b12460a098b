/*
 * Builds the system and user messages for two kinds of request: tidying an entry text, whole or in
 * parts, and labelling it with title, summary, tags, mood and language. Each system prompt is
 * joined from constant fragments on first use and kept in a function-local static; `voice()` and
 * `typed()` copy three of them into a `Style` along with their labels and notes. The style chosen
 * by `forSource` goes into `contextLines`, and both the style and that head then go into
 * `tidyMessages` and `metadataMessages`. Nothing else is kept between calls, so the messages
 * depend only on the arguments.
 */
#include "JournalServices/Refiner/RefinementPrompts.h"

#include "JournalCore/Support/TextUnits.h"
#include "JournalServices/Refiner/MoodVocabulary.h"
#include "JournalServices/Refiner/TextChunking.h"

#include <QLocale>

namespace jg::Prompts {

namespace {

// The prompt texts are kept exactly as the model is meant to read them; line
// breaks inside the literals are single line feeds, and no prompt ends with one.

constexpr char voiceOpening[] =
    R"prompt(You are an editor for a personal voice journal. The input is a raw speech-to-text transcript of the author talking to themselves.

Rules:
- Keep the author's language exactly. Indonesian stays Indonesian, English stays English, mixed Indonesian-English stays mixed. Never translate.
- Keep the author's voice, wording and first person.
- Remove filler words (um, uh, eh, hmm, apa ya, gitu, kayak, you know, like when used as filler), false starts and accidentally repeated words.
- Fix obvious transcription slips only when the intended word is clear.
- Split the text into natural paragraphs separated by a blank line.
- Never add facts, never add commentary, never summarize inside the tidy text.)prompt";

// Relies on the rules in `voiceOpening`, which stands before it in the joined prompt, and adds
// only the shape of the reply.
constexpr char voiceTidyClosing[] = R"prompt(Return strict JSON only: {"tidy": string}
- tidy: the full cleaned text, every point the author made, as paragraphs.)prompt";

// The word "Context" must match the heading that `tidyMessages` writes above the previous part's
// tail. If only one of them changes, the model is no longer told which passage it must leave out.
constexpr char voiceChunkClosing[] =
    R"prompt(You receive one part of a longer recording. Clean only this part; do not add an introduction or conclusion and do not refer to other parts. You may also receive the last words of the previous part, marked "Context"; use them only to understand how this part begins (it starts a new sentence), and never repeat, tidy or include them.

Return strict JSON only: {"tidy": string}
- tidy: this part's cleaned text, every point the author made in it, as paragraphs.)prompt";

// Asks for corrections only: unlike `voiceOpening`, it gives no leave to drop fillers, repeats or
// false starts, and it wants the author's lists and line breaks kept.
constexpr char typedOpening[] =
    R"prompt(You are an editor for a personal journal. The input is text the author typed in their journal, in their own words.

Rules:
- Keep the author's language exactly. Indonesian stays Indonesian, English stays English, mixed Indonesian-English stays mixed. Never translate.
- Fix spelling, punctuation and capitalization, and break the text into paragraphs where a new thought starts.
- Keep every sentence, in the author's order. Keep the author's wording, tone, first person and informal or slang words; do not rephrase what is already fine.
- Keep the lists, bullet points and line breaks the author made.
- Never summarize, shorten, reorder or add anything: no new facts, no commentary, no headings.)prompt";

constexpr char typedTidyClosing[] = R"prompt(Return strict JSON only: {"tidy": string}
- tidy: the full corrected text, every sentence the author wrote, as paragraphs.)prompt";

// `tidyMessages` serves both styles with one "Context" heading, so this wording has to stay in
// step with `voiceChunkClosing`.
constexpr char typedChunkClosing[] =
    R"prompt(You receive one part of a longer entry. Correct only this part; do not add an introduction or conclusion and do not refer to other parts. You may also receive the last words of the previous part, marked "Context"; use them only to understand how this part begins (it starts a new sentence), and never repeat, correct or include them.

Return strict JSON only: {"tidy": string}
- tidy: this part's corrected text, every sentence the author wrote in it, as paragraphs.)prompt";

// The "[…]" named here is the marker that `metadataExcerpt` puts between the start and the end of
// a long text; both have to use the same sign.
constexpr char voiceMetadataOpening[] =
    R"prompt(You label entries of a personal voice journal. You receive the raw speech-to-text transcript of one entry (a long one is shortened with […]); it may contain filler words and slips. Keep the author's language exactly; never translate. Never invent facts.)prompt";

// Spells out the language rule for mixed notes, so that a few foreign names or words do not switch
// the language of title, summary and tags.
constexpr char typedMetadataOpening[] =
    R"prompt(You label entries of a personal journal. You receive the text the author typed for one entry (a long one is shortened with […]). Keep the author's language exactly; never translate. Title, summary and tags are in the language the text itself is written in: an English note stays English even when it has Indonesian names, places or a few Indonesian words, and an Indonesian note stays Indonesian even with English words in it. Never invent facts.)prompt";

// Shared by both styles. It describes only three of the five keys; `metadataPrompt` adds the lines
// for mood and language. The limits of 8 words and 5 tags are also enforced on the reply, by
// `maximumTitleWords` and `maximumTags` in TolerantJSON.cpp, so they should change together.
constexpr char metadataKeys[] = R"prompt(Return strict JSON only, with exactly these keys:
{"title": string, "summary": string, "tags": [string], "mood": string or null, "language": string}
- title: at most 8 words, in the author's language, no quotes, no trailing period.
- summary: 1 to 2 sentences, in the author's language, written in the first person as the author would write it ("Hari ini aku…", "Today I…") or without a subject. Never call the author "Penulis", "the author", "the writer", "the speaker" or "the user".
- tags: at most 5 short topic tags, lowercase, in the author's language.)prompt";

// The three blanks before the parenthesis are deliberate: the prompt goes out
// exactly as it always has.
constexpr char voiceLanguageLine[] =
    R"prompt(- language: the ISO 639-1 two-letter code of the language the transcript is written in   ("id" for Indonesian, "en" for English; for mixed text, the dominant one).)prompt";

// Differs from `voiceLanguageLine` only in saying "text" where that one says "transcript".
constexpr char typedLanguageLine[] =
    R"prompt(- language: the ISO 639-1 two-letter code of the language the text is written in   ("id" for Indonesian, "en" for English; for mixed text, the dominant one).)prompt";

// Takes the words from the vocabulary itself, so the moods the model may choose from are the keys
// that its answer is later mapped to.
QString moodLine()
{
    return QStringLiteral("- mood: the author's overall mood as exactly one of these English words: ") +
           MoodVocabulary::keys().join(QStringLiteral(", ")) + QStringLiteral("; null if unclear.");
}

// Adds the blank line between the two fragments, since neither of them carries it.
QString joinedPrompt(const char* opening, const char* closing)
{
    return QString::fromUtf8(opening) + QStringLiteral("\n\n") + QString::fromUtf8(closing);
}

// The lines follow the order of the keys in the JSON shape: title, summary and tags from
// `metadataKeys`, then mood, then language. The fragments contain "…", so their bytes have to be
// decoded as UTF-8.
QString metadataPrompt(const char* opening, const char* languageLine)
{
    return QString::fromUtf8(opening) + QStringLiteral("\n\n") + QString::fromUtf8(metadataKeys) +
           QStringLiteral("\n") + moodLine() + QStringLiteral("\n") + QString::fromUtf8(languageLine);
}

} // namespace

const QString& tidy()
{
    // A local static is initialized once even when several threads make the first call together,
    // so the returned reference can be shared.
    static const QString text = joinedPrompt(voiceOpening, voiceTidyClosing);
    return text;
}

const QString& chunk()
{
    static const QString text = joinedPrompt(voiceOpening, voiceChunkClosing);
    return text;
}

const QString& metadata()
{
    static const QString text = metadataPrompt(voiceMetadataOpening, voiceLanguageLine);
    return text;
}

const QString& typedTidy()
{
    static const QString text = joinedPrompt(typedOpening, typedTidyClosing);
    return text;
}

const QString& typedChunk()
{
    static const QString text = joinedPrompt(typedOpening, typedChunkClosing);
    return text;
}

const QString& typedMetadata()
{
    static const QString text = metadataPrompt(typedMetadataOpening, typedLanguageLine);
    return text;
}

const Style& voice()
{
    // The values are matched to the members of `Style` by position, and all of them are strings. A
    // member added or moved there must be added or moved here and in `typed()` too, or texts end
    // up in the wrong place without a compile error.
    static const Style style{
        tidy(),
        chunk(),
        metadata(),
        QStringLiteral("Transcript"),
        QStringLiteral("Recorded at"),
        QStringLiteral("acoustic detection; may be wrong for short clips, trust the words"),
        QStringLiteral("use the transcript's own language"),
        QStringLiteral("The transcript is empty"),
    };
    return style;
}

const Style& typed()
{
    static const Style style{
        typedTidy(),
        typedChunk(),
        typedMetadata(),
        QStringLiteral("Text"),
        QStringLiteral("Written at"),
        QStringLiteral("a word-count guess or an earlier pass; may be wrong, trust the words"),
        QStringLiteral("use the text's own language"),
        QStringLiteral("The text is empty"),
    };
    return style;
}

const Style& forSource(EntrySource source)
{
    // Only `text` is tested, so a new entry source gets the spoken wording until it is handled
    // here.
    return source == EntrySource::text ? typed() : voice();
}

QString contextLines(const std::optional<QString>& languageCode, const QDateTime& createdAt,
                     const Style& style, const QTimeZone& timeZone)
{
    // The C locale writes English day and month names whatever the user's
    // locale, so every user's request reads the same way.
    const QString date =
        QLocale::c().toString(createdAt.toTimeZone(timeZone), QStringLiteral("dddd, d MMMM yyyy, HH:mm"));
    // A missing code and a blank one both become an empty string and so take the same branch
    // below.
    const QString code = languageCode ? languageCode->trimmed() : QString();
    // For a spoken entry, " id " gives "id (acoustic detection; …)", and no code gives "unknown
    // (use the transcript's own language)".
    const QString language = code.isEmpty() ? QStringLiteral("unknown (") + style.unknownLanguageNote + u')'
                                            : code + QStringLiteral(" (") + style.knownLanguageNote + u')';
    return style.dateLabel + QStringLiteral(": ") + date + QStringLiteral("\nDetected language code: ") +
           language;
}

Messages tidyMessages(const QStringList& parts, qsizetype index, const QString& context, const Style& style)
{
    // `index` counts from zero and must lie inside `parts`. An empty list has no valid index, so a
    // blank text has to be dealt with before this call.
    const QString& part = parts.at(index);
    // A text in one piece gets neither a part number nor a context passage, which only the chunk
    // prompt explains.
    if (parts.size() == 1) {
        return {style.tidy,
                context + QStringLiteral("\n\n") + style.textLabel + QStringLiteral(":\n") + part};
    }
    // A single line feed makes this the third line of the head; index 1 of 4 parts reads "Part 2
    // of 4."
    QString user = context + QStringLiteral("\nPart ") + QString::number(index + 1) + QStringLiteral(" of ") +
                   QString::number(parts.size()) + u'.';
    // The first part has no predecessor, and the test also keeps `index - 1` from going below
    // zero.
    if (index > 0) {
        // The tail comes from the raw previous part and not from its tidied reply, so no part's
        // request has to wait for another's answer.
        user += QStringLiteral("\n\nContext (end of the previous part, already handled elsewhere; do not "
                               "include it):\n") +
                TextChunker::tailContext(parts.at(index - 1), tailContextLength);
    }
    user += QStringLiteral("\n\n") + style.textLabel + QStringLiteral(" part:\n") + part;
    return {style.chunk, user};
}

Messages metadataMessages(const QString& text, const QString& context, const Style& style)
{
    // The heading says "may be an excerpt" for short texts too, so it need not know whether
    // `metadataExcerpt` cut anything.
    return {style.metadata, context + QStringLiteral("\n\n") + style.textLabel +
                                QStringLiteral(" (may be an excerpt):\n") + metadataExcerpt(text)};
}

QString metadataExcerpt(const QString& text)
{
    // Head and tail add up to the limit (3000 + 1000 = 4000), so they cannot overlap in a longer
    // text: at 4001 characters exactly one is left out. Raising either without the limit would
    // repeat text around the marker.
    if (TextUnits::characterCount(text) <= excerptLimit) {
        return text;
    }
    return TextUnits::firstCharacters(text, excerptHead).toString() + QStringLiteral("\n\n[…]\n\n") +
           TextUnits::lastCharacters(text, excerptTail).toString();
}

} // namespace jg::Prompts
