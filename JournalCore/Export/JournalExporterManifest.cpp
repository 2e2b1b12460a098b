/*
 * Turns the export manifest into JSON and back through one shared set of key constants, so the
 * written and the read names cannot drift apart. Reading hands back a Manifest only when all its
 * fields came from the object.
 */
#include "JournalCore/Entries/JSONCoding.h"
#include "JournalCore/Export/JournalExporter.h"

namespace jg::JournalExporter {

namespace {
const QString exportedAtKey = QStringLiteral("exportedAt");
const QString layoutKey = QStringLiteral("layout");
const QString itemsKey = QStringLiteral("items");
} // namespace

QJsonObject Manifest::toJson() const
{
    JSONObjectWriter writer;
    writer.setDate(exportedAtKey, exportedAt);
    writer.set(layoutKey, ExportLayouts::rawValue(layout));
    writer.set(itemsKey, items);
    return writer.object();
}

Manifest Manifest::fromJson(const QJsonObject& object, const QString& codingPath)
{
    const JSONObjectReader reader(object, codingPath);
    Manifest manifest;
    manifest.exportedAt = reader.requiredDate(exportedAtKey);
    const QString layout = reader.requiredString(layoutKey);
    const std::optional<ExportLayout> known = ExportLayouts::fromRawValue(layout);
    // The dereference below relies on throwCorrupted not returning. An unknown layout ends the
    // read here instead of passing as the struct's default, perEntry.
    if (!known) {
        reader.throwCorrupted(layoutKey, QStringLiteral("Unknown export layout \"%1\"").arg(layout));
    }
    manifest.layout = *known;
    manifest.items = reader.requiredStringList(itemsKey);
    return manifest;
}

} // namespace jg::JournalExporter
