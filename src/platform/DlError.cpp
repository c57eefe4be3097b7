/*
 * Copies the loader's pending message into a string of its own, since a later loader call may
 * overwrite the buffer.
 */
#include "platform/DlError.h"

#include <dlfcn.h>

namespace kx9 {

std::string DlErrorText() {
    const char* text = dlerror();
    return text ? std::string(text) : std::string();
}

} // namespace kx9
