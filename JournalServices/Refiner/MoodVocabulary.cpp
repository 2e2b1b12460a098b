#include "JournalServices/Refiner/MoodVocabulary.h"

#include <array>
#include <QList>
#include <QStringView>

namespace jg::MoodVocabulary {

namespace {

struct MoodGroup {
    QStringView key;
    QList<QStringView> stems;
};

// Stems are lower-case English and Indonesian words or word beginnings. The
// order of groups and of stems decides between moods a text names together:
// stems that contain another group's stem ("unhappy", "tidak senang") come in
// an earlier group than the stem they contain.
const std::array<MoodGroup, 8>& synonymTable()
{
    static const std::array<MoodGroup, 8> table = {{
        {u"angry", {u"angry", u"marah", u"kesal", u"frustrat", u"jengkel", u"annoyed", u"irritat"}},
        {u"anxious",
         {u"anxious", u"cemas", u"deg-degan", u"degdegan", u"nervous", u"gugup", u"khawatir", u"worried",
          u"stress", u"stres", u"takut", u"afraid"}},
        {u"sad",
         {u"sad", u"sedih", u"unhappy", u"tidak senang", u"kecewa", u"disappointed", u"lonely", u"kesepian",
          u"galau", u"murung"}},
        {u"tired", {u"tired", u"lelah", u"capek", u"capai", u"exhausted", u"sleepy", u"ngantuk", u"letih"}},
        {u"grateful", {u"grateful", u"syukur", u"thankful", u"terima kasih", u"berterima"}},
        {u"happy",
         {u"happy", u"senang", u"bahagia", u"gembira", u"joy", u"excited", u"cheerful", u"ceria", u"semangat",
          u"antusias"}},
        {u"calm",
         {u"calm", u"tenang", u"peaceful", u"damai", u"relaxed", u"santai", u"content", u"lega",
          u"relieved"}},
        {u"neutral", {u"neutral", u"netral", u"biasa", u"okay", u"fine"}},
    }};
    return table;
}

} // namespace

const QStringList& keys()
{
    static const QStringList list = {QStringLiteral("calm"),     QStringLiteral("happy"),
                                     QStringLiteral("grateful"), QStringLiteral("sad"),
                                     QStringLiteral("anxious"),  QStringLiteral("tired"),
                                     QStringLiteral("angry"),    QStringLiteral("neutral")};
    return list;
}

std::optional<QString> normalize(const std::optional<QString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    // Composed form, so that a mood typed with decomposed accents compares
    // like the same word typed composed.
    const QString word = text->toLower().trimmed().normalized(QString::NormalizationForm_C);
    if (word.isEmpty()) {
        return std::nullopt;
    }
    if (keys().contains(word)) {
        return word;
    }
    for (const MoodGroup& group : synonymTable()) {
        for (const QStringView stem : group.stems) {
            if (word.contains(stem)) {
                return group.key.toString();
            }
        }
    }
    return std::nullopt;
}

} // namespace jg::MoodVocabulary
