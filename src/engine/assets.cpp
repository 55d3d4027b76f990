#include "engine/assets.h"

// The image banks are not filled yet.
bool LoadAsset(int, const char*, AssetKind, bool) { return false; }
void LoadSlotAssets(int) {}
