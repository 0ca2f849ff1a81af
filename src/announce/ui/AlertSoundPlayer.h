#pragma once
// Plays the alert clips from memory through the default audio output, once
// or over and over, without temporary files.
#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "shell/AlertSound.h"
#include "shell/Platform.h"

class QAudioSink;
class QIODevice;

namespace kestrova::ui {

class AlertSoundPlayer final : public QObject, public AlertSound {
  Q_OBJECT
 public:
  static constexpr const char* kUnavailableText = "本机没有可用的音频输出设备，提示音将不会播放";

  explicit AlertSoundPlayer(QObject* parent = nullptr);
  ~AlertSoundPlayer() override;

  // Both may be called from any thread; the work happens on this object's
  // thread, in the order asked. A new clip replaces the one playing; a looped
  // clip starts over at its end, without a gap, until stopped or replaced.
  void Play(AlertClip clip, bool looped) override;
  void Stop() override;

  // Told once, with kUnavailableText, when a clip cannot be played because
  // the machine has no working audio output. Set it before the first Play;
  // it is called on this object's thread.
  std::function<void(const std::string&)> onUnavailable;

 private:
  struct Pcm {
    QAudioFormat format;
    QByteArray samples;
  };

  void PlayHere(AlertClip clip, bool looped);
  void StopHere();
  void OnSinkIdle(QAudioSink* sink);
  void ReportUnavailable();
  const Pcm& Clip(AlertClip clip);

  // Each clip is unpacked from its WAVE image once and shared by every play.
  std::array<std::optional<Pcm>, 3> clips_;
  QAudioSink* sink_ = nullptr;
  QIODevice* reader_ = nullptr;  // what sink_ pulls from; owned by it
  bool unavailableReported_ = false;
};

}  // namespace kestrova::ui
