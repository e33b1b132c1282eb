// Running numeric code to its end: the exit code and the message of a fault
// at one of the program's places.
#pragma once

#include <string>

#include "console/runtime.h"
#include "console/testing/scripted_device.h"

// The message of run-time error `number` at `place`.
inline std::string ErrorAt(uint8_t number, Place place) { return RunTimeErrorMessage(number, PlaceOf(place)); }

// Where the tests call what may fault but is not expected to: any of the
// program's places does.
constexpr Place kTestPlace = Place::LnLog;
