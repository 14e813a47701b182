// Cases that pin the POSIX host's own forms (its shell and quoting, a new file's LF line end,
// /dev/full, file rights that bind unless one is root) skip themselves in the Windows test build,
// whatever they are named; tests/windows/ checks the Windows forms instead.
#pragma once

#include <gtest/gtest.h>

#ifdef PENNET_WINDOWS_TEST_BUILD
#define POSIX_HOST_ONLY() GTEST_SKIP() << "checks a form of the POSIX host"
#else
#define POSIX_HOST_ONLY() static_cast<void>(0)
#endif
