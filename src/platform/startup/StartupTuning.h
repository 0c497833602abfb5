// Process-wide tuning done once at start-up, by the program, the tests and the benchmarks alike.
#pragma once

// Lets the allocator keep freed memory for reuse: printing builds and drops large buffers page after
// page, and handing them back to the system and taking them again each time is a large share of its time.
void TuneAllocator();

// Hands the system back the free pages of the heap. Called after a large structure is let go (a payslip
// sheet of a large company, a period's parameters): the allocator keeps freed memory otherwise, and what
// is read next would come on top of it rather than in its place.
void HandBackFreeMemory();
