#pragma once

#include "JournalCore/Media/MediaCodecs.h"

#include <QStringList>

namespace jg {

// Loads the media codecs' module (MediaCodecs) once, at the first call, from
// beside the executable, from the installation's library folder
// (<prefix>/<libdir>/journalglimm) or from the build's own output folder, in
// that order. Thread-safe.
namespace MediaModule {

// The module's file name.
QString fileName();

// The folders searched, in order.
QStringList searchFolders();

// The codecs. Throws JournalError::storage naming the module and why it could
// not be loaded; a failed load is tried again at the next call.
const MediaCodecs& codecs();

// Whether the module is loaded in this process (for checks of what a start loads).
bool isLoaded();

} // namespace MediaModule

} // namespace jg
