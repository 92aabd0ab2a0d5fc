#pragma once
// PNG pictures of what is on the screen at chosen times of the show's clock.

#include <string>
#include <vector>

#include "platform/virtual_platform.h"

class Screenshots {
 public:
  // scale43: 1600x1200, each pixel 5 wide and 6 high, the shape a viewer sees.
  Screenshots(std::string directory, std::vector<double> seconds, bool scale43);
  // Hands the screen shown from `from` to `to` to every time that falls inside.
  void Shown(const VirtualPlatform& machine, Ticks from, Ticks to);
  // Times never reached, for the report.
  std::vector<double> Missed() const;
  std::string error;

 private:
  void Write(const VirtualPlatform& machine, double seconds);

  std::string directory_;
  std::vector<double> seconds_;
  std::vector<bool> taken_;
  bool scale43_;
};
