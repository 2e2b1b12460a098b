/*
 * Makes up journal entries from fixed phrase tables and a random generator seeded with the entry's
 * index, so a benchmark meets the same journal on each run. An entry is first put together without
 * its text and encoded to see how many bytes it takes; sentences then fill it up to a drawn size.
 * One generator is passed by reference through the helpers, so adding, dropping or moving a draw
 * changes the values drawn after it in that entry. The library function only hands this recipe to
 * the shared writer, and the tombstone count follows the same rule as the entries.
 */
#include "RealisticLibrary.h"

#include "GeneratedLibrary.h"
#include "JournalCore/Entries/EntryID.h"
#include "JournalCore/Entries/JSONCoding.h"

#include <array>
#include <QTimeZone>
#include <random>

namespace jg::bench {
namespace {

// The phrases of one language. The array lengths come back as plain numbers in the draws of
// realisticEntry (12, 8, 6 and 10): a longer array needs its draw widened or the new phrases never
// appear, and a list with too few phrases compiles but leaves null pointers, which turn into empty
// strings.
struct Language {
    // Stored with about eight entries in nine; the others carry no language.
    const char* code;
    std::array<const char*, 12> sentences;
    std::array<const char*, 8> titles;
    std::array<const char*, 6> summaries;
    std::array<const char*, 10> tags;
    // Goes before about a third of the sentences in a voice entry's raw text and is left out of
    // the tidy one. It is joined straight to the sentence, so it must end in its own space or, in
    // Japanese, its comma.
    const char* filler;
};

// Written as people speak into a journal, so that folding, tokenising and
// the sidebar's rows meet the scripts and lengths they meet in real use.
const std::array<Language, 5> languages = {{
    {"en",
     {"So today I walked along the river before work and the light on the water was lovely.",
      "The meeting with the design team went longer than planned, but we finally agreed on the layout.",
      "I called my sister in the evening and we talked about the trip to Lisbon next spring.",
      "Slept badly again, probably the coffee after lunch, so I want to stop that for a week.",
      "Finished the second chapter of the book, the part about the lighthouse keeper stayed with me.",
      "The kids built a fort out of the sofa cushions and refused to take it down for dinner.",
      "Went for a run in the rain, only five kilometres, but it cleared my head completely.",
      "I keep thinking about what Sam said about priorities and whether I say yes too often.",
      "Cooked the lentil soup from grandma's recipe and it tasted almost exactly like hers.",
      "Work was quiet, I used the time to clean up the backlog and write the quarterly notes.",
      "Tomorrow I want to start earlier, block the morning for writing and keep the phone away.",
      "We saw the new exhibition at the museum, the room with the blue glass was the best part."},
     {"A walk by the river", "Design review, finally", "Call with my sister", "Bad sleep and coffee",
      "The lighthouse chapter", "Cushion fort", "Running in the rain", "Saying yes too often"},
     {"A morning walk and a plan to start the day earlier.",
      "A long meeting that ended in agreement on the layout.",
      "Family plans for a spring trip and a quiet evening.",
      "Poor sleep, a resolution about coffee, and a calmer afternoon.",
      "Reading, cooking and thinking about what matters this month.",
      "A rainy run that helped to think clearly about work."},
     {"walk", "river", "plans", "work", "family", "reading", "sleep", "running", "cooking", "travel"},
     "um, "},
    {"de",
     {"Heute Morgen bin ich mit dem Fahrrad zur Arbeit gefahren, die Luft war kalt und klar.",
      "Das Gespräch mit meiner Chefin über das neue Projekt war überraschend angenehm.",
      "Am Nachmittag habe ich endlich die Steuererklärung fertig gemacht, was für eine Erleichterung.",
      "Wir waren im Biergarten an der Isar und haben über die Sommerferien geredet.",
      "Ich merke, dass mir die Abende ohne Bildschirm wirklich guttun, ich lese wieder mehr.",
      "Meine Großmutter hat angerufen und von ihrem Garten erzählt, die Tomaten wachsen prächtig.",
      "Der Zug hatte wieder fünfundzwanzig Minuten Verspätung, ich habe die Zeit zum Lesen genutzt.",
      "Beim Klettern heute habe ich zum ersten Mal die schwarze Route im Überhang geschafft.",
      "Ich möchte mir für nächste Woche weniger Termine vornehmen und mehr Pausen einplanen.",
      "Die Wohnung ist endlich aufgeräumt, der Flur sieht mit dem neuen Regal viel größer aus.",
      "Abends Spätzle gekocht, die Küche sah danach aus wie nach einem Sturm.",
      "Über Weihnachten fahren wir zu den Eltern nach Freiburg, ich freue mich auf den Schnee."},
     {"Mit dem Rad zur Arbeit", "Gespräch über das Projekt", "Steuererklärung erledigt", "Abend an der Isar",
      "Weniger Bildschirm", "Omas Garten", "Verspätung und ein gutes Buch", "Die schwarze Route"},
     {"Ein klarer Morgen, ein gutes Gespräch und Pläne für den Sommer.",
      "Erleichterung nach der Steuererklärung und ein ruhiger Abend.",
      "Familie, Garten und der Wunsch nach mehr Pausen.",
      "Ein Erfolg beim Klettern und eine aufgeräumte Wohnung.",
      "Verspätete Züge, Zeit zum Lesen und Vorfreude auf Weihnachten.",
      "Weniger Termine und mehr Zeit für sich selbst."},
     {"arbeit", "familie", "fahrrad", "lesen", "klettern", "kochen", "urlaub", "garten", "zug", "ruhe"},
     "äh, "},
    {"fr",
     {"Ce matin, j'ai pris un café en terrasse avant d'aller au bureau, il faisait déjà doux.",
      "La réunion avec l'équipe s'est bien passée, nous avons enfin choisi la date du lancement.",
      "J'ai téléphoné à ma mère, elle prépare déjà les vacances d'été en Bretagne.",
      "Promenade au bord de la Seine avec Léa, nous avons parlé de ses projets à Montréal.",
      "Je me sens fatigué cette semaine, il faudrait que je me couche plus tôt.",
      "Le marché du samedi était plein de fraises et de cerises, j'en ai trop acheté.",
      "J'ai relu mes notes de l'année dernière, c'est fou comme les priorités ont changé.",
      "Au cinéma ce soir, un film coréen très étrange mais magnifique, j'y pense encore.",
      "Je voudrais apprendre à jouer du piano sérieusement, peut-être des cours le mardi soir.",
      "La grève des transports a tout compliqué, j'ai fini par rentrer à pied sous la pluie.",
      "Dîner chez Antoine, sa tarte aux pommes était meilleure que celle de la boulangerie.",
      "Demain je commence tôt, je veux finir le rapport avant midi et garder l'après-midi libre."},
     {"Café en terrasse", "Date du lancement", "Vacances en Bretagne", "Au bord de la Seine",
      "Une semaine fatigante", "Le marché du samedi", "Un film étrange", "Cours de piano"},
     {"Un matin doux, une bonne réunion et des projets de vacances.",
      "De la fatigue et l'envie de se coucher plus tôt.", "Le marché, des fruits et un dîner entre amis.",
      "Une soirée au cinéma qui laisse une forte impression.",
      "Des grèves, de la pluie et un rapport à finir.",
      "Réflexions sur les priorités et une envie de musique."},
     {"travail", "famille", "vacances", "cinéma", "marché", "musique", "fatigue", "amis", "paris", "pluie"},
     "euh, "},
    {"es",
     {"Hoy por la mañana fui andando al trabajo y el sol ya calentaba a las ocho y media.",
      "La reunión con el cliente fue difícil, pero al final aceptaron la propuesta de diseño.",
      "Llamé a mi abuela para su cumpleaños, cumple noventa y dos y sigue con mucha energía.",
      "Fuimos a cenar tapas con los compañeros, la tortilla de aquel bar es la mejor de Madrid.",
      "Estoy un poco preocupado por la mudanza, quedan muchas cajas y poco tiempo.",
      "Salí a correr por el Retiro, había muchísima gente pero el ambiente era estupendo.",
      "He empezado a estudiar japonés con una aplicación, de momento solo sé saludar.",
      "La niña dijo su primera frase completa hoy, nos reímos muchísimo todos juntos.",
      "Necesito organizar mejor las semanas, los lunes siempre empiezo demasiado tarde.",
      "En el tren hacia Valencia vi el mar desde la ventana y me entraron ganas de vacaciones.",
      "Hice paella para los vecinos, salió un poco seca pero les gustó igualmente.",
      "Mañana quiero levantarme temprano, escribir un rato y luego ir al mercado."},
     {"Caminando al trabajo", "Propuesta aceptada", "Noventa y dos años", "Tapas con compañeros",
      "Cajas y mudanza", "Correr por el Retiro", "Primeras palabras", "Tren a Valencia"},
     {"Un día soleado, una reunión difícil y una buena noticia.",
      "La familia, un cumpleaños especial y muchas risas.",
      "Preocupaciones por la mudanza y ganas de vacaciones.",
      "Deporte, estudio y planes para organizar mejor la semana.",
      "Una cena con amigos y una paella para los vecinos.", "Un viaje en tren con vistas al mar."},
     {"trabajo", "familia", "mudanza", "correr", "viaje", "cocina", "estudio", "amigos", "madrid", "mar"},
     "eh, "},
    {"ja",
     {"今朝は早く起きて近所の公園を散歩しました。桜がもう少しで咲きそうです。",
      "仕事の打ち合わせが長引いてしまい、お昼ご飯を食べる時間がありませんでした。",
      "夜に母と電話で話しました。来月の旅行の計画を一緒に立てる予定です。",
      "新しい本を読み始めました。京都の古い旅館の話で、とても雰囲気がいいです。",
      "最近よく眠れないので、寝る前にスマートフォンを見るのをやめようと思います。",
      "週末は友達とカフェに行って、久しぶりにゆっくり話すことができました。",
      "電車が遅れて会議に間に合わなかったけれど、同僚が助けてくれました。",
      "料理教室で餃子の作り方を習いました。家でもう一度作ってみたいです。",
      "今週は少し疲れていますが、プロジェクトが順調に進んでいるので安心しています。",
      "雨の日は家で音楽を聴きながら部屋の片付けをするのが好きです。",
      "明日はもっと早く始めて、午前中に大事な仕事を終わらせたいです。",
      "海の近くの町に日帰りで出かけて、新鮮な魚を食べました。"},
     {"公園の散歩", "長い打ち合わせ", "母との電話", "京都の旅館の本", "眠れない夜", "カフェで友達と",
      "電車の遅れ", "餃子を作った"},
     {"朝の散歩と一日の計画。", "忙しい仕事の日と家族との会話。", "読書と睡眠についての反省。",
      "友達とのゆっくりした時間。", "料理と片付けの穏やかな週末。", "海の町への小さな旅。"},
     {"散歩", "仕事", "家族", "読書", "睡眠", "友達", "料理", "旅行", "音楽", "天気"},
     "えーと、"},
}};

const std::array<const char*, 8> moods = {"calm",    "happy", "grateful", "sad",
                                          "anxious", "tired", "angry",    "neutral"};
// One item may be several code points, such as the joined runner, the thumb with a skin tone or
// the flag, so these must stay strings and cannot become single characters.
const std::array<const char*, 10> emoji = {"😊", "🌧️", "☕", "🏃‍♀️", "🎉",
                                           "😴", "❤️",  "🌸", "👍🏽",      "🇯🇵"};
const std::array<const char*, 3> clients = {"linux", "mac", "ios"};

// An entry.json of 2 to 6 KB: the size drawn for each entry stays this far
// inside those bounds, since the last sentence may go past it.
constexpr int smallestJSON = 2'300;
// The draw leaves this bound out, so the targets run from 2'300 to 5'699 bytes.
constexpr int largestJSON = 5'700;

// Gives 0 to bound − 1, so the bound must be above zero. The standard fixes the numbers mt19937
// yields but not how its distributions use them; a plain remainder therefore gives the same entry
// with any standard library, at the price of a tiny lean towards low values.
int pick(std::mt19937& random, int bound)
{
    return int(random() % std::uint32_t(bound));
}

// Joins eight draws of eight hex digits. The padding keeps the number of draws fixed: a small
// value such as 0xab would otherwise add two digits instead of eight, and the loop would need a
// ninth draw.
QString hex64(std::mt19937& random)
{
    QString text;
    while (text.size() < 64) {
        text += QString::number(random(), 16).rightJustified(8, u'0');
    }
    return text.left(64);
}

// Three entries in four get an empty list after a single draw; the rest get one to three photos,
// taken 65, 70 and 75 seconds after the entry was created.
QList<AttachmentInfo> photos(std::mt19937& random, const QDateTime& created)
{
    QList<AttachmentInfo> list;
    if (pick(random, 4) != 0) {
        return list;
    }
    const int count = 1 + pick(random, 3);
    for (int n = 1; n <= count; ++n) {
        const bool heic = pick(random, 3) == 0;
        const bool portrait = pick(random, 2) == 0;
        // Items in braces are evaluated left to right, so the size is always drawn before the hex
        // digits. A portrait photo is 3024 wide and 4032 high, a landscape one the reverse.
        list.append(AttachmentInfo{
            QStringLiteral("image-%1.%2").arg(n).arg(heic ? u"heic" : u"jpg"), QStringLiteral("image"),
            400'000 + pick(random, 3'000'000), hex64(random), portrait ? 3024 : 4032, portrait ? 4032 : 3024,
            created.addSecs(60 + n * 5), heic ? QStringLiteral("image/heic") : QStringLiteral("image/jpeg")});
    }
    return list;
}

} // namespace

// Counts the multiples of 50 below `count`, starting with 0: 50 entries hold one tombstone, 51
// hold two, 101 hold three. It must agree with the `deleted` rule in realisticEntry.
int realisticTombstones(int count)
{
    return count <= 0 ? 0 : (count - 1) / 50 + 1;
}

// Expects an index from 0 to count − 1, and the same `count` for all entries of one library, since
// the spacing of the creation times is worked out from it.
Entry realisticEntry(int index, int count)
{
    // Unsigned arithmetic wraps without harm here, and as the multiplier is odd, different indices
    // get different seeds. Each entry having its own generator means it can be made alone, without
    // the ones before it.
    std::mt19937 random(std::uint32_t(index) * 2'654'435'761u + 17u);
    // English most of the time, as in a journal kept mostly in one language.
    const int roll = pick(random, 100);
    // Relies on the order of the table: 0–49 is English, 50–61 German, 62–73 French, 74–87 Spanish
    // and 88–99 Japanese.
    const Language& language = languages[roll < 50 ? 0 : roll < 62 ? 1 : roll < 74 ? 2 : roll < 88 ? 3 : 4];
    const bool withEmoji = pick(random, 6) == 0;
    const bool typed = pick(random, 7) == 0;
    // A typed entry has nothing to transcribe, so it cannot fail and takes no draw here.
    const bool failed = !typed && pick(random, 97) == 0;

    // Six years, oldest first, a few hours of jitter so times fall all over the day.
    const qint64 span = 6LL * 365 * 86'400;
    // For 10'000 entries this is 18'921 seconds, a little over five hours. The jitter below is at
    // most one step and at most twelve hours, so an entry may share its time with the next index
    // but never comes after it. The lower limit of 1 avoids a division by zero.
    const qint64 step = span / std::max(count, 1);
    const QDateTime created =
        QDateTime(QDate(2020, 1, 1), QTime(6, 0), Qt::UTC)
            .addSecs(index * step + pick(random, int(std::min<qint64>(step, 43'200)) + 1));
    // The suffix holds the index, r000042 for 42, so it tells apart even two entries created in
    // the same second.
    const QString id =
        EntryID::make(created, QTimeZone::utc(), QStringLiteral("r%1").arg(index, 6, 10, QChar(u'0')));

    QString title = QString::fromUtf8(language.titles[size_t(pick(random, 8))]);
    if (withEmoji && pick(random, 2) == 0) {
        title += u' ' + QString::fromUtf8(emoji[size_t(pick(random, 10))]);
    }
    QStringList tags;
    // Up to four draws; a tag drawn twice is kept once, so an entry may end up with fewer tags
    // than draws.
    for (int n = pick(random, 5); n > 0; --n) {
        const QString tag = QString::fromUtf8(language.tags[size_t(pick(random, 10))]);
        if (!tags.contains(tag)) {
            tags.append(tag);
        }
    }
    // About one entry in five has no mood, and then the second draw is not made.
    const std::optional<QString> mood =
        pick(random, 5) == 0 ? std::nullopt
                             : std::optional(QString::fromUtf8(moods[size_t(pick(random, 8))]));
    // Voice entries last 20.0 to 419.9 seconds in steps of a tenth; the audio size below follows
    // at 16'000 bytes a second, so 20 seconds make 320'000.
    const double duration = typed ? 0 : 20.0 + pick(random, 4'000) / 10.0;
    std::optional<AudioInfo> audio;
    if (!typed) {
        audio = AudioInfo{QStringLiteral("audio.m4a"), qint64(duration * 16'000), hex64(random)};
    }
    PipelineState pipeline{PipelineStage::done, std::nullopt, typed ? 0 : 1 + pick(random, 2), std::nullopt,
                           created.addSecs(40)};
    if (failed) {
        pipeline = PipelineState{PipelineStage::failed, PipelineStage::transcribing, 3,
                                 QStringLiteral("The speech-to-text service did not answer in time."),
                                 created.addSecs(300)};
    }
    // Starts at 45 seconds so that a finished entry is updated after its pipeline time of 40
    // seconds; the upper end is about three days.
    const QDateTime updated = created.addSecs(45 + pick(random, 86'400 * 3));
    // Indices 0, 50, 100 and so on. Change this together with realisticTombstones.
    const bool deleted = index % 50 == 0;

    Entry entry(entrySchemaVersion, id, created, updated, 1 + pick(random, 6), deleted, title,
                typed ? EntrySource::text : EntrySource::voice,
                QString::fromUtf8(clients[size_t(pick(random, 3))]), duration,
                pick(random, 9) == 0 ? std::nullopt : std::optional(QString::fromUtf8(language.code)), audio,
                photos(random, created), Transcript{}, std::nullopt, tags, mood, pipeline);
    // Has to come before the JSON is measured, so that the text makes up for the bytes of the
    // files taken away.
    if (deleted) {
        // A tombstone keeps its text but gives up its files, as a deletion leaves it.
        entry.audio.reset();
        entry.attachments.clear();
    }
    const bool refined = !typed && !failed;
    // Set before the measuring too, so that the summary and provider count towards the drawn size.
    // Failed and typed entries get neither.
    if (refined) {
        entry.summary = QString::fromUtf8(language.summaries[size_t(pick(random, 6))]);
        entry.transcript.provider = QStringLiteral("elevenlabs");
    }

    // The text fills what the rest leaves of the drawn size; a refined voice
    // entry holds it twice, as spoken and tidied.
    const int target = smallestJSON + pick(random, largestJSON - smallestJSON);
    const qsizetype rest = JSONCoding::encode(entry).size();
    // With a target of 4'000 and 1'000 bytes already used, a refined entry gets 1'500 bytes of
    // sentences and any other 3'000. A budget of zero or less would leave the text empty, as the
    // loop tests it before the first sentence.
    const qsizetype budget = (target - rest) / (refined ? 2 : 1);
    QString raw;
    QString tidy;
    qsizetype bytes = 0;
    // Sentences follow in table order from a random start and wrap round: a start at 10 gives 10,
    // 11, 0, 1. None repeats before all twelve are used, and the text overshoots its budget by
    // less than one sentence with its gap.
    for (int sentence = pick(random, 12); bytes < budget; ++sentence) {
        QString text = QString::fromUtf8(language.sentences[size_t(sentence % 12)]);
        if (withEmoji && pick(random, 3) == 0) {
            text += u' ' + QString::fromUtf8(emoji[size_t(pick(random, 10))]);
        }
        // Only the tidy text gets paragraph breaks; the raw one stays a single run of sentences,
        // as speech does.
        const bool paragraph = !tidy.isEmpty() && pick(random, 4) == 0;
        const QString gap = tidy.isEmpty() ? QString()
                            : paragraph    ? QStringLiteral("\n\n")
                                           : QStringLiteral(" ");
        tidy += gap + text;
        raw += (raw.isEmpty() ? QString() : QStringLiteral(" ")) +
               (typed || pick(random, 3) != 0 ? QString() : QString::fromUtf8(language.filler)) + text;
        // Counted in UTF-8, because a Japanese character is one QChar but three bytes. The gap is
        // plain ASCII, so its length is its byte count. Fillers are not counted, so the raw text
        // may run a little longer.
        bytes += text.toUtf8().size() + gap.size();
    }
    // A typed entry takes the version with paragraphs as its only text; a failed one keeps the raw
    // text without a tidy one.
    entry.transcript.raw = typed ? tidy : raw;
    if (refined) {
        entry.transcript.tidy = tidy;
    }
    return entry;
}

QString realisticLibrary(const QString& folder, int count)
{
    // The lambda passes on the same `count` for each index, which keeps the times evenly spread.
    // As a completed library is reused, changed phrases or draws show only once it is written
    // afresh.
    return writtenLibrary(folder, QStringLiteral(".bench-complete-realistic"), count,
                          [count](int index) { return realisticEntry(index, count); });
}

} // namespace jg::bench
