// The game screen's shading: a sample times a fixed factor, looked up in a table built once.
#pragma once

#include <cstdint>

// A sample scaled by a fixed factor, as a lookup table.
struct ShadeTable {
  uint8_t entry[256];
  uint8_t operator[](unsigned i) const { return entry[i]; }
};
// entry i = factor * i truncated, the product formed exactly.
void buildShadeTable(ShadeTable& table, float factor);

// The exact single-precision factors of the game screen's two tables (GameState::shade35
// and shade65): 0.35 for the backdrop under a block, 0.65 for block colours.
float shadeFactor35();
float shadeFactor65();
