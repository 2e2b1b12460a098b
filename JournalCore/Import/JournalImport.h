#pragma once

#include "JournalCore/Import/ImportArchive.h"
#include "JournalCore/Import/ImportModel.h"
#include "JournalCore/Import/PreparedImport.h"

#include <memory>
#include <QString>
#include <stop_token>

namespace jg {

// Reading an export the user chose into a PreparedImport, before anything is
// written to the library.
namespace JournalImport {

// Reads the folder, zip archive or single file at `path` with the reader of
// `format`. An archive (ImportArchive::isZip; never a folder) is first
// unpacked into a fresh work folder, which the result owns. Blocks while it
// unpacks and reads: call it on a worker thread. Throws ImportError
// (notFound with the last path component, unzipFailed, or the reader's),
// JournalError::cancelled when stopped, or the scratch folder's
// JournalError::storage; no work folder is left behind then. The library is
// never touched.
std::shared_ptr<PreparedImport> prepare(ImportFormat format, const QString& path, std::stop_token stop = {},
                                        const ImportArchive::Limits& limits = {});

} // namespace JournalImport

} // namespace jg
