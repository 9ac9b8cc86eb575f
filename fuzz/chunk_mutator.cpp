/*
 * Parses an input that begins with a known signature into a tree of chunks, each a 12-byte header
 * (id, version, size counting the header) with a payload that may hold nested chunks. It then
 * changes that tree and writes it back with every size recomputed from its contents. parse_tree
 * and parse_chunk build a TreeC, collect and collect_keys index it for mutate_once, and write_tree
 * serializes it; chunk_mutate runs one to three mutate_once calls per input. Inputs without a
 * signature are tried as a resource archive, whose chosen entry goes through chunk_mutate before
 * the archive is rebuilt. Results reach the caller's buffer only through give, which refuses
 * anything over the size limit.
 */
#include "chunk_mutator.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/resource_archive.h"

namespace {

// Bytes in a chunk header: the id at offset 0, the version at 4 and the size at 8; that size
// counts these 12 bytes too.
constexpr size_t HEADER = 12;
// How far into a payload nested chunks are looked for (a node's numbers, a
// kind byte, an effect's class id and name come before its chunks).
constexpr size_t MAX_HEAD = 48;
// Nesting limit for parse_chunk; at this depth a payload is kept whole as head bytes and never
// searched for children, which bounds the recursion.
constexpr int MAX_DEPTH = 48;
// Prefixes parse_tree accepts, tried in this order; the one matched is copied unchanged to the
// output.
const std::string SIGNATURES[] = {"TORVA|KALINDRO", "KALINDRO|ASXB"};

// A chunk's size is never stored here; write_chunk derives it from the head, the children and the
// delta.
struct ChunkC {
  uint32_t m_ui32Id = 0;
  uint32_t m_ui32Version = 0;
  // Added to the size written, when changing the size is the mutation.
  int64_t m_i64SizeDelta = 0;
  // The payload before the nested chunks: all of it for a leaf.
  std::vector<uint8_t> m_rHead;
  // Chunks that followed the head and filled the rest of the payload exactly.
  std::vector<ChunkC> m_rChildren;
};

// A whole input: its signature, the run of complete top-level chunks, and the bytes after them,
// which are written back unchanged.
struct TreeC {
  std::vector<uint8_t> m_rPrefix;
  std::vector<ChunkC> m_rChunks;
  std::vector<uint8_t> m_rTail;
};

// Reads four bytes in host order; memcpy means p need not be aligned.
uint32_t u32_at(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

bool parse_list(const uint8_t* p, size_t n, std::vector<ChunkC>& out, int depth);

// Splits the payload at the first offset (0 up to 48) from which the remainder parses entirely as
// chunks. Example: a 40-byte payload whose bytes 8..39 are one 32-byte chunk, and which fails at
// offsets 0..7, gives an 8-byte head and one child. If no offset works, or the depth is at the
// limit, the whole payload becomes the head. The caller must ensure size >= HEADER and that size
// bytes are readable.
ChunkC parse_chunk(const uint8_t* p, uint32_t size, int depth) {
  ChunkC c;
  c.m_ui32Id = u32_at(p);
  c.m_ui32Version = u32_at(p + 4);
  const uint8_t* payload = p + HEADER;
  const size_t n = size - HEADER;
  if (depth < MAX_DEPTH) {
    // The remainder must hold at least one header, so an empty tail never counts as an empty child
    // list.
    for (size_t head = 0; head <= std::min(n, MAX_HEAD) && n - head >= HEADER; ++head) {
      std::vector<ChunkC> children;
      if (parse_list(payload + head, n - head, children, depth + 1)) {
        c.m_rHead.assign(payload, payload + head);
        c.m_rChildren = std::move(children);
        return c;
      }
    }
  }
  c.m_rHead.assign(payload, payload + n);
  return c;
}

// The whole of [p, p + n) as chunks, or false.
bool parse_list(const uint8_t* p, size_t n, std::vector<ChunkC>& out, int depth) {
  while (n > 0) {
    if (n < HEADER) return false;
    const uint32_t size = u32_at(p + 8);
    // A size below the header or past the end fails the whole list, and parse_chunk then tries the
    // next head offset.
    if (size < HEADER || size > n) return false;
    out.push_back(parse_chunk(p, size, depth));
    p += size;
    n -= size;
  }
  return true;
}

// Unlike parse_list, a bad or partial chunk here only ends the run of chunks, and the rest becomes
// the tail. Returns false only when no signature matches.
bool parse_tree(const uint8_t* data, size_t size, TreeC& tree) {
  for (const std::string& signature : SIGNATURES) {
    if (size < signature.size() || std::memcmp(data, signature.data(), signature.size()) != 0) continue;
    tree.m_rPrefix.assign(data, data + signature.size());
    size_t at = signature.size();
    // Whole chunks as long as they last; what follows is kept as it is.
    while (size - at >= HEADER) {
      const uint32_t chunk = u32_at(data + at + 8);
      if (chunk < HEADER || chunk > size - at) break;
      tree.m_rChunks.push_back(parse_chunk(data + at, chunk, 0));
      at += chunk;
    }
    tree.m_rTail.assign(data + at, data + size);
    return true;
  }
  return false;
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  const size_t at = out.size();
  out.resize(at + 4);
  std::memcpy(out.data() + at, &v, 4);
}

// Writes the header with a zero size, then the head and each child, and patches the size once the
// length is known. Example: a 4-byte head and one 12-byte child give 12 + 4 + 12 = 28; a size
// delta of -4 writes 24.
void write_chunk(const ChunkC& c, std::vector<uint8_t>& out) {
  const size_t start = out.size();
  put_u32(out, c.m_ui32Id);
  put_u32(out, c.m_ui32Version);
  put_u32(out, 0);
  out.insert(out.end(), c.m_rHead.begin(), c.m_rHead.end());
  for (const ChunkC& child : c.m_rChildren) write_chunk(child, out);
  const uint32_t size = static_cast<uint32_t>(static_cast<int64_t>(out.size() - start) + c.m_i64SizeDelta);
  std::memcpy(out.data() + start + 8, &size, 4);
}

// A tree that was parsed and not changed reproduces the input bytes, since heads and children
// exactly cover each payload.
std::vector<uint8_t> write_tree(const TreeC& tree) {
  std::vector<uint8_t> out = tree.m_rPrefix;
  for (const ChunkC& c : tree.m_rChunks) write_chunk(c, out);
  out.insert(out.end(), tree.m_rTail.begin(), tree.m_rTail.end());
  return out;
}

// Every chunk list of the tree (the top level first) and every chunk, with
// the list it is in.
struct PlacesC {
  std::vector<std::vector<ChunkC>*> m_rLists;
  // Each entry is a list and an index into it; these stay valid only until a list changes, so
  // mutate_once collects anew for every change.
  std::vector<std::pair<std::vector<ChunkC>*, size_t>> m_rChunks;
};

// Pre-order: a list, then each of its chunks followed by the lists below that chunk.
void collect(std::vector<ChunkC>& list, PlacesC& places) {
  places.m_rLists.push_back(&list);
  for (size_t i = 0; i < list.size(); ++i) {
    places.m_rChunks.emplace_back(&list, i);
    collect(list[i].m_rChildren, places);
  }
}

// Every id and version in the tree, used as values for renamed or wrapping chunks.
void collect_keys(const std::vector<ChunkC>& list, std::vector<uint32_t>& ids, std::vector<uint32_t>& versions) {
  for (const ChunkC& c : list) {
    ids.push_back(c.m_ui32Id);
    versions.push_back(c.m_ui32Version);
    collect_keys(c.m_rChildren, ids, versions);
  }
}

// An element chosen by rng() modulo the size; v must not be empty.
template <class T>
const T& pick(const std::vector<T>& v, std::minstd_rand& rng) {
  return v[rng() % v.size()];
}

// One structural change; false when the tree offered nothing to change.
bool mutate_once(TreeC& tree, std::minstd_rand& rng, ByteMutatorT bytes) {
  PlacesC places;
  collect(tree.m_rChunks, places);
  if (places.m_rChunks.empty()) return false;
  std::vector<uint32_t> ids, versions;
  collect_keys(tree.m_rChunks, ids, versions);
  const auto [list, index] = pick(places.m_rChunks, rng);
  ChunkC& chunk = (*list)[index];
  switch (rng() % 10) {
    case 0: {  // a repeat, right after it or anywhere in its list
      const ChunkC copy = chunk;
      // With even odds the copy goes right after the original; otherwise it goes at any position
      // from 0 to the list's size.
      list->insert(list->begin() + static_cast<std::ptrdiff_t>(rng() % 2 ? index + 1 : rng() % (list->size() + 1)),
                   copy);
      return true;
    }
    case 1: {  // a repeat whose own bytes differ
      ChunkC copy = chunk;
      if (!copy.m_rHead.empty() && bytes) {
        // The length passed, room / 2 - 8, equals the old head size. Example: a 10-byte head gets
        // 36 bytes of room and is mutated as 10 of 36, then cut to the size the byte mutator
        // answers.
        const size_t room = copy.m_rHead.size() * 2 + 16;
        copy.m_rHead.resize(room);
        copy.m_rHead.resize(bytes(copy.m_rHead.data(), room / 2 - 8, room));
      }
      list->insert(list->begin() + static_cast<std::ptrdiff_t>(index + 1), std::move(copy));
      return true;
    }
    case 2:
      // Removes the chunk together with its children.
      list->erase(list->begin() + static_cast<std::ptrdiff_t>(index));
      return true;
    case 3: {  // two chunks of one list change places
      if (list->size() < 2) return false;
      // The partner can be the chunk itself, which changes nothing but still counts as a change.
      std::swap(chunk, (*list)[rng() % list->size()]);
      return true;
    }
    case 4: {  // a copy nested into (or moved to) another list
      const ChunkC copy = chunk;
      // Any list can receive it, including the chunk's own list and those below it; the copy is
      // taken first, so the insert cannot alter what is inserted.
      std::vector<ChunkC>* into = pick(places.m_rLists, rng);
      into->insert(into->begin() + static_cast<std::ptrdiff_t>(rng() % (into->size() + 1)), copy);
      return true;
    }
    case 5: {  // a chunk wrapped in a new one
      ChunkC outer;
      // The wrapper takes an id and a version already seen in the tree and has no head bytes.
      outer.m_ui32Id = pick(ids, rng);
      outer.m_ui32Version = pick(versions, rng);
      outer.m_rChildren.push_back(std::move(chunk));
      (*list)[index] = std::move(outer);
      return true;
    }
    case 6:
      switch (rng() % 3) {
        case 0: chunk.m_ui32Id = pick(ids, rng); break;
        case 1: chunk.m_ui32Id += (rng() % 2 ? 0x1000u : 1u); break;
        default: chunk.m_ui32Id = rng(); break;
      }
      return true;
    case 7:
      switch (rng() % 3) {
        case 0: chunk.m_ui32Version = pick(versions, rng); break;
        // Adding ~0u steps the version down by one, modulo 2^32.
        case 1: chunk.m_ui32Version += rng() % 2 ? 1u : ~0u; break;
        default: chunk.m_ui32Version = rng() % 4; break;
      }
      return true;
    case 8: {
      // Written sizes off by a few bytes, by 1 << 20, or short by the header's 12 bytes.
      static const int64_t deltas[] = {-1, 1, -4, 4, -12, 12, 1 << 20, -static_cast<int64_t>(HEADER)};
      chunk.m_i64SizeDelta = deltas[rng() % (sizeof deltas / sizeof deltas[0])];
      return true;
    }
    default: {  // the chunk's own bytes, byte-mutated
      if (!bytes) return false;
      const size_t used = chunk.m_rHead.size();
      // An empty head gets one random byte instead of a call to the byte mutator.
      if (used == 0) {
        chunk.m_rHead.push_back(static_cast<uint8_t>(rng()));
        return true;
      }
      // Whatever it grows to, the whole is checked against the limit when written.
      const size_t room = used * 2 + 64;
      chunk.m_rHead.resize(room);
      chunk.m_rHead.resize(bytes(chunk.m_rHead.data(), used, room));
      return true;
    }
  }
}

// Answers 0 when the bytes do not fit, and callers then take their next route.
size_t give(const std::vector<uint8_t>& bytes, uint8_t* out, size_t max_size) {
  if (bytes.size() > max_size) return 0;
  std::memcpy(out, bytes.data(), bytes.size());
  return bytes.size();
}

// The archive's project (or another entry) mutated; the archive rebuilt
// around it.
size_t mutate_archive(uint8_t* data, size_t size, size_t max_size, std::minstd_rand& rng, ByteMutatorT bytes) {
  ResourceArchiveC archive;
  // Answers 0 when the data is no archive or has no entries, so chunk_mutate falls back to the
  // byte mutator.
  if (!parse_resource_archive(data, size, archive) || archive.m_rEntries.empty()) return 0;
  std::vector<std::vector<uint8_t>> contents;
  for (const ResourceEntryC& e : archive.m_rEntries) contents.emplace_back(e.m_pData, e.m_pData + e.m_uiSize);
  // Starts from a random entry; each entry that parses as a chunk tree takes over the choice with
  // odds of 3 in 4.
  size_t chosen = rng() % contents.size();
  for (size_t i = 0; i < contents.size(); ++i) {
    TreeC probe;
    if (rng() % 4 != 0 && parse_tree(contents[i].data(), contents[i].size(), probe)) chosen = i;
  }
  std::vector<uint8_t>& entry = contents[chosen];
  const size_t used = entry.size();
  // Room to grow: twice the entry, or 256 bytes, whichever is more.
  entry.resize(std::max<size_t>(used * 2, 256));
  const size_t made = chunk_mutate(entry.data(), used, entry.size(), static_cast<unsigned int>(rng()), bytes);
  // A zero answer keeps the original length.
  entry.resize(made ? made : used);
  // The bytes before the archive start are kept; append_resource_archive rebuilds the archive
  // behind them from the new contents.
  std::vector<uint8_t> image(data, data + archive.m_uiStart);
  std::vector<ResourceEntryC> entries = archive.m_rEntries;
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].m_pData = contents[i].data();
    entries[i].m_uiSize = contents[i].size();
  }
  if (!append_resource_archive(image, entries)) return 0;
  return give(image, data, max_size);
}

}  // namespace

