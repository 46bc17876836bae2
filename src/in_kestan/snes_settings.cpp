/*
 * Holds the one settings record that player and engine share.
 */
#include "in_kestan/snes_settings.h"

namespace kazo::snes {

SnesSettings snesSettings;

} // namespace kazo::snes
