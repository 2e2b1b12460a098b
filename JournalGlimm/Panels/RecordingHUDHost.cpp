/*
 * Holds the one recording panel host for the process; with none installed, shared() hands out a
 * silent object whose isShowing() is false.
 */
#include "JournalGlimm/Panels/RecordingHUDHost.h"

namespace jg {

namespace {

class NoRecordingHUD final : public RecordingHUDHost {
public:
    void show(const RecordingPanelInputs&) override {}
    void hide() override {}
    bool isShowing() const override { return false; }
};

std::shared_ptr<RecordingHUDHost>& installedHUDHost()
{
    static std::shared_ptr<RecordingHUDHost> host;
    return host;
}

} // namespace

RecordingHUDHost& RecordingHUDHost::shared()
{
    // Static, because shared() returns a reference that must outlive the call.
    static NoRecordingHUD none;
    const std::shared_ptr<RecordingHUDHost>& host = installedHUDHost();
    return host ? *host : none;
}

void RecordingHUDHost::install(std::shared_ptr<RecordingHUDHost> host)
{
    installedHUDHost() = std::move(host);
}

} // namespace jg
