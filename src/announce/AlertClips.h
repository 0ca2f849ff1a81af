#pragma once
// The three alert sounds, carried in the program instead of shipped as files:
// each is a complete WAVE file image (PCM, 16-bit, stereo) that the desktop
// plays from memory.
#include <string>

#include "shell/Platform.h"

namespace kestrova {

// A: a rising three-note chime, 22,050 Hz, 2.3 s.
// B: a falling two-note "ding-dong", 22,050 Hz, 2.4 s.
// C: an urgent double beep, four times over, 11,025 Hz, 2.0 s; it ends on a
//    gap as long as the rhythm asks, so it repeats seamlessly when looped.
// Every clip starts and ends on silence, so starting, stopping between loops
// and looping never click. Built once, on first use, from any thread.
std::string AlertClipWav(AlertClip clip);

}  // namespace kestrova
