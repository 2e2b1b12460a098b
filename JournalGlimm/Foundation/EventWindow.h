#pragma once

class QObject;
class QWidget;

namespace jg {

// Which window an input event is for, as an application-wide event filter
// sees it: the receiver's top-level widget, or the widget a native window
// (the first receiver of a real key press) belongs to.
namespace EventWindow {

// Null when the receiver is neither a widget nor a widget's native window.
QWidget* of(QObject* receiver);

} // namespace EventWindow

} // namespace jg
