#include "GeneratedJournal.h"

#include "JournalCore/Entries/EntryID.h"

#include <array>
#include <cstdint>
#include <QStringList>

namespace jg::GeneratedJournal {

namespace {

// A small linear congruential generator: the same journal on every machine.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint32_t next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(m_state >> 33);
    }
    int below(int bound) { return static_cast<int>(next() % static_cast<std::uint32_t>(bound)); }
    // Skewed toward small values, so early words of a list are common and
    // late ones rare, as in real writing.
    int skewedBelow(int bound)
    {
        const double u = double(next()) / 2147483648.0;
        return std::min(bound - 1, static_cast<int>(bound * u * u * u));
    }

private:
    std::uint64_t m_state;
};

// The words of a list written as one text, split at `separator`.
QStringList wordsOf(const QString& text, char16_t separator)
{
    return text.split(separator, Qt::SkipEmptyParts);
}

// Everyday words: nearly every entry holds a "k" somewhere, none a "ko".
const QStringList& commonWords()
{
    static const QStringList words = wordsOf(
        "the and to of a in that it was i for on with as we at but so this my had be "
        "today morning walk work think back like make coffee talked felt about after before really "
        "just quiet evening dinner family meeting project garden train city book kitchen week weekend "
        "friend call long little thought again because rain sun window market notes plan tomorrow "
        "yesterday office laptop email slowly tired happy grateful calm walked read wrote cooked "
        "mother father sister brother kids park river bridge street shop bread tea milk sugar "
        "breakfast lunch night sleep dream woke early late bus station ticket journey home room desk "
        "light music song guitar piano painting photo camera story idea question answer problem "
        "kept keep knew kind kettle knee pocket jacket basket weekday",
        u' ');
    return words;
}

// What an entry is about: each entry takes two, so a topic shows up in about
// one entry in twenty.
const QStringList& topics()
{
    static const QStringList words =
        wordsOf("kopi|kopi susu|Bangkok|Tokyo|Kyoto|koala|cafe|Sao Paulo|river walk|board game|piano lesson|"
                "bread baking|allotment|marathon|museum|concert|hiking|budget|dentist|yoga|"
                "pottery|chess|violin|swimming|cinema|library|bakery|festival|harbour|lighthouse|"
                "orchard|vineyard|glacier|canyon|meadow|lagoon|volcano|tundra|savanna|prairie",
                u'|');
    return words;
}

// Written only in the non-ASCII entries.
const QStringList& otherWords()
{
    static const QStringList words = wordsOf(
        "café|São Paulo|naïve|résumé|Zürich|crème brûlée|jalapeño|façade|☕|👍🏽|🌧️|"
        "Καλημέρα|кофе|ｃｏｆｆｅｅ|piñata|Ōsaka|smörgåsbord",
        u'|');
    return words;
}

const std::array<const char*, 8> tagNames{"work",  "family", "travel", "health",
                                          "ideas", "Work",   "home",   "kopi"};
const std::array<const char*, 7> moods{"happy", "calm", " Happy ", "tired", "grateful", "rainy", "anxious"};
const std::array<const char*, 6> clients{"mac", "mac", "mac", "web", "telegram", "cli"};

// Everyday Indonesian, skewed like the English words.
const QStringList& indonesianWords()
{
    static const QStringList words = wordsOf(
        "yang dan di ke dari ini itu dengan untuk tidak ada saya aku kami kita hari pagi tadi sudah "
        "juga lagi karena tapi jadi bisa mau masih belum sangat sekali rumah kerja kantor teman "
        "keluarga ibu bapak kakak adik anak makan minum kopi teh nasi jalan pulang pergi siang sore "
        "malam besok kemarin rapat hujan panas capek senang tenang baru lama sedikit banyak pasar "
        "kereta motor buku baca tulis pikir rasa cerita susu gula roti pantai gunung sungai kota desa",
        u' ');
    return words;
}

// Words written with diacritics, in both languages (the Indonesian ones as a
// dictionary marks their vowels); about one word in thirty is one of them.
const QStringList& accentedWords()
{
    static const QStringList words =
        wordsOf("café|naïve|résumé|crème brûlée|jalapeño|façade|São Paulo|Zürich|Bogotá|Đà Lạt|"
                "énak|sépéda|ékor|méja|kécil|bébas|pérak|séhat|Ōsaka|smörgåsbord",
                u'|');
    return words;
}

const std::array<const char*, 9> emoji{"☕", "👍🏽",           "🌧️", "😊", "🙏", "❤️",
                                       "🎉", "👨‍👩‍👧", "🇮🇩"};

