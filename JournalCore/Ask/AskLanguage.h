#pragma once

#include <optional>
#include <QString>

namespace jg {

// Which language the model is told to write in.
namespace AskLanguage {

// The English name of a language code once normalised: "English" for en,
// "Indonesian" for id; nothing for any other code or none.
std::optional<QString> name(const std::optional<QString>& code);

} // namespace AskLanguage

} // namespace jg
