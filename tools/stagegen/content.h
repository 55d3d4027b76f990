#pragma once

// The stage content each part of the program needs, one file a part, called in order by main.
namespace stagegen {

// The default 3D scene Data\objet.bin and the scenes of scenes\ with their previews.
void MakeScenes();
// The demo show's slides of the four 3D effects, from slide `first` on.
void Scene3DSlides(int first);

// Textures for the sprite and ghost-cloud effects.
void MakeCloudMedia();
// The demo show's slides of the sprite and ghost-cloud effects, from slide `first` on.
void CloudSlides(int first);

// Media for the spectrum effects, "4 State", "Transitive" and "VideoMix".
void MakeSpectrumMedia();
// The demo show's slides of the spectrum effects, "4 State", "Transitive" and "VideoMix", from slide `first` on.
void SpectrumSlides(int first);

// Media for the water effects.
void MakeWaterMedia();
// The demo show's slides of the three water effects, from slide `first` on.
void WaterSlides(int first);

// Media for "Nova", "Backbump", "Morpheus" and "Digital Clock".
void MakeLightMedia();
// The demo show's slides of "Nova", "Backbump", "Morpheus" and "Digital Clock", from slide `first` on.
void LightSlides(int first);

// The sequencer page skins and Data\STAGESKIN.INI.
void MakePanelSkins();

// The Text tab's path pictures and the colour chart.
void MakeTextTabPictures();

// The Parambox skins, knob strips and fader cap.
void MakeParamboxPictures();

}  // namespace stagegen
