/*
 * Turns a file into float samples at the chosen speed, decoding only as playback asks. Samples
 * flow from the reader through m_decoded into the time stretch, and read() takes its output from
 * there. The reader and the stretch share one position, so a seek must move both.
 */
#include "JournalGlimm/Playback/AudioFileDecoder.h"

#include "JournalCore/Media/MediaModule.h"

#include <algorithm>

namespace jg {

namespace {

// Frames decoded at a time for the stretch.
constexpr qsizetype decodedFrames = 4096;

} // namespace

AudioFileDecoder::AudioFileDecoder(std::unique_ptr<MediaCodecs::AudioReader> reader)
    : m_reader(std::move(reader)), m_stretch(m_reader->sampleRate(), m_reader->channels())
{
}

std::unique_ptr<AudioFileDecoder> AudioFileDecoder::open(const QString& path)
{
    std::unique_ptr<MediaCodecs::AudioReader> reader = MediaModule::codecs().openAudioReader(path);
    if (!reader) {
        return nullptr;
    }
    return std::unique_ptr<AudioFileDecoder>(new AudioFileDecoder(std::move(reader)));
}

qsizetype AudioFileDecoder::read(std::vector<float>& samples, qsizetype frames)
{
    qsizetype made = 0;
    while (made < frames) {
        made += m_stretch.pull(samples, frames - made);
        // A short decode calls finish(), and the next pull then drains the tail before atEnd()
        // ends the loop. With 5000 frames, the second decode gives 904.
        if (made == frames || m_stretch.atEnd()) {
            break;
        }
        m_decoded.clear();
        const qsizetype decoded = m_reader->read(m_decoded, decodedFrames);
        m_stretch.push(m_decoded.data(), decoded);
        // Fewer frames only at the end of the file or when decoding failed.
        if (decoded < decodedFrames) {
            m_stretch.finish();
        }
    }
    return made;
}

void AudioFileDecoder::seek(double seconds)
{
    m_reader->seek(seconds);
    // position() adds the stretch's input count to this.
    m_origin = std::max(0.0, seconds);
    m_stretch.reset();
}

} // namespace jg
