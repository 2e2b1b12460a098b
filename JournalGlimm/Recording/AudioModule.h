#pragma once

#include "JournalCore/Support/JournalError.h"
#include "JournalGlimm/Recording/AudioSystem.h"

namespace jg {

// Loads the audio module (AudioSystem) once, at the first call, through
// LoadableModule. Thread-safe.
namespace AudioModule {

// The audio server's devices and streams. Throws JournalError::storage naming
// the module and why it could not be loaded; a failed load is tried again at
// the next call.
AudioSystem& system();

// What `question` finds out from the audio system, or `without` when the
// module cannot be loaded (the loader logs why).
template <class Answer, class Question> Answer answerOr(Answer without, Question question)
{
    try {
        return question(system());
    } catch (const JournalError&) {
        return without;
    }
}

// Loads the module now, so that the next question finds it ready: meant for
// a worker thread, away from the frames of the GUI thread. A failure is
// logged by the loader and tried again at the next call.
void preload();

// Whether the module is loaded in this process (for checks of what a start loads).
bool isLoaded();

} // namespace AudioModule

} // namespace jg
