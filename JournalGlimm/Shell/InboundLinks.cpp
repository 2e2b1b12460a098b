#include "JournalGlimm/Shell/InboundLinks.h"

namespace jg {

namespace {

InboundLinks::Hook& installedHook()
{
    static InboundLinks::Hook hook;
    return hook;
}

} // namespace

void InboundLinks::install(Hook hook)
{
    installedHook() = std::move(hook);
}

bool InboundLinks::deliver(const QString& link)
{
    // A copy: the hook may install another while it runs.
    const Hook hook = installedHook();
    if (!hook) {
        return false;
    }
    hook(link);
    return true;
}

} // namespace jg
