/*
 * Holds the process's one handle to the audio module, which system(), preload() and isLoaded()
 * share.
 */
#include "JournalGlimm/Recording/AudioModule.h"

#include "JournalCore/Modules/LoadableModule.h"

#ifndef JG_AUDIO_MODULE_NAME
#error "the build defines JG_AUDIO_MODULE_NAME"
#endif

namespace jg {

namespace {

LoadableModule::Once& module()
{
    static LoadableModule::Once once(QStringLiteral("audio"), QStringLiteral(JG_AUDIO_MODULE_NAME),
                                     "jg_audio_system", &LoadableModule::callEntryPoint<AudioSystem>);
    return once;
}

} // namespace

AudioSystem& AudioModule::system()
{
    return *static_cast<AudioSystem*>(module().get());
}

void AudioModule::preload()
{
    // The answer is discarded: asking is what loads the module, and answerOr() keeps a failed
    // load's JournalError from reaching the worker thread.
    answerOr(false, [](AudioSystem&) { return true; });
}

bool AudioModule::isLoaded()
{
    return module().isLoaded();
}

} // namespace jg
