#pragma once

#include <optional>
#include <QString>

namespace jg {

// Which language the model is told to write in.
namespace AskLanguage {

// "id" or "en" by which of two small word sets the text's words hit more
// often; nothing on a tie (no hits at all included). Words are maximal runs
// of letters, compared lower-cased.
std::optional<QString> guess(const QString& text);

// The English name of a language code once normalised: "English" for en,
// "Indonesian" for id; nothing for any other code or none.
std::optional<QString> name(const std::optional<QString>& code);

// The sentence of the user message that says which language to answer in:
// the question's own language when it can be guessed, else the language the
// author usually writes (`hint`), else simply the question's.
QString instruction(const QString& question, const std::optional<QString>& hint);

} // namespace AskLanguage

} // namespace jg
