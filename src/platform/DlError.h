#pragma once
// The dynamic loader's last error of the calling thread, as text.

#include <string>

namespace kx9 {

// The message of the last failed dlopen, dlsym or dlclose of this thread,
// which the loader then forgets; empty when there was none.
std::string DlErrorText();

} // namespace kx9
