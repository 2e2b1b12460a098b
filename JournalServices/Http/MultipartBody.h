#pragma once

#include <functional>
#include <QList>
#include <QString>

namespace jg {

// A "multipart/form-data" request body written to a file: text fields first,
// then one file part copied from disk, so a large recording is uploaded
// straight from the file and never held in memory.
//
// The body file is "gl-upload-<UUID>.multipart" in the folder the caller names
// (normally PrivateScratch::folder()), created exclusively and readable by the
// user only, since it holds the user's audio. It belongs to the caller once
// make() returns; remove() deletes it. Every body has a fresh UUID, so
// concurrent calls never share a file.
struct MultipartBody {
    struct Field {
        QString name;
        QString value; // written as UTF-8, unescaped
        bool operator==(const Field&) const = default;
    };

    // Writes `size` bytes to the open descriptor; returns false with errno set
    // when the bytes could not all be written. Tests pass one that fails like a
    // full disk; the default writes with write(2), retrying short writes.
    using BlockWriter = std::function<bool(int fd, const char* data, qint64 size)>;

    QString boundary;
    QString fileURL; // absolute path of the body file

    // The request's "Content-Type" header value.
    QString contentType() const;

    // Throws JournalError::storage: "Upload source file is missing: <name>"
    // (nothing created), "Could not create a temporary upload file", or "Could
    // not write the upload body: <reason>" for any failure once the body file
    // exists (a full disk included); on every failure the body file is removed
    // before the error reaches the caller.
    static MultipartBody make(const QList<Field>& fields, const QString& fileFieldName,
                              const QString& fileName, const QString& mimeType, const QString& sourceURL,
                              const QString& directory, const QString& boundary,
                              const BlockWriter& writer = {});

    // Deletes the body file; a missing file or any other failure is ignored.
    // Must not be called while an upload still reads the file.
    void remove() const;

    bool operator==(const MultipartBody&) const = default;
};

} // namespace jg
