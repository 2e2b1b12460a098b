#pragma once

#include <archive.h>
#include <archive_entry.h>

namespace jg {

// The libarchive functions the zip code calls (ZipWriter, ImportArchive).
// libarchive brings compression and XML libraries of its own that every start
// would link, yet only an export or an import of a zip needs them: the
// functions live in a module of our own (ArchiveModule), loaded at the first
// zip written or read. The table keeps libarchive's own names and types, so
// its documentation reads for the calls made through it. Any thread.
#define JG_ARCHIVE_FUNCTIONS(X)                                                                              \
    X(archive_error_string)                                                                                  \
    X(archive_write_new)                                                                                     \
    X(archive_write_set_format_zip)                                                                          \
    X(archive_write_open_fd)                                                                                 \
    X(archive_write_header)                                                                                  \
    X(archive_write_data)                                                                                    \
    X(archive_write_close)                                                                                   \
    X(archive_write_free)                                                                                    \
    X(archive_read_new)                                                                                      \
    X(archive_read_support_format_zip)                                                                       \
    X(archive_read_open_filename)                                                                            \
    X(archive_read_next_header)                                                                              \
    X(archive_read_data_block)                                                                               \
    X(archive_read_has_encrypted_entries)                                                                    \
    X(archive_read_free)                                                                                     \
    X(archive_entry_new)                                                                                     \
    X(archive_entry_free)                                                                                    \
    X(archive_entry_pathname)                                                                                \
    X(archive_entry_pathname_utf8)                                                                           \
    X(archive_entry_set_pathname_utf8)                                                                       \
    X(archive_entry_filetype)                                                                                \
    X(archive_entry_set_filetype)                                                                            \
    X(archive_entry_set_perm)                                                                                \
    X(archive_entry_set_size)                                                                                \
    X(archive_entry_set_mtime)                                                                               \
    X(archive_entry_hardlink)                                                                                \
    X(archive_entry_is_encrypted)

struct ArchiveCalls {
    // Raised whenever the table changes; the loader refuses a module of
    // another version.
    static constexpr int interfaceVersion = 1;

#define JG_ARCHIVE_FUNCTION_MEMBER(name) decltype(&::name) name = nullptr;
    JG_ARCHIVE_FUNCTIONS(JG_ARCHIVE_FUNCTION_MEMBER)
#undef JG_ARCHIVE_FUNCTION_MEMBER
};

} // namespace jg
