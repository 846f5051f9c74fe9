// Ripple sprites and the ripple background.
#include "effects/ripple.h"
