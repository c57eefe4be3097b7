#pragma once
// Memory about to be written in full, made resident in one request: a page
// fault for every page of fresh memory costs far more than having the system
// fill the pages at once, above all in a virtual machine.

#include <cstddef>

namespace kx9 {

// Makes the pages of [data, data + bytes) resident and writable; their
// contents stay as they are. False where the system cannot (older systems,
// memory it does not map): the pages then come in on first use as before.
bool PrefaultPages(void* data, std::size_t bytes);

} // namespace kx9