// Sentences of words from `nextWord` until `done(words written, text)`; a
// sentence ends now and then, and now and then a line.
template <typename NextWord, typename Done>
QString writeSentences(Random& random, NextWord nextWord, Done done)
{
    QString text;
    bool sentenceStart = true;
    for (int w = 0; !done(w, text); ++w) {
        QString word = nextWord();
        if (sentenceStart) {
            word[0] = word[0].toUpper();
            sentenceStart = false;
        }
        text += word;
        if (random.below(11) == 0) {
            text += QStringLiteral(". ");
            sentenceStart = true;
        } else if (random.below(40) == 0) {
            text += QStringLiteral(",\n");
        } else {
            text += u' ';
        }
    }
    return text.trimmed() + u'.';
}

// Sentences of `words` words, now and then one of the entry's own words.
QString sentences(Random& random, int words, const QStringList& ownWords)
{
    const QStringList& common = commonWords();
    return writeSentences(
        random,
        [&] {
            return random.below(40) == 0 ? ownWords[random.below(int(ownWords.size()))]
                                         : common[random.skewedBelow(int(common.size()))];
        },
        [words](int written, QString& text) {
            if (written == 0) {
                text.reserve(words * 7);
            }
            return written >= words;
        });
}

// An entry made at `createdAt`, updated ten minutes later, with its id,
// revision, source and client drawn.
Entry startedEntry(Random& random, const QDateTime& createdAt, const QString& idSuffix)
{
    Entry entry;
    entry.createdAt = createdAt;
    entry.updatedAt = createdAt.addSecs(600);
    entry.id = EntryID::make(createdAt, QTimeZone::utc(), idSuffix);
    entry.revision = 1 + random.below(3);
    entry.source = random.below(4) == 0 ? EntrySource::text : EntrySource::voice;
    entry.client = QString::fromLatin1(clients[size_t(random.below(int(clients.size())))]);
    return entry;
}

} // namespace

QList<Entry> entries(int count)
{
    Random random(20250314);
    QList<Entry> journal;
    journal.reserve(count);
    QDateTime createdAt =
        QDateTime::fromString(QStringLiteral("2025-03-14T21:30:00.000Z"), Qt::ISODateWithMs);
    for (int i = 0; i < count; ++i) {
        QStringList ownWords{topics()[random.below(int(topics().size()))],
                             topics()[random.below(int(topics().size()))]};
        if (i % 8 == 3) {
            ownWords.append(otherWords()[random.below(int(otherWords().size()))]);
            ownWords.append(otherWords()[random.below(int(otherWords().size()))]);
        }
        Entry entry = startedEntry(random, createdAt, QStringLiteral("g%1").arg(i, 5, 10, QLatin1Char('0')));
        entry.duration =
            entry.source == EntrySource::voice ? 20.0 + random.below(900) + 0.25 * random.below(4) : 0;
        entry.title = random.below(6) == 0 ? QString() : sentences(random, 3 + random.below(3), ownWords);
        entry.title.chop(1);
        entry.transcript.raw = sentences(random, 180 + random.below(220), ownWords);
        if (entry.source == EntrySource::voice || random.below(2) == 0) {
            entry.transcript.tidy = sentences(random, 160 + random.below(200), ownWords);
        }
        entry.summary = sentences(random, 15 + random.below(15), ownWords);
        for (int t = random.below(4); t > 0; --t) {
            entry.tags.append(QString::fromLatin1(tagNames[size_t(random.below(int(tagNames.size())))]));
        }
        entry.tags.removeDuplicates();
        entry.mood = QString::fromLatin1(moods[size_t(random.below(int(moods.size())))]);
        entry.pipeline.stage = i < 3 ? PipelineStage::transcribing : PipelineStage::done;
        entry.pipeline.updatedAt = entry.updatedAt;
        journal.append(entry);
        // Usually a few hours apart, sometimes at the very same instant.
        createdAt = createdAt.addSecs(-(random.below(8) == 0 ? 0 : 600 + random.below(30000)));
    }
    return journal;
}

