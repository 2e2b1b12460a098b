#pragma once

#include <QString>

namespace jg {

// Every user-visible text goes through here, keyed by its English wording.
namespace L10n {

// The text of `key` in the interface language of this run.
QString string(const QString& key);

} // namespace L10n

} // namespace jg
