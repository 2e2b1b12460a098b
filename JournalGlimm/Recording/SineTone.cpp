#include "JournalGlimm/Recording/SineTone.h"

#include "JournalCore/Media/MediaModule.h"
#include "JournalCore/Support/JournalError.h"

namespace jg {

void SineTone::encode(const Tone& tone, const std::function<void(const QByteArray& packet)>& onPacket)
{
    const MediaCodecs& codecs = MediaModule::codecs();
    try {
        codecs.encodeTone(tone, onPacket);
    } catch (const JournalError&) {
        throw;
    } catch (const std::runtime_error& failure) {
        throw JournalError::storage(QString::fromStdString(failure.what()));
    }
}

void SineTone::writeM4A(const QString& path, const Tone& tone)
{
    const MediaCodecs& codecs = MediaModule::codecs();
    try {
        codecs.writeToneM4A(path, tone);
    } catch (const std::runtime_error& failure) {
        throw JournalError::storage(QString::fromStdString(failure.what()));
    }
}

} // namespace jg
