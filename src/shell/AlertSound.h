#pragma once
// What plays the alert clips. The desktop hands its player to the platform
// from the top, so the shell knows no subsystem's sound code.
#include "shell/Platform.h"

namespace kestrova {

class AlertSound {
 public:
  virtual ~AlertSound() = default;
  // Both may be called from any thread and never wait for the sound device.
  virtual void Play(AlertClip clip, bool looped) = 0;
  virtual void Stop() = 0;
};

}  // namespace kestrova
