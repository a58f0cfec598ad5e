// Differences on the platform's 31-bit millisecond clock.
#pragma once

// now - since in milliseconds; a reading taken after the clock wrapped past 2^31 still gives
// the real, small difference instead of one of about -2^31.
inline double MillisecondsSince(double since, int now) {
  const double elapsed = now - since;
  return elapsed < 0 ? elapsed + 2147483648.0 : elapsed;
}
