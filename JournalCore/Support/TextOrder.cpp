/*
 * Compares texts by code points after NFC composition, so "e" plus U+0301 equals U+00E9.
 */
#include "JournalCore/Support/TextOrder.h"

namespace jg {

QString TextOrder::composed(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

bool TextOrder::comesFirst(const QString& a, const QString& b)
{
    return composed(a).toUcs4() < composed(b).toUcs4();
}

} // namespace jg
