/*
 * Gives out the libarchive function table through one shared Once, created at the first call.
 */
#include "JournalCore/Files/ArchiveModule.h"

#include "JournalCore/Modules/LoadableModule.h"

#ifndef JG_ARCHIVE_MODULE_NAME
#error "the build defines JG_ARCHIVE_MODULE_NAME"
#endif

namespace jg {

namespace {

LoadableModule::Once& module()
{
    static LoadableModule::Once once(QStringLiteral("zip"), QStringLiteral(JG_ARCHIVE_MODULE_NAME),
                                     "jg_archive_calls", &LoadableModule::callEntryPoint<ArchiveCalls>);
    return once;
}

} // namespace

const ArchiveCalls& ArchiveModule::calls()
{
    // The cast must name the same type as callEntryPoint's template argument above.
    return *static_cast<ArchiveCalls*>(module().get());
}

} // namespace jg
