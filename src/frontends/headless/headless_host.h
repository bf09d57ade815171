// The headless front end: plays the program from a key script on the
// in-memory console, with no terminal, no audio device and no wall clock.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "console/host.h"
#include "console/text_screen.h"
#include "console/key_script.h"

namespace gd::headless {

class HeadlessHost final : public Host {
 public:
  HeadlessHost(const TextScreen& screen, std::vector<Step> steps);

  // Takes script steps until one delivers keys (or, for a poll, an idle step
  // makes it find nothing). No step left: HostClosed.
  void fetchKeys(Keyboard& keyboard, bool wait) override;

 private:
  const TextScreen& screen_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  long idleLeft_ = -1;  // polls still to be idle from the current idle step
};

// The screen as 25 lines of 80 glyphs in UTF-8.
std::string screenText(const TextScreen& screen);
// Every cell's attribute byte: 25 lines of 80 two-digit lower-case hex numbers.
std::string attributeText(const TextScreen& screen);
// Writes text to a file; throws std::runtime_error naming the file on failure.
void writeFile(const std::string& path, const std::string& text);

}  // namespace gd::headless
