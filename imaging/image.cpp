// Image: construction, copies and conversions.
#include "imaging/image.h"
