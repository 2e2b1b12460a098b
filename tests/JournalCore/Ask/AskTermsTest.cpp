// Question words: folded like the search folds, split at everything that is
// not a letter or a number, and stripped of question and calendar words.
#include "JournalCore/Ask/AskTerms.h"

#include <gtest/gtest.h>

namespace jg {

TEST(AskTermsTest, SplitsFoldedWordsAndKeepsContentTerms)
{
    const struct {
        QString text;
        QStringList words;
        QStringList terms;
    } cases[] = {
        {"", {}, {}},
        {" ?!, -- ... ", {}, {}},
        {"What did I do last week?", {"what", "did", "i", "do", "last", "week"}, {}},
        {u"Café trip to ZÜRICH!"_qs, {"cafe", "trip", "to", "zurich"}, {"cafe", "trip", "zurich"}},
        {"walk walk walks", {"walk", "walk", "walks"}, {"walk", "walks"}},
        {"Apa yang aku lakukan minggu lalu?", {"apa", "yang", "aku", "lakukan", "minggu", "lalu"}, {}},
        {"I'm", {"i", "m"}, {}},
        {"a", {"a"}, {}},
        {"7", {"7"}, {}},
        {"Don't e-mail_me", {"don", "t", "e", "mail", "me"}, {"don", "mail"}},
        {"rain, sun, rain, wind", {"rain", "sun", "rain", "wind"}, {"rain", "sun", "wind"}},
        {u"ＡＢＣ　１２３"_qs, {"abc", "123"}, {"abc", "123"}},
        {u"½ cup"_qs, {u"½"_qs, "cup"}, {"cup"}},
        {u"run🏃fast"_qs, {"run", "fast"}, {"run", "fast"}},
        // A combining accent belongs to its letter and folds away with it.
        {u"Cafe\u0301s open"_qs, {"cafes", "open"}, {"cafes", "open"}},
        {"Trip in 2024 on the 15th", {"trip", "in", "2024", "on", "the", "15th"}, {"trip", "2024", "15th"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(AskTerms::words(c.text), c.words);
        EXPECT_EQ(AskTerms::contentTerms(c.text), c.terms);
    }
}

TEST(AskTermsTest, StopwordsAreTheFoldedQuestionAndCalendarWords)
{
    const QSet<QString>& stopwords = AskTerms::stopwords();
    EXPECT_EQ(stopwords.size(), 263);
    for (const QString& word : stopwords) {
        EXPECT_EQ(AskTerms::words(word), QStringList{word});
    }
    for (const char* word : {"today", "yesterday", "past", "previous", "march", "mei", "tonight"}) {
        EXPECT_FALSE(stopwords.contains(word)) << word;
    }
}

// Free user text never breaks the split: odd code units pass as separators.
TEST(AskTermsTest, OddTextGivesWordsWithoutFailing)
{
    QString odd = u"a\0b"_qs;
    odd += QChar(0xD800);
    odd += u"c"_qs + QChar(0xDC00) + u"d \u0661\u0662\u0663 🎉🎉"_qs;
    const QStringList words = AskTerms::words(odd);
    EXPECT_TRUE(words.contains(u"\u0661\u0662\u0663"_qs));
    EXPECT_TRUE(AskTerms::words(u"🎉🎉🎉"_qs).isEmpty());
    EXPECT_EQ(AskTerms::words(QString("word ").repeated(200'000)).size(), 200'000);
}

} // namespace jg
