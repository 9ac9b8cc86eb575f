// Linked as the released player is, this checks the two glibc functions it
// brings along itself: an exception thrown a few frames deep is caught (the
// static unwinder finds this program's unwind tables without glibc's newer
// lookup), and std::random_device gives numbers (from getrandom).
#include <cstdio>
#include <random>
#include <set>
#include <stdexcept>

namespace {

[[gnu::noinline]] int throw_at(int depth) {
  if (depth == 0) throw std::runtime_error("deep");
  return throw_at(depth - 1) + 1;
}

}  // namespace

int main() {
  bool caught = false;
  try {
    std::printf("%d\n", throw_at(5));
  } catch (const std::runtime_error& error) {
    caught = true;
  }
  std::random_device device;
  std::set<unsigned> values;
  for (int i = 0; i < 8; ++i) values.insert(device());
  std::printf("exception caught: %s, distinct random values: %zu of 8\n", caught ? "yes" : "no", values.size());
  return caught && values.size() > 1 ? 0 : 1;
}
