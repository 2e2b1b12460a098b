#pragma once

#include "JournalCore/Entries/Entry.h"

#include <QByteArrayView>

namespace jg {

// Reads "entry.json" bytes straight into an Entry, in one pass and without
// building a JSON document: opening a library decodes every entry file, and a
// document of values that is then copied into the record costs several times
// the reading of the bytes.
//
// The bytes are accepted exactly when the general JSON reader accepts them
// (one top-level value; a leading byte order mark, raw control characters in
// texts, unknown escapes standing for their own character, numbers such as
// "1." and ".5", and a nesting of at most 1,024 levels all as it reads them),
// and the fields follow the tolerant rules of every record: a missing key and
// JSON null are both absent, a wrong type is `typeMismatch`, unknown keys are
// ignored, the last of repeated keys counts, and the first failing field in
// declaration order is the one reported, with its dotted path.
class EntryJSONReader {
public:
    // Throws JSONCodingError as the record's rules say.
    static Entry read(QByteArrayView json);
    // The same into `into`, every field of which is replaced: a reader of
    // many records fills each where it is kept rather than moving it there.
    // After a throw `into` holds part of the record. With Packing::later the
    // long texts are held as read, for Entry::packTexts to pack later.
    static void read(QByteArrayView json, Entry& into,
                     EntryText::Packing packing = EntryText::Packing::whenWorthIt);
};

} // namespace jg
