#pragma once

#include <QString>

namespace jg {

// Word counts as the interface shows them. Stateless.
namespace WordCountText {

// "1 word" or "%d words".
QString words(qint64 count);

} // namespace WordCountText

} // namespace jg
