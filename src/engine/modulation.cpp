#include "engine/modulation.h"

// Parameters keep their stored values until modulation arrives.
void UpdateParamModulation(uint8_t) {}
