// The product's include direction: every "#include "Lib/Area/…"" of the
// product goes down the tier table in cmake/tiers.txt (the same table the
// build makes its libraries from), never up or sideways.

#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

namespace {

// The table: tiers with what each may include, and which files belong to
// which tier (the longest matching place wins).
struct TierTable {
    QHash<QString, QStringList> mayInclude;
    QList<std::pair<QString, QString>> places; // path prefix or file stem, tier
    QStringList problems;

    static TierTable read(const QString& path)
    {
        TierTable table;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            table.problems << path + ": cannot be read";
            return table;
        }
        QTextStream stream(&file);
        for (int number = 1; !stream.atEnd(); ++number) {
            const QString line = stream.readLine().section(u'#', 0, 0).simplified();
            const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
            if (words.isEmpty()) {
                continue;
            }
            if (words[0] == u"tier" && words.size() >= 2) {
                table.mayInclude.insert(words[1], words.mid(2));
            } else if (words[0] == u"place" && words.size() == 3) {
                table.places.append({words[1], words[2]});
            } else {
                table.problems << QStringLiteral("%1:%2: not a tier or place line").arg(path).arg(number);
            }
        }
        for (const auto& [place, tier] : table.places) {
            if (!table.mayInclude.contains(tier)) {
                table.problems << QStringLiteral("place %1 names the unknown tier %2").arg(place, tier);
            }
        }
        return table;
    }

    // A place ending in "/" holds a folder's tree; any other place is one
    // file pair, named without its extension.
    QString tierOf(const QString& relativePath) const
    {
        const QString stem = relativePath.section(u'.', 0, 0);
        QString found;
        qsizetype longest = -1;
        for (const auto& [place, tier] : places) {
            const bool matches = place.endsWith(u'/') ? relativePath.startsWith(place) : stem == place;
            if (matches && place.size() > longest) {
                longest = place.size();
                found = tier;
            }
        }
        return found;
    }
};

const QStringList productLibraries{"JournalCore", "JournalServices", "Platform", "JournalGlimm"};

// One line per include that the table forbids, and per product file the
// table leaves without a tier: "<file>:<line>: …".
QStringList violations(const QString& root, const TierTable& table)
{
    static const QRegularExpression includeLine(
        QStringLiteral(R"re(^\s*#\s*include\s+"((JournalCore|JournalServices|Platform|JournalGlimm)/[^"]+)")re"));
    QStringList found = table.problems;
    QStringList files;
    for (const QString& library : productLibraries) {
        QDirIterator it(root + u'/' + library, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << it.next().mid(root.size() + 1);
        }
    }
    files.sort();
    for (const QString& file : files) {
        const QString tier = table.tierOf(file);
        if (tier.isEmpty()) {
            found << file + QStringLiteral(": belongs to no tier of the table");
            continue;
        }
        QFile source(root + u'/' + file);
        if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
            found << file + QStringLiteral(": cannot be read");
            continue;
        }
        QTextStream stream(&source);
        for (int number = 1; !stream.atEnd(); ++number) {
            const QRegularExpressionMatch match = includeLine.match(stream.readLine());
            if (!match.hasMatch()) {
                continue;
            }
            const QString included = match.captured(1);
            const QString includedTier = table.tierOf(included);
            if (includedTier == tier || includedTier.isEmpty()) {
                continue; // an unknown file fails the build, not this check
            }
            if (!table.mayInclude.value(tier).contains(includedTier)) {
                found << QStringLiteral("%1:%2: includes %3, but %4 may not include %5 (it may include: %6)")
                             .arg(file)
                             .arg(number)
                             .arg(included, tier, includedTier,
                                  table.mayInclude.value(tier).join(u' ').isEmpty()
                                      ? QStringLiteral("nothing of the product")
                                      : table.mayInclude.value(tier).join(u' '));
            }
        }
    }
    return found;
}

TEST(TierTable, TheProductIncludesOnlyDownTheTable)
{
    const TierTable table = TierTable::read(jg::test::BuildPaths::source(u"cmake/tiers.txt"));
    const QStringList found = violations(jg::test::BuildPaths::source(), table);
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

// A small tree with its own table shows that a wrong-way include, an include
// across siblings and a file outside every tier are each named with file,
// line and rule, while the includes the table allows pass.
TEST(TierTable, NamesEachWrongWayIncludeWithItsFileLineAndRule)
{
    const QString root = jg::test::BuildPaths::fixture(u"tiers");
    const TierTable table = TierTable::read(root + QStringLiteral("/tiers.txt"));
    ASSERT_TRUE(table.problems.isEmpty()) << table.problems.join(u'\n').toStdString();
    const QStringList expected{
        "JournalCore/Entries/Planted.cpp:3: includes JournalGlimm/Model/AppModel.h, but JournalCore may not "
        "include App (it may include: nothing of the product)",
        "JournalGlimm/Lost/Stray.h: belongs to no tier of the table",
        "JournalGlimm/Model/AppModel.h:2: includes JournalGlimm/Views/EntryView.h, but App may not include "
        "AppViews (it may include: JournalCore)",
    };
    EXPECT_EQ(violations(root, table), expected);
}

TEST(TierTable, TheLongestPlaceDecidesAFilesTier)
{
    const TierTable table = TierTable::read(jg::test::BuildPaths::fixture(u"tiers/tiers.txt"));
    EXPECT_EQ(table.tierOf("JournalGlimm/Model/AppModel.h"), "App");
    EXPECT_EQ(table.tierOf("JournalGlimm/Model/ModelView.cpp"), "AppViews");
    EXPECT_EQ(table.tierOf("JournalGlimm/Model/ModelViewer.cpp"), "App");
    EXPECT_EQ(table.tierOf("JournalGlimm/Lost/Stray.h"), "");
}

} // namespace
