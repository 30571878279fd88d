#pragma once

// Makes an exhausted heap raise EOutOfMemory ("Speicher reicht nicht aus")
// wherever memory is asked for. A reserve is held back now and given up when
// the heap runs dry, so that the exception and the error box still find the
// little memory they need.
void InstallOutOfMemoryHandler();
