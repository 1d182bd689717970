// The pictures and programs that the emulator tests show.
#ifndef TILECAST_TESTS_EMULATOR_TEST_PROGRAMS_H_
#define TILECAST_TESTS_EMULATOR_TEST_PROGRAMS_H_

#include <string>

#include "support/jpeg_maker.h"

namespace tilecast::testing {

bytes read_file(const std::string& path);

// The converter's program for a JPEG (a failure is reported).
bytes convert(const bytes& jpeg);

// Even columns one colour, odd columns another, eight codes apart: the two
// frames of its program differ everywhere.
bytes differing_frames_jpeg();

}  // namespace tilecast::testing

#endif  // TILECAST_TESTS_EMULATOR_TEST_PROGRAMS_H_
