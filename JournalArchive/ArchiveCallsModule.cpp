// The zip module: libarchive's functions, handed out through the one entry
// point ArchiveModule finds (jg_archive_calls).
#include "JournalCore/Files/ArchiveCalls.h"
#include "JournalCore/Modules/LoadableModule.h"

namespace jg {

namespace {

struct LinkedArchiveCalls : ArchiveCalls {
    LinkedArchiveCalls()
    {
#define JG_ARCHIVE_FUNCTION_LINKED(name) this->name = &::name;
        JG_ARCHIVE_FUNCTIONS(JG_ARCHIVE_FUNCTION_LINKED)
#undef JG_ARCHIVE_FUNCTION_LINKED
    }
};

} // namespace

} // namespace jg

extern "C" __attribute__((visibility("default"))) jg::ArchiveCalls* jg_archive_calls(int version)
{
    return jg::LoadableModule::moduleInterface<jg::ArchiveCalls, jg::LinkedArchiveCalls>(version);
}
