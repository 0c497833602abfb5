// Process-wide tuning done once at start-up, by the program, the tests and the benchmarks alike.
#pragma once

// Lets the allocator keep freed memory for reuse: printing builds and drops large buffers page after
// page, and handing them back to the system and taking them again each time is a large share of its time.
void TuneAllocator();
