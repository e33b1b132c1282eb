// Running numeric code to its end: the exit code and the message, and the
// source line a message points at.
#pragma once

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "console/runtime.h"
#include "console/testing/scripted_device.h"

// The message of a fault at `line` of the calling test file.
inline std::string ErrorAt(uint8_t number, int line, const Here& file = Here::current()) {
  return RunTimeErrorMessage(number, {PlaceOf(file).segment, static_cast<uint16_t>(line)});
}

// The text of the line of numeric/`unit` that `message` names, or a note
// saying why there is none.
inline std::string LineNamedBy(const std::string& message, const std::string& unit) {
  unsigned number, segment, offset;
  if (std::sscanf(message.c_str(), "Runtime error %u at %x:%x.", &number, &segment, &offset) != 3) {
    return "(no message: " + message + ")";
  }
  std::string folder = Here::current().file_name();  // this header, in numeric/tests/
  folder = folder.substr(0, folder.rfind("/tests/"));
  std::ifstream source(folder + "/" + unit);
  std::string line;
  for (unsigned n = 1; n <= offset && std::getline(source, line); ++n) {
  }
  return line;
}
