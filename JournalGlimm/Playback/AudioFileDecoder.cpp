#include "JournalGlimm/Playback/AudioFileDecoder.h"

#include "JournalCore/Media/MediaModule.h"

namespace jg {

std::unique_ptr<AudioFileDecoder> AudioFileDecoder::open(const QString& path)
{
    std::unique_ptr<MediaCodecs::AudioReader> reader = MediaModule::codecs().openAudioReader(path);
    if (!reader) {
        return nullptr;
    }
    return std::unique_ptr<AudioFileDecoder>(new AudioFileDecoder(std::move(reader)));
}

} // namespace jg