QList<Entry> bilingualEntries(int count, int emojiEvery)
{
    Random random(20251214);
    QList<Entry> journal;
    journal.reserve(count);
    QDateTime createdAt =
        QDateTime::fromString(QStringLiteral("2025-12-14T21:30:00.000Z"), Qt::ISODateWithMs);
    const QStringList& english = commonWords();
    const QStringList& indonesian = indonesianWords();
    const QStringList& accented = accentedWords();
    for (int i = 0; i < count; ++i) {
        // Mostly one language, with words of the other mixed in.
        const bool inIndonesian = random.below(2) == 0;
        const QStringList& own = inIndonesian ? indonesian : english;
        const QStringList& other = inIndonesian ? english : indonesian;
        const QString topic = topics()[random.below(int(topics().size()))];
        const auto nextWord = [&]() -> QString {
            const int pick = random.below(60);
            if (pick < 2) {
                return accented[random.below(int(accented.size()))];
            }
            if (pick == 2) {
                return topic;
            }
            if (pick < 10) {
                return other[random.skewedBelow(int(other.size()))];
            }
            return own[random.skewedBelow(int(own.size()))];
        };
        const auto text = [&](qsizetype size) {
            return writeSentences(random, nextWord, [size](int, QString& written) {
                if (written.isEmpty()) {
                    written.reserve(size + 32);
                }
                return written.size() >= size;
            });
        };
        // 2-6 KB of searchable text: about half the raw text, two fifths
        // the tidy text (or all of it raw for a typed entry without one).
        const int size = 2000 + random.below(4001);
        Entry entry = startedEntry(random, createdAt, QStringLiteral("b%1").arg(i, 5, 10, QLatin1Char('0')));
        entry.duration = entry.source == EntrySource::voice ? 20.0 + random.below(900) : 0;
        entry.title = random.below(6) == 0 ? QString() : text(20 + random.below(30));
        entry.title.chop(1);
        const bool tidied = entry.source == EntrySource::voice || random.below(2) == 0;
        entry.transcript.raw = text(tidied ? size / 2 : size * 9 / 10);
        if (tidied) {
            entry.transcript.tidy = text(size * 2 / 5);
        }
        entry.summary = text(size / 20);
        // Drawn for every entry, so that journals with other emoji counts
        // differ from each other only in the emoji.
        const int emojiAt = random.below(1 << 30);
        const char* emojiText = emoji[size_t(random.below(int(emoji.size())))];
        if (emojiEvery > 0 && i % emojiEvery == 5 % emojiEvery) {
            // Somewhere in the text the user reads.
            EntryText& shownText = entry.transcript.tidy ? *entry.transcript.tidy : entry.transcript.raw;
            QString shown = shownText;
            const qsizetype at = shown.indexOf(u' ', emojiAt % shown.size());
            shown.insert(at < 0 ? shown.size() : at, u' ' + QString::fromUtf8(emojiText));
            shownText = shown;
        }
        for (int t = random.below(4); t > 0; --t) {
            entry.tags.append(QString::fromLatin1(tagNames[size_t(random.below(int(tagNames.size())))]));
        }
        entry.tags.removeDuplicates();
        entry.mood = QString::fromLatin1(moods[size_t(random.below(int(moods.size())))]);
        entry.pipeline.stage = PipelineStage::done;
        entry.pipeline.updatedAt = entry.updatedAt;
        journal.append(entry);
        createdAt = createdAt.addSecs(-(600 + random.below(30000)));
    }
    return journal;
}

QStringList tagPool(const TagPoolOptions& options)
{
    const QStringList& plain = commonWords();
    const QStringList& accented = accentedWords();
    QStringList pool;
    pool.reserve(options.size);
    for (int i = 0; i < options.size; ++i) {
        // The number keeps names distinct however small the word lists are.
        const bool nonAscii = options.nonAsciiEvery > 0 && i % options.nonAsciiEvery == 0;
        QString name =
            (nonAscii ? accented[i % accented.size()] : plain[i % plain.size()]) + u'-' + QString::number(i);
        if (nonAscii && options.decomposedEvery > 0 &&
            (i / options.nonAsciiEvery) % options.decomposedEvery == 0) {
            name = name.normalized(QString::NormalizationForm_D);
        }
        pool.append(name);
    }
    return pool;
}

QList<Entry> withPooledTags(QList<Entry> entries, const TagPoolOptions& options)
{
    Random random(20260214);
    const QStringList pool = tagPool(options);
    if (pool.isEmpty()) {
        return entries;
    }
    for (Entry& entry : entries) {
        entry.tags.clear();
        for (int t = 1 + random.below(options.mostPerEntry); t > 0; --t) {
            entry.tags.append(pool[random.skewedBelow(int(pool.size()))]);
        }
        entry.tags.removeDuplicates();
    }
    return entries;
}

} // namespace jg::GeneratedJournal
