#include "announce/ui/AlertSoundPlayer.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QMetaObject>
#include <cstdint>
#include <string_view>

#include "announce/AlertClips.h"

namespace kestrova::ui {

namespace {

uint32_t ReadLe(std::string_view bytes, size_t at, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

int ClipIndex(AlertClip clip) {
  switch (clip) {
    case AlertClip::A:
      return 0;
    case AlertClip::B:
      return 1;
    case AlertClip::C:
      return 2;
  }
  return 0;
}

// Hands the sink a clip's samples from a QBuffer and, while looped, starts
// the buffer over at its end. The sink never sees the clip end, so the loop
// has no gap and keeps the beat: stopping and restarting the sink instead
// opens a new stream each time, which costs the device's start-up latency.
class ClipReader final : public QIODevice {
 public:
  ClipReader(const QByteArray& samples, bool looped, QObject* parent) : QIODevice(parent), looped_(looped) {
    buffer_.setData(samples);
    buffer_.open(QIODevice::ReadOnly);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }

  bool isSequential() const override { return true; }
  bool atEnd() const override { return !looped_ && buffer_.atEnd(); }
  qint64 bytesAvailable() const override {
    return (looped_ ? buffer_.size() : buffer_.bytesAvailable()) + QIODevice::bytesAvailable();
  }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    qint64 total = 0;
    while (total < maxSize) {
      const qint64 count = buffer_.read(data + total, maxSize - total);
      if (count > 0) {
        total += count;
        continue;
      }
      if (!looped_ || buffer_.size() == 0) {
        break;
      }
      buffer_.seek(0);
    }
    return total;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QBuffer buffer_;
  bool looped_;
};

}  // namespace

AlertSoundPlayer::AlertSoundPlayer(QObject* parent) : QObject(parent) {}

AlertSoundPlayer::~AlertSoundPlayer() {
  // Stop before the children go, so the sink no longer reads the clip and
  // its last state change does not reach a half-destroyed player.
  StopHere();
}

void AlertSoundPlayer::Play(AlertClip clip, bool looped) {
  QMetaObject::invokeMethod(this, [this, clip, looped] { PlayHere(clip, looped); }, Qt::QueuedConnection);
}

void AlertSoundPlayer::Stop() {
  QMetaObject::invokeMethod(this, [this] { StopHere(); }, Qt::QueuedConnection);
}

const AlertSoundPlayer::Pcm& AlertSoundPlayer::Clip(AlertClip clip) {
  std::optional<Pcm>& slot = clips_[ClipIndex(clip)];
  if (slot) {
    return *slot;
  }
  // Walk the chunks rather than assume the 44-byte layout, so the reader
  // does not depend on how the image happens to be written.
  const std::string wav = AlertClipWav(clip);
  const std::string_view bytes(wav);
  Pcm pcm;
  pcm.format.setSampleFormat(QAudioFormat::Int16);
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string_view id = bytes.substr(at, 4);
    const size_t size = ReadLe(bytes, at + 4, 4);
    const size_t body = at + 8;
    if (id == "fmt " && body + 16 <= bytes.size()) {
      pcm.format.setChannelCount(static_cast<int>(ReadLe(bytes, body + 2, 2)));
      pcm.format.setSampleRate(static_cast<int>(ReadLe(bytes, body + 4, 4)));
    } else if (id == "data") {
      const std::string_view data = bytes.substr(body, size);
      pcm.samples = QByteArray(data.data(), static_cast<qsizetype>(data.size()));
    }
    at = body + size + (size & 1);
  }
  slot = std::move(pcm);
  return *slot;
}

void AlertSoundPlayer::PlayHere(AlertClip clip, bool looped) {
  StopHere();
  // Asked each time: headphones plugged in after a failed play make sound
  // work from the next alert on.
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) {
    ReportUnavailable();
    return;
  }
  const Pcm& pcm = Clip(clip);
  sink_ = new QAudioSink(device, pcm.format, this);
  // The reader belongs to its sink, so one deletion retires both together.
  reader_ = new ClipReader(pcm.samples, looped, sink_);
  QAudioSink* sink = sink_;
  connect(sink_, &QAudioSink::stateChanged, this, [this, sink](QAudio::State state) {
    if (state == QAudio::IdleState) {
      OnSinkIdle(sink);
    }
  });
  sink_->start(reader_);
  // A device that is listed but cannot be opened (no sound server, device
  // taken) leaves the sink stopped with an error.
  if (sink_->error() != QAudio::NoError || sink_->state() == QAudio::StoppedState) {
    StopHere();
    ReportUnavailable();
  }
}

void AlertSoundPlayer::OnSinkIdle(QAudioSink* sink) {
  if (sink != sink_ || !reader_->atEnd()) {
    return;  // an older sink, or a hiccup in the middle of the clip
  }
  // A clip played once is over: give the device back. Not from inside the
  // sink's own signal, and not if another clip came first.
  QMetaObject::invokeMethod(
      this,
      [this, sink] {
        if (sink == sink_) {
          StopHere();
        }
      },
      Qt::QueuedConnection);
}

void AlertSoundPlayer::StopHere() {
  if (sink_ == nullptr) {
    return;
  }
  QAudioSink* sink = sink_;
  sink_ = nullptr;
  reader_ = nullptr;
  sink->disconnect(this);
  sink->stop();
  // Later, in case this runs inside one of the sink's own signals.
  sink->deleteLater();
}

void AlertSoundPlayer::ReportUnavailable() {
  if (unavailableReported_) {
    return;
  }
  unavailableReported_ = true;
  if (onUnavailable) {
    onUnavailable(kUnavailableText);
  }
}

}  // namespace kestrova::ui
