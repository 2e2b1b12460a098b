/*
 * Makes up journal entries in four languages that come out the same on each run. mixedEntry()
 * seeds a generator from the index alone, picks a language, and passes that one generator by
 * reference through the functions that build paragraphs, lists and whole texts. The order of the
 * draws is therefore part of the result: adding, removing or moving one changes what is drawn
 * after it in the entry. Entries share no state, so one can be made without those before it.
 */
#include "MixedJournal.h"

#include "JournalCore/Entries/EntryID.h"

#include <array>
#include <cstdint>
#include <QTimeZone>
#include <random>

namespace jg::bench {
namespace {

// The array lengths appear again as plain numbers in the draws below (10 sentences, 6 titles, 12
// tags, 6 list starts). Change both together, or some items are never picked or an index runs past
// the end.
struct MixedVoice {
    const char* code;
    std::array<const char*, 10> sentences;
    std::array<const char*, 6> titles;
    std::array<const char*, 12> tags;
    // How a list item starts in this language's notes.
    std::array<const char*, 6> listItems;
};

// Sentences as people dictate or type them. The Japanese ones write katakana
// both full-width and half-width (as some keyboards and pasted texts leave
// it), so width folding meets both forms of the same word.
const std::array<MixedVoice, 4> mixedVoices = {{
    {"id",
     {"Pagi ini aku minum kopi susu di warung dekat stasiun sebelum berangkat kerja.",
      "Rapat dengan tim desain berjalan lama, tapi akhirnya kami sepakat soal tata letaknya.",
      "Sore tadi hujan deras sekali, jadi aku menunggu di kafe sambil membaca buku.",
      "Ibu menelepon dan bercerita tentang kebun tomat yang tumbuh subur tahun ini.",
      "Aku merasa lelah minggu ini, mungkin karena kurang tidur dan terlalu banyak rapat.",
      "Makan malam bersama teman lama di Bandung, sotonya énak dan kami tertawa sampai larut.",
      "Besok aku ingin bangun lebih pagi, menulis sebentar, lalu jalan kaki ke pasar.",
      "Kereta ke Yogyakarta terlambat dua puluh menit, tapi pemandangan sawahnya indah.",
      "Anak-anak membuat benteng dari bantal sofa dan tidak mau membongkarnya.",
      "Aku masih memikirkan apa yang dikatakan Rina tentang prioritas dan waktu untuk diri sendiri."},
     {"Kopi pagi", "Rapat panjang", "Hujan sore", "Telepon dari Ibu", "Kereta terlambat", "Benteng bantal"},
     {"kerja", "keluarga", "kopi", "hujan", "kereta", "makan", "teman", "tidur", "pasar", "buku", "jalan",
      "rencana"},
     {"- ", "* ", "1. ", "2. ", "• ", "- [ ] "}},
    {"de",
     {"Heute Morgen bin ich mit dem Fahrrad zur Arbeit gefahren, die Luft war kalt und klar.",
      "Das Gespräch mit meiner Chefin über das neue Projekt war überraschend angenehm.",
      "Am Nachmittag habe ich endlich die Steuererklärung fertig gemacht, was für eine Erleichterung.",
      "Wir waren im Biergarten an der Isar und haben über die Sommerferien geredet.",
      "Meine Großmutter hat angerufen und von ihrem Garten erzählt, die Tomaten wachsen prächtig.",
      "Der Zug hatte wieder fünfundzwanzig Minuten Verspätung, ich habe die Zeit zum Lesen genutzt.",
      "Beim Klettern habe ich zum ersten Mal die schwarze Route im Überhang geschafft.",
      "Ich möchte mir für nächste Woche weniger Termine vornehmen und mehr Pausen einplanen.",
      "Abends Spätzle gekocht, die Küche sah danach aus wie nach einem Sturm.",
      "Über Weihnachten fahren wir zu den Eltern nach Freiburg, ich freue mich auf den Schnee."},
     {"Mit dem Rad zur Arbeit", "Steuererklärung erledigt", "Abend an der Isar", "Omas Garten",
      "Die schwarze Route", "Weniger Termine"},
     {"arbeit", "familie", "fahrrad", "lesen", "klettern", "kochen", "urlaub", "garten", "zug", "ruhe",
      "größe", "straße"},
     {"- ", "* ", "1. ", "2. ", "– ", "- [x] "}},
    {"en",
     {"So today I walked along the river before work and the light on the water was lovely.",
      "The meeting with the design team went longer than planned, but we agreed on the layout.",
      "I called my sister in the evening and we talked about the trip to Lisbon next spring.",
      "Slept badly again, probably the coffee after lunch, so I want to stop that for a week.",
      "Cooked the lentil soup from grandma's recipe and it tasted almost exactly like hers.",
      "We had curry at the new place near the station, the café next door was closed.",
      "Went for a run in the rain, only five kilometres, but it cleared my head completely.",
      "I keep thinking about what Sam said about priorities and whether I say yes too often.",
      "Work was quiet, I used the time to clean up the backlog and write the quarterly notes.",
      "Tomorrow I want to start earlier, block the morning for writing and keep the phone away."},
     {"A walk by the river", "Design review", "Call with my sister", "Curry night", "Running in the rain",
      "Saying yes too often"},
     {"walk", "river", "plans", "work", "family", "reading", "sleep", "running", "cooking", "travel", "curry",
      "naïve"},
     {"- ", "* ", "1. ", "2. ", "- [ ] ", "> "}},
    {"ja",
     {"今朝は早く起きて近所の公園を散歩しました。桜がもう少しで咲きそうです。",
      "お昼は駅前の店でカレーを食べました。ｶﾚｰのセットにｺｰﾋｰが付いてきます。",
      "仕事の打ち合わせが長引いてしまい、ﾗﾝﾁを食べる時間がありませんでした。",
      "夜に母と電話で話しました。来月の旅行の計画を一緒に立てる予定です。",
      "新しいｶﾞｲﾄﾞﾌﾞｯｸを買いました。京都の古い旅館の話がとても良いです。",
      "週末は友達とカフェに行って、久しぶりにゆっくり話すことができました。",
      "電車が遅れて会議に間に合わなかったけれど、同僚が助けてくれました。",
      "料理教室で餃子の作り方を習いました。家でもう一度作ってみたいです。",
      "ﾃﾞｻﾞｰﾄはﾌﾟﾘﾝでした。スーパーのプリンより美味しかったです。",
      "明日はもっと早く始めて、午前中に大事な仕事を終わらせたいです。"},
     {"公園の散歩", "カレーの日", "ﾗﾝﾁ抜き", "母との電話", "ｶﾞｲﾄﾞﾌﾞｯｸ", "ﾃﾞｻﾞｰﾄ"},
     {"散歩", "仕事", "家族", "読書", "睡眠", "友達", "料理", "旅行", "カレー", "ｶﾌｪ", "天気", "音楽"},
     {"・", "- ", "1. ", "2. ", "※ ", "＊ "}},
}};

// Single code points, skin tones, flags (two side by side as well) and joined
// sequences.
const std::array<const char*, 14> mixedEmoji = {
    "😊",  "☕",  "🍛",  "🎉",           "❤️",        "🌧️", "👍🏽",
    "🇮🇩", "🇩🇪", "🇯🇵", "👩‍💻", "🏃‍♀️", "🇮🇩🇩🇪",    "👍🏽👍"};

// A number from 0 to bound - 1; the bound must be above 0. The standard fixes the output of
// mt19937 but not that of its distributions, so the plain remainder gives the same journal with
// any standard library.
int draw(std::mt19937& random, int bound)
{
    return int(random() % std::uint32_t(bound));
}

// A paragraph of `sentences` sentences, some with an emoji after them.
QString mixedParagraph(std::mt19937& random, const MixedVoice& voice, int sentences, bool withEmoji)
{
    QString text;
    for (int n = 0; n < sentences; ++n) {
        // Japanese sentences follow each other without a space. An emoji gets one in front in
        // every language.
        if (!text.isEmpty() && qstrcmp(voice.code, "ja") != 0) {
            text += u' ';
        }
        text += QString::fromUtf8(voice.sentences[size_t(draw(random, 10))]);
        // Without emoji the second test is skipped and draws nothing, so the flag also shifts the
        // draws that follow.
        if (withEmoji && draw(random, 4) == 0) {
            text += u' ' + QString::fromUtf8(mixedEmoji[size_t(draw(random, int(mixedEmoji.size())))]);
        }
    }
    return text;
}

// A list of a few items, one line each.
QString mixedList(std::mt19937& random, const MixedVoice& voice)
{
    // One marker serves the whole list, so a list that starts with "1. " has it on every line.
    const QString marker = QString::fromUtf8(voice.listItems[size_t(draw(random, 6))]);
    QString text;
    // The draw happens once, when the loop starts, and gives 2 to 6 items.
    for (int n = 2 + draw(random, 5); n > 0; --n) {
        if (!text.isEmpty()) {
            text += u'\n';
        }
        QString item = QString::fromUtf8(voice.sentences[size_t(draw(random, 10))]);
        // Keeps 40 to 99 percent of the sentence: 80 characters and a draw of 25 leave 80 * 65 /
        // 100 = 52. The cut counts UTF-16 units, which is fine for these sentences because none
        // holds a character made of two units. An emoji put into one could be split in half.
        item.truncate(qsizetype(item.size() * (40 + draw(random, 60)) / 100));
        text += marker + item;
    }
    return text;
}

// Paragraphs and lists until the text holds `size` UTF-8 bytes or more.
QString mixedBody(std::mt19937& random, const MixedVoice& voice, qsizetype size, bool withEmoji)
{
    QString text;
    // Counted in UTF-8 bytes because most Japanese characters take three, so text.size() would let
    // those texts grow to nearly three times the size asked for.
    qsizetype bytes = 0;
    while (bytes < size) {
        // One block in five is a list, the others are paragraphs of 1 to 6 sentences. Blocks are
        // added whole, so the text usually ends somewhat above `size`.
        const QString block = draw(random, 5) == 0
                                  ? mixedList(random, voice)
                                  : mixedParagraph(random, voice, 1 + draw(random, 6), withEmoji);
        // Mostly blank lines between blocks, sometimes a single line break
        // (dictation that paused) or a Windows line end from a pasted text.
        const int gap = draw(random, 10);
        // Of the ten values, 0 to 6 give a blank line, 7 and 8 a single break and 9 the Windows
        // one. The first block gets no separator, though its gap is drawn all the same.
        const QString separator = text.isEmpty() ? QString()
                                  : gap < 7      ? QStringLiteral("\n\n")
                                  : gap < 9      ? QStringLiteral("\n")
                                                 : QStringLiteral("\r\n");
        text += separator + block;
        // The separators are plain ASCII, so their length in characters is also their length in
        // bytes.
        bytes += separator.size() + block.toUtf8().size();
    }
    return text;
}

} // namespace

Entry mixedEntry(int index)
{
    // The unsigned product wraps around by definition, and since the multiplier is odd, two
    // different indices never share a seed.
    std::mt19937 random(std::uint32_t(index) * 2'246'822'519u + 3'266'489'917u);
    const int roll = draw(random, 100);
    // Out of 100 entries about 35 are Indonesian, 20 German, 20 English and 25 Japanese. The
    // numbers chosen here follow the order of mixedVoices.
    const MixedVoice& voice = mixedVoices[size_t(roll < 35 ? 0 : roll < 55 ? 1 : roll < 75 ? 2 : 3)];
    const bool withEmoji = draw(random, 3) == 0;
    const bool typed = draw(random, 5) == 0;

    Entry entry;
    // Index 0 is the newest and later ones go back in time, three hours apart with up to 3,599 s
    // of scatter. Neighbours stay at least 10,800 - 3,599 = 7,201 s apart, so the order by date is
    // the reverse of the order by index. The product is made in 64 bits, as an int would overflow
    // from index 198,842 on.
    entry.createdAt = QDateTime(QDate(2026, 12, 1), QTime(21, 0), Qt::UTC)
                          .addSecs(-qint64(index) * 10'800 - draw(random, 3'600));
    entry.updatedAt = entry.createdAt.addSecs(300 + draw(random, 86'400));
    // The index is padded to six digits, so 42 gives "m000042".
    entry.id = EntryID::make(entry.createdAt, QTimeZone::utc(),
                             QStringLiteral("m%1").arg(index, 6, 10, QChar(u'0')));
    entry.revision = 1 + draw(random, 4);
    entry.source = typed ? EntrySource::text : EntrySource::voice;
    entry.client = QStringLiteral("linux");
    entry.language = QString::fromLatin1(voice.code);
    // Spoken entries last 20.0 to 319.9 seconds, typed ones 0.
    entry.duration = typed ? 0 : 20.0 + draw(random, 3'000) / 10.0;
    entry.title = QString::fromUtf8(voice.titles[size_t(draw(random, 6))]);
    if (withEmoji && draw(random, 3) == 0) {
        entry.title += u' ' + QString::fromUtf8(mixedEmoji[size_t(draw(random, int(mixedEmoji.size())))]);
    }
    // 3 to 35 tags: the language's own, then numbered ones past those.
    const int tagCount = 3 + draw(random, 33);
    // The first eight are drawn from twelve words and can repeat; a repeat is dropped, so an entry
    // may end with fewer tags than tagCount. From n = 8 on the word follows from n and only the
    // number is drawn: n = 13 takes word 1, in German "familie-" and a number below 400.
    for (int n = 0; n < tagCount; ++n) {
        const QString tag = n < 8 ? QString::fromUtf8(voice.tags[size_t(draw(random, 12))])
                                  : QStringLiteral("%1-%2")
                                        .arg(QString::fromUtf8(voice.tags[size_t(n % 12)]))
                                        .arg(draw(random, 400));
        if (!entry.tags.contains(tag)) {
            entry.tags.append(tag);
        }
    }
    // One in about sixteen 20-50 KB, the rest 1-6 KB of text.
    const bool isLong = draw(random, 100) < 6;
    const qsizetype size = isLong ? 20'000 + draw(random, 30'000) : 1'000 + draw(random, 5'000);
    // A spoken entry stores its text twice, raw and tidy, so each is made half as long: a size of
    // 4,000 gives two texts of about 2,000 bytes, and the total stays comparable with a typed
    // entry.
    const QString tidy = mixedBody(random, voice, typed ? size : size / 2, withEmoji);
    if (typed) {
        // Typed text goes into `raw` alone; the tidy version and the summary keep their defaults.
        entry.transcript.raw = tidy;
    } else {
        QString raw = tidy;
        // Only the blank lines between blocks are flattened. Single line breaks and Windows line
        // ends remain, so list items keep their own lines in the raw text too.
        raw.replace(QStringLiteral("\n\n"), QStringLiteral(" "));
        entry.transcript.raw = raw;
        entry.transcript.tidy = tidy;
        entry.summary = mixedParagraph(random, voice, 1 + draw(random, 2), false);
    }
    // About one entry in three has no mood, so code that reads the field meets both cases.
    entry.mood = draw(random, 3) == 0 ? std::nullopt : std::optional(QStringLiteral("calm"));
    entry.pipeline.stage = PipelineStage::done;
    return entry;
}

// The list runs from the newest entry to the oldest, and a longer journal begins with the same
// entries as a shorter one.
QList<Entry> mixedJournal(int count)
{
    QList<Entry> entries;
    entries.reserve(count);
    for (int index = 0; index < count; ++index) {
        entries.append(mixedEntry(index));
    }
    return entries;
}

} // namespace jg::bench
