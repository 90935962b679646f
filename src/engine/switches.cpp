/*
 * Defines the kernel switches, constant-initialised so that dynamic initialisers already see them
 * on.
 */
#include "engine/switches.h"

namespace zelmar {

bool simdEnabled = true;
bool blitSimdEnabled = true;
bool blitFpuEnabled = true;

}  // namespace zelmar
