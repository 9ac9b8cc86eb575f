/*
 * Rebuilds a production in the background when its files change. The constructor starts watching
 * the source. watch replaces the watched set and always keeps the source in it. poll, called from
 * the main thread, gathers settled changes into m_vPending, hands back a finished result, and
 * starts a new worker when changes are pending and none is running. Only one worker exists at a
 * time. It writes only m_rResult and then sets m_bDone, which poll reads with acquire before
 * touching the result.
 */
#include "tools/live_reload.h"

#include <algorithm>
#include <filesystem>

#include "authoring/description_reader.h"
#include "platform/clock.h"
#include "plugin/imported_file.h"
#include "project/production.h"
#include "tools/production_source.h"

namespace fs = std::filesystem;

namespace {

// Long enough for an editor's truncate and write to end up as one change,
// short enough to feel at once.
constexpr int QUIET_MS = 30;

}  // namespace

LiveReloadC::LiveReloadC(ClassRegistryC& registry, std::string source)
    : m_rRegistry(registry), m_sSource(std::move(source)) {
  // An empty list still watches the source, since watch adds it.
  watch({});
}

LiveReloadC::~LiveReloadC() {
  // A rebuild that is still running is waited for, because the worker uses this object and its
  // result member.
  if (m_rWorker.joinable()) m_rWorker.join();
}

void LiveReloadC::watch(std::vector<std::string> files) {
  // The source is put first when it is missing, so any list passed in keeps it watched.
  if (std::find(files.begin(), files.end(), m_sSource) == files.end()) files.insert(files.begin(), m_sSource);
  m_rWatch.watch(files);
}

std::vector<std::string> LiveReloadC::files_of(const std::string& source, const ProductionC& production,
                                               const std::string& music) {
  std::vector<std::string> files = {source};
  if (!music.empty()) files.push_back(music);
  // A project file carries its pictures and scenes inside.
  if (!is_description_path(source)) return files;
  const fs::path base = fs::path(source).parent_path();
  const ImportListC* list = production.get_file_list();
  for (int i = 0; list && i < list->get_handle_count(); ++i) {
    const ImportableC* importable = list->get_handle(i)->get_importable();
    // Entries with no importable or no file name read nothing from disk.
    if (!importable || !importable->get_file_name()) continue;
    const fs::path name = importable->get_file_name();
    const fs::path path = name.is_absolute() ? name : base / name;
    std::error_code ec;
    // Only files that exist as regular files are watched, and paths already listed, such as the
    // music named again, are skipped.
    if (fs::is_regular_file(path, ec) && std::find(files.begin(), files.end(), path.string()) == files.end())
      files.push_back(path.string());
  }
  return files;
}

void LiveReloadC::rebuild(RebuildC& out) const {
  const int64_t start = monotonic_ns();
  auto production = std::make_unique<ProductionC>(&m_rRegistry);
  if (is_description_path(m_sSource)) {
    out.m_sError = build_description_file(m_sSource, *production, {}, &out.m_vWarnings);
  } else if (production->load_from_file(m_sSource.c_str()) != 0) {
    // Load errors are joined with "; ", so errors a and b give "a; b". A failed load that lists no
    // error still gets a message, so m_sError is never empty after a failure.
    for (const std::string& e : production->get_load_errors()) out.m_sError += (out.m_sError.empty() ? "" : "; ") + e;
    if (out.m_sError.empty()) out.m_sError = "the project does not load";
  }
  out.m_dBuildMs = static_cast<double>(monotonic_ns() - start) / 1e6;
  // The production is handed over only on success, leaving m_pProduction null after a fault.
  if (out.m_sError.empty()) out.m_pProduction = std::move(production);
}

std::optional<RebuildC> LiveReloadC::poll() {
  // Changes that arrive while a worker runs are queued without duplicates and built together by
  // the next worker.
  for (std::string& changed : m_rWatch.take_settled(QUIET_MS))
    if (std::find(m_vPending.begin(), m_vPending.end(), changed) == m_vPending.end())
      m_vPending.push_back(std::move(changed));
  std::optional<RebuildC> finished;
  // The acquire load pairs with the worker's release store, so what the worker wrote is visible
  // before it is moved out.
  if (m_rWorker.joinable() && m_bDone.load(std::memory_order_acquire)) {
    m_rWorker.join();
    finished = std::move(m_rResult);
    // Resets the result so the next worker starts with no error, warnings or production.
    m_rResult = RebuildC();
  }
  if (!m_rWorker.joinable() && !m_vPending.empty()) {
    m_rResult.m_vChanged = std::move(m_vPending);
    // A moved-from vector is valid but unspecified; clear makes it empty.
    m_vPending.clear();
    m_rResult.m_i64SettledNs = monotonic_ns();
    // Reset before the thread starts, so the previous run's true is not read as this run having
    // finished.
    m_bDone.store(false);
    m_rWorker = std::thread([this] {
      rebuild(m_rResult);
      m_bDone.store(true, std::memory_order_release);
    });
  }
  return finished;
}
