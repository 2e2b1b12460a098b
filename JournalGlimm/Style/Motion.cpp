/*
 * Asks StyleEnvironment at every call and keeps no copy.
 */
#include "JournalGlimm/Style/Motion.h"

#include "JournalGlimm/Style/StyleEnvironment.h"

namespace jg::Motion {

bool reduced()
{
    return StyleEnvironment::reducesMotion();
}

} // namespace jg::Motion
