#pragma once

// Whether a window that the process shows can be seen: false only when the
// process's window station is known to be one that is not shown, as a
// service's or one of session 0 is (SYSTEM runs a deployment tool's setups
// there). A message box there waits for an answer that no one can give.
bool WindowsCanBeSeen();
