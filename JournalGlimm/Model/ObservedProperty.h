#pragma once

#include <QtGlobal>

namespace jg {

// The assignment rule every observed property of the model and its state
// owners follows: a whole new value equal to the current one is stored and
// tells no one; a different one tells every observer; a change in place (a
// request counter raised) always tells.
namespace ObservedProperty {

// Stores `value` either way; emits `changed` on `owner` only when it differs.
template <class Owner, class T> bool assign(Owner& owner, T& field, const T& value, void (Owner::*changed)())
{
    const bool differs = !(field == value);
    field = value;
    if (differs) {
        emit(owner.*changed)();
    }
    return differs;
}

// Raises the counter and always tells.
template <class Owner> void raise(Owner& owner, qint64& counter, void (Owner::*changed)())
{
    ++counter;
    emit(owner.*changed)();
}

} // namespace ObservedProperty

} // namespace jg