// A tree input gets one to three changes and is returned if any change took and the result fits.
// Otherwise a non-tree input is tried as an archive. Failing both, the input goes to the byte
// mutator, or, without one, is left as it is and its size is returned.
size_t chunk_mutate(uint8_t* data, size_t size, size_t max_size, unsigned int seed, ByteMutatorT bytes) {
  std::minstd_rand rng(seed);
  TreeC tree;
  if (parse_tree(data, size, tree)) {
    const int changes = 1 + static_cast<int>(rng() % 3);
    bool changed = false;
    for (int i = 0; i < changes; ++i) changed |= mutate_once(tree, rng, bytes);
    if (changed) {
      if (const size_t made = give(write_tree(tree), data, max_size)) return made;
    }
  } else if (const size_t made = mutate_archive(data, size, max_size, rng, bytes)) {
    return made;
  }
  return bytes ? bytes(data, size, max_size) : size;
}

size_t chunk_cross_over(const uint8_t* data, size_t size, const uint8_t* other, size_t other_size, uint8_t* out,
                        size_t max_out, unsigned int seed) {
  std::minstd_rand rng(seed);
  TreeC tree, donor;
  // With both inputs as chunk trees, one donor chunk is inserted with its children at a random
  // place in any list of the first tree.
  if (parse_tree(data, size, tree) && parse_tree(other, other_size, donor)) {
    PlacesC from, to;
    collect(donor.m_rChunks, from);
    collect(tree.m_rChunks, to);
    if (!from.m_rChunks.empty()) {
      const auto [list, index] = pick(from.m_rChunks, rng);
      std::vector<ChunkC>* into = pick(to.m_rLists, rng);
      into->insert(into->begin() + static_cast<std::ptrdiff_t>(rng() % (into->size() + 1)), (*list)[index]);
      if (const size_t made = give(write_tree(tree), out, max_out)) return made;
    }
  }
  // Not both chunk trees: the first input's head, the second's rest.
  const size_t cut = size ? rng() % size : 0;
  const size_t from = other_size ? rng() % other_size : 0;
  const size_t n = std::min(max_out, cut + (other_size - from));
  std::memcpy(out, data, std::min(cut, n));
  if (n > cut) std::memcpy(out + cut, other + from, n - cut);
  return n;
}
