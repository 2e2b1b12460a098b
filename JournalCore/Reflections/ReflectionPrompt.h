#pragma once

#include <QString>

namespace jg {

// The fixed texts of a weekly reflection's request. Lines are separated by
// single line feeds and no text ends with one. The templates' "{{name}}"
// placeholders are filled by ReflectionInput::promptText.
namespace ReflectionPrompt {

// The system message: how to write the note, and the JSON object to reply
// with ("text", "themes", "moodSummary", "question", "language").
const QString& system();
// The user message around the week's totals and its entry blocks.
const QString& userTemplate();
// One shown entry: number, date and title; mood and tags; its text.
const QString& entryTemplate();

} // namespace ReflectionPrompt

} // namespace jg
