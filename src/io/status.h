#pragma once
// Status codes returned by every load and save operation and passed up as is.
// A loader stops at the first code other than STATUS_OK and STATUS_END;
// STATUS_END counts as success.
#include <cstdint>

constexpr uint32_t STATUS_OK = 0;            // success
constexpr uint32_t STATUS_END = 1;           // no further chunk here, or the data has ended
constexpr uint32_t STATUS_EOF = 2;           // the data ended where a chunk header was expected
constexpr uint32_t STATUS_NOT_OPEN = 3;      // nothing open, or the source cannot be opened
constexpr uint32_t STATUS_WRITE_ERROR = 4;   // a writer could not store its bytes
constexpr uint32_t STATUS_READ_ERROR = 5;    // short or malformed read; also a class that cannot be created
constexpr uint32_t STATUS_WRONG_FORMAT = 6;  // signature mismatch

// True for the two codes a loader treats as success.
constexpr bool status_succeeded(uint32_t status) { return status == STATUS_OK || status == STATUS_END; }

// Signature at the start of every project file (no terminator).
constexpr char PROJECT_SIGNATURE[] = "TORVA|KALINDRO";
constexpr int PROJECT_SIGNATURE_LENGTH = 14;
