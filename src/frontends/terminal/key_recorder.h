// Writes a key script while the game is played: every key the keyboard was
// given and every poll that found nothing, so that a headless run of the
// script makes the same reads see the same keys and ends on the same screen.
#pragma once
#include <functional>
#include <ostream>
#include <string>

#include "console/keyboard.h"
#include "frontends/terminal/terminal_host.h"

namespace gd::term {

class KeyRecorder final : public InputObserver {
 public:
  // The script line for a key (isBreak: Ctrl+Break), in the key-script
  // format of the headless runner, which owns the key names.
  using LineFor = std::function<std::string(Key key, bool isBreak)>;

  KeyRecorder(std::ostream& out, LineFor lineFor);
  ~KeyRecorder() override;

  void idlePoll() override { ++idle_; }
  void keyDelivered(Key key) override;
  void breakDelivered() override;
  // Writes what is still counted and flushes; false when the file failed.
  bool finish();

 private:
  void flushIdle();
  void line(const std::string& text);

  std::ostream& out_;
  LineFor lineFor_;
  long long idle_ = 0;
};

}  // namespace gd::term
