/*
 * Builds one page's photo strip and drop target, both tied to the page's entry id and to the same
 * controller.
 */
#include "JournalGlimm/Photos/EntryPagePhotos.h"

#include "JournalGlimm/EntryPage/EntryCard.h"
#include "JournalGlimm/EntryPage/EntryPageView.h"
#include "JournalGlimm/Photos/PhotoDropTarget.h"
#include "JournalGlimm/Photos/PhotoPreviewSheet.h"
#include "JournalGlimm/Photos/PhotoStripView.h"

#include <QLayout>

namespace jg {

namespace EntryPagePhotos {

Placed place(EntryPageView& page, AttachmentsController& controller)
{
    auto* strip = new PhotoStripView(controller, page.entryID());
    // The strip is made without a parent; adding it to the layout hands its ownership to the slot.
    page.photoStripSlot()->layout()->addWidget(strip);
    auto* dropTarget = new PhotoDropTarget(*page.card(), controller, page.entryID());
    page.refresh();
    return {strip, dropTarget};
}

} // namespace EntryPagePhotos

} // namespace jg
