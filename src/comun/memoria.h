#pragma once
// Handing freed heap memory back to the system after a burst of work on several threads.

#include <cstddef>

namespace rk::comun {

// malloc_trim(0), and then the top of each arena of the threads that are gone: glibc's trim
// gives back every free page except those at the top of a thread arena, where the small
// blocks a burst frees all end up once joined, and only the free of a large block shrinks
// that. `hilos` threads (as many as the burst used) each take an arena left by a thread that
// has ended and free one such block in it.
void memoria_devolver(std::size_t hilos);

}  // namespace rk::comun
