#pragma once

// Page 2, the Parambox: the current slide's 24 parameters with their controls.
namespace panel {

// The page's mouse input pass and drawing pass.
void HandleParamboxMouse();
void DrawParambox();
// Creates the 25 Parambox controls; called once, at the page's first opening.
void CreateParamboxControls();
// Deletes the Parambox controls that exist, at exit.
void DeleteParamboxControls();

}  // namespace panel
