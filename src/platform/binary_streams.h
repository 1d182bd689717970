// Standard input and output carry a JPEG, a program file or a PNG: bytes, not
// text. Both programs switch them to binary before the first read.
#ifndef TILECAST_PLATFORM_BINARY_STREAMS_H_
#define TILECAST_PLATFORM_BINARY_STREAMS_H_

namespace tilecast {

// POSIX streams are binary already. On Windows a stream in text mode ends its
// input at the first Ctrl-Z byte (0x1A), reads CR LF as LF and writes LF as
// CR LF; this turns that off for descriptors 0 and 1. Standard error keeps
// its text mode. The outcome is not examined: a stream that cannot be
// switched is one the program could not have used either way.
void set_binary_streams();

}  // namespace tilecast

#endif  // TILECAST_PLATFORM_BINARY_STREAMS_H_
