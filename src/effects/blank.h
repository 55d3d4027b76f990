#pragma once

// The per-frame hook of an empty slide: a black frame.
void BlankEffect();
// The empty operation, for every hook slot an effect does not need.
void NoOp();
