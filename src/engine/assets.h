#pragma once

// Pictures and maps come into the image banks through LoadAsset.
enum AssetKind {
    BumpAsset = 1,
    LightAsset = 2,
    TextureAsset = 3,
    BackgroundAsset = 4,
    RawAsset = 5,
    KnobStripAsset = 6,
    FaderCapAsset = 7,
};

// Loads one file of a kind into a slot of its bank (-1: the kind's scratch picture); false, and
// the slot unchanged, on any failure.
bool LoadAsset(int slot, const char* path, AssetKind kind, bool fast);
// Loads a slide's pictures and maps into the image banks when its effect starts.
void LoadSlotAssets(int slide);
