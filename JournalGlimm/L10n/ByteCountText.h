#pragma once

#include <QString>

namespace jg {

// File sizes as the desktop's file style writes them: decimal units (1 KB is
// 1,000 bytes), whole kilobytes, one decimal of megabytes, two of larger
// units, no trailing zeros, in the interface's digits. Stateless.
namespace ByteCountText {

// "Zero KB", "1 byte", "532 bytes", "46 KB", "1.2 MB", "3.14 GB".
QString file(qint64 bytes);

} // namespace ByteCountText

} // namespace jg
