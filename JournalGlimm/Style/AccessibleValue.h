#pragma once

#include <QString>

class QWidget;

namespace jg {

// A value that assistive technology reads after a control's name: the
// running time of a record button, the choice an appearance menu shows,
// whether a toggle is on. Qt's widgets have no such text of their own, so a
// widget given one here is presented by an interface that adds it (as a
// button, a menu button or a plain element, and pressable when it is a
// button).
namespace AccessibleValue {

// Sets the value (empty: none) and tells assistive technology when it
// changed. Call it first in the widget's constructor: an interface once made
// for a widget is kept for its life.
void set(QWidget* widget, const QString& value);

// The value set, or empty.
QString of(const QWidget* widget);

} // namespace AccessibleValue

} // namespace jg
