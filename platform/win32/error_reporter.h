#pragma once

#include "exception.h"

// The default reporter: shows the one error box for an exception that
// nothing caught, then ends the process with exit code 1. Where no window
// can be seen (window_station.h) it ends so without the box.
[[noreturn]] void ReportUnhandledException(const Exception& failure);
