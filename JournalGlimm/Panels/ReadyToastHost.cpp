/*
 * Keeps the process-wide toast host that callers reach through shared(), falling back to a
 * do-nothing object so they need no null check.
 */
#include "JournalGlimm/Panels/ReadyToastHost.h"

namespace jg {

namespace {

class NoReadyToast final : public ReadyToastHost {
public:
    void show(const Toast&) override {}
    void dismiss() override {}
    bool isShowing() const override { return false; }
};

std::shared_ptr<ReadyToastHost>& installed()
{
    // Empty until install() runs, and again after install(nullptr).
    static std::shared_ptr<ReadyToastHost> host;
    return host;
}

} // namespace

ReadyToastHost& ReadyToastHost::shared()
{
    static NoReadyToast none;
    const std::shared_ptr<ReadyToastHost>& host = installed();
    return host ? *host : none;
}

void ReadyToastHost::install(std::shared_ptr<ReadyToastHost> host)
{
    installed() = std::move(host);
}

} // namespace jg
