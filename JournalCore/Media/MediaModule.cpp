/*
 * Loads the codec module at the first codecs() call and hands out its interface from one
 * process-wide Once, which fileName() and the entry point name configure.
 */
#include "JournalCore/Media/MediaModule.h"

#include "JournalCore/Modules/LoadableModule.h"
#include "JournalCore/Support/Log.h"

#ifndef JG_MEDIA_MODULE_NAME
#error "the build defines JG_MEDIA_MODULE_NAME"
#endif

namespace jg {

namespace {

LoadableModule::Once& module()
{
    static LoadableModule::Once once(
        QStringLiteral("media"), MediaModule::fileName(), "jg_media_codecs", [](void* entry) -> void* {
            // Null means another interface version; load() then closes the module and tries the
            // next folder.
            MediaCodecs* codecs = LoadableModule::callEntryPoint<MediaCodecs>(entry);
            if (codecs != nullptr) {
                // Codec objects and FFmpeg's log callback live on: the module stays.
                codecs->setLog(&jg::log);
            }
            return codecs;
        });
    return once;
}

} // namespace

QString MediaModule::fileName()
{
    return QStringLiteral(JG_MEDIA_MODULE_NAME);
}

QStringList MediaModule::searchFolders()
{
    return LoadableModule::searchFolders();
}

const MediaCodecs& MediaModule::codecs()
{
    // The opener returned this pointer as a MediaCodecs, so the cast back from void restores the
    // same type.
    return *static_cast<MediaCodecs*>(module().get());
}

bool MediaModule::isLoaded()
{
    return module().isLoaded();
}

} // namespace jg
