#pragma once

namespace jg {

class AttachmentsController;
class EntryPageView;
class PhotoDropTarget;
class PhotoStripView;

// The photo sections of an entry page: the strip in its details and the
// drop target on its card. Whoever makes a page calls place() once.
namespace EntryPagePhotos {

struct Placed {
    PhotoStripView* strip = nullptr;
    PhotoDropTarget* dropTarget = nullptr;
};

Placed place(EntryPageView& page, AttachmentsController& controller);

} // namespace EntryPagePhotos

} // namespace jg
