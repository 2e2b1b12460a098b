#pragma once

#include <QString>

namespace jg {

// The photo shown in the preview sheet.
struct PhotoPreviewItem {
    QString entryID;
    QString fileName;

    bool operator==(const PhotoPreviewItem&) const = default;
    QString identity() const { return entryID + u'/' + fileName; }
};

// The one notice after a failed or partly failed add or a failed removal;
// `message` is already in the interface language.
struct AttachmentNotice {
    QString entryID;
    QString message;

    bool operator==(const AttachmentNotice&) const = default;
};

// The photo the open removal question asks about.
struct PendingPhotoRemoval {
    QString entryID;
    QString fileName;

    bool operator==(const PendingPhotoRemoval&) const = default;
};

} // namespace jg
