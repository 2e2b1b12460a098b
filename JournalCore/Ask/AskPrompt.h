#pragma once

#include <QString>

namespace jg {

// The fixed texts of an Ask request: the system message, the user message
// with its placeholders ("{{today}}", "{{range}}", "{{count}}", "{{total}}",
// "{{entries}}", "{{language}}", "{{question}}") and the block of one source
// ("{{n}}", "{{date}}", "{{title}}", "{{id}}", "{{mood}}", "{{tags}}",
// "{{text}}"). Lines are joined by line feeds; no text ends with one.
namespace AskPrompt {

const QString& system();
// No line feed between "{{range}}" and "Journal entries": a range line
// brings its own.
const QString& userTemplate();
const QString& sourceTemplate();

} // namespace AskPrompt

} // namespace jg
