#pragma once

#include <QList>

class QDialog;
class QWidget;

namespace jg {

// What counts as a sheet of a window: a visible window-modal dialog held by
// the window or by something inside it (a sheet's own question included).
// Everything that asks whether a window shows a sheet asks here.
namespace AttachedSheet {

// The window's sheets, each before the sheets it holds itself.
QList<QDialog*> all(const QWidget* window);
// The sheet on top: one that holds no sheet of its own, the latest made
// among several; null without any.
QDialog* of(const QWidget* window);
// Whether `widget` is one of the window's sheets.
bool isSheetOf(const QWidget* widget, const QWidget* window);

} // namespace AttachedSheet

} // namespace jg
