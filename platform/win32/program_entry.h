#pragma once

// The program's main sequence, which the platform's start-up calls once the
// application object exists. Whatever it raises goes to the default reporter.
void ProgramMain();
