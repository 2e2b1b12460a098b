#include "JournalGlimm/EntryPage/EditorFocus.h"

namespace jg {

bool EditorFocus::leavesField(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

} // namespace jg
