#pragma once

#include <optional>
#include <QString>

namespace jg {

// The rules the sign-in screens apply to what the user types or pastes: the
// e-mail address the code is sent to, and the six-digit code. Pure; never throws.
namespace AccountInput {

inline constexpr int codeLength = 6;

// The address as it is sent: trimmed of white space and line breaks and
// lower-cased, or nothing when it is longer than 254 user-perceived
// characters, holds white space, lacks exactly one "@" with something before
// it, or has a domain without a ".", beginning or ending with "." or holding "..".
std::optional<QString> normalizedEmail(const QString& text);

// The ASCII digits of the text, in order, at most codeLength of them. Digits
// of other scripts (full-width, Arabic-Indic) are dropped like spaces and hyphens.
QString sanitizedCode(const QString& text);

// Exactly codeLength ASCII digits and nothing else.
bool isCompleteCode(const QString& text);

} // namespace AccountInput

} // namespace jg
