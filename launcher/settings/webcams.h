// The cameras the system has now, for the camera page.
#pragma once

#include <string>
#include <vector>

namespace launcher {

// The names of the connected cameras in the order SDL reports them; empty when the
// camera subsystem cannot start or has none. Nothing is cached: every call asks again.
std::vector<std::string> list_webcams();

}  // namespace launcher
