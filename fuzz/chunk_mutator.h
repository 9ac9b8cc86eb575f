#pragma once
// A structure-aware mutator for the chunk format, for libFuzzer's custom
// mutator hooks. An input that starts with a known signature (a project, a
// stored scene) is parsed as a chunk tree; a resource archive as its entries,
// with the project among them parsed likewise. The mutator then inserts,
// deletes, duplicates, reorders and nests chunks, changes ids, versions and
// sizes, splices chunks from another input, or hands a chunk's own bytes to
// the byte mutator, and writes the tree back with consistent sizes (unless a
// size is what it changed). Inputs it cannot parse go to the byte mutator.
#include <cstddef>
#include <cstdint>

// libFuzzer's byte mutator (LLVMFuzzerMutate) or a stand-in: mutates `data`
// of `size` bytes in place, up to `max_size`, and answers the new size.
using ByteMutatorT = size_t (*)(uint8_t* data, size_t size, size_t max_size);

size_t chunk_mutate(uint8_t* data, size_t size, size_t max_size, unsigned int seed, ByteMutatorT bytes);
// A chunk of `other` put somewhere into `data`'s tree, written to `out`.
size_t chunk_cross_over(const uint8_t* data, size_t size, const uint8_t* other, size_t other_size, uint8_t* out,
                        size_t max_out, unsigned int seed);
