/*
 * Holds the fixed wording of the request to the language model: the instructions, and two
 * templates whose {{name}} marks ReflectionInput fills. Each text is joined from its lines on the
 * first call and then handed out by reference to the same constant string.
 */
#include "JournalCore/Reflections/ReflectionPrompt.h"

#include <QStringList>

namespace jg::ReflectionPrompt {

namespace {

// A comma between literals starts a new line, while neighbours without one merge into a single
// line. No line feed follows the last line.
QString lines(std::initializer_list<const char*> texts)
{
    QStringList joined;
    for (const char* text : texts) {
        joined.append(QString::fromUtf8(text));
    }
    return joined.join(u'\n');
}

} // namespace

// The keys asked for in the reply are spelled like those in Reflection::toJson.
const QString& system()
{
    static const QString text = lines({
        "You write a short weekly reflection for the author of a personal journal, from their entries of "
        "one week. Write like a kind friend who read the week and is writing them a note: warm, specific, "
        "calm. Rules:",
        "- Use only what the entries say. Never invent events, people, places or feelings. If the week was "
        "thin, keep the note short.",
        R"(- 3 to 6 short paragraphs, or a few short paragraphs with a short "-" bullet list. No headings, )"
        R"(no title, no greeting line, no sign-off.)",
        "- Notice the threads of the week (what came back, what changed, small good moments) and how it "
        "felt, using the moods given. Mention concrete things from the entries.",
        R"(- No advice-column tone: no "you should", no tips, no therapy language, no judging.)",
        R"(- Speak to the author as "you" (in Indonesian "kamu").)",
        "- Write in the language named in the message (the language of most entries), including the "
        "themes, the mood summary and the question.",
        "Reply with JSON only:",
        R"({"text": string (the note, Markdown paragraphs and optional "-" bullets), "themes": [2 to 5 )"
        R"(short themes, 1 to 3 words each, lowercase unless a name], "moodSummary": string (one sentence )"
        R"(on how the week felt), "question": string (one gentle, open question to carry into next week), )"
        R"("language": string (two-letter code of the language you wrote in)})",
    });
    return text;
}

// The marks must match the names listed in ReflectionInput::promptText; one without a value there
// stays in the message as literal text.
const QString& userTemplate()
{
    static const QString text = lines({
        "Week {{week}}: Monday {{weekStart}} to Sunday {{weekEnd}}.",
        "Entries this week: {{entryCount}} ({{voiceCount}} spoken, {{typedCount}} written), about "
        "{{talkMinutes}} minutes spoken.",
        "Moods: {{moods}}.",
        "Write in {{language}}.",
        "",
        "The entries ({{shown}} shown, oldest first):",
        "",
        "{{entries}}",
    });
    return text;
}

// The first item may come out as "[1]", its date and title, then "mood: calm · tags: none", then
// the entry's text, which can run over several lines because it comes last.
const QString& entryTemplate()
{
    static const QString text = lines({
        "[{{n}}] {{date}} \u00B7 {{title}}",
        "mood: {{mood}} \u00B7 tags: {{tags}}",
        "{{text}}",
    });
    return text;
}

} // namespace jg::ReflectionPrompt
