#pragma once
// Fresh memory with fewer page faults: memory about to be written in full, made resident in
// one request, and the heap in large pages. A page fault for every page of fresh memory costs
// far more than having the system fill the pages at once, above all in a virtual machine.

#include <cstddef>

namespace kx9 {

// Makes the pages of [data, data + bytes) resident and writable; their
// contents stay as they are. False where the system cannot (older systems,
// memory it does not map): the pages then come in on first use as before.
bool PrefaultPages(void* data, std::size_t bytes);

// The heap in large pages, where the system gives them on request: loading a document of
// thousands of components fills megabytes of fresh heap at once, in small objects that no
// request can prefault. The heap keeps a reserve of some megabytes beyond its top, made now
// and kept when it shrinks, and large pages are asked for over it; the space between the top
// and the first large page is set aside unused (never made resident), so that what comes next
// lies in large pages too. Called once at the start of a program, before its threads. False
// where the system or its allocator cannot: where the allocator took the reserve but no large
// pages were given, the reserve stays, in small pages.
bool UseLargeHeapPages();

} // namespace kx9
