// The process's time zone, fixed once at start-up.
#pragma once

// Without TZ, glibc reads /etc/localtime again for every local-time conversion (each timestamp a
// database driver converts). Setting TZ to the same file, once, before any thread starts, keeps the
// zone the system's and reads it once. A TZ already set is left as it is.
void FixProcessTimeZone();
