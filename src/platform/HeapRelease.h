#pragma once

// Gives the program's free heap memory back to the system.
//
// The C library's allocator keeps memory that is freed in the middle of its arenas for later
// allocations instead of returning it. A closed document frees its pages and the engine's
// browser-side state for them across many threads' arenas; without a release the program stays
// that much larger for good (about 18 MB after ten documents, never given back). A release walks
// every arena (a few milliseconds), so owners call it once things have settled, not on every free.
class HeapRelease {
public:
    // Returns what the allocator holds free to the system now.
    static void Now();
    // How many releases have run in this process.
    static int Count();
};
